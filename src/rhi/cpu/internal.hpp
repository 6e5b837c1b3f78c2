#pragma once
// The CPU reference device's objects, recorded commands and run state.

#include "rhi/cpu/device.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/diagnostics.hpp"
#include "rhi/formats.hpp"
#include "rhi/heap.hpp"
#include "rhi/layout.hpp"
#include "rhi/retire.hpp"
#include "rhi/usage.hpp"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace varnel::rhi::cpu {

class DeviceImpl;

// A resource's storage, zeroed at once or (device memory) before its first
// read (LazyZero). Blocks below 4 KiB come from the C heap; larger ones
// freed go to stores kept for the process (storeBlock), from which a block
// of the same size is taken again: a scene uploaded again, or targets or
// pictures made again at the same size, reuse warm pages instead of asking
// the system for new ones and faulting each in.
void storeBlock(std::uint8_t* block, std::uint64_t bytes) noexcept;

struct FreeBytes {
    std::uint64_t bytes = 0;
    void operator()(std::uint8_t* p) const noexcept { storeBlock(p, bytes); }
};
using StorageBytes = std::unique_ptr<std::uint8_t[], FreeBytes>;

// A device-memory resource's storage is handed out unzeroed and zeroed at
// the first use that could read it: a binding, a descriptor, a target, a
// clear or a copy from it, or a copy into part of it. A copy that writes it
// whole, run first, leaves nothing to zero: an upload writes each byte once
// instead of twice. The state goes pending -> zeroing -> done once; a
// thread finding another zeroing waits for it.
class LazyZero {
public:
    LazyZero() = default;
    // Moved only while its resource is made, before another thread sees it.
    LazyZero(LazyZero&& other) noexcept : state_(other.state_.load(std::memory_order_relaxed)) {}
    LazyZero& operator=(const LazyZero&) = delete;

    bool pending() const { return state_.load(std::memory_order_acquire) != kDone; }
    // Zeroes the bytes unless done.
    void zero(std::uint8_t* bytes, std::uint64_t size) {
        if (pending()) zeroSlow(bytes, size);
    }
    // A copy writes every byte next: nothing needs zeroing any more.
    void cover() {
        if (pending()) coverSlow();
    }
    // On making the resource, before anything else sees it.
    void markPending() { state_.store(kPending, std::memory_order_relaxed); }

private:
    static constexpr std::uint8_t kDone = 0, kPending = 1, kZeroing = 2;
    void zeroSlow(std::uint8_t* bytes, std::uint64_t size);
    void coverSlow();
    std::atomic<std::uint8_t> state_{kDone};
};

struct BufferImpl final : Buffer {
    BufferImpl(const BufferDesc& desc, StorageBytes storage, std::int32_t state, bool unzeroed);
    // Zeroes the storage if it was handed out unzeroed and nothing has yet.
    void zeroed() { lazy.zero(bytes.get(), desc_.size); }
    StorageBytes bytes;
    LazyZero lazy;
    std::string name;
    std::int32_t recordState = 0, runState = 0;
    bool fixedState = false; // upload and read-back memory
};

struct Plane {
    std::uint32_t width = 0, height = 0; // texels
    std::uint32_t pitch = 0;             // bytes from one row (of blocks) to the next
    std::uint32_t rows = 0;              // rows of texels or blocks
    StorageBytes data;
    LazyZero lazy; // of data
    // A level of blocks the device decodes (BC7): its texels as RGBA8, rows
    // of width x 4 bytes, written by each copy into the level. Zeros until
    // then, as a block of zeros decodes.
    StorageBytes decoded;
};

// The most levels a texture has: the full chain of the largest side.
inline constexpr std::uint32_t kMaxLevels = fullChainLevels(kMaxTextureSide, 1);

