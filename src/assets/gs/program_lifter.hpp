/*
 * Holds the lifted result and the class that builds it. A LiftedProgram keeps one list for each
 * kind of batch, and its batch list records the stream order and points into them, so drawing
 * follows the batch list. Strips share one vertex list and one index list; the other kinds carry
 * their own data. A Lifter serves a single run, because run() moves the program out.
 */
#pragma once
// Lifts vector-unit program streams into draw batches: what each
// microprogram run would have drawn, without running it.

#include "assets/gs/register_converter.hpp"
#include "assets/gs/vif_stream.hpp"
#include "core/outcome.hpp"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace varnel::assets::gs {

struct LiftedVertex {
    float x = 0, y = 0, z = 0;
    float r = 0, g = 0, b = 0, a = 0;
    float u = 0, v = 0;
};

// A range of the shared index list, made of separate triangles, so indexCount is a multiple of 3
// and may be 0 when all its strips are short.
struct StripBatch {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    DrawState state;
};

struct Float3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Float3&, const Float3&) = default;
};
struct Float2 {
    float u = 0, v = 0;
    friend bool operator==(const Float2&, const Float2&) = default;
};

struct BillboardVertex {
    float x = 0, y = 0, z = 0;
    float rA = 0, gA = 0, bA = 0;
    float rB = 0, gB = 0, bB = 0;
};

// Holds copies of the corners and texture coordinates as they stood at this run, so later changes
// in the Lifter do not reach it. The colours of a vertex mean something only when the matching
// flag is set; otherwise they stay 0.
struct BillboardBatch {
    DrawState state;
    std::array<Float3, 4> corners{};
    std::array<Float2, 4> texCoords{};
    bool hasColourA = false;
    bool hasColourB = false;
    std::vector<BillboardVertex> vertices;
};

struct GlowBatch {
    std::array<std::uint8_t, 4> colour{};
    std::uint8_t haloAlpha = 0;
    std::vector<Float3> positions;
};

struct RedrawBatch {
    std::array<std::uint32_t, 3> position{};
    std::vector<Float2> texCoords;
    // A place in LiftedProgram::batches, or -1 when too few entries came before.
    std::int32_t redrawnEntry = -1;
};

struct SpriteBatch {
    DrawState state;
    Float3 corner0;
    Float3 corner1;
    Float2 tex0;
    Float2 tex1;
    std::uint16_t blinkPhase = 0;
    std::uint16_t secondWord = 0;
    float x = 0, y = 0, z = 0;
};

enum class BatchKind : std::uint8_t { strip = 0, billboard = 1, redraw = 2, marker = 3, glow = 4, sprite = 5 };

// The kind selects the list that index points into. A marker has no list and its index is 0;
// program is the start address in bytes.
struct BatchEntry {
    BatchKind kind = BatchKind::strip;
    std::uint16_t program = 0;
    std::uint32_t index = 0;
};

struct LiftedProgram {
    std::vector<LiftedVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<StripBatch> strips;
    std::vector<BillboardBatch> billboards;
    std::vector<RedrawBatch> redraws;
    std::vector<GlowBatch> glows;
    std::vector<SpriteBatch> sprites;
    std::vector<BatchEntry> batches;
};

struct StripTags {
    std::vector<std::uint32_t> lengths;
    std::uint32_t primitive = 0;
};

// The stream is not copied, and pending unpacks refer to it by offset, so its bytes must outlive
// the Lifter.
class Lifter {
public:
    Lifter(std::span<const std::uint8_t> stream, bool sky);

    core::Outcome<LiftedProgram> run();

private:
    template <class T> core::Outcome<T> batchFailure(const std::string& message) const;

    core::Outcome<core::Done> runProgram(const VifCommand& start);
    core::Outcome<StripTags> readStripTags(const VifUnpack& tags, std::uint32_t program) const;
    core::Outcome<core::Done> stripBatch(std::uint32_t program);
    void appendStripVertices(const StripTags& tags, const VifUnpack& positions, const VifUnpack* colours,
                             const VifUnpack* strengths, const VifUnpack* texCoords);
    core::Outcome<core::Done> billboardBatch();
    core::Outcome<core::Done> glowBatch();
    core::Outcome<core::Done> redrawBatch();
    core::Outcome<core::Done> spriteBatch(const VifUnpack* tag);

    // The earliest pending unpack of the format at the VU address.
    const VifUnpack* pending(std::uint8_t format, std::uint16_t address) const;
    std::int32_t component(const VifUnpack& u, std::uint32_t vector, std::uint32_t c) const;
    Float3 position(const VifUnpack& u, std::uint32_t vector) const;

    std::span<const std::uint8_t> stream_;
    bool sky_;
    VifReader reader_;
    LiftedProgram program_;
    RegisterConverter converter_;
    // Added to scaled positions; zero until the stream sends one.
    std::array<float, 3> origin_{};
    std::array<Float3, 4> billboardCorners_{};
    std::array<Float2, 4> billboardTexCoords_{};
    std::array<std::uint8_t, 4> glowColour_{};
    bool glowColourSeen_ = false;
    std::uint8_t haloAlpha_ = 0;
    bool haloSeen_ = false;
    // These sprite fields last from run to run; spriteDescribed_ turns true with the first sprite
    // tag, and no sprite is emitted before that.
    std::uint32_t spritePrim_ = 0;
    Float3 spriteCorner0_;
    Float3 spriteCorner1_;
    std::array<std::int32_t, 4> spriteTexWords_{};
    std::uint16_t spriteBlink_ = 0;
    std::uint16_t spriteSecond_ = 0;
    bool spriteDescribed_ = false;
    // Unpacks since the last program start, in stream order, which the lookups rely on.
    std::vector<VifUnpack> pending_;
    std::uint64_t runs_ = 0;
};

core::Outcome<LiftedProgram> liftProgram(std::span<const std::uint8_t> stream, bool sky);

// The renderer's checks of a window glass redraw.
bool rangesValid(const LiftedProgram& program, const StripBatch& strip, const RedrawBatch& redraw);
// Empty unless the redraw's target is a strip entry of this program.
std::optional<std::uint32_t> batchTexture(const LiftedProgram& program, const RedrawBatch& redraw);

} // namespace varnel::assets::gs
