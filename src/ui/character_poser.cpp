/*
 * Poses the character for one cinematic frame and fills a render tick with what is needed to draw
 * it. A checked pack is converted once into skeleton, tracks and skin groups. For each frame the
 * track gives bone, lighting and reflection matrices, which the shadow and then each visible part
 * use. In GPU mode the tick receives matrices and encoded skinning jobs; in CPU mode it receives
 * finished vertex slots. Both modes share the draw lists. The skinning input, the bookkeeping and
 * the matrix lists are members reused from part to part, so the order of calls matters.
 */
#include "ui/character_poser.hpp"

#include "render/execute/character_skin.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace varnel::ui {

namespace {

using Done = core::Outcome<core::Done>;

// Body parts have the indices below this one, so groups_ and batchTriangleStarts_ can hold the
// shadow as their last entry.
constexpr std::uint32_t kShadowEntry = render::kCharacterParts; // the shadow's place among the parts

// Vertex slots are arrays of 32-bit words, so floats are stored in them by bit pattern.
std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }

render::Matrix16 asMatrix16(const Matrix4& m) {
    render::Matrix16 out;
    // A raw copy of the destination's size, which needs both matrix types to hold the same
    // elements in the same order.
    std::memcpy(out.data(), m.data(), sizeof out);
    return out;
}

void copyMatrices(const std::vector<Matrix4>& from, std::vector<render::Matrix16>& to) {
    to.resize(from.size());
    for (std::size_t k = 0; k < from.size(); ++k) to[k] = asMatrix16(from[k]);
}

const render::CharacterPartRanges& rangesOf(const render::SceneCharacterGeometry& g, std::uint32_t part) {
    // An index that is not a body part means the shadow, which lets the check in
    // checkSceneCharacter run over all of them in one loop.
    return part < render::kCharacterParts ? g.parts[part] : g.shadow;
}

// The first entry of the set for the part, or -1.
std::int32_t entryFor(const assets::VertexAnimationSet& set, std::uint32_t part) {
    for (std::size_t k = 0; k < set.entries.size(); ++k)
        if (set.entries[k].part == part) return static_cast<std::int32_t>(k);
    return -1;
}

} // namespace

// Gathers the scene members the poser needs. Nothing is tested here; checkSceneCharacter looks at
// the presence flag and the geometry.
SceneCharacter sceneCharacterOf(const render::Scene& scene) {
    SceneCharacter c;
    c.present = scene.characterPresent;
    c.parts = scene.characterParts;
    c.shadowDrawState = scene.characterShadowDrawState;
    c.geometry = scene.characterGeometry;
    return c;
}

// Running triangle totals, one more entry than there are strips. Strips of 5, 2 and 4 vertices
// give 0, 3, 3, 5, so strip k owns the triangles from starts[k] up to starts[k + 1].
std::vector<std::uint32_t> batchTriangleStarts(const assets::SkinnedPart& part) {
    std::vector<std::uint32_t> starts{0};
    starts.reserve(part.strips.size() + 1);
    for (const assets::PartStrip& strip : part.strips) {
        const std::size_t n = strip.vertices.size();
        // The count is unsigned, so a strip of fewer than 3 vertices must add 0; n - 2 would wrap
        // to a huge number.
        starts.push_back(starts.back() + (n > 2 ? static_cast<std::uint32_t>(n - 2) : 0u));
    }
    return starts;
}

