#pragma once
// The run of a submitted list: the bound state, the faults it reports and the
// kernels' context.

#include "rhi/cpu/internal.hpp"

#include <array>
#include <cstdarg>

namespace varnel::rhi::cpu {

struct RootBuffer {
    BufferImpl* buffer = nullptr;
    std::uint64_t offset = 0;
};

// A draw waiting in a batch keeps a copy of every field but the compute
// half (raster.cpp's copyGraphicsState names each: a field added here is
// added there).
struct RunState {
    const PipelineImpl* pipeline = nullptr;
    const LayoutInfo* layout[2] = {nullptr, nullptr}; // graphics, compute
    std::uint32_t root[2][kMaxRootWords]{};
    RootBuffer rootBuffers[2][2][kMaxRegisters]{}; // kind, read 0 / storage 1, register
    // By kind and read / storage: the registers from this one on were never
    // set (all null), so a copy of the state need not copy them.
    std::uint32_t rootBufferEnd[2][2]{};
    bool viewportSet = false, scissorSet = false;
    float viewport[6]{};
    std::int32_t scissor[4]{};
    std::uint8_t stencilRef = 0;
    float blendFactor = 0.0f;
    VertexBufferBinding vertexBuffers[kMaxVertexBuffers]{};
    BufferImpl* indexBuffer = nullptr;
    std::uint64_t indexOffset = 0;
    std::uint32_t indexSize = 0;
    TextureImpl* colour[4] = {nullptr, nullptr, nullptr, nullptr};
    std::uint32_t colourCount = 0;
    TextureImpl* depth = nullptr;
};

class Run;

// A worker's view of the run for its kernels; resolves heap entries once
// per command and keeps them alive while it runs.
class Context final : public KernelContext {
public:
    // Room for the views of any command from the start: a worker meets a
    // draw with more views first in a later picture (bands go to whichever
    // worker is free), and growing then would allocate during a picture.
    Context();
    // The command's bound state is the run's own unless `state` is given
    // (a draw deferred to a batch keeps its own copy).
    void begin(Run& run, int kind, const RunState* state = nullptr);
    // The next draw of a batch, begun already: its bound state; the views,
    // levels and rows already made stay.
    void rebind(const RunState& state);
    void end();
    // Sizes every row slot for levels up to `width` texels wide, outside any
    // command: called for each worker's context before a draw whose kernel
    // rereads rows, so that the slots grow in the first picture, not in
    // whichever later one a worker first takes such a band.
    void prepareRows(std::uint32_t width);