// A record for each of a texture's levels, held inside the texture: making
// a texture asks the heap for its object and its levels' storage only.
// Only the texture's levels are made and destroyed.
template <class T> class Levels {
public:
    explicit Levels(std::uint32_t count) : count_(count) { std::uninitialized_value_construct_n(data(), count); }
    Levels(const Levels&) = delete;
    Levels& operator=(const Levels&) = delete;
    ~Levels() { std::destroy_n(data(), count_); }

    std::size_t size() const { return count_; }
    T& operator[](std::size_t level) { return data()[level]; }
    const T& operator[](std::size_t level) const { return data()[level]; }
    T* data() { return std::launder(reinterpret_cast<T*>(items_)); }
    const T* data() const { return std::launder(reinterpret_cast<const T*>(items_)); }
    T* begin() { return data(); }
    T* end() { return data() + count_; }

private:
    alignas(T) std::byte items_[sizeof(T) * kMaxLevels];
    std::uint32_t count_;
};

struct TextureImpl final : Texture {
    // The levels' storage is the maker's to give.
    TextureImpl(const TextureDesc& desc, std::uint32_t levels, std::int32_t state, bool borrowed);
    std::uint64_t textureBytes() override { return bytes; }
    bool isBorrowed() const override { return borrowed; }
    // Zeroes a level's storage (every level's) if it was handed out
    // unzeroed and nothing has yet.
    void zeroed(std::uint32_t mip) {
        Plane& p = planes[mip];
        p.lazy.zero(p.data.get(), std::uint64_t{p.pitch} * p.rows);
    }
    void zeroed() {
        for (std::uint32_t m = 0; m < planes.size(); ++m) zeroed(m);
    }
    // A copy writes the whole level next.
    void covered(std::uint32_t mip) { planes[mip].lazy.cover(); }
    Levels<Plane> planes;
    Levels<std::int32_t> recordStates, runStates;
    StorageBytes stencil; // D32S8 (one level): one byte per texel
    bool borrowed = false;
    std::uint64_t bytes = 0;
    const char* nameOr() const { return desc_.name != nullptr ? desc_.name : "?"; }
};

// Whether a w x h copy at (x, y) writes every byte of the level.
inline bool coversLevel(const TextureImpl& t, std::uint32_t mip, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                        std::uint32_t h) {
    return x == 0 && y == 0 && w >= t.planes[mip].width && h >= t.planes[mip].height;
}

struct TimestampImpl final : TimestampSet {
    explicit TimestampImpl(std::uint32_t count) : written(count), resolved(count) {}
    std::vector<std::uint64_t> written, resolved;
};

enum class ViewKind : std::uint8_t {
    None,
    TextureRead,
    TextureStorage,
    BufferRead,
    BufferStorage,
    NullRead,
    NullStorage,
    Accel // a top-level structure for ray queries
};

struct HeapEntry {
    ViewKind kind = ViewKind::None;
    std::int8_t mip = -1;
    std::uint32_t elements = 0, stride = 0;
    std::weak_ptr<Object> resource;
};

// The one heap of 262,144 views; workers read it under the shared lock. Its
// entries are kept in blocks of 4,096, each made at its first write, so a
// device holds only the blocks its descriptor sets have written.
struct ViewHeap {
    static constexpr std::uint32_t kBlockEntries = 4096;
    static_assert(kShaderHeapSize % kBlockEntries == 0);

    std::shared_mutex mutex;
    std::array<std::unique_ptr<HeapEntry[]>, kShaderHeapSize / kBlockEntries> blocks;
    HeapRuns runs;

    // Under the lock; the index is below the heap's size. Never written: null.
    const HeapEntry* find(std::uint32_t index) const {
        const auto& block = blocks[index / kBlockEntries];
        return block ? &block[index % kBlockEntries] : nullptr;
    }
    // Under the unique lock; makes the entry's block when it has none.
    HeapEntry& at(std::uint32_t index) {
        auto& block = blocks[index / kBlockEntries];
        if (!block) block = std::make_unique<HeapEntry[]>(kBlockEntries);
        return block[index % kBlockEntries];
    }
    // Under the unique lock: the entry is unwritten again.
    void clear(std::uint32_t index) {
        if (auto& block = blocks[index / kBlockEntries]) block[index % kBlockEntries] = HeapEntry{};
    }
};

