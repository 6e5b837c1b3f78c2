#pragma once
// One view's complete drawing of one picture: the camera block, transforms,
// lighting blocks, the picture's own geometry, the character, twenty rows of
// draw commands, the grade, the depth of field, the 2D layers and what the
// ray-traced passes need. It names everything of the scene by index and
// holds everything else by value in flat arrays, so a stream whose storage
// is reused fills without allocating. The frame builder fills it
// (build_frame.hpp), the scene drawer owns and recycles it (scene_drawer.hpp).

#include "render/frame/hud_layer.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varnel::render {

using Matrix16 = std::array<float, 16>;
using Float4 = std::array<float, 4>;

struct StreamCamera {
    Matrix16 clip{};
    Matrix16 clipSteady{};
    Matrix16 previousClipSteady{};
    Matrix16 skyClip{};
    Matrix16 skyClipSteady{};
    Matrix16 previousSkyClipSteady{};
    Float4 cameraPosition{};
    std::array<float, 2> jitter{};
    std::array<float, 2> previousJitter{};
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
    float fogOn = 0.0f;
    float fogZero = 0.0f;
    std::uint32_t fogColour = 0;
    std::array<float, 2> fogParameters{};
    float fogOne = 0.0f;
    std::uint32_t lightCount = 0;
    std::array<Float4, 4> lightDirections{};
    std::array<Float4, 4> lightColours{};
    Float4 ambient{};
    std::array<std::uint32_t, 4> fogRecord{};
    std::uint32_t outputWidth = 0;
    std::uint32_t outputHeight = 0;
    std::uint32_t frameNumber = 0;
    std::uint32_t historyValid = 0;
    Float4 cameraYaw{};
    std::uint32_t viewWord = 0;
    Float4 previousCameraYaw{};
};

struct StreamTransform {
    Matrix16 world{};
    Matrix16 previousWorld{};
};

struct LitConstants {
    std::array<Float4, 3> environmentBasis{};
    std::uint32_t environmentParam = 0;
    std::array<float, 3> environmentScale{};
    std::uint32_t environmentMode = 0; // 0: no environment map
    std::uint32_t environmentFlag = 0;
    std::array<std::uint32_t, 2> environmentPictures{};
    std::uint32_t litLightCount = 0;
    std::uint32_t rtSetBase = 0;
    std::uint32_t lightKind = 0;
    std::uint32_t coursePiece = 0;
    std::array<Float4, 4> rtLightDirections{};
    std::array<Float4, 4> rtLightColours{};
    Float4 rtAmbient{};
};
static_assert(sizeof(LitConstants) == 240, "a lit draw's lighting block is sixty words");

// Fifteen words: the position first, texture coordinates in words 10 and 11.
struct OwnVertex {
    std::array<float, 15> words{};
};
static_assert(sizeof(OwnVertex) == 60, "the picture's own vertices are sixty bytes");

struct OwnGeometry {
    std::vector<OwnVertex> vertices;
    std::vector<std::uint32_t> indices;
};

