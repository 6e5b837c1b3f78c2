#pragma once
// The skinned figure's section readers: "FY" part sets (rigid and skinned
// parts with skin groups, weights, strips and texture coordinates), bone
// hierarchies, rest offsets, rotation and translation tracks, and "FZ"
// vertex-animation sets. Each returns the cause of a failure only; the pack
// that holds the section puts the section's label in front.

#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

// ---- part sets ("FY") -------------------------------------------------------

struct SkinGroup {
    std::array<std::uint16_t, 4> bones{}; // 0xffff for an empty slot
    std::uint32_t vertexCount = 0;
    std::uint32_t vertexOffset = 0; // from the part's position pool, equal to the normal offset
    std::uint32_t weightOffset = 0; // section offset
    friend bool operator==(const SkinGroup&, const SkinGroup&) = default;
};

struct StripVertex {
    std::uint16_t head = 0;
    std::uint16_t position = 0;
    std::uint16_t normal = 0;
    std::uint16_t texCoord = 0;
    friend bool operator==(const StripVertex&, const StripVertex&) = default;
};

struct PartStrip {
    std::vector<StripVertex> vertices;
    bool endsBatch = false;
    friend bool operator==(const PartStrip&, const PartStrip&) = default;
};

// In texels, 12.4 fixed point as stored.
struct TexCoord {
    std::int32_t u = 0;
    std::int32_t v = 0;
    friend bool operator==(const TexCoord&, const TexCoord&) = default;
};

struct SkinnedPart {
    bool skinned = false;
    std::uint16_t partWord = 0;
    std::uint16_t stripCount = 0;
    std::uint16_t batchCount = 0;
    std::uint16_t texCoordCount = 0;
    std::vector<SkinGroup> skinGroups;
    std::vector<std::array<std::int16_t, 3>> positions; // as stored
    std::vector<std::array<float, 3>> normals;          // stored values times 2^-12
    std::uint32_t stripPoolOffset = 0;
    std::uint32_t texCoordPoolOffset = 0;
    std::uint64_t tex0 = 0;
    std::vector<std::array<std::uint8_t, 4>> weights; // one per vertex of a skinned part
    std::vector<PartStrip> strips;
    std::vector<TexCoord> texCoords;
};

struct SkinnedPartSetHeader {
    float scale = 0.0f;
    std::uint32_t setWord = 0;
};

struct PartTex0 {
    std::uint32_t tbp0 = 0;
    std::uint32_t tbw = 0;
    std::uint32_t psm = 0;
    std::uint32_t tw = 0;
    std::uint32_t th = 0;
    std::uint32_t cbp = 0;
    std::uint32_t cpsm = 0;
    bool tcc = false;
    friend bool operator==(const PartTex0&, const PartTex0&) = default;
};

// The part records with their skin groups, positions and normals; weights,
// strips and texture coordinates stay empty until readPartStrips.
core::Outcome<std::vector<SkinnedPart>> readSkinnedParts(std::span<const std::uint8_t> section,
                                                         std::uint32_t boneCount);
// Fills each part's texture coordinates, strips and weights from the same section.
core::Outcome<core::Done> readPartStrips(std::span<const std::uint8_t> section, std::vector<SkinnedPart>& parts);
core::Outcome<SkinnedPartSetHeader> readSkinnedPartSetHeader(std::span<const std::uint8_t> section);
PartTex0 decodePartTex0(std::uint64_t word);

// ---- skeletons -----------------------------------------------------------------

struct BoneHierarchy {
    std::vector<std::int16_t> parents;    // -1 for a root, otherwise an earlier bone
    std::vector<std::uint8_t> trackFlags; // 0 or 1
};

// x, y, z and a fourth value, all finite.
struct RestOffset {
    std::array<float, 4> values{};
};

core::Outcome<BoneHierarchy> readBoneHierarchy(std::span<const std::uint8_t> section, std::uint32_t boneCount);
core::Outcome<std::vector<RestOffset>> readRestOffsets(std::span<const std::uint8_t> section, std::uint32_t boneCount);

// ---- tracks ----------------------------------------------------------------------

// The figure's tracks keep their own names in a namespace of their own: the
// scenery's tracks (assets/course/scenery_entries.hpp) are other records of
// the same names.
namespace skin {

struct TrackAngles {
    std::array<std::uint16_t, 3> angles{}; // x, y, z; 65536 is a full turn
    friend bool operator==(const TrackAngles&, const TrackAngles&) = default;
};

struct RotationTrack {
    std::uint32_t boneCount = 0;
    std::uint32_t frameCount = 0;
    std::vector<TrackAngles> angles; // frame k's triples start at k * boneCount
};

struct TrackOffset {
    std::array<float, 4> values{};
};

struct TranslationTrack {
    std::uint32_t entryCount = 0;
    std::uint32_t frameCount = 0;
    std::vector<TrackOffset> offsets; // frame k's offsets start at k * entryCount
};

core::Outcome<RotationTrack> readRotationTrack(std::span<const std::uint8_t> section, std::uint32_t boneCount);
core::Outcome<TranslationTrack> readTranslationTrack(std::span<const std::uint8_t> section, std::uint32_t entryCount);

} // namespace skin

// ---- vertex animation ("FZ") --------------------------------------------------------

struct VertexAnimationEntry {
    std::uint16_t part = 0;
    std::uint32_t vertexCount = 0;
    std::vector<std::uint16_t> keys;
    std::vector<std::array<std::int16_t, 3>> positions; // frame 0's vertices, then frame 1's, ...
    std::vector<std::array<std::int16_t, 3>> normals;
    std::uint32_t frameCount = 0; // the key count, or 1 without keys
};

struct VertexAnimationSet {
    float scale = 0.0f;
    std::uint16_t word12 = 0;
    std::uint16_t word14 = 0;
    std::vector<VertexAnimationEntry> entries;
};

// Checked against the vertex counts of the body parts, one per part in part order.
core::Outcome<VertexAnimationSet> readVertexAnimationSet(std::span<const std::uint8_t> section,
                                                         std::span<const std::uint32_t> partVertexCounts);

} // namespace varnel::assets
