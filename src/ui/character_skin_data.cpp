/*
 * Flattens a character pack into the plain arrays that the GPU skin pass is built from, and hashes
 * them so that a later load can recognise the same data. The parts' rest vertices come first, then
 * the frames of the vertex animations, all in the same position and normal arrays; part records
 * and frame ranges find their data by base index. makeCharacterSkinData wraps the build and turns
 * a failure into a refusal text, which SkinChoice reports as its reason for using the CPU.
 */
#include "ui/character_skin_data.hpp"

#include "core/hash.hpp"
#include "ui/character/character_skinning.hpp"

#include <cmath>
#include <cstring>
#include <vector>

namespace varnel::ui {

namespace {

using Result = core::Outcome<render::CharacterSkinData>;

// A unit normal component as an integer over 4,096, rounded by the current
// rounding mode (ties to even by default) and kept to 16 bits.
std::int16_t normalComponent(float v) {
    const long rounded = std::lrint(v * 4096.0f);
    // Going through unsigned types keeps the low 16 bits with the sign intact: -0.5 gives -2048,
    // stored as 0xF800, which reads back as -2048.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned long>(rounded) & 0xFFFFu));
}

// Feeds integers low byte first, whatever the machine's own byte order: u32(0x01020304) hashes 04
// 03 02 01. Each call continues from the hash so far, so the order of calls matters.
struct Hasher {
    std::uint64_t hash = core::kFnv1a64Basis;
    void bytes(const void* p, std::size_t n) { hash = core::fnv1a64(p, n, hash); }
    void u16(std::uint16_t v) {
        const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
        bytes(b, 2);
    }
    void u32(std::uint32_t v) {
        std::uint8_t b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
        bytes(b, 4);
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
};

} // namespace

// Hashes field by field rather than raw structs, so padding bytes never enter. dataHash itself is
// left out. Changing the order or width of a field here changes the identity that kept decisions
// are matched by.
std::uint64_t characterSkinDataHash(const render::CharacterSkinData& d) {
    Hasher h;
    for (const auto& p : d.positions)
        for (const std::int16_t v : p) h.u16(static_cast<std::uint16_t>(v));
    for (const auto& n : d.normals)
        for (const std::int16_t v : n) h.u16(static_cast<std::uint16_t>(v));
    for (const std::uint32_t w : d.weights) h.u32(w);
    for (const render::SkinRun& r : d.runs) {
        h.u32(r.first);
        h.u32(r.count);
        for (const std::uint16_t b : r.bones) h.u32(b);
        h.u32(r.skinned);
        h.u32(r.weights);
    }
    for (const render::SkinPartRecord& p : d.parts)
        for (const std::uint32_t v :
             {p.vertexCount, p.restBase, p.slotBase, p.weightBase, p.weightCount, p.runBase, p.runCount})
            h.u32(v);
    for (const auto& list : d.animationSets) {
        // The length marks where one set ends: sets of 1 and 2 entries hash differently from sets
        // of 2 and 1 holding the same entries.
        h.u64(list.size());
        for (const render::SkinFrameRange& e : list) {
            h.u32(e.part);
            h.u32(e.base);
            h.u32(e.frameCount);
        }
    }
    h.u32(d.slotCount);
    return h.hash;
}

// Gives up at the first mismatch and returns no partial data. The parts are laid out before the
// animations, whose check needs the vertex counts recorded here.
Result buildCharacterSkinData(const assets::CharacterPack& pack, const render::SceneCharacterGeometry& geometry) {
    if (!geometry.gpuProblem.empty())
        return Result::failure("the GPU may not skin this character: " + geometry.gpuProblem);
    if (pack.bodyParts.size() != assets::kCharacterBodyParts || pack.shadowParts.size() != 1)
        return Result::failure("the character pack does not hold the 44 parts and the shadow's");
    render::CharacterSkinData d;
    std::vector<SkinGroupRecord> groups;
    std::vector<SkinSpan> spans;
    for (std::uint32_t p = 0; p < render::kSkinPartCount; ++p) {
        // The index just after the last body part stands for the shadow, which has its own list in
        // the pack and its own ranges in the geometry.
        const bool shadow = p == assets::kCharacterBodyParts;
        const assets::SkinnedPart& part = shadow ? pack.shadowParts[0] : pack.bodyParts[p];
        render::SkinPartRecord& row = d.parts[p];
        const auto n = static_cast<std::uint32_t>(part.positions.size());
        row.vertexCount = n;
        // Taken before this part's vertices are appended, so it is the index of the first of them;
        // weightBase and runBase work the same way.
        row.restBase = static_cast<std::uint32_t>(d.positions.size());
        row.slotBase = shadow ? geometry.shadow.firstSlot : geometry.parts[p].firstSlot;
        for (std::uint32_t v = 0; v < n; ++v) {
            d.positions.push_back(part.positions[v]);
            // A vertex without a normal gets zeros, so that both arrays grow by one entry per
            // vertex.
            const std::array<float, 3> normal = v < part.normals.size() ? part.normals[v] : std::array<float, 3>{};
            d.normals.push_back({normalComponent(normal[0]), normalComponent(normal[1]), normalComponent(normal[2])});
        }
        row.weightBase = static_cast<std::uint32_t>(d.weights.size());
        row.weightCount = static_cast<std::uint32_t>(part.weights.size());
        for (const auto& w : part.weights) {
            std::uint32_t word = 0;
            // The first weight goes in the lowest byte: {128, 127, 0, 0} becomes 0x00007F80.
            for (int i = 0; i < 4; ++i) word |= std::uint32_t{w[static_cast<std::size_t>(i)]} << (8 * i);
            d.weights.push_back(word);
        }
        groups.clear();
        for (const assets::SkinGroup& g : part.skinGroups) {
            SkinGroupRecord r;
            for (std::size_t i = 0; i < 4; ++i) r.bones[i] = static_cast<std::int16_t>(g.bones[i]);
            r.count = g.vertexCount;
            groups.push_back(r);
        }
        // Both scratch lists are reused from part to part, so they are emptied first; otherwise
        // the previous part's spans would be added again.
        spans.clear();
        appendSkinSpans(groups, n, shadow ? 0 : 3, spans);
        row.runBase = static_cast<std::uint32_t>(d.runs.size());
        row.runCount = static_cast<std::uint32_t>(spans.size());
        for (const SkinSpan& s : spans)
            d.runs.push_back({static_cast<std::uint32_t>(s.first), static_cast<std::uint32_t>(s.count), s.bones,
                              s.skinned, s.weights});
    }
    for (const assets::VertexAnimationSet& set : pack.vertexAnimations) {
        // Added even for a set without entries, so that a set keeps the same index here as in the
        // pack.
        std::vector<render::SkinFrameRange>& list = d.animationSets.emplace_back();
        for (const assets::VertexAnimationEntry& e : set.entries) {
            // The index is tested first because it is then used on d.parts. The shadow's index
            // fails the test too, so only body parts can be animated.
            if (e.part >= assets::kCharacterBodyParts || d.parts[e.part].vertexCount != e.vertexCount)
                return Result::failure("a vertex animation's part does not have the vertex count of the animation");
            list.push_back({e.part, static_cast<std::uint32_t>(d.positions.size()), e.frameCount});
            d.positions.insert(d.positions.end(), e.positions.begin(), e.positions.end());
            // These go in as stored, without normalComponent, which is only for the parts' float
            // normals.
            d.normals.insert(d.normals.end(), e.normals.begin(), e.normals.end());
        }
    }
    d.slotCount = geometry.slotCount;
    // Comes last, since the hash covers everything filled in above, slotCount included.
    d.dataHash = characterSkinDataHash(d);
    return d;
}

SceneCharacterSkinData makeCharacterSkinData(const assets::CharacterPack& pack,
                                             const render::SceneCharacterGeometry& geometry) {
    SceneCharacterSkinData out;
    auto built = buildCharacterSkinData(pack, geometry);
    if (!built.ok) {
        // data stays null here, and the non-empty refusal is what makeGpuSkinPass and SkinChoice
        // test for.
        out.refusal = std::move(built.error);
        return out;
    }
    // Held beside the data as well, because the buffers are moved out before SkinChoice compares
    // the hash with the kept decision.
    out.hash = built.value.dataHash;
    out.data = std::make_unique<render::CharacterSkinData>(std::move(built.value));
    return out;
}

} // namespace varnel::ui
