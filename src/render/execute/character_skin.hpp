#pragma once
// The cinematic character's skinning on the GPU: one compute dispatch per
// picture turns the character's packed rest and animation vertices, its
// weights and runs and the picture's matrices into the rows of the
// character table that the character's draws read. Four static buffers are
// uploaded once; every frame slot has its own jobs, matrices, thread groups
// and output table.

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace varnel::render {

// The records the pass and its kernel share: the bytes of a job, of the
// matrices, of one matrix list and of a skinned row; a float's bits.
namespace skin {
inline constexpr std::uint64_t kJobBytes = 96;
inline constexpr std::uint64_t kMatricesBytes = 16'448;
inline constexpr std::uint64_t kMatrixListBytes = 4'096;
inline constexpr std::uint64_t kRowBytes = 40;

inline std::uint32_t bitsOf(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}
inline float floatOf(std::uint32_t b) {
    float v;
    std::memcpy(&v, &b, 4);
    return v;
}
} // namespace skin

inline constexpr std::uint32_t kSkinPartCount = 45; // 44 parts and the shadow's
inline constexpr std::uint32_t kSkinJobs = 64;
inline constexpr std::uint32_t kSkinGroups = 2048;
inline constexpr std::uint32_t kSkinGroupVertices = 64;
inline constexpr std::uint32_t kSkinMatrices = 64;

struct SkinPartRecord {
    std::uint32_t vertexCount = 0;
    std::uint32_t restBase = 0; // first position of the part's rest vertices
    std::uint32_t slotBase = 0; // the part's base in the character table
    std::uint32_t weightBase = 0;
    std::uint32_t weightCount = 0;
    std::uint32_t runBase = 0;
    std::uint32_t runCount = 0;
};

// Frame f of an entry starts at base + f x the part's vertex count.
struct SkinFrameRange {
    std::uint32_t part = 0;
    std::uint32_t base = 0;
    std::uint32_t frameCount = 0;
};

struct SkinRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::array<std::uint16_t, 4> bones{};
    std::uint8_t skinned = 0;
    std::uint8_t weights = 0;
};

struct CharacterSkinData {
    std::vector<std::array<std::int16_t, 3>> positions; // rest vertices, then the animations' frames
    std::vector<std::array<std::int16_t, 3>> normals;   // one per position
    std::vector<std::uint32_t> weights;
    std::vector<SkinRun> runs;
    std::array<SkinPartRecord, kSkinPartCount> parts{};
    std::vector<std::vector<SkinFrameRange>> animationSets;
    std::uint32_t slotCount = 0;
    std::uint64_t dataHash = 0;
};

struct SkinVertexSource {
    std::int32_t set = -1; // negative: the part's rest vertices
    std::uint32_t entry = 0;
    std::uint32_t frame = 0;
};

// A stream's 56-byte skin part as the pass reads it.
struct CharacterSkinPart {
    std::uint32_t part = 0;
    SkinVertexSource source;
    SkinVertexSource secondSource;
    std::uint8_t blended = 0;
    std::array<float, 3> factors{};
    std::uint8_t castsShadow = 0;
    std::uint8_t lit = 0;
    std::uint8_t reflective = 0;
    std::uint8_t noEnvironment = 0;
    float reflectionWidth = 0.0f;
    float reflectionHeight = 0.0f;
};

CharacterSkinPart decodeSkinPart(const std::array<std::uint32_t, 14>& words);
std::array<std::uint32_t, 14> encodeSkinPart(const CharacterSkinPart& part);

const rhi::LayoutDesc& characterSkinLayout();

class CharacterSkinPass {
public:
    // Throws rhi::Error when a GPU object cannot be made.
    CharacterSkinPass(rhi::Device& device, CharacterSkinData&& data, std::uint32_t frameSlots, bool deferUploads);
    ~CharacterSkinPass();
    CharacterSkinPass(const CharacterSkinPass&) = delete;
    CharacterSkinPass& operator=(const CharacterSkinPass&) = delete;

    void submitUploads();
    void record(rhi::CommandList& list, const StreamCharacter& character, std::uint32_t slot);
    core::Outcome<core::Done> checkParts(const StreamCharacter& character) const;
    core::Outcome<std::vector<std::array<std::uint32_t, 10>>> readBack(const StreamCharacter& character);
    std::uint32_t frameSlotCount() const;
    std::uint32_t tableRows() const;
    rhi::Buffer& skinnedTable(std::uint32_t slot) const;
    // A slot's mapped jobs (96 bytes each) and thread groups (8 bytes each).
    const rhi::Buffer& jobs(std::uint32_t slot) const;
    const rhi::Buffer& groups(std::uint32_t slot) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace varnel::render
