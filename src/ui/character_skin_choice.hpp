#pragma once
// Who skins the cinematic's character: the GPU skin pass only once it has
// been shown, on this machine and for this character, to give the
// processor's floats bit for bit over five made-up frames; otherwise the
// processor. The choice is made once per loaded scene and kept in the
// pictures for a later load of the same data (the same hash), which reuses
// the decision and its pass without checking again.

#include "render/execute/character_skin.hpp"
#include "render/scene/scene.hpp"
#include "rhi/device.hpp"
#include "ui/character_poser.hpp"
#include "ui/character_skin_data.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varnel::ui {

inline constexpr std::uint32_t kSkinPolicyAuto = 0;
inline constexpr std::uint32_t kSkinPolicyCpu = 1; // VARNEL_CHARACTER_SKIN=cpu
inline constexpr std::size_t kSkinCheckFrames = 5;
inline constexpr std::size_t kMismatchTextLimit = 159;

// The decision of the first load; value-initialised, nothing is kept.
struct KeptSkinning {
    bool valid = false;
    std::uint64_t identity = 0; // the hash of the skin data the decision was made for
    bool useGpu = false;
    std::string note;                                // the skinning line printed at that load
    std::unique_ptr<render::CharacterSkinPass> pass; // the pass in use when useGpu

    void reset();
};

struct KeptSkinningSummary {
    bool valid = false;
    std::uint64_t identity = 0;
    bool useGpu = false;
    std::uint32_t passSlots = 0; // the kept pass's frame slots, 0 without a pass
};

KeptSkinningSummary summaryOf(const KeptSkinning& kept);

struct SkinCheckTally {
    std::uint64_t compared = 0;  // floats compared
    std::uint64_t differing = 0; // floats whose 32 bits differ
    std::string firstMismatch;   // the first differing float, at most 159 characters
};

// What the load thread prepares for the choice.
struct PreparedSkinPass {
    std::unique_ptr<render::CharacterSkinPass> pass; // may be null
    std::string note;                                // why no pass could be made, or empty
};

// On the load thread: the pass the check will test, made with deferred
// upload submission; nothing when the processor is asked for, the data was
// refused or the kept decision serves this data. A graphics error that does
// not lose the device goes into the note.
PreparedSkinPass makeGpuSkinPass(rhi::Device& device, SceneCharacterSkinData& skinData, std::uint32_t frameSlots,
                                 std::uint32_t policy, const KeptSkinningSummary& kept);

// The decision under way, from the handover's state 3 on.
class SkinChoice {
public:
    SkinChoice(rhi::Device& device, CharacterPoser* poser, const render::SceneCharacterGeometry* geometry,
               SceneCharacterSkinData* skinData, std::uint32_t* modeWord, std::uint32_t frameSlots,
               std::uint32_t policy, KeptSkinning& kept, PreparedSkinPass&& prepared);
    // An undecided choice forgets the kept decision first.
    ~SkinChoice();
    SkinChoice(const SkinChoice&) = delete;
    SkinChoice& operator=(const SkinChoice&) = delete;

    rhi::Device& device;
    CharacterPoser* poser = nullptr;
    const render::SceneCharacterGeometry* geometry = nullptr;
    SceneCharacterSkinData* skinData = nullptr;
    std::uint32_t* modeWord = nullptr;
    KeptSkinning* kept = nullptr;
    std::unique_ptr<render::CharacterSkinPass> checkPass;
    std::vector<CinematicFrame> frames;
    std::uint64_t frameIndex = 0;
    SkinCheckTally tally;
    bool useGpu = false;
    render::CharacterSkinPass* pass = nullptr; // the kept pass when useGpu (not owned)
    std::string note;                          // the line printed when the handover ends
    bool decided = false;

    void decide(std::string text);
};

std::unique_ptr<SkinChoice> chooseCharacterSkinning(rhi::Device& device, CharacterPoser* poser,
                                                    const render::SceneCharacterGeometry* geometry,
                                                    SceneCharacterSkinData* skinData, std::uint32_t* modeWord,
                                                    std::uint32_t frameSlots, std::uint32_t policy, KeptSkinning& kept,
                                                    PreparedSkinPass&& prepared);

// One step of the check: one frame a call, decided after the fifth.
void checkGpuSkinning(SkinChoice& choice);

// One check frame posed both ways, the GPU's slots read back and compared
// with the processor's float by float.
core::Outcome<core::Done> checkGpuSkinParts(CharacterPoser& poser, const render::SceneCharacterGeometry& geometry,
                                            render::CharacterSkinPass& pass, const CinematicFrame& frame,
                                            std::uint32_t tick, SkinCheckTally& tally);

// Counts one compared float; the first differing one is described.
void skinMismatchText(SkinCheckTally& tally, std::uint32_t tick, std::uint32_t slot, const char* field,
                      std::uint32_t cpuBits, std::uint32_t gpuBits);

std::vector<CinematicFrame> makeSkinCheckFrames();

} // namespace varnel::ui
