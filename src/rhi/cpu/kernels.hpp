#pragma once
// Kernels of the CPU reference device: C++ functions registered by name in
// place of compiled shaders. A pipeline's ShaderCode names the kernel
// (rhi::shaderByName, the kernel of the slot's stage) or carries a 16-byte
// tag (kernelCode); the device finds it in the registry.
//
// A kernel reaches only its context: root constants and root buffers, the
// descriptor heap's views and the six samplers s0-s5.

#include "rhi/types.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace varnel::rhi::cpu {

inline constexpr std::uint32_t kMaxVaryings = 32;
inline constexpr std::uint32_t kMaxAttributes = 16;
// Pixels handed to a pixel kernel in one call: a run of one row.
inline constexpr std::uint32_t kPixelBatch = 16;

enum class Stage : std::uint8_t { Vertex = 0, Pixel = 1, Compute = 2 };

struct Float4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct PixelBatch;
struct TopLevelData;

// A texture level's texels: rows of `width` texels of `format` (`bytes` a
// texel), `pitch` bytes apart.
struct LevelTexels {
    const std::uint8_t* data = nullptr;
    std::size_t pitch = 0;
    std::uint32_t width = 0, height = 0, bytes = 0;
    Format format = Format::None;
    // Texel (x, y) where [x, x + count) of row y lies inside the level;
    // null otherwise.
    const std::uint8_t* row(std::int32_t x, std::int32_t y, std::uint32_t count) const {
        if (data == nullptr || x < 0 || y < 0 || static_cast<std::uint32_t>(y) >= height ||
            std::uint64_t(static_cast<std::uint32_t>(x)) + count > width)
            return nullptr;
        return data + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * bytes;
    }
};