    std::uint32_t constant(std::uint8_t reg, std::uint32_t index) const override;
    void constants(std::uint8_t reg, std::uint32_t index, std::uint32_t count, std::uint32_t* out) const override;
    std::uint32_t readWord(std::uint8_t reg, std::uint64_t byteOffset) const override;
    void storeWord(std::uint8_t reg, std::uint64_t byteOffset, std::uint32_t value) const override;
    std::uint32_t heapWord(std::uint32_t index, std::uint64_t byteOffset) const override;
    void heapWords(std::uint32_t index, std::uint64_t byteOffset, std::uint32_t count,
                   std::uint32_t* out) const override;
    void heapStoreWord(std::uint32_t index, std::uint64_t byteOffset, std::uint32_t value) const override;
    void heapStorageWords(std::uint32_t index, std::uint64_t byteOffset, std::uint32_t count,
                          std::uint32_t* out) const override;
    void heapStoreWords(std::uint32_t index, std::uint64_t byteOffset, const std::uint32_t* values,
                        std::uint32_t count) const override;
    Float4 load(std::uint32_t index, std::int32_t x, std::int32_t y, std::uint32_t mip) const override;
    bool textureSize(std::uint32_t index, std::uint32_t mip, std::uint32_t& width, std::uint32_t& height,
                     std::uint32_t& levels) const override;
    void store(std::uint32_t index, std::int32_t x, std::int32_t y, const Float4& value) const override;
    void loadRow(std::uint32_t index, std::int32_t x, std::int32_t y, std::uint32_t count,
                 float* const out[4]) const override;
    void rowPlanes(std::uint32_t index, std::int32_t x, const std::int32_t* ys, std::uint32_t rows, std::uint32_t count,
                   std::uint32_t components, float* spare, const float* (*planes)[4]) const override;
    bool keptRows(std::uint32_t index, const std::int32_t* ys, std::uint32_t rows, std::uint32_t components,
                  const float* (*planes)[4]) const override;
    std::uint64_t rowsEpoch() const override { return keepsRows_ ? rowsEpoch_ : 0; }
    LevelTexels levelTexels(std::uint32_t index) const override;
    LevelTexels mipTexels(std::uint32_t index, std::uint32_t mip) const override;
    void copyRow(std::uint32_t index, std::int32_t x, std::int32_t y, PixelBatch& batch) const override;
    void zeroColour(PixelBatch& batch) const override;
    // The RGBA16F texels the last copyRow noted for colour 0 (null: none,
    // the planes hold the colour), or kZeroed for zeroColour's note; taking
    // them clears the note.
    const std::uint8_t* takeCopied() {
        const std::uint8_t* copied = copied_;
        copied_ = nullptr;
        return copied;
    }
    static const std::uint8_t kZeroed[1];
    // The room of the draw's pixel kernel's state, made by its prepare at
    // the first ask since the context was last begun or rebound (a draw on
    // this worker), then kept for the draw's later batches; and the
    // varyings the batches read (kernel.reads of the state, asked then too;
    // all for a kernel without one or with varyingReadsOn() off).
    struct PixelDraw {
        void* prepared = nullptr; // null for a kernel without a prepare
        std::uint32_t reads = 0xFFFFFFFFu;
    };
    const PixelDraw& pixelDraw(const KernelInfo& kernel) {
        if (preparedAt_ != binds_) {
            pixelDraw_.prepared = nullptr;
            if (kernel.prepare != nullptr) {
                kernel.prepare(*this, pixelState_->bytes);
                pixelDraw_.prepared = pixelState_->bytes;
            }
            pixelDraw_.reads =
                kernel.reads != nullptr && varyingReadsOn() ? kernel.reads(*this, pixelDraw_.prepared) : 0xFFFFFFFFu;
            preparedAt_ = binds_;
        }
        return pixelDraw_;
    }
    Float4 sample(std::uint32_t sampler, std::uint32_t index, float u, float v, float dudx, float dvdx, float dudy,
                  float dvdy) const override;
    Float4 sampleLevel(std::uint32_t sampler, std::uint32_t index, float u, float v, float level) const override;
    const TopLevelData* topLevel(std::uint32_t index) const override;
    void sampleLevels(std::uint32_t sampler, std::uint32_t index, const float* u, const float* v, float level,
                      std::uint32_t count, float (*out)[16]) const override;