// The checks here are what the constructor and the per-frame code rely on when they index without
// testing. The shadow's part is read as element 0, and the parts and textures are indexed by part
// number. On failure the pack and textures are destroyed with the local copies.
core::Outcome<std::unique_ptr<CharacterPoser>>
checkSceneCharacter(assets::CharacterPack&& pack, assets::CharacterTextures&& textures, const SceneCharacter& scene) {
    using R = core::Outcome<std::unique_ptr<CharacterPoser>>;
    // Taken over here whatever follows.
    assets::CharacterPack ownPack = std::move(pack);
    assets::CharacterTextures ownTextures = std::move(textures);
    if (!scene.present) return R::failure("the scene has no character");
    if (scene.geometry == nullptr) return R::failure("the scene's character has no static geometry");
    if (ownPack.bodyParts.size() != render::kCharacterParts || ownPack.shadowParts.size() != 1)
        return R::failure("the character pack does not hold the 44 parts and the shadow's");
    // The bound is inclusive: the last pass compares the shadow. Slot counts must equal the vertex
    // counts because the CPU path fills each part's slots from its skinned vertices, index by
    // index.
    for (std::uint32_t i = 0; i <= render::kCharacterParts; ++i) {
        const assets::SkinnedPart& part = i < render::kCharacterParts ? ownPack.bodyParts[i] : ownPack.shadowParts[0];
        if (rangesOf(*scene.geometry, i).slotCount != part.positions.size())
            return R::failure("the scene's character geometry was made for other parts than the poser's");
    }
    if (ownTextures.parts.size() != render::kCharacterParts)
        return R::failure("the character's textures do not hold the 44 parts");
    return std::unique_ptr<CharacterPoser>(new CharacterPoser(std::move(ownPack), std::move(ownTextures), scene));
}

// Expects input that passed checkSceneCharacter. It reads the members pack_ and scene-independent
// tables from there on, since the pack argument has been moved from.
CharacterPoser::CharacterPoser(assets::CharacterPack&& pack, assets::CharacterTextures&& textures,
                               const SceneCharacter& scene)
    : pack_(std::move(pack)), textures_(std::move(textures)), scene_(scene), geometry_(scene.geometry) {
    skeleton_.parents = pack_.bodyHierarchy.parents;
    skeleton_.translationFlags = pack_.bodyHierarchy.trackFlags;
    for (const assets::RestOffset& r : pack_.bodyRestOffsets) skeleton_.restOffsets.push_back(r.values);
    for (const assets::RestOffset& r : pack_.bodyBindOffsets) skeleton_.pivots.push_back(r.values);
    // Sized for the longer list first, so each of the two loops can write at its own index. The
    // cut to the shorter list comes after both.
    const std::size_t trackCount = std::max(pack_.bodyRotationTracks.size(), pack_.bodyTranslationTracks.size());
    tracks_.resize(trackCount);
    for (std::size_t t = 0; t < pack_.bodyRotationTracks.size(); ++t) {
        const assets::skin::RotationTrack& r = pack_.bodyRotationTracks[t];
        tracks_[t].perFrame = r.boneCount;
        tracks_[t].frameCount = r.frameCount;
        tracks_[t].rotations.reserve(r.angles.size());
        for (const assets::skin::TrackAngles& a : r.angles) tracks_[t].rotations.push_back(a.angles);
    }
    for (std::size_t t = 0; t < pack_.bodyTranslationTracks.size(); ++t) {
        const assets::skin::TranslationTrack& r = pack_.bodyTranslationTracks[t];
        tracks_[t].translationsPerFrame = r.entryCount;
        tracks_[t].translationFrames = r.frameCount;
        tracks_[t].translations.reserve(r.offsets.size());
        for (const assets::skin::TrackOffset& o : r.offsets) tracks_[t].translations.push_back(o.values);
    }
    // Tracks the pack holds on one side only do not count as tracks.
    tracks_.resize(std::min(pack_.bodyRotationTracks.size(), pack_.bodyTranslationTracks.size()));
    // Skin groups and triangle starts depend only on the pack, so they are built once here and
    // looked up by part index in every frame.
    for (std::uint32_t i = 0; i <= render::kCharacterParts; ++i) {
        const assets::SkinnedPart& part = i < render::kCharacterParts ? pack_.bodyParts[i] : pack_.shadowParts[0];
        for (const assets::SkinGroup& g : part.skinGroups) {
            SkinGroupRecord r;
            for (std::size_t k = 0; k < 4; ++k) r.bones[k] = static_cast<std::int16_t>(g.bones[k]);
            r.count = g.vertexCount;
            groups_[i].push_back(r);
        }
        batchTriangleStarts_[i] = batchTriangleStarts(part);
    }
    // Reserved up front so that filling one matrix for each bone need not grow these lists during
    // a frame.
    bones_.reserve(kPosedBones);
    reflections_.reserve(kPosedBones);
    lighting_.reserve(kPosedBones);
    shadow_.reserve(kPosedBones);
}

