#pragma once
// The cinematic character's poser: each drawn frame's light record (is the
// character shown, which track frame, which vertex animation or morph
// table, which parts are hidden, the shadow, where it stands, the shot's
// light) becomes a character tick, the record the renderer's character row
// draws from: its draws, and either the skinned slots themselves (the
// processor's skinning) or one job a part with the tick's matrices, from
// which the GPU skin pass computes the same floats bit for bit.

#include "assets/model/character_pack.hpp"
#include "assets/model/character_textures.hpp"
#include "core/outcome.hpp"
#include "render/frame/character_tick.hpp"
#include "render/scene/scene.hpp"
#include "ui/character/bone_matrices.hpp"
#include "ui/character/character_skinning.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::ui {

inline constexpr std::uint32_t kPoseCpu = 0; // the processor skins the tick
inline constexpr std::uint32_t kPoseGpu = 1; // the tick carries jobs for the GPU skin pass
inline constexpr std::uint32_t kPosedBones = 64;
inline constexpr std::uint32_t kFirstPackAnimation = 22; // vertex animation n is the pack's set n + 22

// What the poser reads of the scene's character: its flag, the parts' and
// the shadow's draw states and the geometry of its slots.
struct SceneCharacter {
    bool present = false;
    std::array<render::CharacterPartDrawStates, render::kCharacterParts> parts{};
    std::uint32_t shadowDrawState = render::kNone;
    std::shared_ptr<const render::SceneCharacterGeometry> geometry;
};

SceneCharacter sceneCharacterOf(const render::Scene& scene);

class CharacterPoser;

// The poser of a loaded scene's character. Consumes the pack and the
// textures record whether it succeeds or not.
core::Outcome<std::unique_ptr<CharacterPoser>>
checkSceneCharacter(assets::CharacterPack&& pack, assets::CharacterTextures&& textures, const SceneCharacter& scene);

class CharacterPoser {
public:
    // mode kPoseCpu or kPoseGpu. On failure the tick is cleared, except when
    // GPU mode is refused, which leaves it as it was.
    core::Outcome<core::Done> poseFrame(const CinematicFrame& frame, render::CharacterTick& tick, std::uint32_t mode);

    const assets::CharacterPack& pack() const { return pack_; }

private:
    friend core::Outcome<std::unique_ptr<CharacterPoser>>
    checkSceneCharacter(assets::CharacterPack&&, assets::CharacterTextures&&, const SceneCharacter&);
    CharacterPoser(assets::CharacterPack&& pack, assets::CharacterTextures&& textures, const SceneCharacter& scene);

    struct Track {
        std::uint32_t perFrame = 0;
        std::uint32_t frameCount = 0;
        std::vector<RotationEntry> rotations;
        std::uint32_t translationsPerFrame = 0;
        std::uint32_t translationFrames = 0;
        std::vector<TranslationEntry> translations;
    };
    // The normals of one animation entry's frame, decoded once and kept while
    // the entry and the frame stay the same.
    struct NormalCache {
        const assets::VertexAnimationEntry* entry = nullptr;
        std::uint32_t frame = 0;
        std::vector<std::array<float, 3>> normals;
    };
    struct Bookkeeping {
        std::int32_t setA = -1;
        std::int32_t entryA = 0;
        std::uint32_t frameA = 0;
        std::int32_t setB = -1;
        std::int32_t entryB = 0;
        std::uint32_t frameB = 0;
        std::uint8_t morphOn = 0;
        std::uint8_t objectSpace = 0;
    };

    // One frame of one vertex-animation entry: its set, its place in the set.
    struct Source {
        std::int32_t set = -1;
        std::int32_t entryIndex = 0;
        std::uint32_t frame = 0;
        const assets::VertexAnimationEntry* entry = nullptr;
    };

    core::Outcome<core::Done> bindShotMorphs(const ShotLight& light, const ShotCamera& camera,
                                             render::CharacterTick& tick, std::uint32_t mode);
    core::Outcome<core::Done> bindShotTracks(const ShotLight& light, const ShotCamera& camera);
    core::Outcome<core::Done> flattenShadow(const ShotLight& light, render::CharacterTick& tick, std::uint32_t mode);
    void preparePart(std::uint32_t part, const ShotLight& light, const MorphCursor& morph, std::uint32_t steps,
                     std::int32_t animationSet, std::uint32_t mode);
    // The part blends frame a of one entry with frame b of another (or the same).
    void blendSources(std::uint32_t part, const Source& a, const Source& b, std::uint32_t mode);
    void posePart(std::uint32_t part, const ShotLight& light, render::CharacterTick& tick, std::uint32_t mode);
    void emitPartDraws(std::uint32_t part, const ShotLight& light, bool reflection, render::CharacterTick& tick) const;
    void resetInput(const assets::SkinnedPart& part, std::uint32_t entry, float scale, std::int16_t defaultBone);
    std::span<const std::array<float, 3>> decodeFrameNormals(NormalCache& cache, const assets::VertexAnimationEntry& e,
                                                             std::uint32_t frame) const;

    assets::CharacterPack pack_;
    assets::CharacterTextures textures_;
    SceneCharacter scene_;
    std::shared_ptr<const render::SceneCharacterGeometry> geometry_;
    CharacterSkeleton skeleton_;
    std::vector<Track> tracks_;
    std::array<std::vector<SkinGroupRecord>, render::kCharacterParts + 1> groups_;
    std::vector<Matrix4> bones_;
    std::vector<Matrix4> reflections_;
    std::vector<Matrix4> lighting_;
    std::vector<Matrix4> shadow_;
    std::vector<std::array<float, 4>> positions_;
    std::vector<std::array<std::int32_t, 4>> colours_;
    std::vector<std::array<float, 2>> coordinates_;
    PartSkinInput input_;
    Bookkeeping book_;
    std::uint64_t running_ = 0;
    std::array<std::vector<std::uint32_t>, render::kCharacterParts + 1> batchTriangleStarts_;
    std::array<NormalCache, render::kCharacterParts> cacheA_;
    std::array<NormalCache, render::kCharacterParts> cacheB_;
};

// The first triangle of each strip, then the part's triangle count.
std::vector<std::uint32_t> batchTriangleStarts(const assets::SkinnedPart& part);

} // namespace varnel::ui