struct PipelineImpl final : Pipeline {
    bool compute = false;
    const LayoutInfo* layout = nullptr;
    GraphicsPipelineDesc desc{};
    std::vector<VertexAttribute> attributes;
    const KernelInfo* vs = nullptr;
    const KernelInfo* ps = nullptr;
    const KernelInfo* cs = nullptr;
};

struct IndirectImpl final : IndirectSignature {
    const LayoutInfo* layout = nullptr;
    std::uint32_t parameter = 0;
    std::uint32_t constants = 0;
};

enum class Op : std::uint8_t {
    Barriers,
    SetLayout,
    SetPipeline,
    SetConstants,
    SetRootBuffer,
    SetTargets,
    ClearColour,
    ClearDepth,
    Viewport,
    Scissor,
    StencilRef,
    BlendFactor,
    VertexBuffers,
    IndexBuffer,
    Draw,
    DrawIndexed,
    Dispatch,
    ExecuteIndirect,
    CopyBuffer,
    CopyBufferToTexture,
    CopyTexture,
    CopyTextureToBuffer,
    WriteTimestamp,
    ResolveTimestamps,
    BeginScope,
    EndScope,
    // drawIndexedWith: a pipeline (res[0], unless null), a stencil reference
    // (w[1] bit 8 set: its low byte), root constants (w[0]: bit 32 set for
    // compute, the first root word below; u[4] words from words[u[5]]) and
    // the indexed draw's fields as DrawIndexed's.
    DrawIndexedWith,
    // drawIndexedWith calls recorded one after another, each a DrawRecord
    // (a drawIndexedPasses call one record for all its passes): u[1]
    // records from draws[u[0]], w[0] draws in all, each setting u[3] root
    // constants from root word u[2] of the graphics (u[4] 0) or compute
    // root; the passes' records from passes[u[5]]. A draw whose constants go
    // elsewhere starts a run of its own; one with more than a record holds
    // (or past the list's room for pipelines) is a DrawIndexedWith. Each
    // draw of a run counts as a command of its own in the run's fault
    // reports.
    DrawRun,
    // Acceleration structures: res[0] the structure (u[0] 1 for an update);
    // a size read-back of res[0]; a compacting copy from res[1] into res[0].
    BuildAccel,
    QueryCompactedSize,
    CompactAccel
};

// A DrawRun's draw in one cache line, for the many small draws of a pass:
// the pipeline it sets (drawPipelines[pipeline - 1]; 0 sets none), the
// stencil reference (when flags bit 0 is set), the indexed draw of one
// instance and its root constants. Flags bits 1 to 7 count the passes of a
// draw drawn once for each (0: a draw of its own); such a record sets no
// pipeline or stencil reference itself, its passes' records do, and its
// stencilRef byte is the constant word the passes replace.
inline constexpr std::uint32_t kDrawRecordWords = 12;
inline constexpr std::size_t kMaxDrawPipelines = 0xFFFF;
inline constexpr std::uint32_t kMaxRecordPasses = 127;
struct DrawRecord {
    std::uint32_t indexCount;
    std::uint32_t firstIndex;
    std::int32_t baseVertex;
    std::uint16_t pipeline;
    std::uint8_t stencilRef;
    std::uint8_t flags;
    std::uint32_t constants[kDrawRecordWords];
};
static_assert(sizeof(DrawRecord) == 64);

// One pass of a DrawRecord: its pipeline (as DrawRecord's), its stencil
// reference (when setsStencil is 1) and the value of the record's pass
// word.
struct PassRecord {
    std::uint16_t pipeline;
    std::uint8_t stencilRef;
    std::uint8_t setsStencil;
    std::uint32_t word;
};
static_assert(sizeof(PassRecord) == 8);