// Starts a part from its rest positions and normals. Replacing the whole input and bookkeeping
// matters: otherwise the second source, the weights or the morph flag of the part posed before
// would carry over into this one.
void CharacterPoser::resetInput(const assets::SkinnedPart& part, std::uint32_t entry, float scale,
                                std::int16_t defaultBone) {
    input_ = PartSkinInput{};
    input_.positionsA = part.positions;
    input_.normalsA = part.normals;
    input_.scale = scale;
    input_.skinGroups = groups_[entry];
    input_.weights = part.weights;
    input_.defaultBone = defaultBone;
    book_ = Bookkeeping{};
}

// Refills the tick from nothing for one frame. A frame whose light is absent is a success with an
// empty tick, while a failure in any later step is returned after the tick has been emptied.
core::Outcome<core::Done> CharacterPoser::poseFrame(const CinematicFrame& frame, render::CharacterTick& tick,
                                                    std::uint32_t mode) {
    // This test comes before the tick is touched, so a refusal here leaves the tick's earlier
    // contents in place.
    if (mode == kPoseGpu && !geometry_->gpuProblem.empty())
        return Done::failure("the GPU may not skin this character: " + geometry_->gpuProblem);
    tick.draws.clear();
    tick.slotRanges.clear();
    tick.skinParts.clear();
    for (auto& list : tick.matrices) list.clear();
    tick.tints = {};
    // The slot count of the frame, handed to each reserveSlots call. GPU mode reserves no slots,
    // so the table is then resized to 0.
    running_ = 0;
    Done result = core::Done{};
    if (frame.light.present != 0) result = bindShotMorphs(frame.light, frame.camera, tick, mode);
    // A step can fail after the shadow or some matrices were already added. The other branch
    // clears those again, so a half-built character does not reach the caller.
    if (result.ok && frame.light.present != 0) {
        tick.table.resize(running_);
    } else {
        tick.draws.clear();
        tick.table.clear();
        tick.slotRanges.clear();
        tick.skinParts.clear();
        for (auto& list : tick.matrices) list.clear();
        tick.tints = {};
    }
    return result;
}