// What a kernel reads and writes besides its inputs. Reads of absent
// registers, views or elements give 0; writes to them are dropped (the device
// reports the faults the validation names).
class KernelContext {
public:
    virtual ~KernelContext() = default;
    // Root constants at register b`reg`: the word `index` of the entry.
    virtual std::uint32_t constant(std::uint8_t reg, std::uint32_t index) const = 0;
    float constantFloat(std::uint8_t reg, std::uint32_t index) const;
    // constant(reg, index + i) for i in [0, count), into out: a kernel reads
    // its constants in one call.
    virtual void constants(std::uint8_t reg, std::uint32_t index, std::uint32_t count, std::uint32_t* out) const;
    // Root buffers at t`reg` (read) and u`reg` (storage), by byte offset.
    virtual std::uint32_t readWord(std::uint8_t reg, std::uint64_t byteOffset) const = 0;
    virtual void storeWord(std::uint8_t reg, std::uint64_t byteOffset, std::uint32_t value) const = 0;
    // Heap views by heap index: buffer words (raw: word index; structured:
    // element x stride + byte offset), texels and samples.
    virtual std::uint32_t heapWord(std::uint32_t index, std::uint64_t byteOffset) const = 0;
    // heapWord(index, byteOffset + 4 x i) for i in [0, count), into out (a
    // device may resolve the view once).
    virtual void heapWords(std::uint32_t index, std::uint64_t byteOffset, std::uint32_t count,
                           std::uint32_t* out) const {
        for (std::uint32_t i = 0; i < count; ++i) out[i] = heapWord(index, byteOffset + 4ull * i);
    }
    virtual void heapStoreWord(std::uint32_t index, std::uint64_t byteOffset, std::uint32_t value) const = 0;
    // Words read back through a storage view (what a kernel or an earlier
    // dispatch wrote there), as heapWords reads a shader-read view: 0 for
    // what lies outside the view. Zeros on a device without storage reads.
    virtual void heapStorageWords(std::uint32_t index, std::uint64_t byteOffset, std::uint32_t count,
                                  std::uint32_t* out) const {
        (void)index;
        (void)byteOffset;
        for (std::uint32_t i = 0; i < count; ++i) out[i] = 0;
    }
    // `count` words at byteOffset, byteOffset + 4, ... of one view, each as
    // heapStoreWord stores it (a device may resolve the view once).
    virtual void heapStoreWords(std::uint32_t index, std::uint64_t byteOffset, const std::uint32_t* values,
                                std::uint32_t count) const {
        for (std::uint32_t i = 0; i < count; ++i) heapStoreWord(index, byteOffset + 4ull * i, values[i]);
    }
    virtual Float4 load(std::uint32_t index, std::int32_t x, std::int32_t y, std::uint32_t mip) const = 0;
    virtual void store(std::uint32_t index, std::int32_t x, std::int32_t y, const Float4& value) const = 0;
    // load(index, x + i, y, 0) for i in [0, count), into out[0..3][i] (the
    // components' planes): the view is found once for the run. Texels outside
    // the level give 0, as load's do. A null plane is not written (a kernel
    // skips the components it does not read).
    virtual void loadRow(std::uint32_t index, std::int32_t x, std::int32_t y, std::uint32_t count,
                         float* const out[4]) const;
    // The first `components` planes of the texels [x, x + count) of the rows
    // ys[0..rows), with loadRow's values: planes[r][c][i] is component c of
    // texel x + i of row ys[r]. For a kernel flagged KernelRereadsRows, a run
    // inside the level may be read in place (the rows the device keeps for
    // the draw, or the level's own floats): it stays as it is until the
    // kernel returns, so long as its batch asks for at most 16 rows, and
    // across the kernel's batches for as long as a rowsEpoch() other than
    // 0 gives the same number (as keptRows' rows do). Else
    // (always for a run reaching past the level) the run is loaded into
    // `spare` (row r's plane c at spare + (r x components + c) x count) and
    // the planes point there. Planes past `components` are null.
    virtual void rowPlanes(std::uint32_t index, std::int32_t x, const std::int32_t* ys, std::uint32_t rows,
                           std::uint32_t count, std::uint32_t components, float* spare,
                           const float* (*planes)[4]) const;
    // Whole rows ys[0..rows) of a view, in place where the device keeps
    // them for a kernel flagged KernelRereadsRows: planes[r][c][x] is
    // component c of texel x of row ys[r], as rowPlanes gives it. True when
    // every row is kept; they then stay where they are, with the same
    // values, for as long as rowsEpoch() gives the same number, across the
    // kernel's batches. False, with no planes given, elsewhere (rowPlanes
    // gives the values).
    virtual bool keptRows(std::uint32_t index, const std::int32_t* ys, std::uint32_t rows, std::uint32_t components,
                          const float* (*planes)[4]) const;
    // A number that changes whenever rows keptRows gave may have moved or
    // changed (a slot given to another row, a new draw, a store to the
    // texture); never the same for two of the process's contexts. 0: no
    // rows are kept.
    virtual std::uint64_t rowsEpoch() const { return 0; }
    // The texels of a texture view's first level as the device holds them,
    // for a kernel with a path of its own for their format: it reads them
    // as loadRow converts them. No data where the view is not a readable
    // texture of plain texels (loadRow gives the values).
    virtual LevelTexels levelTexels(std::uint32_t index) const;
    // The texels load(index, x, y, mip) reads, for a kernel that reads many
    // of a level: R8 and RGBA8 levels as they are, a BC7 level as its
    // decoded RGBA8 texels (format RGBA8). No data for other formats, a view
    // that is no readable texture or a level load gives zeros for (load
    // gives the values).
    virtual LevelTexels mipTexels(std::uint32_t index, std::uint32_t mip) const;
    // Colour 0 of `batch` as loadRow(index, x, y, batch.count) gives it, for
    // a kernel that copies texels to its target: a device may instead note
    // the texels and write their bytes where that gives the same bits (the
    // batch's colour 0 is then left unwritten).
    virtual void copyRow(std::uint32_t index, std::int32_t x, std::int32_t y, PixelBatch& batch) const;
    // Colour 0 of `batch` all +0 (a kernel that finds nothing to draw): a
    // device may write the zeros without converting them.
    virtual void zeroColour(PixelBatch& batch) const;
    // The width and height of a texture view's level `mip` (counted from the
    // view's first level) and the view's level count; false, and zeros, for
    // a view that is no texture or a level past its chain.
    virtual bool textureSize(std::uint32_t index, std::uint32_t mip, std::uint32_t& width, std::uint32_t& height,
                             std::uint32_t& levels) const = 0;
    // Samples with sampler s`sampler` (0 point clamp, 1 point wrap, 2 linear
    // clamp, 3 linear wrap, 4 and 5 anisotropic, filtered as trilinear) at
    // (u, v) with the coordinates' screen derivatives.
    virtual Float4 sample(std::uint32_t sampler, std::uint32_t index, float u, float v, float dudx, float dvdx,
                          float dudy, float dvdy) const = 0;
    virtual Float4 sampleLevel(std::uint32_t sampler, std::uint32_t index, float u, float v, float level) const = 0;
    // sampleLevel for `count` coordinates at once (at most kPixelBatch), into
    // out[component][i]: the view is resolved once for the run of pixels.
    virtual void sampleLevels(std::uint32_t sampler, std::uint32_t index, const float* u, const float* v, float level,
                              std::uint32_t count, float (*out)[16]) const = 0;
    // The top-level structure of an acceleration-structure view as its last
    // build left it (ray_query.hpp traces it); null for any other view, an
    // unbuilt structure or a null view.
    virtual const TopLevelData* topLevel(std::uint32_t index) const;
};

