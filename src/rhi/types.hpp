#pragma once
// The records and enumerations of the render interface: backends, options,
// usages, formats, resource descriptions, copy layouts, layouts, pipelines,
// acceleration structures, targets, swap chains and the diagnostics records.
// Standard library only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace varnel::rhi {

class Texture;
class Buffer;
class Object;
class Pipeline;

// The generic failure code of the interface's own refusals.
inline constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);
inline constexpr std::int32_t kInvalidArg = static_cast<std::int32_t>(0x80070057u);
inline constexpr std::int32_t kOutOfMemory = static_cast<std::int32_t>(0x8007000Eu);
inline constexpr std::int32_t kAbort = static_cast<std::int32_t>(0x80004004u);
inline constexpr std::int32_t kUnsupported = static_cast<std::int32_t>(0x887A0004u);
inline constexpr std::int32_t kDeviceRemoved = static_cast<std::int32_t>(0x887A0005u);
inline constexpr std::int32_t kDeviceHung = static_cast<std::int32_t>(0x887A0006u);
inline constexpr std::int32_t kDeviceReset = static_cast<std::int32_t>(0x887A0007u);

enum class ObjectKind : std::uint8_t {
    Buffer = 0,
    Texture = 1,
    Pipeline = 2,
    DescriptorSet = 3,
    TimestampSet = 4,
    AccelStruct = 5,
    Other = 6
};

enum class Backend : std::uint8_t { D3D12 = 0, Metal = 1, Cpu = 2 };

// "Direct3D 12", "Metal", "CPU reference" or "?".
const char* backendName(Backend backend);

enum class StencilRefMode : std::uint8_t { Auto = 0, Off = 1, On = 2 };

// Whether a file carries NVIDIA's code signature; false with the reason in
// `error`. The host gives the device its check: the render libraries have
// none of their own.
using SignerCheck = std::function<bool(const std::filesystem::path& file, std::string& error)>;

struct DeviceOptions {
    StencilRefMode stencilRefMode = StencilRefMode::Auto;
    bool carSplitSet = false; // carSplit holds a value
    bool carSplit = false;
    bool debugLayer = false;
    bool debugReportOnly = false;
    bool gpuCrashReport = false;
    bool gpuValidation = false;
    std::string adapter;
    std::int32_t anisotropy = 1;
    double retireBudgetMs = 0.5;
    // The CPU reference device runs the lists it is given on a thread of its
    // own, in order, as a graphics card runs its queue: submit returns once
    // the list is queued and its fence completes when the list has run; a
    // swap chain shows a presented picture once its drawing is done.
    bool queued = false;
    std::string dlssFolder;
    // Checks sl.interposer.dll before it is loaded. Without one, DLSS never
    // starts: the file counts as not signed.
    SignerCheck dlssSignerCheck;
};

struct DeviceFeatures {
    bool rayTracing = false;
    bool stencilRefFromShader = false;
    bool carSplit = false;
    std::uint64_t timestampFrequency = 0;
};

struct MemoryInfo {
    bool valid = false;
    std::uint64_t localUsed = 0, localBudget = 0, sharedUsed = 0, sharedBudget = 0;
};

// Bits of Device::supportsFormat.
enum FormatUse : std::uint32_t { FormatSampled = 1, FormatRenderTarget = 2, FormatStorageWrite = 4, FormatBlend = 8 };

// What a resource is used for next.
enum Use : std::uint32_t {
    UseVertexBuffer = 0x1,
    UseIndexBuffer = 0x2,
    UseConstantBuffer = 0x4,
    UseShaderRead = 0x8,
    UseStorage = 0x10,
    UseRenderTarget = 0x20,
    UseDepthWrite = 0x40,
    UseCopySource = 0x80,
    UseCopyDest = 0x100,
    UsePresent = 0x200,
    UseIndirect = 0x400,
    UseComputeRead = 0x800,
};

enum class Format : std::uint8_t {
    None = 0,
    R8 = 1,
    R32F = 2,
    RG16F = 3,
    RGBA8 = 4,
    RGBA16F = 5,
    D32 = 6,
    D32S8 = 7,
    BC1 = 8,
    BC4 = 9,
    BC7 = 10
};

struct FormatBlock {
    std::uint8_t bytes = 0;  // per texel, or per block of a compressed format
    std::uint8_t width = 1;  // block width in texels
    std::uint8_t height = 1; // block height in texels
    std::uint8_t depth = 0;  // 1 for a depth format
    bool compressed = false;
};

enum class MemoryKind : std::uint8_t { Gpu = 0, Upload = 1, Readback = 2 };