    struct View {
        std::uint32_t index = 0;
        ViewKind kind = ViewKind::None;
        std::shared_ptr<Object> holder;
        TextureImpl* texture = nullptr;
        BufferImpl* buffer = nullptr;
        std::int8_t mip = -1;
        std::uint32_t elements = 0, stride = 0;
        bool usable = false; // a fault was reported: reads give 0, writes drop
    };

private:
    const View& view(std::uint32_t index, bool storage) const {
        // The views a kernel reads, asked for again for each batch of pixels
        // (a command resolves a few).
        if (!storage)
            for (const View& v : cache_)
                if (v.index == index && (v.kind == ViewKind::TextureRead || v.kind == ViewKind::BufferRead)) return v;
        return resolve(index, storage);
    }
    const View& resolve(std::uint32_t index, bool storage) const;
    // A small RGBA8 level as four floats a texel (n / 255), unpacked the
    // first time the command samples it linearly; null for a larger level.
    const float* unpackedRgba8(const TextureImpl& texture, std::uint32_t level) const;
    struct Rgba8Level {
        const std::uint8_t* data = nullptr;
        std::size_t pitch = 0;
    };
    static Rgba8Level rgba8Level(const TextureImpl& texture, std::uint32_t level);
    struct Unpacked {
        const TextureImpl* texture = nullptr; // none: the slot is free
        std::uint32_t level = 0;
        std::vector<float> texels;
    };
    mutable std::array<Unpacked, 4> unpacked_;
    mutable std::uint32_t unpackedNext_ = 0;
    // Rows of RGBA16F, RGBA8 and RG16F levels converted to component planes
    // once a draw whose pixel kernel rereads rows, in runs of kRowRun texels as kernels reach them: a
    // kernel that reads neighbourhoods asks for each row several times.
    // Slots are found by the row's y (kRowSets sets of kRowWays); a set
    // gives up its least recently asked slot, so the 16 rows a batch asks for
    // last stay where rowPlanes pointed.
    static constexpr std::uint32_t kRowRun = 64, kRowSets = 4, kRowWays = 16;
    struct RowSlot {
        const TextureImpl* texture = nullptr; // none: the slot is free
        std::uint32_t level = 0;
        std::int32_t y = 0;
        std::uint64_t asked = 0;     // rowsAsked_ when last asked for; 0 when free
        std::uint64_t converted = 0; // a bit per run of kRowRun texels
        std::vector<float> planes;   // the row's components, a plane of the level's width each
    };
    // The planes of row y of `level` (plane c at c x width), converted at
    // least over [first, first + count).
    const float* convertedRow(const TextureImpl& texture, std::uint32_t level, std::int32_t y, std::uint32_t first,
                              std::uint32_t count) const {
        // Most asks find their row at its hint, converted already.
        std::uint8_t& hint = rowHint(texture, level, y);
        RowSlot& s = rows_[hint];
        const std::uint64_t runs =
            (std::uint64_t{2} << ((first + count - 1) / kRowRun)) - (std::uint64_t{1} << (first / kRowRun));
        if (s.texture == &texture && s.level == level && s.y == y && (s.converted & runs) == runs) {
            s.asked = ++rowsAsked_;
            return s.planes.data();
        }
        return convertRow(texture, level, y, first, count, hint);
    }
    std::uint8_t& rowHint(const TextureImpl& texture, std::uint32_t level, std::int32_t y) const {
        const auto key = reinterpret_cast<std::uintptr_t>(&texture) >> 4;
        return rowHints_[((key * 0x9E3779B1u + static_cast<std::uint32_t>(y) * 0x85EBCA6Bu + level) >> 8) & 255u];
    }
    const float* convertRow(const TextureImpl& texture, std::uint32_t level, std::int32_t y, std::uint32_t first,
                            std::uint32_t count, std::uint8_t& hint) const;
    void forgetRows(const TextureImpl* texture) const;
    mutable std::array<RowSlot, kRowSets * kRowWays> rows_;
    mutable std::uint64_t rowsAsked_ = 0;
    // The slot a row was last found in, by a hash of the row: most asks find
    // their row there without walking the set.
    mutable std::array<std::uint8_t, 256> rowHints_{};
    mutable bool rowsHeld_ = false; // a slot may hold a row
    // rowsEpoch()'s number: the context's own serial in the top bits, a
    // count below it that moves on at each change.
    mutable std::uint64_t rowsEpoch_ = 0;
    void rowsChanged() const { ++rowsEpoch_; }
    bool keepsRows_ = false; // the draw's pixel kernel rereads rows
    mutable const std::uint8_t* copied_ = nullptr;
    // Each begin and rebind counts a bind; the pixel state was made in
    // bind preparedAt_ (0: never).
    struct alignas(64) PixelState {
        unsigned char bytes[kPixelStateBytes];
    };
    std::unique_ptr<PixelState> pixelState_ = std::make_unique<PixelState>();
    std::uint64_t binds_ = 0, preparedAt_ = 0;
    PixelDraw pixelDraw_;
    Run* run_ = nullptr;
    const RunState* state_ = nullptr;
    int kind_ = 0;
    mutable std::vector<View> cache_;
    static constexpr std::size_t kKeptViews = 16; // views a rebind keeps
};

// The Direct3D 12 debug layer's message numbers of the faults a run finds
// (its D3D12_MESSAGE_ID values), so that a report reads the same on either
// device. A fault that layer never reports (a draw without viewport or
// scissor draws nothing there) has none.
namespace message {
inline constexpr std::int32_t kNone = 0;
inline constexpr std::int32_t kShaderResourceViewResource = 32;
inline constexpr std::int32_t kRenderTargetViewResource = 42;
inline constexpr std::int32_t kDepthStencilViewResource = 49;
inline constexpr std::int32_t kVertexBufferNotSet = 202;
inline constexpr std::int32_t kVertexBufferTooSmall = 210;
inline constexpr std::int32_t kIndexBufferNotSet = 211;
inline constexpr std::int32_t kIndexBufferTooSmall = 213;
inline constexpr std::int32_t kUnorderedAccessViewResource = 340;
inline constexpr std::int32_t kBarrierBeforeAfterMismatch = 527;
inline constexpr std::int32_t kInvalidSubresourceState = 538;
inline constexpr std::int32_t kRenderTargetFormatMismatch = 613;
inline constexpr std::int32_t kExecuteIndirectParameters = 744;
inline constexpr std::int32_t kHeapIndexOutOfBounds = 936;
inline constexpr std::int32_t kDescriptorUninitialized = 938;
inline constexpr std::int32_t kDescriptorTypeMismatch = 939;
inline constexpr std::int32_t kInvalidResource = 958;
inline constexpr std::int32_t kRootDescriptorOutOfBounds = 961;
inline constexpr std::int32_t kRootShaderResourceViewNotSet = 993;
inline constexpr std::int32_t kRootUnorderedAccessViewNotSet = 994;
inline constexpr std::int32_t kPipelineStateNotSet = 1045;
} // namespace message

// The command a deferred draw's faults are reported by: the command that
// recorded the draw, not the one being run when its work is done.
struct FaultOrigin {
    std::uint32_t command = 0;
    const char* operation = "";
    const char* scope = nullptr;
};

class Run {
public:
    Run(DeviceImpl& device, CommandListImpl& list) : device(device), list(list) {}
    void execute();