// One recorded command in 112 bytes: no operation reads both the 64-bit
// words (buffer offsets and sizes) and the floats (clears, viewports,
// blend factors); a copy's footprint keeps its offset in w[0] and its row
// pitch in u[5]. Only the operation and the scope are set when a command
// is made: each recording call writes every field its operation's run
// reads, and no other.
struct Command {
    Command(Op operation, const char* innermost) : op(operation), scope(innermost) {}
    Op op;
    std::int32_t i[1];
    const char* scope; // the innermost open scope when recorded
    std::uint32_t u[6];
    union {
        std::uint64_t w[3];
        float f[6];
    };
    Object* res[5];
    const void* p;
};
static_assert(sizeof(Command) == 112);

// The storage of the command lists' records: blocks of 4 KiB times a
// power of two, cut from 2 MiB regions that the kernel is asked to back
// with huge pages, so that the records of all the lists in flight lie on a
// page or two and recording them walks few page tables. A block given back
// waits for the next list that asks for its size; blocks larger than a
// region come from the heap. Shared by the lists of one device, which may
// grow on several threads at once.
class RecordStore {
public:
    RecordStore() = default;
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;
    ~RecordStore();

    // A block of at least bytes; granted: its size.
    void* take(std::size_t bytes, std::size_t& granted);
    // A block take gave, with the size it granted.
    void give(void* block, std::size_t bytes);

private:
    static constexpr std::size_t kSmallest = 4096, kRegion = std::size_t{2} << 20;
    static constexpr unsigned kClasses = 10; // 4 KiB to 2 MiB
    static unsigned sizeClass(std::size_t bytes);

    std::mutex mutex_;
    std::vector<void*> free_[kClasses];
    std::vector<void*> regions_;
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
};