struct BufferDesc {
    std::uint64_t size = 0;
    MemoryKind memory = MemoryKind::Gpu;
    std::uint32_t usage = 0;
    std::uint32_t initialUse = 0;
    const char* name = nullptr;
    // Upload memory only: the buffer may start with any bytes instead of
    // zeros, for a maker that writes every byte the GPU will read (staging
    // filled at once). A back end may zero it all the same.
    bool unzeroed = false;
};

struct TextureDesc {
    Format format = Format::None;
    std::uint32_t width = 0, height = 0;
    std::uint32_t mips = 0; // 0 means 1
    std::uint32_t usage = 0;
    std::uint32_t initialUse = 0;
    float clearColour[4] = {0, 0, 0, 0};
    float clearDepth = 0.0f;
    std::uint8_t clearStencil = 0;
    const char* name = nullptr; // kept as a pointer: the text outlives the texture
};

struct CopyLayout {
    std::uint64_t offset = 0;
    std::uint32_t rowPitch = 0;
    std::uint32_t rows = 0;
    std::uint64_t bytes = 0;
    std::uint32_t nativeFormat = 0;
    std::uint32_t width = 0, height = 0;
    std::uint32_t depth = 1;
};

// Layouts.
enum class LayoutEntryKind : std::uint8_t { Constants = 0, ReadBuffer = 1, StorageBuffer = 2 };

struct LayoutEntry {
    LayoutEntryKind kind = LayoutEntryKind::Constants;
    std::uint8_t reg = 0;
    std::uint8_t count = 0;      // 32-bit values of a Constants entry
    std::uint8_t visibility = 0; // 1 vertex, 2 pixel, any other value all stages
};

inline constexpr std::uint32_t kMaxLayoutEntries = 16;

struct LayoutDesc {
    const char* name = nullptr;
    LayoutEntry entries[kMaxLayoutEntries]{};
    std::uint8_t count = 0;
    std::uint8_t inputAssembler = 0;
};

// Pipelines.
// A shader as bytecode, or by name alone (shaderByName, rhi/shader.hpp): the
// back end then supplies the shader of that name for the slot it is given in
// (vs, ps or computePipeline).
struct ShaderCode {
    const char* name = nullptr;
    std::uint8_t stage = 0; // 0 vertex, 1 pixel, 2 compute
    const void* bytecode = nullptr;
    std::uint64_t size = 0;
    bool byName = false; // no bytecode: the back end resolves `name`
};

enum class AttributeFormat : std::uint8_t { Float = 0, Float2 = 1, Float3 = 2, Float4 = 3, Unorm8x4 = 4 };
enum class BlendFactor : std::uint8_t {
    Zero = 0,
    One = 1,
    SrcColour = 2,
    InvSrcColour = 3,
    DstColour = 4,
    InvDstColour = 5,
    SrcAlpha = 6,
    InvSrcAlpha = 7,
    DstAlpha = 8,
    InvDstAlpha = 9,
    Constant = 10,
    InvConstant = 11
};
enum class BlendOp : std::uint8_t { Add = 0, Subtract = 1, RevSubtract = 2 };
enum class CompareOp : std::uint8_t {
    Never = 0,
    Less = 1,
    Equal = 2,
    LessEqual = 3,
    Greater = 4,
    NotEqual = 5,
    GreaterEqual = 6,
    Always = 7
};
enum class StencilOp : std::uint8_t {
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementSaturate = 3,
    DecrementSaturate = 4,
    Invert = 5
};
enum class CullMode : std::uint8_t { None = 0, Back = 1, Front = 2 };

struct VertexAttribute {
    const char* semantic = nullptr;
    std::uint8_t semanticIndex = 0;
    AttributeFormat format = AttributeFormat::Float;
    std::uint8_t slot = 0;
    std::uint16_t offset = 0;
    std::uint8_t perInstance = 0;
};

struct TargetBlend {
    std::uint8_t enable = 0;
    BlendFactor srcColour = BlendFactor::One;
    BlendFactor dstColour = BlendFactor::Zero;
    BlendFactor srcAlpha = BlendFactor::One;
    BlendFactor dstAlpha = BlendFactor::Zero;
    BlendOp colourOp = BlendOp::Add;
    BlendOp alphaOp = BlendOp::Add;
    std::uint8_t writeMask = 0xF; // red 1, green 2, blue 4, alpha 8
};

struct GraphicsPipelineDesc {
    const LayoutDesc* layout = nullptr;
    ShaderCode vs, ps;
    const VertexAttribute* attributes = nullptr;
    std::uint8_t attributeCount = 0;
    Format colourFormats[4] = {Format::None, Format::None, Format::None, Format::None};
    TargetBlend blend[4]{};
    std::uint8_t depthTest = 0, depthWrite = 0;
    CompareOp depthCompare = CompareOp::Less;
    std::uint8_t stencilTest = 0;
    std::uint8_t stencilReadMask = 0xFF, stencilWriteMask = 0xFF;
    StencilOp stencilFailOp = StencilOp::Keep, stencilDepthFailOp = StencilOp::Keep, stencilPassOp = StencilOp::Keep;
    CompareOp stencilCompare = CompareOp::Always;
    CullMode cull = CullMode::None;
    std::uint8_t frontCounterClockwise = 0;
    std::uint8_t depthClip = 1;
    std::int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
    Format depthFormat = Format::None;
};