    // Reports a fault of the current command: "<operation> #<command> in
    // scope '<scope>': <text>", with the number the Direct3D 12 debug layer
    // gives the same fault (0 where it has none; see `message`).
    void fault(std::int32_t id, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void faultResource(std::int32_t id, const Object* resource, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // True when the resource's run-time state allows `state` (any of its bits).
    bool textureAllows(TextureImpl& texture, std::int32_t mip, std::int32_t state, std::uint32_t usage,
                       const char* what);
    bool bufferAllows(BufferImpl& buffer, std::int32_t state, const char* what);

    DeviceImpl& device;
    CommandListImpl& list;
    RunState state;
    std::uint32_t command = 0;
    const char* operation = "";
    const char* scope = nullptr;
    // Set by a thread doing a deferred draw's work: its faults name the
    // draw's command.
    static thread_local const FaultOrigin* origin;
    FaultOrigin here() const { return {command, operation, scope}; }

private:
    void vfault(std::int32_t id, const char* format, va_list args);
    std::mutex faultMutex_;
    std::vector<std::string> reported_; // the current command's faults, each reported once
    void runOne(const Command& c);
    void draw(const Command& c, bool indexed);
    void drawRun(const Command& c);
    void dispatch(const Command& c);
    void executeIndirect(const Command& c);
};

// Draws `count` vertices or indices of the bound state (raster.cpp).
struct DrawCall {
    bool indexed = false;
    std::uint32_t count = 0, first = 0;
    std::int32_t baseVertex = 0;
    std::uint32_t instances = 0, firstInstance = 0;
};
// A draw without storage writes waits in the device's batch; a flush draws
// the batch in screen tiles, each tile's triangles in the order of their
// draws (raster.cpp).
void rasterDraw(Run& run, const DrawCall& call);
void rasterFlush(Run& run);
bool rasterPending(const DeviceImpl& device);

// n / 255 for each byte n (the same bits as the division).
extern const std::array<float, 256> kUnormToFloat;

// Texel access shared by the kernels' context, clears and the raster.
Float4 readTexel(const TextureImpl& texture, std::uint32_t mip, std::uint32_t x, std::uint32_t y);
// Decodes the blocks a copy of w x h texels at (x, y) wrote into level `mip`
// of a texture the device decodes, into the level's decoded texels.
void decodeBlocks(const TextureImpl& texture, std::uint32_t mip, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                  std::uint32_t h);
void writeTexel(TextureImpl& texture, std::uint32_t mip, std::uint32_t x, std::uint32_t y, const Float4& value);

} // namespace varnel::rhi::cpu