// The tracks come first because the shadow, the GPU matrices and the parts all read bones_. Morph
// and animation choices are settled before anything is added to the tick.
core::Outcome<core::Done> CharacterPoser::bindShotMorphs(const ShotLight& light, const ShotCamera& camera,
                                                         render::CharacterTick& tick, std::uint32_t mode) {
    if (auto tracks = bindShotTracks(light, camera); !tracks.ok) return tracks;
    MorphCursor morph;
    // The cursors are replayed from the beginning for each frame, so the pose depends on the row
    // and not on which frames were posed before. Row 0 makes one step and row 9 makes ten.
    const std::uint32_t steps = light.row + 1u;
    if (light.morphOn != 0) {
        MorphTable table;
        // The flat table holds the eight keys first and the set ids after them: key 2 pairs with
        // the id in element 10.
        for (std::size_t k = 0; k < 8; ++k) {
            table.keys[k] = light.morphTable[k];
            table.sets[k] = light.morphTable[8 + k];
        }
        for (std::uint32_t f = 0; f < steps; ++f)
            if (!morphTableStep(morph, table, f))
                return Done::failure("the shot's morph table is not the form the game reads");
    }
    std::int32_t animationSet = -1;
    // The byte is read as signed, so 0xFF becomes -1 and leaves the animation set at -1, meaning
    // none.
    const auto v = static_cast<std::int8_t>(light.vertexAnimation);
    if (v >= 0) {
        animationSet = v + static_cast<std::int32_t>(kFirstPackAnimation);
        if (static_cast<std::size_t>(animationSet) >= pack_.vertexAnimations.size())
            return Done::failure("the shot names a vertex animation the character does not have");
    }
    // The lists have fixed places: bones, lighting, reflections, and in place 3 the shadow
    // matrices, which flattenShadow adds. Each tint row holds one row of the light colours.
    if (mode == kPoseGpu) {
        copyMatrices(bones_, tick.matrices[0]);
        copyMatrices(lighting_, tick.matrices[1]);
        copyMatrices(reflections_, tick.matrices[2]);
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c) tick.tints[r][c] = light.lightColours[4 * r + c];
    }
    // Done before the parts, so the shadow's draw stands ahead of theirs in the list. It also has
    // input_ to itself, since preparePart resets it afterwards.
    if (light.shadowShown != 0 && scene_.shadowDrawState != render::kNone) {
        if (auto shadow = flattenShadow(light, tick, mode); !shadow.ok) return shadow;
    }
    // Both calls belong together for each part: preparePart leaves its result in input_ and book_,
    // and posePart consumes it before the next part overwrites them.
    for (std::uint32_t i = 0; i < render::kCharacterParts; ++i) {
        if (light.hidden[i] != 0) continue;
        preparePart(i, light, morph, steps, animationSet, mode);
        posePart(i, light, tick, mode);
    }
    return core::Done{};
}