// Acceleration structures.
struct BlasGeometry {
    Buffer* vertices = nullptr;
    std::uint32_t vertexCount = 0, vertexStride = 0;
    Buffer* indices = nullptr;
    std::uint32_t indexCount = 0;
    std::uint64_t vertexOffset = 0, indexOffset = 0;
    std::uint8_t opaque = 0;
};

struct BlasDesc {
    const BlasGeometry* geometries = nullptr;
    std::uint32_t geometryCount = 0;
    std::uint8_t allowUpdate = 0, allowCompaction = 0;
};

struct TlasDesc {
    Buffer* instances = nullptr;
    std::uint32_t instanceCount = 0;
    std::uint8_t allowUpdate = 0;
    Object* const* bottomLevels = nullptr;
    std::uint32_t bottomLevelCount = 0;
};

// Command list records.
struct ColourTarget {
    Texture* texture = nullptr;
    std::uint8_t load = 0; // 1 clears the target when it is bound
    float clear[4] = {0, 0, 0, 0};
};

struct DepthTarget {
    Texture* texture = nullptr;
    std::uint8_t load = 0;
    float clearDepth = 0.0f;
    std::uint8_t clearStencil = 0;
};

// The five target records of CommandList::setTargets.
struct Targets {
    ColourTarget colour[4];
    DepthTarget depth;
};

struct VertexBufferBinding {
    Buffer* buffer = nullptr;
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t stride = 0;
};

// One indexed draw of many alike (CommandList::drawIndexedWith): the state
// that changes from one to the next and the draw.
struct IndexedDrawWith {
    Pipeline* pipeline = nullptr; // set first, unless null
    std::int32_t stencilRef = -1; // set next, unless negative (0 to 255)
    const std::uint32_t* constants = nullptr;
    std::uint32_t constantCount = 0; // root constants of register `reg` from its word 0
    std::uint8_t reg = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t firstIndex = 0;
    std::int32_t baseVertex = 0;
};

// One of the passes of a draw drawn several times over
// (CommandList::drawIndexedPasses): the pipeline set first, unless null;
// the stencil reference set next, unless negative (0 to 255); and the value
// of the constant word in which the passes differ.
struct DrawPass {
    Pipeline* pipeline = nullptr;
    std::int32_t stencilRef = -1;
    std::uint32_t word = 0;
};

struct CopyRect {
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A state transition: subresource (-1 all), the native state before and after.
struct Transition {
    std::int32_t subresource = -1;
    std::int32_t before = 0;
    std::int32_t after = 0;
};

// Diagnostics.
struct DebugMessage {
    bool isError = false;
    std::int32_t id = 0;
    std::string text;
};

struct ScopeTime {
    const char* name = nullptr;
    std::uint64_t fenceValue = 0;
    std::uint64_t durationNanoseconds = 0;
    std::uint64_t beginNanoseconds = 0;
    std::uint64_t endNanoseconds = 0;
    std::uint64_t cpuEndNanoseconds = 0;
};

struct RetireStats {
    std::uint64_t pending = 0, paced = 0, freed = 0, freedWhileWaiting = 0, pacedPasses = 0;
};

// Swap chains.
// Called by present with the picture's number, size, row pitch and bytes
// (RGBA8; valid during the call only).
using PictureSink = std::function<void(std::uint64_t picture, std::uint32_t width, std::uint32_t height,
                                       std::uint32_t pitch, const std::uint8_t* bytes)>;

struct SwapchainDesc {
    void* nativeWindow = nullptr;
    std::uint32_t width = 0, height = 0;
    std::uint32_t bufferCount = 2;
    std::uint32_t maxLatency = 1;
    std::uint8_t allowTearing = 0;
    PictureSink sink; // required by the CPU reference device
};

enum class PresentMode : std::uint8_t { VSync = 0, Immediate = 1, Tearing = 2 };

struct PresentTiming {
    std::uint64_t picture = 0;
    std::int64_t displayNs = 0; // the display time aimed at
};

struct PictureShown {
    std::uint8_t state = 0;
    std::int64_t displayNs = 0;
};

struct DisplayTiming {
    bool valid = false;
    std::int64_t lastVBlankNs = 0;
    std::int64_t refreshPeriodNs = 0;
};

} // namespace varnel::rhi