// A growing array of plain records (a list's commands and constant
// words): an append is a few inline instructions, a growth one call out of
// line, and clearing keeps the storage for the list's next recording.
template <class T> class Records {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static_assert(sizeof(T) <= 2048, "a block holds two records at least");

public:
    explicit Records(RecordStore& store) : store_(store) {}
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;
    ~Records() {
        if (data_ != nullptr) store_.give(data_, capacity_ * sizeof(T));
    }

    std::size_t size() const { return size_; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& operator[](std::size_t i) { return data_[i]; }
    void clear() { size_ = 0; }
    // Drops the records from n on.
    void shrink(std::size_t n) { size_ = n < size_ ? n : size_; }
    // Appends a record left unset, for the caller to fill.
    T& next() {
        if (size_ == capacity_) grow(size_ + 1);
        return *::new (static_cast<void*>(data_ + size_++)) T;
    }
    template <class... A> T& emplace(A&&... arguments) {
        if (size_ == capacity_) grow(size_ + 1);
        return *::new (static_cast<void*>(data_ + size_++)) T(std::forward<A>(arguments)...);
    }
    // Appends n records left unset; returns the first.
    T* extend(std::size_t n) {
        if (capacity_ - size_ < n) grow(size_ + n);
        T* first = data_ + size_;
        size_ += n;
        return first;
    }
    // Appends n records; returns the index of the first.
    std::size_t append(const T* from, std::size_t n) {
        if (capacity_ - size_ < n) grow(size_ + n);
        const std::size_t at = size_;
        if (n != 0) std::memcpy(static_cast<void*>(data_ + at), from, n * sizeof(T));
        size_ += n;
        return at;
    }

private:
    [[gnu::noinline]] void grow(std::size_t least) {
        std::size_t granted = 0;
        T* data = static_cast<T*>(store_.take((least > 2 * capacity_ ? least : 2 * capacity_) * sizeof(T), granted));
        if (size_ != 0) std::memcpy(static_cast<void*>(data), data_, size_ * sizeof(T));
        if (data_ != nullptr) store_.give(data_, capacity_ * sizeof(T));
        data_ = data;
        capacity_ = granted / sizeof(T);
    }
    RecordStore& store_;
    T* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

struct RecordedBarrier {
    Object* resource;
    bool texture;
    Transition transition;
};

class CommandListImpl final : public CommandList {
public:
    CommandListImpl(DeviceImpl& device, RecordStore& store)
        : commands(store), words(store), draws(store), passes(store), drawPipelines(store), device_(device) {}
    void reset();
    // Closing records the batched transitions.
    void close() { flush(); }

    void use(Texture& texture, std::uint32_t bits, std::int32_t subresource) override;
    void useBuffer(Buffer& buffer, std::uint32_t bits) override;
    void uavBarrier(Buffer* buffer) override;
    void setLayout(const LayoutDesc& layout) override;
    void setPipeline(Pipeline& pipeline) override;
    void setConstants(std::uint8_t reg, const std::uint32_t* values, std::uint32_t count,
                      std::uint32_t offset) override;
    void setBuffer(std::uint8_t reg, Buffer* buffer, std::uint64_t offset, std::uint8_t viewKind) override;
    void setTargets(const Targets& targets) override;
    void endTargets() override {}
    void clearColour(Texture& texture, const float components[4]) override;
    void clearDepth(Texture& texture, float depth, std::uint8_t stencil) override;
    void setViewport(float x, float y, float width, float height, float minDepth, float maxDepth) override;
    void setScissor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;
    void setStencilRef(std::uint8_t value) override;
    void setBlendFactor(float factor) override;
    void setVertexBuffers(std::uint32_t first, const VertexBufferBinding* bindings, std::uint32_t count) override;
    void setIndexBuffer(Buffer& buffer, std::uint64_t offset, std::uint32_t size) override;
    void drawIndexed(std::uint32_t indexCount, std::uint32_t firstIndex, std::int32_t baseVertex,
                     std::uint32_t instanceCount, std::uint32_t firstInstance) override;
    void drawIndexedWith(const IndexedDrawWith& d) override;
    void drawIndexedPasses(const IndexedDrawWith& d, std::uint32_t passWord, const DrawPass* passes,
                           std::uint32_t count) override;
    void draw(std::uint32_t vertexCount, std::uint32_t firstVertex, std::uint32_t instanceCount,
              std::uint32_t firstInstance) override;
    void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override;
    void buildAccel(AccelStruct& structure, bool update) override;
    void accelBarrier(AccelStruct& structure) override;
    void queryCompactedSize(AccelStruct& structure) override;
    void compactAccel(AccelStruct& destination, AccelStruct& source) override;
    void executeIndirect(IndirectSignature& signature, std::uint32_t maxCount, Buffer& arguments,
                         std::uint64_t offset) override;
    void copyBuffer(Buffer& destination, std::uint64_t destinationOffset, Buffer& source, std::uint64_t sourceOffset,
                    std::uint64_t bytes) override;
    void copyBufferToTexture(Texture& destination, std::uint32_t mip, Buffer& source, const CopyLayout& layout,
                             std::uint32_t x, std::uint32_t y) override;
    void copyTexture(Texture& destination, std::uint32_t x, std::uint32_t y, Texture& source,
                     const CopyRect* rect) override;
    void copyTextureToBuffer(Buffer& destination, const CopyLayout& layout, Texture& source,
                             std::uint32_t mip) override;
    void writeTimestamp(TimestampSet& set, std::uint32_t index) override;
    void resolveTimestamps(TimestampSet& set, std::uint32_t first, std::uint32_t count) override;
    void beginScope(const char* name) override;
    void endScope() override;

    // Recorded state, read by the device's run.
    Records<Command> commands;
    std::vector<RecordedBarrier> barriers;
    Records<std::uint32_t> words;
    Records<DrawRecord> draws;
    Records<PassRecord> passes;
    // The pipelines the draw records set, each once while it keeps its
    // slot in held_ (see drawPipeline).
    Records<const PipelineImpl*> drawPipelines;
    std::vector<VertexBufferBinding> bindings;
    std::vector<std::shared_ptr<Object>> keep;
    ScopeStack scopes;
    std::uint64_t scopeBegin[kMaxScopesPerList]{}, scopeEnd[kMaxScopesPerList]{}; // written by the run
    bool open = false;

private:
    Command& add(Op op);
    // Holds the object until the list has run: a look-up by a hash of its
    // address, and a reference taken only the first time.
    static std::size_t heldSlot(const Object& object) {
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(&object);
        return (address * 0x9E3779B97F4A7C15u) >> (64 - kHeldSlotBits);
    }
    void hold(Object& object) {
        const std::size_t h = heldSlot(object);
        if (held_[h] != &object) holdFirst(object, h);
    }
    void holdFirst(Object& object, std::size_t h);
    // Holds the pipeline and gives its entry in drawPipelines (from 1), made
    // the first time and kept beside its slot in held_: the draws that set
    // one pipeline share one entry while no other object takes the slot.
    std::uint16_t drawPipeline(PipelineImpl& p) {
        const std::size_t h = heldSlot(p);
        if (held_[h] != &p) holdFirst(p, h);
        std::uint16_t& entry = heldPipeline_[h];
        if (entry == 0) {
            drawPipelines.emplace(&p);
            entry = static_cast<std::uint16_t>(drawPipelines.size());
        }
        return entry;
    }
    // Finds the constants entry of the register in the layout (refused
    // when there is none) for setConstants' look-up below.
    void findConstants(const LayoutInfo* layout, std::uint8_t reg);
    // drawIndexedWith checked against the layout, joining the last run or
    // starting one (or a DrawIndexedWith, when the draw fits no record);
    // kept out of the calls that join a run without checks.
    [[gnu::noinline]] void drawIndexedWithChecked(const IndexedDrawWith& d, PipelineImpl* p, const LayoutInfo* layout,
                                                  bool graphics);
    // Holds the draw's pipeline and binds its layout.
    [[gnu::always_inline]] void bindDrawPipeline(PipelineImpl& p, const LayoutInfo* layout, bool graphics);
    // The next record of the run drawRun_ names, counting drawCount draws:
    // its indexed draw and constants, no pipeline.
    [[gnu::always_inline]] DrawRecord& addRunRecord(const IndexedDrawWith& d, std::uint32_t drawCount);
    // The draw as the next record of the run drawRun_ names.
    [[gnu::always_inline]] void addRunDraw(const IndexedDrawWith& d, PipelineImpl* p);
    // Records the batched transitions, when there are any.
    void flush() {
        if (!batch_.empty()) flushBatch();
    }
    void flushBatch();
    void commit(Object& resource, bool texture, const std::vector<Transition>& transitions);

    DeviceImpl& device_;
    // Objects already in `keep`, by a multiplicative hash of their address
    // (objects made alike lie at even strides, which a plain modulus folds
    // onto few slots): a pipeline set again and again is held once. An
    // entry stays valid while the list holds the object, so its address
    // cannot be reused.
    static constexpr unsigned kHeldSlotBits = 7;
    const Object* held_[std::size_t{1} << kHeldSlotBits]{};
    // The entry in drawPipelines of the pipeline in each slot of held_ (0:
    // none yet, or no pipeline).
    std::uint16_t heldPipeline_[std::size_t{1} << kHeldSlotBits]{};
    // setConstants' last register lookup: the layout, register and
    // parameter, the entry's count of words and its first root word.
    const LayoutInfo* constantsLayout_ = nullptr;
    std::uint8_t constantsRegister_ = 0;
    std::uint32_t constantsParameter_ = 0;
    std::uint32_t constantsRoom_ = 0;
    std::uint32_t constantsRootWord_ = 0;
    // The innermost open scope's name, kept beside the stack for add().
    const char* scope_ = nullptr;
    BarrierBatch batch_;
    std::vector<Transition> pending_;
    const LayoutInfo* boundLayout_[2] = {nullptr, nullptr};
    const LayoutInfo* current_ = nullptr;
    bool currentGraphics_ = false;
    // The DrawRun a following draw may join: its command's index plus one
    // (0: none), while it is the list's last command; and the layout,
    // register, count and root of its last draw's constants, checked.
    std::size_t drawRun_ = 0;
    const LayoutInfo* runLayout_ = nullptr;
    std::uint8_t runRegister_ = 0;
    std::uint32_t runCount_ = 0;
    bool runGraphics_ = false;
};

// Runs ranges of work on the device's threads (the caller is worker 0).
class Context;

class Workers {
public:
    explicit Workers(unsigned count);
    ~Workers();
    unsigned count() const { return count_; }
    // Calls job(worker, begin, end) over ranges of [0, items), each range
    // taken by whichever worker is free (share()), every item once.
    void run(std::uint64_t items, const std::function<void(unsigned, std::uint64_t, std::uint64_t)>& job);
    // Calls job(worker) on the calling thread (worker 0) and on each worker
    // that wakes while that call runs: the job claims its own pieces of
    // work until none is left, so the work is done whoever joins, and a
    // worker that wakes late (the machine busy) holds nobody up. Returns
    // when every call made has returned.
    void share(const std::function<void(unsigned)>& job);

private:
    void loop(unsigned worker);
    // Waits, a short while awake and then asleep, for a job after `seen`
    // (or the stop); returns with the lock held.
    void await(std::unique_lock<std::mutex>& lock, std::uint64_t seen);
    unsigned count_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    // The jobs posted so far; written under the mutex, read without it by
    // the workers that watch for the next one awake.
    std::atomic<std::uint64_t> generation_{0};
    // share(): its job, open while the calling thread's call runs, and the
    // workers inside it; the workers asleep on wake_ (under the mutex).
    const std::function<void(unsigned)>* shared_ = nullptr;
    bool open_ = false;
    std::atomic<unsigned> inside_{0};
    unsigned asleep_ = 0;
    bool waiting_ = false; // the calling thread sleeps on done_
    std::atomic<bool> stop_{false};
};

// Scope records kept for collectScopeTimes; older ones go when nobody collects.
inline constexpr std::size_t kKeptScopeRecordCount = 1024;

struct ScopeRecord {
    std::uint64_t fence = 0;
    std::uint32_t count = 0;
    const char* names[kMaxScopesPerList]{};
    std::uint64_t begin[kMaxScopesPerList]{}, end[kMaxScopesPerList]{};
};

// Per-worker scratch of the raster (kept between draws, so repeated frames
// allocate nothing).
struct RasterScratch;

class DeviceImpl final : public Device {
public:
    DeviceImpl(const DeviceOptions& options, unsigned threads);
    ~DeviceImpl() override;

    Backend backend() const override { return Backend::Cpu; }
    const DeviceFeatures& features() const override { return features_; }
    std::string adapterName() override { return kAdapterName; }
    MemoryInfo memoryInfo() override { return {}; }
    bool supportsFormat(Format format, std::uint32_t bits) override;
    std::shared_ptr<Buffer> createBuffer(const BufferDesc& desc, const void* data, std::uint64_t bytes) override;
    std::shared_ptr<Texture> createTexture(const TextureDesc& desc) override;
    std::uint64_t textureBytes(const TextureDesc& desc) override { return textureBytesOf(desc); }
    std::shared_ptr<DescriptorSet> createDescriptorSet(std::uint32_t entries, const char* label) override;
    std::shared_ptr<TimestampSet> createTimestamps(std::uint32_t queries) override;
    std::shared_ptr<AccelStruct> createBlas(const BlasDesc& desc) override;
    std::shared_ptr<AccelStruct> createTlas(const TlasDesc& desc) override;
    std::shared_ptr<AccelStruct> createCompactedBlas(AccelStruct& source) override;
    TemporalUpscaler* createUpscaler(bool dlss, std::string& note) override;
    void readTimestamps(TimestampSet& set, std::uint32_t first, std::uint32_t count, std::uint64_t* out) override;
    CopyLayout copyLayout(Format format, std::uint32_t width, std::uint32_t height, std::uint64_t offset) override {
        return copyLayoutOf(format, width, height, offset);
    }
    void copyLayoutChain(Format format, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                         std::uint64_t offset, CopyLayout* out) override {
        copyLayoutChainOf(format, width, height, levels, offset, out);
    }
    std::shared_ptr<Pipeline> computePipeline(const LayoutDesc& layout, const ShaderCode& code) override;
    std::shared_ptr<Pipeline> graphicsPipeline(const GraphicsPipelineDesc& desc) override;
    std::shared_ptr<IndirectSignature> indirectSignature(const LayoutDesc& layout, std::uint8_t reg,
                                                         std::uint32_t constantCount) override;
    CommandList* createCommandList() override;
    std::uint64_t submit(CommandList* list) override;
    std::uint64_t signal() override;
    std::uint64_t completedValue() override;
    double waitIdle(std::uint64_t value) override;
    void collectScopeTimes(std::vector<ScopeTime>& out) override;
    void retire(std::shared_ptr<Object> object, std::uint64_t value) override {
        retire_.push(std::move(object), value);
    }
    RetireStats retireStats() override { return retire_.stats(); }
    bool hasDebugLayer() override { return true; }
    std::vector<DebugMessage> debugMessages() override;
    std::int32_t removedReason() override { return removed_ ? kDeviceRemoved : 0; }
    bool removeDevice() override {
        removed_ = true;
        return true;
    }

    std::shared_ptr<Texture> wrapSwapchainBuffer(const TextureDesc& desc);
    // From now on the submitted lists run on the device's own thread, in
    // order (DeviceOptions::queued).
    void queueSubmissions();
    bool queued() const { return queue_.on; }
    // The fence value of the last list or signal submitted.
    std::uint64_t lastSubmitted();
    void report(DebugMessage message);
    [[noreturn]] void raiseLost(const char* call, int line);

    DeviceOptions options;
    ViewHeap heap;
    LayoutCache layouts;
    Workers workers;
    std::vector<std::unique_ptr<Context>> contexts; // one per worker
    std::unique_ptr<RasterScratch> scratch;

private:
    std::shared_ptr<Texture> makeTexture(const TextureDesc& desc, bool borrowed, std::int32_t state);

    DeviceFeatures features_{};
    RetireList retire_;
    std::mutex sinkMutex_;
    DebugSink sink_;
    std::uint64_t faultsThisSubmit_ = 0;
    std::mutex poolMutex_;
    RecordStore records_; // before the lists, which give their blocks back to it
    std::vector<std::unique_ptr<CommandListImpl>> lists_;
    std::vector<CommandListImpl*> free_;
    std::mutex submitMutex_;
    std::uint64_t fence_ = 0;
    bool removed_ = false;
    std::mutex scopeMutex_;
    std::vector<ScopeRecord> scopeRecords_;

    void finishList(CommandListImpl* list, std::uint64_t value);
    void giveBackList(CommandListImpl* list);
    void queueLoop();
    struct Queued {
        CommandListImpl* list = nullptr;
        std::uint64_t value = 0;
    };
    // Last, so that it stops (its lists run) before the rest goes.
    struct Queue {
        ~Queue();
        bool on = false;
        bool stop = false;
        std::mutex mutex;
        std::condition_variable wake, done;
        std::vector<Queued> items; // from `head`
        std::size_t head = 0;
        std::uint64_t completed = 0;
        std::exception_ptr error;
        std::thread thread;
    } queue_;
};

} // namespace varnel::rhi::cpu
