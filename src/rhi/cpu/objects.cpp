// The CPU reference device's objects, its worker threads and the device
// itself: resources in host memory, the view heap, pipelines, the queue,
// fences and the retire list.

#include "rhi/cpu/accel.hpp"
#include "rhi/cpu/internal.hpp"
#include "rhi/cpu/run.hpp"
#include "rhi/cpu/stretches.hpp"

#include "core/copy_bytes.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
// Without AddressSanitizer both macros only cast their arguments to void: nothing is marked, and
// the arguments still count as used.
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace varnel::rhi::cpu {

namespace {

// Allocations past this size fail as out of memory without being asked of
// the system.
constexpr std::uint64_t kLargestAllocation = std::uint64_t{1} << 40;

// A store of freed blocks of one range of sizes, at most `mostBlocks`
// blocks and `mostKept` bytes in all (a block past that is freed at once).
// Its own storage is reserved once, so taking and storing allocate nothing.
class BlockStore {
public:
    // Both ends of the size range are inclusive, and the limits are fixed for the store's life.
    BlockStore(std::uint64_t smallest, std::uint64_t largest, std::uint64_t mostKept, std::size_t mostBlocks)
        : smallest_(smallest), largest_(largest), mostKept_(mostKept), mostBlocks_(mostBlocks) {
        // keep() refuses a block once `mostBlocks` are held, so the vector never outgrows this
        // reserve and a push in keep() cannot allocate.
        blocks_.reserve(mostBlocks);
    }

    // Reads only constant members, so it needs no lock.
    bool holds(std::uint64_t bytes) const { return bytes >= smallest_ && bytes <= largest_; }
    // A kept block of exactly `bytes`, not zeroed; null when none is kept.
    std::uint8_t* take(std::uint64_t bytes) {
        std::lock_guard lock(mutex_);
        // Only an exact size matches, so a block always goes back out with the byte count it was
        // stored under. The walk runs from the back, where keep() adds.
        for (std::size_t i = blocks_.size(); i-- > 0;)
            if (blocks_[i].bytes == bytes) {
                std::uint8_t* block = blocks_[i].block;
                // The last entry fills the gap, so nothing is shifted; the order of the list is
                // not kept. When the match is itself the last entry, this assigns it to itself.
                blocks_[i] = blocks_.back();
                blocks_.pop_back();
                kept_ -= bytes;
                // Lifted before the block leaves the store: the zeroing in allocate() would
                // otherwise be reported as a write to poisoned memory.
                ASAN_UNPOISON_MEMORY_REGION(block, bytes);
                return block;
            }
        return nullptr;
    }
    // False when the block is not kept (the caller frees it).
    bool keep(std::uint8_t* block, std::uint64_t bytes) {
        std::lock_guard lock(mutex_);
        // Both limits are checked before anything changes, so a refused block leaves the store as
        // it was. With a limit of 128 MiB, two blocks of 64 MiB fit exactly and a third block is
        // refused.
        if (kept_ + bytes > mostKept_ || blocks_.size() == mostBlocks_) return false;
        blocks_.push_back({block, bytes});
        kept_ += bytes;
        // A read of a destroyed resource's storage is still caught under
        // AddressSanitizer.
        ASAN_POISON_MEMORY_REGION(block, bytes);
        return true;
    }

private:
    struct Kept {
        std::uint8_t* block;
        std::uint64_t bytes;
    };
    const std::uint64_t smallest_, largest_, mostKept_;
    const std::size_t mostBlocks_;
    std::mutex mutex_;
    std::vector<Kept> blocks_;
    // The sum of `bytes` over `blocks_`, guarded by `mutex_` as the list is; take() and keep()
    // change the two together.
    std::uint64_t kept_ = 0;
};

// The store for a block of `bytes`, null for sizes kept by none. Large
// blocks, 64 KiB to 64 MiB, at most 128 MiB in all; small ones, 4 KiB up
// to 64 KiB (a small texture's level, say), at most 64 and 2 MiB in all, so
// that finding one walks a short list. Made once and never destroyed:
// storage may be freed by objects that outlive every device, up to the
// process's exit.
BlockStore* storeFor(std::uint64_t bytes) {
    // A function's static is initialised once even when several threads arrive together, so no
    // lock is needed here.
    static BlockStore* const large =
        new BlockStore(std::uint64_t{64} << 10, std::uint64_t{64} << 20, std::uint64_t{128} << 20, 2048);
    // The upper end is one byte below 64 KiB so that the two ranges do not overlap: 65,535 bytes
    // go to the small store, 65,536 to the large one, and 4,095 to neither.
    static BlockStore* const small =
        new BlockStore(std::uint64_t{4} << 10, (std::uint64_t{64} << 10) - 1, std::uint64_t{2} << 20, 64);
    if (large->holds(bytes)) return large;
    return small->holds(bytes) ? small : nullptr;
}

// Zeroed unless `zero` is false (the caller zeroes it before any read).
StorageBytes allocate(std::uint64_t bytes, bool zero) {
    // The caller sees the same null as for a failed system allocation, so one check covers both.
    if (bytes > kLargestAllocation) return nullptr;
    if (BlockStore* store = storeFor(bytes))
        if (std::uint8_t* block = store->take(bytes)) {
            // A kept block still holds the bytes of its last owner, so a caller that passes `zero`
            // as false gets old contents, not zeros.
            if (zero) std::memset(block, 0, static_cast<std::size_t>(bytes));
            return StorageBytes(block, FreeBytes{bytes});
        }
    // A request for 0 bytes may give null from the C library, which would read as out of memory
    // here, so it asks for 1. The deleter still carries 0, a size no store holds.
    const auto size = static_cast<std::size_t>(bytes == 0 ? 1 : bytes);
    return StorageBytes(static_cast<std::uint8_t*>(zero ? std::calloc(size, 1) : std::malloc(size)), FreeBytes{bytes});
}

} // namespace

// The thread that moves the state from pending to zeroing clears the bytes; the others wait until
// it is done. The release store of kDone pairs with their acquire loads, so whoever sees kDone
// also sees the zeros.
void LazyZero::zeroSlow(std::uint8_t* bytes, std::uint64_t size) {
    std::uint8_t expected = kPending;
    if (state_.compare_exchange_strong(expected, kZeroing, std::memory_order_acquire)) {
        std::memset(bytes, 0, static_cast<std::size_t>(size));
        state_.store(kDone, std::memory_order_release);
        return;
    }
    while (state_.load(std::memory_order_acquire) != kDone) std::this_thread::yield();
}

// Moves pending storage straight to done without writing a byte. Nothing zeroes it afterwards, so
// the caller must itself write whatever will be read. If another thread is already zeroing, this
// waits for it, since that memset could otherwise land on top of the caller's new bytes.
void LazyZero::coverSlow() {
    std::uint8_t expected = kPending;
    if (state_.compare_exchange_strong(expected, kDone, std::memory_order_acq_rel)) return;
    while (state_.load(std::memory_order_acquire) != kDone) std::this_thread::yield();
}

namespace {} // namespace

// `bytes` must be the size the block was allocated with: it picks the store, and a later take()
// hands the block out as being that long. The fallback to std::free fits because allocate() gets
// its memory from calloc or malloc.
void storeBlock(std::uint8_t* block, std::uint64_t bytes) noexcept {
    if (block == nullptr) return;
    BlockStore* store = storeFor(bytes);
    if (store == nullptr || !store->keep(block, bytes)) std::free(block);
}

BufferImpl::BufferImpl(const BufferDesc& desc, StorageBytes storage, std::int32_t state, bool unzeroed)
    : bytes(std::move(storage)), recordState(state), runState(state) {
    // Marked here, before the buffer is shared, so that its first user already finds the zeroing
    // owed.
    if (unzeroed) lazy.markPending();
    desc_ = desc;
    name = desc.name != nullptr ? desc.name : "";
    // The description's name is pointed at the buffer's own string, as the caller's characters may
    // be gone after creation. An empty name becomes null.
    desc_.name = name.empty() ? nullptr : name.c_str();
    // Upload and readback buffers keep one state for life and are mapped from the start, straight
    // onto their storage. Device memory gets no mapping here.
    fixedState = desc.memory != MemoryKind::Gpu;
    if (fixedState) mapped_ = bytes.get();
}

// `levels` is passed separately because the description may say 0 mips, which makeTexture() counts
// as 1. The planes are only sized here; makeTexture() gives them their storage.
TextureImpl::TextureImpl(const TextureDesc& desc, std::uint32_t levels, std::int32_t state, bool isBorrowed)
    : planes(levels), recordStates(levels), runStates(levels), borrowed(isBorrowed) {
    desc_ = desc;
    // The state seen while recording and the state seen while running start out equal for every
    // level.
    for (std::uint32_t m = 0; m < levels; ++m) recordStates[m] = runStates[m] = state;
    bytes = textureBytesOf(desc);
}

// ---------------------------------------------------------------- workers

Workers::Workers(unsigned count) : count_(count < 1 ? 1 : (count > kMaxDeviceThreads ? kMaxDeviceThreads : count)) {
    // Worker 0 is the thread that calls run() or share(), so one thread fewer than `count_` is
    // started: a count of 8 starts workers 1 to 7.
    for (unsigned w = 1; w < count_; ++w) threads_.emplace_back([this, w] { loop(w); });
}

Workers::~Workers() {
    {
        // The flag is set under the mutex so that a worker which has just tested it and is about
        // to sleep cannot miss the wake that follows.
        std::lock_guard lock(mutex_);
        stop_.store(true, std::memory_order_relaxed);
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

namespace {

// How long a worker that finished a job, or the calling thread whose own
// part is done, watches awake before it sleeps: a picture's passes post
// their jobs microseconds apart, and a thread that is awake joins at once
// where one asleep waits for the system to wake it (tens to hundreds of
// microseconds on a busy machine, each). A worker posted nothing for this
// long sleeps until the next job.
constexpr auto kAwake = std::chrono::microseconds(200);

// Eases the processor's spin loop where SSE2 is there, and on every platform offers the core to
// another thread.
inline void pause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
    std::this_thread::yield();
}

// Watches awake, for kAwake at most, until `ready` says so.
template <typename Ready> void watchAwake(const Ready& ready) {
    // Returns both when `ready` holds and when the time is up, without saying which, so a caller
    // has to test its condition again under the lock.
    const auto until = std::chrono::steady_clock::now() + kAwake;
    for (unsigned spins = 0; !ready(); ++spins) {
        pause();
        // The clock is read once in 64 turns, first at turn 63, which keeps most turns down to the
        // test and the pause. The wait can therefore run slightly past the limit.
        if (spins % 64 == 63 && std::chrono::steady_clock::now() >= until) return;
    }
}

} // namespace

// Splits `items` into ranges and calls `job(worker, begin, end)` for each, on this thread and on
// the workers that join, and returns once all are done. Ranges run at the same time and in no
// fixed order, so the job must not depend on either.
void Workers::run(std::uint64_t items, const std::function<void(unsigned, std::uint64_t, std::uint64_t)>& job) {
    if (items == 0) return;
    // With one worker or one item there is nothing to split: the whole range runs here as worker
    // 0, and no other thread is involved.
    if (count_ == 1 || items == 1) {
        job(0, 0, items);
        return;
    }
    // Ranges of an eighth of a worker's share, each worker's from its own
    // stretch first, then from what is left of the others' (Stretches: a
    // clear's rows go to the workers that take those rows in a pass over
    // the whole target): a worker the machine holds up holds up one range,
    // not a share.
    const std::uint64_t range = std::max<std::uint64_t>(1, items / (std::uint64_t{count_} * 8));
    // For 1,000 items and 4 workers a range is 1000 / 32 = 31 items. For 20 items the division
    // gives 0, and the floor of 1 keeps the claims moving.
    Stretches stretches(items, count_);
    const auto body = [&](unsigned worker) {
        const auto length = [range](std::uint64_t) { return range; };
        for (std::uint64_t begin = 0, end = 0; stretches.claim(worker, begin, end, length);) job(worker, begin, end);
    };
    // The wrapper captures one pointer instead of copying `body`. `body` and `stretches` live on
    // this stack frame, which is sound because share() does not return while a worker is still
    // inside the job.
    const std::function<void(unsigned)> shared = [b = &body](unsigned worker) { (*b)(worker); };
    share(shared);
}

// Calls `job` once on this thread as worker 0, and once on each worker that arrives while the job
// is open. A worker may come too late and never call it, so the job has to hand out its work
// itself, as run() does through its claims, and worker 0 must be able to finish it alone.
void Workers::share(const std::function<void(unsigned)>& job) {
    if (count_ == 1) {
        job(0);
        return;
    }
    bool sleepers = false;
    {
        std::lock_guard lock(mutex_);
        shared_ = &job;
        open_ = true;
        // The new generation is what the workers watch for without holding the mutex. The job
        // pointer and `open_` are set before it, and a worker takes the mutex before it reads
        // them.
        generation_.store(generation_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        // Read under the mutex, so no worker slips by: one not yet counted must still take the
        // mutex before sleeping, and it then tests the generation again.
        sleepers = asleep_ != 0;
    }
    // Only the workers asleep need the system; those awake see the job.
    if (sleepers) wake_.notify_all();
    job(0);
    std::unique_lock lock(mutex_);
    // Once this is false no worker can enter, so `inside_` can only fall from here on. The test
    // below would mean nothing while the job was still open.
    open_ = false;
    if (inside_.load(std::memory_order_relaxed) != 0) {
        // The workers still inside finish their last pieces: watched
        // awake a while, then asleep.
        lock.unlock();
        watchAwake([this] { return inside_.load(std::memory_order_acquire) == 0; });
        lock.lock();
        // Set just before sleeping, so that the last worker to leave signals only when somebody is
        // really waiting. The wait tests `inside_` again, as the watch may have ended on its time
        // limit.
        waiting_ = true;
        done_.wait(lock, [this] { return inside_.load(std::memory_order_relaxed) == 0; });
        waiting_ = false;
    }
    // The pointer refers to the caller's function object, which may be gone as soon as this
    // returns.
    shared_ = nullptr;
}

// Returns once a job newer than `seen` is posted or the workers are stopping. The lock is held on
// entry and on return.
void Workers::await(std::unique_lock<std::mutex>& lock, std::uint64_t seen) {
    const auto posted = [&] {
        return stop_.load(std::memory_order_relaxed) || generation_.load(std::memory_order_acquire) != seen;
    };
    // Released for the watch, since share() needs the mutex to post the very job that is being
    // watched for.
    lock.unlock();
    watchAwake(posted);
    lock.lock();
    // Counted before the wait, under the same lock, so share() knows that a wake is needed. If the
    // job came in between, the wait returns at once.
    ++asleep_;
    wake_.wait(lock, posted);
    --asleep_;
}

void Workers::loop(unsigned worker) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        await(lock, seen);
        if (stop_.load(std::memory_order_relaxed)) return;
        // Takes the newest generation and skips those missed meanwhile: share() returns only when
        // its job is finished, so an older one has nothing left to do.
        seen = generation_.load(std::memory_order_relaxed);
        // A shared job: joined while open, else already done.
        if (shared_ == nullptr || !open_) continue;
        const std::function<void(unsigned)>* shared = shared_;
        // Raised under the mutex while the job is still open. share() closes the job under the
        // same mutex, so it either sees this worker inside or the worker never enters.
        inside_.fetch_add(1, std::memory_order_relaxed);
        lock.unlock();
        (*shared)(worker);
        lock.lock();
        // The value returned is the one before the subtraction, so 1 means this worker was the
        // last inside. The release order pairs with the acquire load in share()'s watch and makes
        // the job's writes visible to the caller.
        if (inside_.fetch_sub(1, std::memory_order_release) == 1 && !open_ && waiting_) done_.notify_all();
    }
}

// ---------------------------------------------------------------- descriptor sets

namespace {

// A run of `count_` entries in the device's view heap, starting at `base_`. Indices passed in are
// relative to the set. The set refers to the device by reference and uses it in its destructor, so
// it must not outlive the device.
class DescriptorSetImpl final : public DescriptorSet {
public:
    DescriptorSetImpl(DeviceImpl& device, std::uint32_t base, std::uint32_t count)
        : device_(device), base_(base), count_(count) {}
    ~DescriptorSetImpl() override {
        {
            std::unique_lock lock(device_.heap.mutex);
            // The entries are cleared before the run is given back: after that another set may get
            // the same indices, and clearing would wipe its views.
            for (std::uint32_t i = 0; i < count_; ++i) device_.heap.clear(base_ + i);
        }
        device_.heap.runs.free(base_, count_);
    }
    void set(std::uint32_t index, Texture* texture, const std::int8_t& mip, bool storage) override {
        check("set", index);
        HeapEntry e;
        // Without a texture the entry becomes a null view of the matching kind, so the slot does
        // not keep the view it held before.
        if (texture == nullptr) {
            e.kind = storage ? ViewKind::NullStorage : ViewKind::NullRead;
        } else {
            e.kind = storage ? ViewKind::TextureStorage : ViewKind::TextureRead;
            e.mip = mip;
            // The entry shares ownership, so the texture lives at least as long as the view is in
            // the heap.
            e.resource = texture->shared_from_this();
            static_cast<TextureImpl*>(texture)->zeroed();
        }
        write(index, std::move(e));
    }
    void setBuffer(std::uint32_t index, Buffer* buffer, std::uint32_t elements, std::uint32_t stride,
                   bool unordered) override {
        check("setBuffer", index);
        HeapEntry e;
        if (buffer == nullptr) {
            e.kind = unordered ? ViewKind::NullStorage : ViewKind::NullRead;
        } else {
            e.kind = unordered ? ViewKind::BufferStorage : ViewKind::BufferRead;
            e.resource = buffer->shared_from_this();
            static_cast<BufferImpl*>(buffer)->zeroed();
        }
        // Written for a null buffer too, so a null view still carries the size and stride it was
        // asked with.
        e.elements = elements;
        e.stride = stride;
        write(index, std::move(e));
    }
    void setAccel(std::uint32_t index, AccelStruct* structure) override {
        check("setAccel", index);
        HeapEntry e;
        // A missing structure is recorded as a null read view; there is no separate kind for it.
        e.kind = ViewKind::NullRead;
        if (structure != nullptr) {
            e.kind = ViewKind::Accel;
            e.resource = structure->shared_from_this();
        }
        write(index, std::move(e));
    }
    std::uint32_t baseIndex() const override { return base_; }

private:
    void check(const char* operation, std::uint32_t index) const {
        // Keeps a set inside its own run. With base 40 and 8 entries, index 7 is heap entry 47,
        // while index 8 would reach entry 48, which may belong to another set.
        if (index >= count_)
            refuse(VARNEL_RHI_HERE, "DescriptorSet::%s: index %u is past the %u entries of the set", operation, index,
                   count_);
    }
    void write(std::uint32_t index, HeapEntry entry) {
        // The entry is built before the lock is taken, so the heap is held only for the move into
        // place.
        std::unique_lock lock(device_.heap.mutex);
        device_.heap.at(base_ + index) = std::move(entry);
    }
    DeviceImpl& device_;
    std::uint32_t base_, count_;
};

const char* stageWord(Stage stage) {
    switch (stage) {
        case Stage::Vertex:
            return "vertex";
        case Stage::Pixel:
            return "pixel";
        case Stage::Compute:
            return "compute";
    }
    // Reached only by a value that names none of the three stages.
    return "?";
}

// `caller` is "graphicsPipeline vs", "graphicsPipeline ps" or
// "computePipeline"; a shader by name is refused in the call's own name.
const KernelInfo* kernelFor(const ShaderCode& code, Stage stage, const char* caller) {
    // A shader is looked up by name or by its code. The callers use the result without testing it
    // for null, so a missing kernel has to end in a refusal here.
    if (code.byName) {
        const KernelInfo* named = findKernel(code.name, stage);
        if (named == nullptr) {
            const char* space = std::strchr(caller, ' ');
            // Cuts the caller's text at the first space: "graphicsPipeline vs" gives 16
            // characters, "graphicsPipeline". "computePipeline" has no space and is printed whole.
            const int callLength =
                space != nullptr ? static_cast<int>(space - caller) : static_cast<int>(std::strlen(caller));
            refuse(VARNEL_RHI_HERE, "%.*s: the CPU device has no %s kernel '%s'", callLength, caller, stageWord(stage),
                   code.name);
        }
        return named;
    }
    const KernelInfo* kernel = findKernel(code, stage);
    if (kernel == nullptr)
        refuse(VARNEL_RHI_HERE, "%s: shader '%s' has no %s kernel on the CPU reference device", caller,
               code.name != nullptr ? code.name : "?", stageWord(stage));
    return kernel;
}

} // namespace

// ---------------------------------------------------------------- device

bool DeviceImpl::supportsFormat(Format format, std::uint32_t bits) {
    switch (format) {
        case Format::R8:
        case Format::R32F:
        case Format::RG16F:
        case Format::RGBA8:
        case Format::RGBA16F:
            return true;
        case Format::D32:
        case Format::D32S8:
            // Depth formats may be sampled and nothing else: masking out FormatSampled must leave
            // no bit set. Asking for no bits at all passes too.
            return (bits & ~std::uint32_t{FormatSampled}) == 0;
        case Format::BC7:
            // BC7 also depends on a block decoder being there, since makeTexture() keeps a decoded
            // copy of each level only when there is one.
            return blockDecoder(format) != nullptr && (bits & ~std::uint32_t{FormatSampled}) == 0;
        default:
            return false;
    }
}

std::shared_ptr<Buffer> DeviceImpl::createBuffer(const BufferDesc& desc, const void* data, std::uint64_t bytes) {
    const char* name = desc.name != nullptr ? desc.name : "a buffer";
    if (desc.size == 0) refuseWith(kInvalidArg, VARNEL_RHI_HERE, "createBuffer '%s': a buffer of 0 bytes", name);
    // Device memory is zeroed before its first read (LazyZero); upload
    // memory given its first bytes is zeroed past them only, and asked
    // unzeroed, not at all.
    const bool lazy = desc.memory == MemoryKind::Gpu;
    const bool upload = desc.memory == MemoryKind::Upload;
    // First bytes are taken for upload memory only, and never more than the buffer holds. For a
    // size of 256, 100 bytes given count as 100 and 300 as 256.
    const std::uint64_t given = upload && data != nullptr ? (bytes < desc.size ? bytes : desc.size) : 0;
    const bool unzeroed = upload && desc.unzeroed;
    // Zeroed at once for readback memory and for upload memory without first bytes. Device memory
    // is left for later, and upload memory with first bytes is completed further down.
    auto storage = allocate(desc.size, !lazy && !unzeroed && given == 0);
    if (!storage) raiseOutOfMemory(kOutOfMemory, name, desc.size, VARNEL_RHI_HERE);
    // Upload and readback memory have a state set by their kind; the first use asked for counts
    // for device memory alone.
    std::int32_t state = kStateCommon;
    if (desc.memory == MemoryKind::Upload)
        state = kStateGenericRead;
    else if (desc.memory == MemoryKind::Readback)
        state = kStateCopyDest;
    else if (desc.initialUse != 0)
        state = resourceState(desc.initialUse);
    if (given != 0) {
        core::copyBytes(storage.get(), data, static_cast<std::size_t>(given));
        // Clears the tail past the bytes copied: with a size of 256 and 100 bytes given, the last
        // 156. This is skipped when the caller asked for unzeroed memory.
        if (!unzeroed) std::memset(storage.get() + given, 0, static_cast<std::size_t>(desc.size - given));
    }
    return std::make_shared<BufferImpl>(desc, std::move(storage), state, lazy);
}

std::shared_ptr<Texture> DeviceImpl::makeTexture(const TextureDesc& desc, bool borrowed, std::int32_t state) {
    const char* name = desc.name != nullptr ? desc.name : "?";
    const FormatBlock block = formatBlock(desc.format);
    // A block of 0 bytes marks a format that has no layout. Caught first, because the pitch below
    // is computed from it.
    if (block.bytes == 0) refuseWith(kInvalidArg, VARNEL_RHI_HERE, "createTexture '%s': no such format", name);
    if (desc.width == 0 || desc.height == 0 || desc.width > kMaxTextureSide || desc.height > kMaxTextureSide)
        refuseWith(kInvalidArg, VARNEL_RHI_HERE, "createTexture '%s': a side of 0 or over 16,384 (%u x %u)", name,
                   desc.width, desc.height);
    // 0 mips counts as 1. The refusals after this test the adjusted number.
    const std::uint32_t mips = desc.mips == 0 ? 1 : desc.mips;
    if (desc.format == Format::D32S8 && mips > 1)
        refuse(VARNEL_RHI_HERE, "createTexture '%s': a D32S8 texture has one mip, %u asked", name, desc.mips);
    const std::uint32_t chain = fullChainLevels(desc.width, desc.height);
    if (mips > chain)
        refuseWith(kInvalidArg, VARNEL_RHI_HERE, "createTexture '%s': %u mips are past the chain of %u", name, mips,
                   chain);
    // Zeroed before their first read (LazyZero), except depth-stencil
    // targets and swap chain buffers.
    const bool lazy = !borrowed && desc.format != Format::D32S8;
    auto texture = std::make_shared<TextureImpl>(desc, mips, state, borrowed);
    for (std::uint32_t m = 0; m < mips; ++m) {
        Plane& p = texture->planes[m];
        // Each level halves the side, rounded down and never below 1: a 5 x 1 texture has levels 5
        // x 1, 2 x 1 and 1 x 1.
        p.width = desc.width >> m != 0 ? desc.width >> m : 1;
        p.height = desc.height >> m != 0 ? desc.height >> m : 1;
        // A D32S8 plane holds the 4 bytes of depth alone; the stencil gets storage of its own
        // after the loop.
        const std::uint32_t elementBytes = desc.format == Format::D32S8 ? 4u : block.bytes;
        // The pitch counts blocks, not texels. An RGBA8 row of 256 texels is 256 x 4 = 1,024
        // bytes; a BC7 row of 4 x 4 blocks of 16 bytes is 64 x 16 = 1,024 as well, and covers four
        // rows of texels.
        p.pitch = static_cast<std::uint32_t>(wholeBlocks(p.width, block.width)) * elementBytes;
        p.rows = static_cast<std::uint32_t>(wholeBlocks(p.height, block.height));
        p.data = allocate(std::uint64_t{p.pitch} * p.rows, !lazy);
        if (lazy) p.lazy.markPending();
        // Room for the level's decoded texels at 4 bytes each, in the level's true size, not
        // rounded up to whole blocks. It is zeroed at once, whatever the plane itself does.
        if (block.compressed && blockDecoder(desc.format) != nullptr)
            p.decoded = allocate(std::uint64_t{p.width} * p.height * 4, true);
        // The decoded copy is tested only where one was asked for. The levels made before a
        // failure are freed with the texture as the error leaves this function.
        if (!p.data || (block.compressed && blockDecoder(desc.format) != nullptr && !p.decoded))
            raiseOutOfMemory(kOutOfMemory, desc.name != nullptr ? desc.name : "a texture", textureBytesOf(desc),
                             VARNEL_RHI_HERE);
    }
    if (desc.format == Format::D32S8) {
        // One byte per texel at full size is enough, since D32S8 textures with more than one mip
        // were refused above.
        texture->stencil = allocate(std::uint64_t{desc.width} * desc.height, true);
        if (!texture->stencil)
            raiseOutOfMemory(kOutOfMemory, desc.name != nullptr ? desc.name : "a texture", textureBytesOf(desc),
                             VARNEL_RHI_HERE);
    }
    return texture;
}

std::shared_ptr<Texture> DeviceImpl::createTexture(const TextureDesc& desc) {
    return makeTexture(desc, false, desc.initialUse != 0 ? resourceState(desc.initialUse) : kStateCommon);
}

std::shared_ptr<Texture> DeviceImpl::wrapSwapchainBuffer(const TextureDesc& desc) {
    // A swap chain buffer starts in the common state, which present() also asks for. Being marked
    // as borrowed, it is zeroed at once instead of before its first read.
    return makeTexture(desc, true, kStateCommon);
}

std::shared_ptr<DescriptorSet> DeviceImpl::createDescriptorSet(std::uint32_t entries, const char*) {
    // The set takes over this run of heap indices and gives it back in its destructor.
    const std::uint32_t base = heap.runs.allocate(entries);
    return std::make_shared<DescriptorSetImpl>(*this, base, entries);
}

std::shared_ptr<TimestampSet> DeviceImpl::createTimestamps(std::uint32_t queries) {
    return std::make_shared<TimestampImpl>(queries);
}

TemporalUpscaler* DeviceImpl::createUpscaler(bool dlss, std::string& note) {
    // No upscaler is ever made here. The caller gets null and, in `note`, the reason to show.
    note = dlss ? "DLSS: none on the CPU reference device (the own TAA is used)"
                : "FSR 2: none on the CPU reference device (the own TAA is used)";
    return nullptr;
}

void DeviceImpl::readTimestamps(TimestampSet& set, std::uint32_t first, std::uint32_t count, std::uint64_t* out) {
    auto& t = static_cast<TimestampImpl&>(set);
    // The sum is taken in 64 bits: first 4,294,967,295 with count 2 would wrap to 1 in 32 bits and
    // pass the test.
    if (std::uint64_t{first} + count > t.resolved.size())
        refuse(VARNEL_RHI_HERE, "readTimestamps: queries %u to %llu are past the %zu of the set", first,
               static_cast<unsigned long long>(std::uint64_t{first} + count), t.resolved.size());
    for (std::uint32_t i = 0; i < count; ++i) out[i] = t.resolved[first + i];
}

std::shared_ptr<Pipeline> DeviceImpl::computePipeline(const LayoutDesc& layout, const ShaderCode& code) {
    checkShader(code, "computePipeline");
    auto p = std::make_shared<PipelineImpl>();
    p->compute = true;
    // The pipeline keeps the address of the device's own record of the layout, not of the caller's
    // description, so that record must stay in place as long as pipelines use it.
    p->layout = &layouts.get(layout);
    p->cs = kernelFor(code, Stage::Compute, "computePipeline");
    return p;
}

std::shared_ptr<Pipeline> DeviceImpl::graphicsPipeline(const GraphicsPipelineDesc& desc) {
    checkGraphicsPipeline(desc);
    auto p = std::make_shared<PipelineImpl>();
    p->layout = &layouts.get(*desc.layout);
    p->vs = kernelFor(desc.vs, Stage::Vertex, "graphicsPipeline vs");
    p->ps = kernelFor(desc.ps, Stage::Pixel, "graphicsPipeline ps");
    if (desc.depthBias != 0 || desc.slopeScaledDepthBias != 0.0f)
        refuse(VARNEL_RHI_HERE, "graphicsPipeline: depth bias is not drawn by the CPU reference device");
    if ((p->ps->flags & KernelWritesStencil) != 0 && !features_.stencilRefFromShader)
        refuse(VARNEL_RHI_HERE,
               "graphicsPipeline: pixel kernel '%s' writes the stencil reference, which this device "
               "does not allow (stencilRefMode On allows it)",
               p->ps->name);
    // Tested before the loop, so that an oversized count never leads to reading the caller's
    // array.
    if (desc.attributeCount > kMaxAttributes)
        refuse(VARNEL_RHI_HERE, "graphicsPipeline: %u attributes, at most %u", desc.attributeCount, kMaxAttributes);
    for (std::uint32_t a = 0; a < desc.attributeCount; ++a) {
        const VertexAttribute& attribute = desc.attributes[a];
        // Treats Unorm8x4 as the last format. One added after it in the enumeration would be
        // refused here until this bound moves with it.
        if (static_cast<std::uint8_t>(attribute.format) > static_cast<std::uint8_t>(AttributeFormat::Unorm8x4))
            refuse(VARNEL_RHI_HERE, "graphicsPipeline: attribute '%s' %u has no format",
                   attribute.semantic != nullptr ? attribute.semantic : "?", attribute.semanticIndex);
        if (attribute.slot >= kMaxVertexBuffers)
            refuse(VARNEL_RHI_HERE, "graphicsPipeline: attribute '%s' %u reads slot %u, past the 8 vertex buffers",
                   attribute.semantic != nullptr ? attribute.semantic : "?", attribute.semanticIndex, attribute.slot);
        p->attributes.push_back(attribute);
    }
    p->desc = desc;
    // The copied description still points at the caller's arrays, so its pointers are turned to
    // the pipeline's own data. The address is taken after the last push_back, as a growing vector
    // moves its elements.
    p->desc.attributes = p->attributes.data();
    p->desc.layout = &p->layout->desc;
    return p;
}

std::shared_ptr<IndirectSignature> DeviceImpl::indirectSignature(const LayoutDesc& layout, std::uint8_t reg,
                                                                 std::uint32_t constantCount) {
    const LayoutInfo& info = layouts.get(layout);
    // The index of the layout's entry for this register. It is resolved once here and kept in the
    // signature.
    const std::uint32_t parameter = checkIndirectSignature(info, reg);
    if (constantCount > info.desc.entries[parameter].count)
        refuse(VARNEL_RHI_HERE, "indirectSignature: %u constants are past the %u of register %u in layout '%s'",
               constantCount, info.desc.entries[parameter].count, reg,
               info.desc.name != nullptr ? info.desc.name : "?");
    auto s = std::make_shared<IndirectImpl>();
    s->layout = &info;
    s->parameter = parameter;
    s->constants = constantCount;
    return s;
}

CommandList* DeviceImpl::createCommandList() {
    // Each new list is a chance to let go of retired objects whose fence value has been completed,
    // so they do not pile up between frames.
    retire_.drain(completedValue());
    CommandListImpl* list;
    {
        std::lock_guard lock(poolMutex_);
        // `lists_` owns all the lists made, and `free_` points at those not in use. A list is
        // added only when none is free, so their number settles at the most ever in use together.
        if (free_.empty()) {
            lists_.push_back(std::make_unique<CommandListImpl>(*this, records_));
            free_.push_back(lists_.back().get());
        }
        list = free_.back();
        free_.pop_back();
    }
    // Done outside the lock: the list has left `free_`, so no other thread can reach it.
    list->reset();
    list->open = true;
    return list;
}

// Throws the error for a lost device, with a report text made from the few facts known here. The
// line comes from the caller, so the error points at the call that met the loss.
void DeviceImpl::raiseLost(const char* call, int line) {
    LostDeviceFacts facts;
    facts.code = kDeviceRemoved;
    facts.reason = kDeviceRemoved;
    facts.watched = true;
    raiseRhiError(kDeviceRemoved, call, sourcePath(__FILE__), line, true,
                  std::make_shared<const std::string>(deviceLostReportText(facts)));
}

void DeviceImpl::giveBackList(CommandListImpl* list) {
    list->open = false;
    list->keep.clear(); // the list holds what it records only until it has run
    // Pushed last, after the list is emptied, because another thread may take it as soon as the
    // mutex is free.
    std::lock_guard lock(poolMutex_);
    free_.push_back(list);
}

void DeviceImpl::finishList(CommandListImpl* list, std::uint64_t value) {
    // Copies the scope names and times out of the list before it returns to the pool, where the
    // next createCommandList() resets it. A list without scopes leaves no record.
    if (list->scopes.count() != 0) {
        ScopeRecord record;
        record.fence = value;
        record.count = list->scopes.count();
        for (std::uint32_t s = 0; s < record.count; ++s) record.names[s] = list->scopes.name(s);
        for (std::uint32_t s = 0; s < record.count; ++s) {
            record.begin[s] = list->scopeBegin[s];
            record.end[s] = list->scopeEnd[s];
        }
        std::lock_guard lock(scopeMutex_);
        // Uncollected records keep the newest few thousand: a run that never
        // asks for its scope times does not grow without end.
        constexpr std::size_t kKeptScopeRecords = kKeptScopeRecordCount;
        // Drops the older half in one go, so the costly erase at the front happens once in many
        // lists instead of at each one.
        if (scopeRecords_.size() >= kKeptScopeRecords)
            scopeRecords_.erase(scopeRecords_.begin(),
                                scopeRecords_.begin() + static_cast<std::ptrdiff_t>(kKeptScopeRecords / 2));
        scopeRecords_.push_back(record);
    }
    // Comes last: from here on the list may already belong to someone else.
    giveBackList(list);
}

// Takes the list over and returns the fence value that marks its completion. With the queue on,
// the list runs later on the queue's thread; otherwise it has run by the time this returns.
std::uint64_t DeviceImpl::submit(CommandList* handed) {
    auto* list = static_cast<CommandListImpl*>(handed);
    // A list that is turned down goes back to the pool before the throw, since the caller has no
    // other way to return it.
    if (removed_) {
        giveBackList(list);
        raiseLost("submit (the device was lost)", __LINE__);
    }
    if (list->scopes.depth() != 0) {
        giveBackList(list);
        refuse(VARNEL_RHI_HERE,
               "submit: a scope is still open (every beginScope needs its endScope); the list was not submitted");
    }
    if (queue_.on) {
        // The list is queued; a fault an earlier list met as it ran is
        // thrown here (or from the next wait).
        std::uint64_t value;
        std::exception_ptr earlier;
        {
            std::lock_guard lock(queue_.mutex);
            list->close();
            // The value is drawn and the list appended under one lock, so the values in the queue
            // rise in the order the lists run.
            value = ++fence_; // under the queue's mutex while it is on
            queue_.items.push_back({list, value});
            // Taken out as it is read, so one fault is thrown once. The new list is already queued
            // by then and still runs, although its value is not returned; lastSubmitted() can give
            // it.
            earlier = std::exchange(queue_.error, nullptr);
        }
        queue_.wake.notify_one();
        if (earlier) std::rethrow_exception(earlier);
        return value;
    }
    std::uint64_t value;
    {
        std::lock_guard lock(submitMutex_);
        list->close();
        Run run(*this, *list);
        run.execute();
        // Raised only after the list has run, which is why completedValue() can simply return
        // `fence_` when there is no queue.
        value = ++fence_;
    }
    finishList(list, value);
    {
        std::lock_guard lock(sinkMutex_);
        // Thrown after the list is finished and back in the pool, so an error message does not
        // cost the list.
        sink_.throwOnErrors();
    }
    return value;
}

// The body of the queue's thread: takes the items in order, runs each, then publishes its value.
// Faults are stored for the submitting side, because an exception leaving a thread ends the
// process.
void DeviceImpl::queueLoop() {
    for (;;) {
        Queued item;
        {
            std::unique_lock lock(queue_.mutex);
            queue_.wake.wait(lock, [this] { return queue_.stop || queue_.head < queue_.items.size(); });
            // After the wait this holds only when stopping with nothing left, so lists queued
            // before the stop are still run.
            if (queue_.head == queue_.items.size()) return;
            item = queue_.items[queue_.head];
        }
        try {
            // An item without a list comes from signal(): it does no work and only carries its
            // value to `completed`.
            if (item.list != nullptr) {
                {
                    std::lock_guard lock(submitMutex_);
                    Run run(*this, *item.list);
                    run.execute();
                }
                finishList(item.list, item.value);
                std::lock_guard lock(sinkMutex_);
                sink_.throwOnErrors();
            }
        } catch (...) {
            std::lock_guard lock(queue_.mutex);
            // The first fault is kept until someone takes it, and later ones are dropped
            // meanwhile.
            if (!queue_.error) queue_.error = std::current_exception();
        }
        {
            std::lock_guard lock(queue_.mutex);
            // The head moves on instead of erasing the front, and the storage is reused once the
            // queue has run empty.
            ++queue_.head;
            if (queue_.head == queue_.items.size()) {
                queue_.items.clear();
                queue_.head = 0;
            }
            // Published after a fault too, or a thread waiting for this value would never wake. It
            // comes after finishList(), so the scope times of a completed list are already stored.
            queue_.completed = item.value;
        }
        queue_.done.notify_all();
    }
}

DeviceImpl::Queue::~Queue() {
    // The thread exists only if queueSubmissions() was called.
    if (!thread.joinable()) return;
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_all();
    thread.join();
}

// Turns the queue on, once; further calls do nothing. The other methods read `queue_.on` without a
// lock, so this belongs before the device is shared between threads, as in makeDevice().
void DeviceImpl::queueSubmissions() {
    if (queue_.on) return;
    {
        std::lock_guard lock(submitMutex_);
        std::lock_guard queued(queue_.mutex);
        // Whatever was submitted so far ran within its own submit(), so all values up to `fence_`
        // count as completed. `fence_` itself is guarded by the queue's mutex from here on,
        // instead of `submitMutex_`.
        queue_.completed = fence_;
        queue_.on = true;
    }
    queue_.thread = std::thread([this] { queueLoop(); });
}

std::uint64_t DeviceImpl::lastSubmitted() {
    // The mutex has to be the one that guards `fence_` in the current mode.
    if (queue_.on) {
        std::lock_guard lock(queue_.mutex);
        return fence_;
    }
    std::lock_guard lock(submitMutex_);
    return fence_;
}

std::uint64_t DeviceImpl::signal() {
    if (removed_) raiseLost("signal (the device was lost)", __LINE__);
    if (queue_.on) {
        std::lock_guard lock(queue_.mutex);
        const std::uint64_t value = ++fence_;
        // The value completes when everything queued ahead of it has run. Without a queue, as
        // below, nothing is outstanding and the value is complete at once.
        queue_.items.push_back({nullptr, value});
        queue_.wake.notify_one();
        return value;
    }
    std::lock_guard lock(submitMutex_);
    return ++fence_;
}

std::uint64_t DeviceImpl::completedValue() {
    if (queue_.on) {
        std::lock_guard lock(queue_.mutex);
        return queue_.completed;
    }
    // submit() holds this mutex while it runs a list, so the call waits for a list running on
    // another thread.
    std::lock_guard lock(submitMutex_);
    return fence_;
}

// With the queue on, `value` must be one already drawn by submit() or signal(), or the wait has
// nothing to end it. Without a queue the work is already done, and only the stored error messages
// are looked at.
double DeviceImpl::waitIdle(std::uint64_t value) {
    if (removed_) raiseLost("the wait for the GPU (the device was lost)", __LINE__);
    if (queue_.on) {
        std::unique_lock lock(queue_.mutex);
        // A stored fault ends the wait early, even if the value has not been reached, and is then
        // thrown to this caller.
        queue_.done.wait(lock, [&] { return queue_.completed >= value || queue_.error; });
        if (queue_.error) std::rethrow_exception(std::exchange(queue_.error, nullptr));
    }
    std::lock_guard lock(sinkMutex_);
    sink_.throwOnErrors();
    return 0.0;
}

void DeviceImpl::collectScopeTimes(std::vector<ScopeTime>& out) {
    std::lock_guard lock(scopeMutex_);
    // The device's timestamps are the steady clock's nanoseconds, which is
    // also the CPU's counter here: one reading calibrates both.
    ClockCalibration calibration;
    if (!scopeRecords_.empty()) {
        calibration.gpuNanoseconds = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        calibration.cpuNanoseconds = calibration.gpuNanoseconds;
    }
    for (const ScopeRecord& r : scopeRecords_) {
        for (std::uint32_t s = 0; s < r.count; ++s) {
            ScopeTime t;
            // A scope for which no time can be given is left out, so `out` may grow by fewer
            // entries than were recorded.
            if (scopeTime(r.names[s], r.fence, r.begin[s], r.end[s], features_.timestampFrequency, t, &calibration))
                out.push_back(t);
        }
    }
    // Each record is handed out once. Entries are added to `out`, and what it held before stays.
    scopeRecords_.clear();
}

std::vector<DebugMessage> DeviceImpl::debugMessages() {
    std::lock_guard lock(sinkMutex_);
    return sink_.take();
}

void DeviceImpl::report(DebugMessage message) {
    std::lock_guard lock(sinkMutex_);
    sink_.add(std::move(message));
}

// ---------------------------------------------------------------- factories

std::unique_ptr<Device> makeDevice(const DeviceOptions& options, unsigned threads) {
    auto device = std::make_unique<DeviceImpl>(options, threads);
    // Turned on before the device is returned, so no other thread can be using it yet.
    if (options.queued) device->queueSubmissions();
    return device;
}

bool isCpuDevice(const Device& device) { return dynamic_cast<const DeviceImpl*>(&device) != nullptr; }

namespace {

// A ring of textures in host memory shown through the description's sink. present() passes a
// picture on at once, or with the queue on notes it as pending until its drawing has completed; at
// most one picture is pending.
class SwapchainImpl final : public Swapchain {
public:
    SwapchainImpl(DeviceImpl& device, const SwapchainDesc& desc) : device_(device), desc_(desc) {
        checkSwapchainCounts(desc);
        if (desc.width == 0 || desc.height == 0)
            refuse(VARNEL_RHI_HERE, "Swapchain::create: the size is 0 (give one, the window has no client area)");
        if (!desc.sink)
            refuse(VARNEL_RHI_HERE, "Swapchain::create: the CPU reference device shows pictures through a sink; the "
                                    "description has none");
        fetch(desc.width, desc.height);
    }
    ~SwapchainImpl() override {
        // Shows the last pending picture and waits for the device before the buffers go. Errors
        // are swallowed, because an exception leaving a destructor ends the program.
        try {
            showFinished(true);
            render::waitDeviceIdle(device_);
        } catch (...) {}
    }
    std::uint32_t width() const override { return width_; }
    std::uint32_t height() const override { return height_; }
    bool tearingAvailable() const override { return true; }
    bool waitFrameLatency(std::uint32_t) override { return true; }
    Texture* backBuffer() override { return buffers_[current_].get(); }
    bool present(PresentMode mode, PresentTiming) override {
        auto& t = static_cast<TextureImpl&>(*buffers_[current_]);
        // The buffer must have been recorded back into the common state before it is presented.
        checkPresent(mode, true, t.recordStates[0] == kStateCommon);
        if (device_.queued()) {
            // The last picture first; this one once its drawing is done.
            showFinished(true);
            pending_ = true;
            pendingBuffer_ = current_;
            // Stands for all work submitted so far, so the list that draws this picture has to be
            // submitted before present() is called.
            pendingFence_ = device_.lastSubmitted();
        } else {
            show(current_);
        }
        // With 3 buffers the index runs 0, 1, 2, 0.
        current_ = (current_ + 1) % static_cast<std::uint32_t>(buffers_.size());
        return false;
    }
    void showFinished(bool wait) override {
        if (!pending_) return;
        // Without `wait` a picture whose drawing is unfinished simply stays pending for a later
        // call.
        if (!wait && device_.completedValue() < pendingFence_) return;
        // Cleared before the wait, which may throw: the picture is then given up, not tried again
        // at the next call.
        pending_ = false;
        device_.waitIdle(pendingFence_);
        show(pendingBuffer_);
    }
    PictureShown frameStats(std::uint64_t) override { return {}; }
    void resize(std::uint32_t w, std::uint32_t h) override {
        checkResize(w, h);
        // The pending picture lives in one of the buffers about to be dropped, so it is shown
        // first.
        showFinished(true);
        render::waitDeviceIdle(device_);
        // After the wait the vector must be the sole owner of each buffer. All are tested before
        // any is dropped, so a refusal leaves the old buffers in place.
        for (const auto& b : buffers_)
            if (b.use_count() != 1)
                refuse(VARNEL_RHI_HERE, "Swapchain::resize: a back buffer is still held or retired elsewhere (the "
                                        "buffers are the swap chain's own)");
        buffers_.clear();
        fetch(w, h);
    }
    DisplayTiming displayTiming() override { return {}; }

private:
    void show(std::uint32_t buffer) {
        const Plane& p = static_cast<TextureImpl&>(*buffers_[buffer]).planes[0];
        // The sink reads the back buffer directly, with no copy between, on the thread that
        // called. Rows lie `pitch` bytes apart, and pictures are numbered from 0.
        desc_.sink(pictures_++, width_, height_, p.pitch, p.data.get());
    }
    void fetch(std::uint32_t w, std::uint32_t h) {
        TextureDesc td;
        td.format = Format::RGBA8;
        td.width = w;
        td.height = h;
        td.mips = 1;
        td.usage = UseRenderTarget | UseCopySource;
        td.name = "swap chain buffer";
        // Appends to the vector, which therefore has to be empty: the constructor starts that way,
        // and resize() clears it first.
        for (std::uint32_t i = 0; i < desc_.bufferCount; ++i) buffers_.push_back(device_.wrapSwapchainBuffer(td));
        width_ = w;
        height_ = h;
        current_ = 0;
    }
    DeviceImpl& device_;
    SwapchainDesc desc_;
    std::vector<std::shared_ptr<Texture>> buffers_;
    std::uint32_t width_ = 0, height_ = 0, current_ = 0;
    std::uint64_t pictures_ = 0;
    bool pending_ = false;
    // This and the fence value mean something only while `pending_` is true.
    std::uint32_t pendingBuffer_ = 0;
    std::uint64_t pendingFence_ = 0;
};

} // namespace

std::unique_ptr<Swapchain> makeSwapchain(Device& device, const SwapchainDesc& desc) {
    // The cast gives null for a device of another backend, which has none of the methods the swap
    // chain calls.
    auto* cpu = dynamic_cast<DeviceImpl*>(&device);
    if (cpu == nullptr)
        refuseWith(kUnsupported, VARNEL_RHI_HERE,
                   "Swapchain::create: the device's backend has no swap chain built into this program");
    return std::make_unique<SwapchainImpl>(*cpu, desc);
}

std::shared_ptr<AccelStruct> DeviceImpl::createBlas(const BlasDesc& desc) { return makeBlas(desc); }
std::shared_ptr<AccelStruct> DeviceImpl::createTlas(const TlasDesc& desc) { return makeTlas(desc); }
std::shared_ptr<AccelStruct> DeviceImpl::createCompactedBlas(AccelStruct& source) { return makeCompactedBlas(source); }

} // namespace varnel::rhi::cpu