// Bytes of a draw's state a vertex kernel's prepare may write, and a pixel
// kernel's.
inline constexpr std::size_t kVertexStateBytes = 512;
inline constexpr std::size_t kPixelStateBytes = 4096;

struct VertexInput {
    std::uint32_t vertexId = 0, instanceId = 0;
    // The pipeline's attributes in order, each widened to four floats
    // (missing components 0, 0, 0, 1; Unorm8x4 as n / 255).
    const Float4* attributes = nullptr;
    std::uint32_t attributeCount = 0;
    // What the kernel's prepare wrote for this draw (kVertexStateBytes,
    // aligned to 16); null for a kernel without one.
    const void* prepared = nullptr;
};

struct VertexOutput {
    float position[4] = {0, 0, 0, 1};
    float varyings[kMaxVaryings] = {};
};

// One run of pixels [x, x + count) of row y. Varyings and their analytic
// screen derivatives are per varying, then per pixel.
struct PixelBatch {
    std::int32_t x = 0, y = 0;
    std::uint32_t count = 0;
    std::uint32_t varyingCount = 0;
    bool frontFacing = true;
    // Aligned to a cache line, as are the planes after it (each a multiple
    // of 64 bytes): a lane loop's 16-byte loads and stores never straddle two.
    alignas(64) float varyings[kMaxVaryings][kPixelBatch];
    float ddx[kMaxVaryings][kPixelBatch];
    float ddy[kMaxVaryings][kPixelBatch];
    float depth[kPixelBatch];
    // Outputs: up to four colours (target, component, pixel), a discard bit
    // per pixel, and the stencil reference of kernels that write it.
    float colour[4][4][kPixelBatch];
    std::uint32_t discard = 0;
    std::uint8_t stencilRef[kPixelBatch];
    // The pixels whose outputs can still be stored (bit j: pixel j): the
    // others have failed the depth or stencil test already, and a kernel
    // may leave their outputs unworked. Set by the device before each call.
    std::uint32_t kept = 0xFFFFFFFFu;
    // What the kernel's prepare wrote for this draw (kPixelStateBytes,
    // aligned to 64), the same room for the draw's batches in one tile on
    // one thread (made again in each tile the draw covers); null for a kernel without one, or where the device prepares
    // nothing (the kernel then finds its set-up itself).
    void* prepared = nullptr;
};

using VertexKernel = void (*)(const KernelContext& context, const VertexInput& in, VertexOutput& out);
// What a vertex kernel reads the same for every vertex of a draw (its
// constants, matrices, the state derived from them), read once before the
// draw's vertices into `state` (kVertexStateBytes): the draw's vertices
// then find it at VertexInput::prepared. The context is the draw's, as its
// vertices see it.
using VertexPrepare = void (*)(const KernelContext& context, void* state);
// A pixel kernel's: what its batches read the same for every pixel of a
// draw, made into `state` (kPixelStateBytes) once a draw on each thread that
// draws it, before its first batch there: the batches find it at
// PixelBatch::prepared. They may keep in it what they learn of the draw
// (levels they have found), so long as their outputs are the same bits as
// without it.
using PixelPrepare = void (*)(const KernelContext& context, void* state);
// A pixel kernel's: the varyings its draw's batches read (bit k: varying k,
// its values and, as the kernel's flags ask, its ddx and ddy), from what
// its prepare made for the draw (`state`; null for a kernel without one).
// Asked once a draw on each thread that draws it, after the prepare. The
// device interpolates only those; the others (and their derivatives) hold
// zeros. Without one, a kernel reads every varying.
using PixelReads = std::uint32_t (*)(const KernelContext& context, const void* state);
using PixelKernel = void (*)(const KernelContext& context, PixelBatch& batch);
// One thread group (x, y, z); the kernel walks its own threads.
using ComputeKernel = void (*)(const KernelContext& context, std::uint32_t x, std::uint32_t y, std::uint32_t z);

