/*
 * Chooses between the GPU skin pass and the processor for a character, and records the answer in a
 * KeptSkinning for later loads. makeGpuSkinPass may build the pass ahead of time; the SkinChoice
 * constructor then settles the cases that need no test, or sets up the check frames. After that,
 * checkGpuSkinning poses and compares one frame a call until the choice is decided. Ownership
 * travels by move, from the skin data's buffers to checkPass to the kept pass, to which the choice
 * holds only a plain pointer.
 */
#include "ui/character_skin_choice.hpp"

#include "rhi/error.hpp"

#include <cstdio>
#include <utility>

namespace varnel::ui {

namespace {

using Done = core::Outcome<core::Done>;

constexpr const char* kPassNotMade = "character skinning: CPU (the GPU pass could not be made: ";

// The kept decision serves data of this hash at this many frame slots.
bool keptServes(const KeptSkinningSummary& kept, std::uint64_t hash, std::uint32_t frameSlots) {
    // A kept CPU decision has no pass, so the slot count does not matter to it. A kept GPU pass
    // with 2 frame slots serves a request for 1 or 2, but not for 3.
    return kept.valid && kept.identity == hash && (!kept.useGpu || kept.passSlots >= frameSlots);
}

// Takes the buffers out of the scene's skin data.
std::unique_ptr<render::CharacterSkinData> takeBuffers(SceneCharacterSkinData* skinData) {
    if (skinData == nullptr) return nullptr;
    return std::move(skinData->data);
}

// Any index from kCharacterParts up yields the shadow's ranges, so the caller has to refuse larger
// indices first.
const render::CharacterPartRanges& checkedRangesOf(const render::SceneCharacterGeometry& g, std::uint32_t part) {
    return part < render::kCharacterParts ? g.parts[part] : g.shadow;
}

} // namespace

void KeptSkinning::reset() {
    valid = false;
    identity = 0;
    useGpu = false;
    note.clear();
    // Destroys the pass, so a plain pointer taken from it, such as SkinChoice::pass, must not be
    // used afterwards.
    pass.reset();
}

KeptSkinningSummary summaryOf(const KeptSkinning& kept) {
    return {kept.valid, kept.identity, kept.useGpu, kept.pass != nullptr ? kept.pass->frameSlotCount() : 0u};
}

// The result has three forms: a pass, a note saying why it failed, or neither when no attempt was
// made. The SkinChoice constructor tells them apart by these two fields.
PreparedSkinPass makeGpuSkinPass(rhi::Device& device, SceneCharacterSkinData& skinData, std::uint32_t frameSlots,
                                 std::uint32_t policy, const KeptSkinningSummary& kept) {
    PreparedSkinPass out;
    if (policy == kSkinPolicyCpu || !skinData.refusal.empty() || keptServes(kept, skinData.hash, frameSlots))
        return out;
    if (skinData.data == nullptr) return out;
    // The buffers leave skinData for good here, even if making the pass throws. The constructor
    // then finds no data and relies on the pass or the note instead.
    std::unique_ptr<render::CharacterSkinData> buffers = std::move(skinData.data);
    try {
        out.pass = std::make_unique<render::CharacterSkinPass>(device, std::move(*buffers), frameSlots, true);
    } catch (const rhi::Error& e) {
        if (e.deviceLost) throw;
        out.note = e.what();
    }
    return out;
}

// The tests run from the cheapest refusal to the full check, and each early return has called
// decide. Only the last path leaves the choice undecided, with checkPass and frames ready for
// checkGpuSkinning.
SkinChoice::SkinChoice(rhi::Device& d, CharacterPoser* poserIn, const render::SceneCharacterGeometry* geometryIn,
                       SceneCharacterSkinData* skinDataIn, std::uint32_t* modeWordIn, std::uint32_t frameSlots,
                       std::uint32_t policy, KeptSkinning& keptIn, PreparedSkinPass&& prepared)
    : device(d), poser(poserIn), geometry(geometryIn), skinData(skinDataIn), modeWord(modeWordIn), kept(&keptIn) {
    // Destroyed when the constructor ends, whatever happens.
    const std::unique_ptr<render::CharacterSkinData> buffers = takeBuffers(skinData);
    const std::string refusal = skinData != nullptr ? skinData->refusal : std::string();
    const std::uint64_t hash = skinData != nullptr ? skinData->hash : 0;
    if (policy == kSkinPolicyCpu) {
        decide("character skinning: CPU (VARNEL_CHARACTER_SKIN=cpu)");
        return;
    }
    if (!refusal.empty()) {
        decide("character skinning: CPU (" + refusal + ")");
        return;
    }
    if (keptServes(summaryOf(*kept), hash, frameSlots)) {
        useGpu = kept->useGpu;
        // Null when the kept decision is the CPU's.
        pass = kept->pass.get();
        // The suffix goes on this choice's note only; kept->note stays as it was, so repeated
        // loads do not pile up suffixes.
        decide(kept->note + " (kept from the first load)");
        return;
    }
    if (buffers == nullptr && prepared.pass == nullptr && prepared.note.empty()) {
        decide("character skinning: CPU (the GPU's data is not at hand)");
        return;
    }
    // From here the old decision no longer applies. Its pass is released before the constructor
    // makes a new one below.
    kept->reset();
    if (!prepared.note.empty()) {
        decide(kPassNotMade + prepared.note + ")");
        return;
    }
    if (prepared.pass != nullptr) {
        checkPass = std::move(prepared.pass);
    } else {
        try {
            checkPass = std::make_unique<render::CharacterSkinPass>(device, std::move(*buffers), frameSlots, false);
        } catch (const rhi::Error& e) {
            if (e.deviceLost) throw;
            kept->reset();
            decide(kPassNotMade + std::string(e.what()) + ")");
            return;
        }
    }
    // Provisional: useGpu is still false, so until the check ends this entry would read as a CPU
    // decision. The destructor withdraws it if no verdict is reached.
    kept->valid = true;
    kept->identity = hash;
    frames = makeSkinCheckFrames();
}

SkinChoice::~SkinChoice() {
    // Without this, a check cut short, for instance by a lost device, would leave a valid entry
    // with no note that a later load would take for a finished CPU decision.
    if (!decided && kept != nullptr) kept->reset();
}

void SkinChoice::decide(std::string text) {
    note = std::move(text);
    decided = true;
    // The values match kPoseGpu and kPoseCpu. useGpu has to be set before decide is called, or the
    // poser is told the wrong mode.
    if (modeWord != nullptr) *modeWord = useGpu ? 1u : 0u;
}

std::unique_ptr<SkinChoice> chooseCharacterSkinning(rhi::Device& device, CharacterPoser* poser,
                                                    const render::SceneCharacterGeometry* geometry,
                                                    SceneCharacterSkinData* skinData, std::uint32_t* modeWord,
                                                    std::uint32_t frameSlots, std::uint32_t policy, KeptSkinning& kept,
                                                    PreparedSkinPass&& prepared) {
    return std::make_unique<SkinChoice>(device, poser, geometry, skinData, modeWord, frameSlots, policy, kept,
                                        std::move(prepared));
}

void checkGpuSkinning(SkinChoice& c) {
    if (c.decided) return;
    try {
        // Stands as the result when a pointer is null or no frame is left, so those cases end in
        // the CPU decision below.
        Done step = Done::failure("the check has nothing to pose");
        if (c.poser != nullptr && c.geometry != nullptr && c.checkPass != nullptr && c.frameIndex < c.frames.size())
            step = checkGpuSkinParts(*c.poser, *c.geometry, *c.checkPass, c.frames[c.frameIndex],
                                     static_cast<std::uint32_t>(c.frameIndex), c.tally);
        if (!step.ok) {
            c.decide("character skinning: CPU (the GPU check could not run: " + step.error + ")");
            // The entry stays valid with useGpu false, so a later load of the same data goes to
            // the CPU without repeating the check.
            c.kept->note = c.note;
            return;
        }
    } catch (const rhi::Error& e) {
        if (e.deviceLost) throw;
        // Unlike a failed step, a graphics error is not kept as a verdict; the next load may try
        // the GPU again.
        c.kept->reset();
        c.decide(kPassNotMade + std::string(e.what()) + ")");
        return;
    }
    ++c.frameIndex;
    if (c.frameIndex < c.frames.size()) return;
    // The second condition keeps a check that compared nothing from counting as a pass.
    if (c.tally.differing == 0 && c.tally.compared != 0) {
        c.useGpu = true;
        c.kept->useGpu = true;
        // The kept entry takes ownership so that the pass outlives this choice; the plain pointer
        // is read only after the move.
        c.kept->pass = std::move(c.checkPass);
        c.pass = c.kept->pass.get();
        c.decide("character skinning: GPU (" + std::to_string(c.tally.compared) +
                 " floats of the check equal the CPU's bit for bit on " + c.device.adapterName() + ")");
        c.kept->note = c.note;
        return;
    }
    // One differing float in any of the frames is enough. checkPass stays with the choice and is
    // destroyed with it.
    c.decide("character skinning: CPU (the GPU's floats differ from the CPU's in " + std::to_string(c.tally.differing) +
             " of " + std::to_string(c.tally.compared) + ": " + c.tally.firstMismatch + ")");
    c.kept->note = c.note;
}

// Both ticks come from the same poser and frame. The comparison goes through the GPU jobs, then
// makes sure that no range written by the CPU was left out.
core::Outcome<core::Done> checkGpuSkinParts(CharacterPoser& poser, const render::SceneCharacterGeometry& geometry,
                                            render::CharacterSkinPass& pass, const CinematicFrame& frame,
                                            std::uint32_t tick, SkinCheckTally& tally) {
    render::CharacterTick cpu, gpu;
    if (auto posed = poser.poseFrame(frame, cpu, kPoseCpu); !posed.ok) return posed;
    if (auto posed = poser.poseFrame(frame, gpu, kPoseGpu); !posed.ok) return posed;
    render::StreamCharacter stream;
    stream.skinParts = gpu.skinParts;
    stream.matrices = gpu.matrices;
    stream.tints = gpu.tints;
    auto read = pass.readBack(stream);
    if (!read.ok) return Done::passOn(read);
    const std::vector<std::array<std::uint32_t, 10>>& gpuTable = read.value;

    // The CPU tick stores its rows packed, one range after another, while the GPU table is indexed
    // by slot. Ranges {first 100, count 20} and {first 300, count 10} send packed rows 0 to 19 to
    // slots 100 to 119, and rows 20 to 29 to slots 300 to 309.
    std::vector<std::array<std::uint32_t, 10>> table(pass.tableRows(), std::array<std::uint32_t, 10>{});
    std::uint64_t source = 0;
    for (const render::StreamCharacter::SlotRange& range : cpu.slotRanges) {
        // The sum is taken in 64 bits, so a large first slot cannot wrap round and pass the test.
        if (std::uint64_t{range.first} + range.count > table.size() || source + range.count > cpu.table.size())
            return Done::failure("the CPU's tick writes slots the table does not have");
        for (std::uint32_t k = 0; k < range.count; ++k) table[range.first + k] = cpu.table[source + k];
        source += range.count;
    }

    std::vector<bool> covered(cpu.slotRanges.size(), false);
    for (const auto& words : gpu.skinParts) {
        const render::CharacterSkinPart job = render::decodeSkinPart(words);
        if (job.part > render::kCharacterParts) return Done::failure("a GPU part is not one of the character's");
        const render::CharacterPartRanges& ranges = checkedRangesOf(geometry, job.part);
        std::size_t found = cpu.slotRanges.size();
        // A job has to match a CPU range exactly in first slot and count; a mere overlap does not
        // do.
        for (std::size_t r = 0; r < cpu.slotRanges.size(); ++r)
            if (cpu.slotRanges[r].first == ranges.firstSlot && cpu.slotRanges[r].count == ranges.slotCount) found = r;
        if (found == cpu.slotRanges.size()) return Done::failure("a GPU part's slots are not a range the CPU wrote");
        if (covered[found]) return Done::failure("two GPU parts name the same range of slots");
        covered[found] = true;
        const render::StreamCharacter::SlotRange& range = cpu.slotRanges[found];
        for (std::uint32_t slot = range.first; slot < range.first + range.count; ++slot) {
            const std::array<std::uint32_t, 10>& c = table[slot];
            // Slots beyond the end of the read-back count as zeros, so they show up as differences
            // unless the CPU's words are zero too.
            const std::array<std::uint32_t, 10> g =
                slot < gpuTable.size() ? gpuTable[slot] : std::array<std::uint32_t, 10>{};
            // Words 0 to 2 are compared for every job, 4 to 7 only for a lit one and 8 to 9 only
            // for a reflective one. Word 3 is not compared.
            for (std::size_t k = 0; k < 3; ++k) skinMismatchText(tally, tick, slot, "world", c[k], g[k]);
            if (job.lit != 0)
                for (std::size_t k = 4; k < 8; ++k) skinMismatchText(tally, tick, slot, "colour", c[k], g[k]);
            if (job.reflective != 0)
                for (std::size_t k = 8; k < 10; ++k) skinMismatchText(tally, tick, slot, "uv", c[k], g[k]);
        }
    }
    // Without this pass over the ranges, a part missing from the GPU's jobs would go unnoticed,
    // since the loop above visits only the jobs.
    for (const bool c : covered)
        if (!c) return Done::failure("the CPU wrote a range of slots that no GPU part covers");
    return core::Done{};
}

// Equality is of bits, not of values: +0 and -0 differ, while two NaNs with the same bits agree.
void skinMismatchText(SkinCheckTally& tally, std::uint32_t tick, std::uint32_t slot, const char* field,
                      std::uint32_t cpuBits, std::uint32_t gpuBits) {
    ++tally.compared;
    if (cpuBits == gpuBits) return;
    ++tally.differing;
    if (!tally.firstMismatch.empty()) return;
    char text[kMismatchTextLimit + 1];
    // Nine significant digits tell any two floats apart: 3f800000 prints as 1 and 3f800001 as
    // 1.00000012. snprintf cuts longer text to fit the buffer.
    std::snprintf(text, sizeof text, "tick %u, slot %u, %s: cpu %08x (%.9g), gpu %08x (%.9g)", tick, slot, field,
                  cpuBits, static_cast<double>(render::skin::floatOf(cpuBits)), gpuBits,
                  static_cast<double>(render::skin::floatOf(gpuBits)));
    tally.firstMismatch = text;
}

// The frames are fixed, so each check poses the same inputs. Frames 0 to 3 go through vertex
// animations 0 to 3, and frame 4 turns on the morph table instead.
std::vector<CinematicFrame> makeSkinCheckFrames() {
    static constexpr std::uint32_t kRows[kSkinCheckFrames] = {0, 9, 40, 77, 2};
    std::vector<CinematicFrame> frames(kSkinCheckFrames);
    for (std::uint32_t i = 0; i < kSkinCheckFrames; ++i) {
        CinematicFrame& f = frames[i];
        f.camera.cameraToWorld = identityMatrix();
        ShotLight& l = f.light;
        l.present = 1;
        // Frames 0, 2 and 4 use track 0, frames 1 and 3 track 1.
        l.track = static_cast<std::uint8_t>(i & 1u);
        l.row = kRows[i];
        l.vertexAnimation = i < 4 ? static_cast<std::uint8_t>(i) : std::uint8_t{0xFF};
        l.morphOn = i == 4 ? 1 : 0;
        if (i == 4) {
            l.morphTable = {0, 5, -1, 0, 0, 0, 0, 0, 4, 5, 0, 0, 0, 0, 0, 0};
        }
        l.hidden.fill(0);
        l.plain = 0;
        l.shadowShown = 1;
        // Differs in each frame; frame 2 stands at {0.5, -3.5, 5.25}.
        l.position = {0.25f * static_cast<float>(i), -3.5f, 1.75f * static_cast<float>(i + 1)};
        l.lightDirections = {0.36f,  0.0f, 0.93f, 0.0f, 0.8f, 0.6f, 0.0f, 0.0f,
                             -0.48f, 0.0f, 0.88f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        l.lightColours = {0.9f, 0.1f, 0.2f, 0.3f, 0.2f,  0.8f,  0.1f,  0.4f,
                          0.1f, 0.3f, 0.7f, 0.5f, 0.05f, 0.04f, 0.03f, 0.9f};
    }
    return frames;
}

} // namespace varnel::ui