struct StreamCharacter {
    std::vector<std::array<std::uint32_t, 10>> table;
    struct SlotRange {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    std::vector<SlotRange> slotRanges;
    std::vector<std::array<std::uint32_t, 14>> skinParts;
    std::array<std::vector<Matrix16>, 4> matrices;
    std::array<Float4, 4> tints{};
};

struct DrawCommand {
    std::int32_t mesh = 0; // -1: the stream's own geometry
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    std::int32_t material = 0;
    std::uint32_t transform = 0;
    Float4 tint{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 2> uvShift{};
    std::uint32_t lit = 0;
};
static_assert(sizeof(DrawCommand) == 48, "a draw command is twelve words");

// The twenty rows: a name and a kind word whose low byte is the row's kind
// and whose bit 0x100 marks a lit row.
struct StreamRow {
    std::string_view name;
    std::uint64_t kind = 0;
};
inline constexpr std::uint64_t kLitRow = 0x100;
inline constexpr std::size_t kStreamRows = 20;
inline constexpr std::array<StreamRow, kStreamRows> kStreamRowTable = {{
    {"sky", 0x001},
    {"course0", 0x000},
    {"course1", 0x000},
    {"course-glow2", 0x005},
    {"course-halo3", 0x006},
    {"course-strips3", 0x000},
    {"props", 0x102},
    {"scene-objects", 0x102},
    {"car-bodies", 0x102},
    {"shadows", 0x004},
    {"car-glass", 0x102},
    {"car-environment", 0x103},
    {"scene-object-environment", 0x103},
    {"light-trails", 0x000},
    {"lamp-glow", 0x005},
    {"smoke", 0x000},
    {"sparks", 0x000},
    {"character", 0x008},
    {"menu-floor", 0x009},
    {"turntable-sweep", 0x107},
}};

struct ColourGrade {
    std::uint8_t on = 0;
    std::uint8_t levelsOn = 0;
    float levelScale = 1.0f;
    float levelOffset = 2.0f;
    std::array<Float4, 3> matrixRows{};
    std::uint32_t mode = 0;
    std::uint32_t modeArgument = 0;
};

struct DepthOfFieldPlanes {
    std::uint8_t on = 0;
    std::uint32_t nearCount = 0;
    std::uint32_t farCount = 0;
    Float4 nearPlanes{};
    Float4 farPlanes{};
    Float4 nearAlphas{};
    Float4 farAlphas{};
};

struct RtInstance {
    std::uint8_t kind = 0; // 0 the course, 1 a car part, 2 a course piece, 3 a scenery object part
    std::uint8_t spare0 = 0;
    std::uint16_t object = 0;
    std::uint16_t part = 0;
    std::uint8_t level = 0;
    std::uint8_t spare1 = 0;
    Matrix16 world{};
    std::uint32_t shadingWord = 0xFFFFFFFFu;
    std::array<Float4, 7> shading{};
    std::uint16_t shadingIndex = 0;
    std::uint16_t spare2 = 0;
};
static_assert(sizeof(RtInstance) == 192, "a ray-traced instance is 192 bytes");

struct RtLight {
    std::array<float, 3> position{};
    float range = 0.0f;
    std::array<float, 3> direction{};
    float cosOuter = -2.0f;
    std::array<float, 3> colour{};
    float cosInner = -2.0f;
};

struct AnimatedMaterial {
    std::uint32_t material = 0;
    std::uint32_t replacement = 0;
};

struct RayTracingRecord {
    std::uint8_t on = 0;
    std::vector<RtInstance> instances;
    std::uint8_t shadows = 0;
    std::uint8_t reflections = 0;
    std::uint8_t hasSunDirection = 0;
    Float4 sunDirection{};
    std::vector<AnimatedMaterial> animatedMaterials;
    std::vector<RtLight> lights; // at most 96
    std::uint8_t litConstantsLit = 0;
};

struct CommandStream {
    StreamCamera camera;
    std::vector<StreamTransform> transforms;
    std::vector<LitConstants> litConstants;
    OwnGeometry ownGeometry;
    StreamCharacter character;
    std::array<std::vector<DrawCommand>, kStreamRows> rows;
    ColourGrade grade;
    DepthOfFieldPlanes depthOfField;
    float screenFillZoom = 1.0f;
    std::array<Float4, 2> fadeColours{};
    HudLayer layer;
    HudLayer preGradeLayer;
    std::uint8_t mirrored = 0;
    RayTracingRecord rayTracing;

    CommandStream() = default;
    CommandStream(CommandStream&&) = default;
    CommandStream& operator=(CommandStream&&) = default;
    CommandStream(const CommandStream&) = delete;
    CommandStream& operator=(const CommandStream&) = delete;

    std::uint32_t pushTransform(const StreamTransform& t) {
        transforms.push_back(t);
        return static_cast<std::uint32_t>(transforms.size() - 1);
    }
    std::uint32_t pushLitConstants(const LitConstants& c) {
        litConstants.push_back(c);
        return static_cast<std::uint32_t>(litConstants.size() - 1);
    }
    void append(std::size_t row, const DrawCommand& command) { rows[row].push_back(command); }
};

// Takes the spent stream's storage for every reusable array (transforms, lit
// constants, own geometry, the rows, both layers' lists and the ray-tracing
// arrays) and leaves each of the stream's arrays empty; the character's
// arrays are not exchanged. A stream given itself is only emptied.
void reuseStorage(CommandStream& stream, CommandStream& spent);

// The stream's digest (tag 22), fed field by field; the layers enter as
// their own digests.
std::uint64_t hashCommandStream(const CommandStream& stream);

} // namespace varnel::render