// Flags of a pixel kernel.
enum KernelFlag : std::uint32_t {
    KernelDiscards = 1,       // may discard pixels
    KernelWritesStencil = 2,  // writes the stencil reference
    KernelWritesStorage = 4,  // writes storage views or buffers
    KernelReadsDepth = 8,     // reads PixelBatch::depth (filled anyway when the draw tests depth or stencil)
    KernelNoDerivatives = 16, // reads no ddx or ddy (left unwritten)
    // Asks loadRow for the same rows again across its batches (a
    // neighbourhood or a filter): the device may keep the rows it converted
    // for the rest of the draw. The values are the same either way.
    KernelRereadsRows = 32,
    // Reads ddx and ddy of varyings 0 and 1 only (a texture's coordinates):
    // the others' are left unwritten.
    KernelDerivativesOfTwo = 64,
};

struct KernelInfo {
    const char* name = nullptr;
    Stage stage = Stage::Vertex;
    VertexKernel vertex = nullptr;
    PixelKernel pixel = nullptr;
    ComputeKernel compute = nullptr;
    std::uint32_t varyings = 0; // a vertex kernel's varyings (at most 32)
    std::uint32_t flags = 0;
    VertexPrepare prepare = nullptr; // a vertex or pixel kernel's (VertexPrepare, PixelPrepare), or none
    PixelReads reads = nullptr;      // a pixel kernel's, or none (it reads every varying)
};

// Whether draws interpolate only the varyings their pixel kernels read
// (KernelInfo::reads): on unless set off (the tests compare both). The
// pictures are the same bits either way.
void setVaryingReads(bool on);
bool varyingReadsOn();

// Adds kernels to the process's registry (a name registered again replaces
// the kernel of that name and stage).
void registerKernels(std::span<const KernelInfo> kernels);
// The registered kernel of a tag, or null.
const KernelInfo* findKernel(const ShaderCode& code, Stage stage);
// The registered kernel named `name` of that stage, or null (a shader by
// name, rhi::shaderByName).
const KernelInfo* findKernel(const char* name, Stage stage);
// A ShaderCode naming the kernel `name` (its registered stage; 0 when none is
// registered): 16 bytes {"VKRN", low 32 bits of the name's FNV-1a 64, stage,
// version 1}. The bytes live for the process.
ShaderCode kernelCode(const char* name);

// Decodes one 4 x 4 block of a block-compressed format into its sixteen
// texels in row order, RGBA8 words (red in bits 0 to 7).
using BlockDecoder = void (*)(const std::uint8_t* block, std::uint32_t texels[16]);
// Gives the device its decoder for `format` (BC7 only; a null one takes it
// back). With one, textures of the format are sampled: a copy into a level
// decodes the blocks it writes, and reads see the decoded texels as RGBA8.
// Registered before the first device is made.
void registerBlockDecoder(Format format, BlockDecoder decoder);
BlockDecoder blockDecoder(Format format);

// Converts to a half rounding toward zero (overflow gives +-65504, NaN stays
// NaN), and back.
std::uint16_t halfFromFloat(float value);
float floatFromHalf(std::uint16_t half);
// A float to UNORM8: NaN 0, clamped, x 255 + 0.5 truncated.
inline std::uint8_t unorm8FromFloat(float value) {
    if (!(value > 0.0f)) return 0; // NaN too
    if (value >= 1.0f) return 255;
    return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

} // namespace varnel::rhi::cpu