// Fills bones_, reflections_ and lighting_ for the light's row, all in the same bone order. Later
// steps expect kPosedBones matrices, so a track that yields another number is refused.
core::Outcome<core::Done> CharacterPoser::bindShotTracks(const ShotLight& light, const ShotCamera& camera) {
    const std::uint32_t t = light.track;
    // tracks_ was cut to the shorter of these two lists, so passing both tests also makes the
    // index valid there.
    if (t >= pack_.bodyRotationTracks.size() || t >= pack_.bodyTranslationTracks.size())
        return Done::failure("the shot names a track the character does not have");
    const Track& track = tracks_[t];
    const std::uint32_t n = track.frameCount;
    if (n == 0 || n != track.translationFrames)
        return Done::failure("the character's track is empty or its two tracks differ in length");
    // Past its end the track holds its last frame: with 60 frames, row 75 uses frame 59.
    // sampleFigureTrackInto wraps instead. The test for an empty track above keeps n - 1 from
    // wrapping.
    const std::uint32_t f = std::min(n - 1, light.row);
    TrackFrame frame;
    // The product is taken in 64 bits. If the table is too short for this frame, the rotations
    // stay empty instead of being read past the end; the translations are treated alike.
    const std::uint64_t r0 = std::uint64_t{f} * track.perFrame;
    if (r0 + track.perFrame <= track.rotations.size())
        frame.rotations = std::span<const RotationEntry>(track.rotations).subspan(r0, track.perFrame);
    const std::uint64_t t0 = std::uint64_t{f} * track.translationsPerFrame;
    if (t0 + track.translationsPerFrame <= track.translations.size())
        frame.translations =
            std::span<const TranslationEntry>(track.translations).subspan(t0, track.translationsPerFrame);
    const Matrix4 root = translationMatrix(light.position);
    boneMatricesInto(skeleton_, frame, root, bones_);
    if (bones_.size() != kPosedBones) return Done::failure("the track's frame does not match the skeleton");
    const Matrix4& v = camera.cameraToWorld;
    // The transpose of the camera's three axes, without the eye position. The axes are
    // perpendicular and of unit length, so this turns world directions into camera ones: x becomes
    // the dot product with right, y with the second row and z with forward.
    const Matrix4 vt = {v[0], v[4], v[8],  0.0f, v[1], v[5], v[9], 0.0f,
                        v[2], v[6], v[10], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const Matrix4 identity = identityMatrix();
    reflections_.clear();
    lighting_.clear();
    for (const Matrix4& b : bones_) {
        const LightingAndReflection m = lightingAndReflectionMatrices(b, vt, identity, light.lightDirections);
        reflections_.push_back(m.reflection);
        lighting_.push_back(m.lighting);
    }
    return core::Done{};
}

// Flattens the bones along the first light at the height of the shot's position, which is also the
// root of the pose. The result is a GPU job with its matrices, or positions in slots.
core::Outcome<core::Done> CharacterPoser::flattenShadow(const ShotLight& light, render::CharacterTick& tick,
                                                        std::uint32_t mode) {
    const assets::SkinnedPart& part = pack_.shadowParts[0];
    resetInput(part, kShadowEntry, pack_.shadowScale, 0);
    const Matrix4& p = light.lightDirections;
    // Light 0 is the first column of the direction matrix, hence the step of 4. It is negated
    // before it is passed on as the flattening direction.
    const std::array<float, 3> d = {-p[0], -p[4], -p[8]};
    const Matrix4 identity = identityMatrix();
    flattenMatricesInto(bones_, light.position[1], d, identity, identity, shadow_);
    if (shadow_.size() != kPosedBones)
        return Done::failure("the shadow's flattened matrices are not one for each of the 64 bones");
    const render::CharacterPartRanges& ranges = geometry_->shadow;
    if (mode == kPoseGpu) {
        render::CharacterSkinPart job;
        job.part = kShadowEntry;
        // Weight 1 for the first source and 0 for the second, as the shadow is not blended, then
        // the scale.
        job.factors = {1.0f, 0.0f, pack_.shadowScale};
        job.castsShadow = 1;
        tick.skinParts.push_back(render::encodeSkinPart(job));
        copyMatrices(shadow_, tick.matrices[3]);
    } else {
        skinPositions(input_, shadow_, positions_);
        std::array<std::uint32_t, 10>* slots = tick.reserveSlots(running_, ranges.firstSlot, ranges.slotCount);
        // Every slot of the range is written, with zeros where there is no skinned vertex, so the
        // range's contents do not depend on what reserveSlots leaves in it.
        for (std::uint32_t k = 0; k < ranges.slotCount; ++k) {
            std::array<float, 4> q{};
            if (k < positions_.size()) {
                const std::array<float, 4>& s = positions_[k];
                // The fourth component is the sum of the raw weights, as in animateFigure, so
                // dividing by it gives the averaged position.
                const float inverse = 1.0f / s[3];
                q = {s[0] * inverse, s[1] * inverse, s[2] * inverse, s[3] * inverse};
            }
            // The shadow uses the three position words only; colour and texture words stay 0.
            slots[k] = {bitsOf(q[0]), bitsOf(q[1]), bitsOf(q[2]), 0, 0, 0, 0, 0, 0, 0};
        }
    }
    if (ranges.indexCount != 0) tick.draws.push_back({scene_.shadowDrawState, ranges.firstIndex, ranges.indexCount});
    return core::Done{};
}

// Keeps the last decoded frame in the given cache and decodes again only if the entry, the frame
// or the vertex count differs. The result is a view of the cache, so it holds only until that
// cache decodes another frame.
std::span<const std::array<float, 3>> CharacterPoser::decodeFrameNormals(NormalCache& cache,
                                                                         const assets::VertexAnimationEntry& e,
                                                                         std::uint32_t frame) const {
    if (cache.entry != &e || cache.frame != frame || cache.normals.size() != e.vertexCount) {
        cache.normals.resize(e.vertexCount);
        const std::uint64_t first = std::uint64_t{frame} * e.vertexCount;
        for (std::uint32_t j = 0; j < e.vertexCount; ++j) {
            const std::uint64_t at = first + j;
            std::array<float, 3> n{};
            // The factor is 1 / 4096, so a stored 4096 becomes 1.0 and -2048 becomes -0.5.
            // Vertices past the stored normals get zeros.
            if (at < e.normals.size())
                for (std::size_t c = 0; c < 3; ++c) n[c] = static_cast<float>(e.normals[at][c]) * 0.00024414063f;
            cache.normals[j] = n;
        }
        cache.entry = &e;
        cache.frame = frame;
    }
    return cache.normals;
}

namespace {

// Frame k of an entry's positions, or nothing when the entry holds no such frame.
std::span<const std::array<std::int16_t, 3>> framePositions(const assets::VertexAnimationEntry& e,
                                                            std::uint32_t frame) {
    const std::uint64_t first = std::uint64_t{frame} * e.vertexCount;
    // A frame must be there in full. With 100 vertices, frame 2 covers positions 200 to 299 and
    // needs at least 300 stored.
    if (first + e.vertexCount > e.positions.size()) return {};
    return std::span<const std::array<std::int16_t, 3>>(e.positions).subspan(first, e.vertexCount);
}

} // namespace

// Replaces the rest positions with two sources to blend. The weights are left to the caller, which
// must set them afterwards.
void CharacterPoser::blendSources(std::uint32_t i, const Source& a, const Source& b, std::uint32_t mode) {
    input_.positionsA = framePositions(*a.entry, a.frame);
    input_.positionsB = framePositions(*b.entry, b.frame);
    // Only the CPU path lights from these decoded normals; the GPU job names its sources by set,
    // entry and frame. Two caches are needed because both views are in use together, and one cache
    // would overwrite the first frame with the second.
    if (mode == kPoseCpu) {
        input_.normalsA = decodeFrameNormals(cacheA_[i], *a.entry, a.frame);
        input_.normalsB = decodeFrameNormals(cacheB_[i], *b.entry, b.frame);
    }
    book_.setA = a.set;
    book_.entryA = a.entryIndex;
    book_.frameA = a.frame;
    book_.setB = b.set;
    book_.entryB = b.entryIndex;
    book_.frameB = b.frame;
    book_.morphOn = 1;
}

// Chooses what shape the part is skinned from. A morph pair wins, then the shot's vertex
// animation, and otherwise the rest positions from resetInput stay. Since each set need not cover
// each part, the choice is made part by part.
void CharacterPoser::preparePart(std::uint32_t i, const ShotLight& light, const MorphCursor& morph, std::uint32_t steps,
                                 std::int32_t animationSet, std::uint32_t mode) {
    const assets::SkinnedPart& part = pack_.bodyParts[i];
    resetInput(part, i, pack_.bodyScale, 3);
    // The part record's first byte: its skinned word, which the pack keeps as a flag.
    book_.objectSpace = part.skinned ? 1 : 0;

    const auto sets = static_cast<std::int32_t>(pack_.vertexAnimations.size());
    if (light.morphOn != 0) {
        // Morph set ids count the pack's sets from 4: id 6 means set 2. Lower ids and ids past the
        // pack's sets become -1, which counts as no entry.
        const std::int32_t a = morph.setA >= 4 && morph.setA - 4 < sets ? morph.setA - 4 : -1;
        const std::int32_t b = morph.setB >= 4 && morph.setB - 4 < sets ? morph.setB - 4 : -1;
        const std::int32_t ea = a >= 0 ? entryFor(pack_.vertexAnimations[static_cast<std::size_t>(a)], i) : -1;
        const std::int32_t eb = b >= 0 ? entryFor(pack_.vertexAnimations[static_cast<std::size_t>(b)], i) : -1;
        // Both ends of the blend are needed. If one lacks this part, the code falls through to the
        // vertex animation below.
        if (ea >= 0 && eb >= 0) {
            const assets::VertexAnimationEntry& entryA =
                pack_.vertexAnimations[static_cast<std::size_t>(a)].entries[static_cast<std::size_t>(ea)];
            const assets::VertexAnimationEntry& entryB =
                pack_.vertexAnimations[static_cast<std::size_t>(b)].entries[static_cast<std::size_t>(eb)];
            // A morph blends frame 0 of two different sets, while the animation below blends two
            // frames of the same entry.
            blendSources(i, {a, ea, 0, &entryA}, {b, eb, 0, &entryB}, mode);
            // The two weights add up to 1: a fraction of 0.25 gives 0.75 and 0.25. The subtraction
            // is done in double and rounded once to float.
            input_.weightA = static_cast<float>(1.0 - static_cast<double>(morph.fraction));
            input_.weightB = morph.fraction;
            book_.objectSpace = 0;
            return;
        }
    }
    if (animationSet >= 0) {
        const assets::VertexAnimationSet& set = pack_.vertexAnimations[static_cast<std::size_t>(animationSet)];
        const std::int32_t e = entryFor(set, i);
        if (e >= 0) {
            const assets::VertexAnimationEntry& entry = set.entries[static_cast<std::size_t>(e)];
            KeyCursor cursor{0, set.word12};
            KeyStepResult step{0, 0, 0.0f};
            // Only the result of the last step counts; the earlier ones bring the cursor to the
            // light's row.
            for (std::uint32_t s = 0; s < steps; ++s) step = keyStep(cursor, entry.keys, set.word14, set.word12);
            blendSources(i, {animationSet, e, step.firstKey, &entry}, {animationSet, e, step.secondKey, &entry}, mode);
            input_.weightA = step.firstWeight;
            input_.weightB = 1.0f - step.firstWeight;
            // Animated positions use the set's own scale, unlike the morph above, which keeps the
            // body scale.
            input_.scale = set.scale;
            book_.objectSpace = 0;
        }
    }
}

// Writes one prepared part as a GPU job or as CPU slots, then adds its draws, which are the same
// in both modes.
void CharacterPoser::posePart(std::uint32_t i, const ShotLight& light, render::CharacterTick& tick,
                              std::uint32_t mode) {
    const assets::PartRecord& picture = textures_.parts[i].records[0];
    // One flag decides the job's reflection fields, the slots' texture coordinates and the extra
    // draw, so the three agree.
    const bool reflection = light.plain == 0 && picture.present && scene_.parts[i].reflectionDrawState != render::kNone;
    if (mode == kPoseGpu) {
        render::CharacterSkinPart job;
        job.part = i;
        job.source = {book_.setA, static_cast<std::uint32_t>(book_.entryA), book_.frameA};
        job.secondSource = {book_.setB, static_cast<std::uint32_t>(book_.entryB), book_.frameB};
        job.blended = book_.morphOn;
        job.factors = {input_.weightA, input_.weightB, input_.scale};
        job.castsShadow = 0;
        job.lit = 1;
        job.reflective = reflection ? 1 : 0;
        job.noEnvironment = reflection ? book_.objectSpace : 0;
        job.reflectionWidth = reflection ? picture.textureWidth : 0.0f;
        job.reflectionHeight = reflection ? picture.textureHeight : 0.0f;
        tick.skinParts.push_back(render::encodeSkinPart(job));
    } else {
        skinPositions(input_, bones_, positions_);
        Matrix4 colours;
        std::memcpy(colours.data(), light.lightColours.data(), sizeof colours);
        lightVertices(input_, lighting_, colours, colours_);
        const render::CharacterPartRanges& ranges = geometry_->parts[i];
        std::array<std::uint32_t, 10>* slots = tick.reserveSlots(running_, ranges.firstSlot, ranges.slotCount);
        for (std::uint32_t k = 0; k < ranges.slotCount; ++k) {
            std::array<std::uint32_t, 10>& slot = slots[k];
            slot = {};
            // The slot was zeroed just before, so one without a skinned vertex stays all zero.
            if (k >= positions_.size()) continue;
            const std::array<float, 4>& s = positions_[k];
            const float inverse = 1.0f / s[3];
            slot[0] = bitsOf(s[0] * inverse);
            slot[1] = bitsOf(s[1] * inverse);
            slot[2] = bitsOf(s[2] * inverse);
            // The factor is 1 / 128, so a colour value of 128 is stored as 1.0. Word 3 stays 0;
            // the colour takes words 4 to 7.
            for (std::size_t c = 0; c < 4; ++c) slot[4 + c] = bitsOf(static_cast<float>(colours_[k][c]) * 0.0078125f);
        }
        if (reflection) {
            const float width = picture.textureWidth, height = picture.textureHeight;
            // Parts flagged objectSpace use the plain bone matrices here, the others the
            // camera-dependent reflection matrices. The results are divided by the texture size:
            // 32 on a width of 64 is stored as 0.5.
            reflectionCoordinates(input_, book_.objectSpace != 0 ? bones_ : reflections_, width * 0.5f, height * 0.5f,
                                  coordinates_);
            for (std::uint32_t k = 0; k < ranges.slotCount && k < coordinates_.size(); ++k) {
                slots[k][8] = bitsOf(coordinates_[k][0] / width);
                slots[k][9] = bitsOf(coordinates_[k][1] / height);
            }
        }
    }
    emitPartDraws(i, light, reflection, tick);
}

// Draws are index ranges, three indices a triangle. If a part's indices start at 300 and a batch
// covers triangles 10 to 14, its draw starts at 330 and has 15 indices. The order of the pushes is
// the order in the draw list.
void CharacterPoser::emitPartDraws(std::uint32_t i, const ShotLight& light, bool reflection,
                                   render::CharacterTick& tick) const {
    const render::CharacterPartDrawStates& ids = scene_.parts[i];
    const render::CharacterPartRanges& ranges = geometry_->parts[i];
    const std::uint32_t base = ranges.firstIndex;
    const std::vector<std::uint32_t>& r = batchTriangleStarts_[i];
    const std::vector<assets::PartStrip>& strips = pack_.bodyParts[i].strips;
    const std::size_t n = strips.size();
    // Without a second draw state, or for a plain light, there is nothing to interleave, so the
    // whole part becomes one draw.
    if (light.plain != 0 || ids.secondDrawState == render::kNone) {
        if (ids.drawState != render::kNone && r[n] - r[0] != 0)
            tick.draws.push_back({ids.drawState, base + 3 * r[0], 3 * (r[n] - r[0])});
    } else {
        // Batches of strips, each ending at a strip that ends a batch (or at
        // the last), walked from the last to the first.
        for (std::size_t end = n; end > 0;) {
            // With five strips of which only strip 1 ends a batch, the first round takes strips 2
            // to 4 and the second strips 0 and 1. Each round takes at least one strip, so the loop
            // ends.
            const std::size_t e = end - 1;
            std::size_t s = e;
            while (s > 0 && !strips[s - 1].endsBatch) --s;
            const std::uint32_t triangles = r[e + 1] - r[s];
            if (ids.drawState != render::kNone && triangles != 0)
                tick.draws.push_back({ids.drawState, base + 3 * r[s], 3 * triangles});
            // The second state draws the same indices directly after the first, batch by batch,
            // and is added even if the first state is kNone.
            if (triangles != 0) tick.draws.push_back({ids.secondDrawState, base + 3 * r[s], 3 * triangles});
            end = s;
        }
    }
    // Comes after all of the part's other draws and uses its own index range.
    if (reflection && ranges.reflectionIndexCount != 0)
        tick.draws.push_back({ids.reflectionDrawState, ranges.reflectionFirstIndex, ranges.reflectionIndexCount});
}

} // namespace varnel::ui
