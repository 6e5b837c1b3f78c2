// The kernels' context: root arguments, heap views resolved once per command
// and worker, texel loads, stores and samples.

#include "rhi/cpu/lanes.hpp"
#include "rhi/cpu/run.hpp"

#include "rhi/cpu/accel.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace varnel::rhi::cpu {

namespace {
// The most texels a level unpacked for a command holds (a 256 x 64 sheet).
constexpr std::size_t kUnpackedTexels = 16384;
} // namespace

// The serial goes above bit 40, so the first context starts at 2^40 and the second at 2^41, with
// 2^40 values for one context before it reaches the next one's start.
Context::Context() {
    // Any command's views, and a batch's kept ones beside its next draw's.
    cache_.reserve(64 + kKeptViews);
    // A serial of the process's contexts, so that no two give one epoch
    // (a context made where a destroyed one lay starts apart from it).
    static std::atomic<std::uint64_t> made{0};
    // Adding 1 keeps the first context from starting at 0. Relaxed order is enough, since nothing
    // but the uniqueness of the fetched number matters.
    rowsEpoch_ = (made.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
}

// Starts a command: everything resolved, unpacked or converted for an earlier one is dropped,
// because textures may have been written or moved to another state since. A null state means the
// run's own. It must come before any read, since the readers below use run_, state_ and kind_
// without a check.
void Context::begin(Run& run, int kind, const RunState* state) {
    ++binds_;
    rowsChanged();
    run_ = &run;
    state_ = state != nullptr ? state : &run.state;
    kind_ = kind;
    // Clearing the views also lets go of the resources they hold alive.
    cache_.clear();
    for (Unpacked& u : unpacked_) u.texture = nullptr;
    unpackedNext_ = 0;
    // Runs after the views are gone and empties every row slot, so a texture later made at the
    // same address can't match an old slot.
    forgetRows(nullptr);
    copied_ = nullptr;
    const PipelineImpl* pipeline = state_->pipeline;
    // Rows are kept just for kind 0 whose pixel kernel carries the reread flag. Other kernels
    // convert straight into the caller's planes and pay nothing for the slots.
    keepsRows_ =
        kind == 0 && pipeline != nullptr && pipeline->ps != nullptr && (pipeline->ps->flags & KernelRereadsRows) != 0;
}

// Moves to the next draw of a batch. run_ and kind_ stay as begin set them, so a begin must have
// come before, and the state must outlive the draw because its address is what is kept.
void Context::rebind(const RunState& state) {
    ++binds_;
    rowsChanged();
    state_ = &state;
    // No barrier, copy or storage write lies between the draws of a batch:
    // the levels unpacked and rows converted stay, and so do the views found
    // usable (each would resolve the same again, without a fault), the first
    // kKeptViews of them (those every draw reads come first). The others
    // resolve again: each draw reports its own faults.
    std::erase_if(cache_, [](const View& v) { return !v.usable; });
    // The erase above keeps the order in which the views were first asked for, so cutting the tail
    // keeps the earliest ones. References to views taken during the last draw are no longer valid
    // after this.
    if (cache_.size() > kKeptViews) cache_.erase(cache_.begin() + kKeptViews, cache_.end());
    copied_ = nullptr;
    const PipelineImpl* pipeline = state.pipeline;
    keepsRows_ =
        kind_ == 0 && pipeline != nullptr && pipeline->ps != nullptr && (pipeline->ps->flags & KernelRereadsRows) != 0;
}

// Grows every slot ahead of the draw to four planes of the given width, so that convertRow need
// not allocate for levels up to that width. Resizing can move the planes, so rowsChanged is called
// before any slot is touched.
void Context::prepareRows(std::uint32_t width) {
    if (width > 64 * kRowRun) return; // such rows are converted on each read
    rowsChanged();
    const std::size_t need = std::size_t{width} * 4;
    for (RowSlot& slot : rows_)
        if (slot.planes.size() < need) slot.planes.resize(need);
}

// Lets go of the views' resources and of every pointer into textures. After this run_ and state_
// are null, so a begin must come before the context is read again.
void Context::end() {
    rowsChanged();
    cache_.clear();
    for (Unpacked& u : unpacked_) u.texture = nullptr;
    forgetRows(nullptr);
    run_ = nullptr;
    state_ = nullptr;
}

namespace {

// The components of a format whose rows the command may keep (0: none).
std::uint32_t rowComponents(Format format) {
    // The number is also how many planes convertRow writes for the format, and the readers trust
    // it as such. A format added here needs its own branch in convertRow, whose last branch takes
    // whatever is left as R8. Formats of plain floats give 0 because they are read where they lie
    // or copied as bytes.
    switch (format) {
        case Format::RGBA16F:
        case Format::RGBA8:
            return 4;
        case Format::RG16F:
            return 2;
        case Format::R8:
            return 1;
        default:
            return 0;
    }
}

// count floats from `from` to `to`, four at a time: the runs are short.
void copyFloats(const float* from, std::uint32_t count, float* to) {
    // The loads and stores are unaligned, as a run may start at any texel. With a count of 7, one
    // group of four is copied and the scalar loop copies the last three.
    std::uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) _mm_storeu_ps(to + i, _mm_loadu_ps(from + i));
#endif
    for (; i < count; ++i) to[i] = from[i];
}

} // namespace

// Null forgets every row.
void Context::forgetRows(const TextureImpl* texture) const {
    // This comes before the early return, so row pointers handed out earlier count as stale even
    // when no slot holds a row.
    rowsChanged();
    // rowsHeld_ spares the walk over the slots when nothing was converted, which matters because
    // store calls this for every texel it writes.
    if (!rowsHeld_) return;
    // Forgetting one texture leaves the flag set, since other textures' rows may remain. At worst
    // that costs a later walk that finds nothing.
    rowsHeld_ = texture != nullptr;
    for (RowSlot& slot : rows_)
        if (texture == nullptr || slot.texture == texture) {
            slot.texture = nullptr;
            // An age of 0 is below that of any row in use, since those are stamped from 1 up, so
            // an emptied slot is taken before a live row is evicted.
            slot.asked = 0;
        }
}

// convertedRow's way for a row not at its hint or not converted over the
// run. Within one command no texture a kernel reads is written (a kernel's
// own stores forget the rows of the texture they write), so a row converted
// once serves the command's every batch.
const float* Context::convertRow(const TextureImpl& texture, std::uint32_t level, std::int32_t y, std::uint32_t first,
                                 std::uint32_t count, std::uint8_t& hint) const {
    // Rows are spread over the sets by y, so neighbouring rows fall into different sets and a
    // window of rows moving down a texture does not evict itself. y must lie inside the level; the
    // callers check that.
    const std::uint32_t set = static_cast<std::uint32_t>(y) % kRowSets;
    // The hint is just a guess from the last call: texture, level and row are compared before the
    // slot is used, so a stale one costs a search of the set and nothing more.
    RowSlot* slot = &rows_[hint];
    if (slot->texture != &texture || slot->level != level || slot->y != y) {
        slot = nullptr;
        // One pass both looks for the row and finds the way asked for longest ago, which is
        // replaced when the row isn't there. On equal ages the lower way stays chosen.
        RowSlot* oldest = &rows_[set * kRowWays];
        for (std::uint32_t w = 0; w < kRowWays; ++w) {
            RowSlot& s = rows_[set * kRowWays + w];
            if (s.texture == &texture && s.level == level && s.y == y) {
                slot = &s;
                break;
            }
            if (s.asked < oldest->asked) oldest = &s;
        }
        if (slot == nullptr) {
            slot = oldest;
            // A null texture marks the slot as one to fill below. Pointers to the row it held
            // would now show another row's texels, hence rowsChanged.
            slot->texture = nullptr;
            rowsChanged();
        }
        // The slot's number is stored in one byte, so rows_ can't grow past 256 slots without
        // widening the hint.
        hint = static_cast<std::uint8_t>(slot - rows_.data());
    }
    const Plane& p = texture.planes[level];
    if (slot->texture == nullptr) {
        slot->texture = &texture;
        slot->level = level;
        slot->y = y;
        // No run is converted yet; the bits are set below as runs are needed, so a kernel that
        // reads a narrow strip of a wide level converts little more than that strip.
        slot->converted = 0;
        rowsHeld_ = true;
        // Each slot grows to the widest level it holds: no allocation after that.
        if (slot->planes.size() < std::size_t{p.width} * 4) slot->planes.resize(std::size_t{p.width} * 4);
    }
    // The stamp rises with every request and orders the slots by their last use for the eviction
    // above.
    slot->asked = ++rowsAsked_;
    const std::uint8_t* row = p.data.get() + std::size_t(y) * p.pitch;
    float* const planes = slot->planes.data();
    // The planes lie one level width apart, not one slot capacity apart: component c of texel x is
    // at planes[c * w + x]. Every reader of a kept row must use the same width.
    const std::size_t w = p.width;
    const Format format = texture.desc().format;
    // The range is widened to whole runs: with first at kRowRun - 1 and a count of 2, runs 0 and 1
    // are both converted. The count must be at least 1, or the last run would wrap. A run number
    // must stay below 64, the bits of the mask, which is why callers refuse levels wider than 64 *
    // kRowRun.
    for (std::uint32_t run = first / kRowRun; run <= (first + count - 1) / kRowRun; ++run) {
        if ((slot->converted >> run) & 1u) continue;
        // The last run of a level may be short, and reading past the width would leave the row's
        // texels.
        const std::uint32_t at = run * kRowRun, n = std::min(kRowRun, p.width - at);
        float* const r = planes + at;
        if (format == Format::RGBA16F)
            lanes::rgba16fToPlanes(row + std::size_t{at} * 8, n, r, r + w, r + 2 * w, r + 3 * w);
        else if (format == Format::RGBA8)
            lanes::rgba8ToPlanes(row + std::size_t{at} * 4, n, r, r + w, r + 2 * w, r + 3 * w);
        else if (format == Format::RG16F)
            lanes::rg16fToPlanes(row + std::size_t{at} * 4, n, r, r + w);
        else
            lanes::r8ToPlane(row + at, n, r);
        slot->converted |= std::uint64_t{1} << run;
    }
    // The pointer is to texel 0 of the row, not to `first`, and just the runs asked for so far
    // hold values.
    return planes;
}

// Within one command no texture a kernel samples is written, so a level
// unpacked once serves the command's every batch.
const float* Context::unpackedRgba8(const TextureImpl& texture, std::uint32_t level) const {
    // Gives a whole level as floats, four to a texel in rows without padding, or null when it is
    // too large or has no RGBA8 texels. Null is not a fault: sampleLevels then reads the bytes
    // directly.
    for (const Unpacked& u : unpacked_)
        if (u.texture == &texture && u.level == level) return u.texels.data();
    const Plane& p = texture.planes[level];
    const std::size_t count = std::size_t{p.width} * p.height;
    const Rgba8Level texels = rgba8Level(texture, level);
    // A level of 256 x 64 is 16384 texels and still fits; 256 x 65 is 16640 and is refused. The
    // test comes before a slot is chosen, so a refused level evicts nothing.
    if (count > kUnpackedTexels || texels.data == nullptr) return nullptr;
    Unpacked& u = unpacked_[unpackedNext_];
    // The slots are replaced in a ring, whatever their use, so a command that samples more levels
    // than there are slots unpacks some of them again.
    unpackedNext_ = (unpackedNext_ + 1) % static_cast<std::uint32_t>(unpacked_.size());
    // Every slot holds the largest level once: no allocation after the first.
    if (u.texels.capacity() < kUnpackedTexels * 4) u.texels.reserve(kUnpackedTexels * 4);
    u.texels.resize(count * 4);
    float* out = u.texels.data();
    for (std::uint32_t y = 0; y < p.height; ++y) {
        const std::uint8_t* row = texels.data + std::size_t{y} * texels.pitch;
        for (std::size_t i = 0; i < std::size_t{p.width} * 4; ++i) *out++ = kUnormToFloat[row[i]];
    }
    u.texture = &texture;
    u.level = level;
    return u.texels.data();
}

// One root constant, found through the layout: the register gives the entry, the entry its first
// word. With an entry at word 4, index 2 reads root word 6. A missing layout, an unmapped register
// or an index past the entry gives 0 without a fault.
std::uint32_t Context::constant(std::uint8_t reg, std::uint32_t index) const {
    const LayoutInfo* layout = state_->layout[kind_];
    if (layout == nullptr || reg >= kMaxRegisters) return 0;
    const std::int8_t parameter = layout->registerSlots[0][reg];
    if (parameter < 0 || index >= layout->desc.entries[parameter].count) return 0;
    const std::uint32_t word = layout->wordOffset[parameter] + index;
    return word < kMaxRootWords ? state_->root[kind_][word] : 0;
}

// The same lookup as constant for a run of words, with one copy for those that exist and zeros for
// the others, so all of out is written in every case.
void Context::constants(std::uint8_t reg, std::uint32_t index, std::uint32_t count, std::uint32_t* out) const {
    const LayoutInfo* layout = state_->layout[kind_];
    const std::int8_t parameter = layout == nullptr || reg >= kMaxRegisters ? -1 : layout->registerSlots[0][reg];
    const std::uint32_t entry = parameter < 0 ? 0u : layout->desc.entries[parameter].count;
    // Words [index, end) lie inside the entry and the root words; the rest give 0.
    const std::uint64_t offset = parameter < 0 ? kMaxRootWords : layout->wordOffset[parameter];
    // The sum is made in 64 bits so that a large index can't wrap back into the entry. For index
    // 2, count 4 and an entry of 4 words with room in the root, end is 4: two words are copied and
    // out[2] and out[3] become 0. An unmapped register has an entry of 0 and so gives zeros
    // throughout.
    const std::uint64_t end = std::min<std::uint64_t>(
        {std::uint64_t{index} + count, entry, offset < kMaxRootWords ? kMaxRootWords - offset : 0});
    const std::uint32_t inside = end > index ? static_cast<std::uint32_t>(end - index) : 0u;
    if (inside > 0) std::memcpy(out, &state_->root[kind_][offset + index], std::size_t{inside} * 4);
    std::fill(out + inside, out + count, 0u);
}

// Reads a word of a buffer bound at the root. Unlike the heap reads below, an unset buffer or a
// read past the end is reported as a fault; the kernel gets 0 and goes on.
std::uint32_t Context::readWord(std::uint8_t reg, std::uint64_t byteOffset) const {
    if (reg >= kMaxRegisters) return 0;
    // The first index is the kind, the second tells read buffers (0) from written ones (1, used by
    // storeWord), so t and u registers of the same number don't meet.
    const RootBuffer& root = state_->rootBuffers[kind_][0][reg];
    if (root.buffer == nullptr) {
        run_->fault(message::kRootShaderResourceViewNotSet, "a kernel reads root buffer t%u, which is not set", reg);
        return 0;
    }
    BufferImpl& b = *root.buffer;
    if (!run_->bufferAllows(b, kStateVertexConstant | kStateNonPixelRead | kStatePixelRead, "read as a root buffer"))
        return 0;
    const std::uint64_t size = b.desc().size;
    // The checks subtract instead of adding, so no large offset can wrap. Their order matters, as
    // each one makes the next subtraction valid. With a size of 16 and a root offset of 8, byte 4
    // leaves exactly 4 bytes and is read; byte 5 leaves 3 and is a fault.
    if (root.offset > size || byteOffset > size - root.offset || size - root.offset - byteOffset < 4) {
        run_->faultResource(message::kRootDescriptorOutOfBounds, &b, "is read past its end (byte %llu from %llu)",
                            static_cast<unsigned long long>(byteOffset), static_cast<unsigned long long>(root.offset));
        return 0;
    }
    std::uint32_t v;
    // Copied as bytes, since neither offset has to be a multiple of 4.
    std::memcpy(&v, b.bytes.get() + root.offset + byteOffset, 4);
    return v;
}

// The mirror of readWord for the written root buffers, with the same bounds. A write that fails a
// check is reported and dropped, and the buffer stays as it was.
void Context::storeWord(std::uint8_t reg, std::uint64_t byteOffset, std::uint32_t value) const {
    if (reg >= kMaxRegisters) return;
    const RootBuffer& root = state_->rootBuffers[kind_][1][reg];
    if (root.buffer == nullptr) {
        run_->fault(message::kRootUnorderedAccessViewNotSet, "a kernel writes root buffer u%u, which is not set", reg);
        return;
    }
    BufferImpl& b = *root.buffer;
    if (!run_->bufferAllows(b, kStateUnordered, "written as a storage buffer")) return;
    const std::uint64_t size = b.desc().size;
    if (root.offset > size || byteOffset > size - root.offset || size - root.offset - byteOffset < 4) {
        run_->faultResource(message::kRootDescriptorOutOfBounds, &b, "is written past its end (byte %llu from %llu)",
                            static_cast<unsigned long long>(byteOffset), static_cast<unsigned long long>(root.offset));
        return;
    }
    std::memcpy(b.bytes.get() + root.offset + byteOffset, &value, 4);
}

const Context::View& Context::resolve(std::uint32_t index, bool storage) const {
    // An index can be cached twice, once as a read view and once as a storage view, so the kind
    // must match the use as well as the index.
    for (const View& v : cache_)
        if (v.index == index && (v.kind == ViewKind::TextureStorage || v.kind == ViewKind::BufferStorage ||
                                 v.kind == ViewKind::NullStorage) == storage)
            return v;
    View v;
    v.index = index;
    // The view enters the cache before the checks and is filled in place, so the early returns
    // below hand back a cached entry too. The reference points into cache_ and ends with the next
    // begin, rebind or end.
    cache_.push_back(v);
    View& out = cache_.back();
    if (index >= kShaderHeapSize) {
        run_->fault(message::kHeapIndexOutOfBounds, "heap index %u is outside the heap of 262,144 views", index);
        // The null kind is chosen to match the use asked for. The search above then finds this
        // entry the next time, and the fault isn't reported for each texel a kernel reads.
        out.kind = storage ? ViewKind::NullStorage : ViewKind::NullRead;
        return out;
    }
    HeapEntry entry;
    {
        // The entry is copied while the lock is held and used after it is released, so a heap
        // write from another thread can't change it halfway through the checks.
        std::shared_lock lock(run_->device.heap.mutex);
        if (const HeapEntry* written = run_->device.heap.find(index)) entry = *written;
    }
    out.kind = entry.kind;
    out.mip = entry.mip;
    out.elements = entry.elements;
    out.stride = entry.stride;
    if (entry.kind == ViewKind::None) {
        run_->fault(message::kDescriptorUninitialized, "heap index %u is read or written but was never written", index);
        out.kind = storage ? ViewKind::NullStorage : ViewKind::NullRead;
        return out;
    }
    // A null view written on purpose is no fault. It leaves here with no resource, and the readers
    // give zeros for it.
    if (entry.kind == ViewKind::NullRead || entry.kind == ViewKind::NullStorage) return out;
    // The cached view owns a share of the resource from here on. The plain texture and buffer
    // pointers set below stay valid just as long as this holder.
    out.holder = entry.resource.lock();
    if (!out.holder) {
        run_->fault(message::kInvalidResource, "heap index %u names a destroyed resource", index);
        return out;
    }
    if (entry.kind == ViewKind::Accel) {
        // Acceleration structures are read through topLevel; texture and buffer stay unset, so the
        // other readers give zeros for this view.
        out.usable = !storage;
        if (storage)
            run_->fault(message::kDescriptorTypeMismatch,
                        "heap index %u is an acceleration-structure view, used as a storage view", index);
        return out;
    }
    const bool isStorage = entry.kind == ViewKind::TextureStorage || entry.kind == ViewKind::BufferStorage;
    if (isStorage != storage) {
        run_->fault(message::kDescriptorTypeMismatch, "heap index %u is a %s view, used as a %s view", index,
                    isStorage ? "storage" : "shader-read", storage ? "storage" : "shader-read");
        return out;
    }
    if (entry.kind == ViewKind::TextureRead || entry.kind == ViewKind::TextureStorage) {
        out.texture = static_cast<TextureImpl*>(out.holder.get());
        // The size is cast to a signed number so that a negative mip, which stands for the whole
        // chain, passes. An unsigned comparison would turn -1 into a huge mip and refuse it.
        if (entry.mip >= static_cast<std::int32_t>(out.texture->planes.size())) {
            run_->faultResource(message::kInvalidResource, out.texture, "has no mip %d for heap index %u", entry.mip,
                                index);
            return out;
        }
        // Block-compressed texels are read from their decoded copy, so a level chain without one
        // can't be sampled, and no format of blocks can be stored to.
        if (formatBlock(out.texture->desc().format).compressed && (storage || !out.texture->planes[0].decoded)) {
            run_->faultResource(message::kInvalidResource, out.texture,
                                "is block-compressed and is never sampled (heap index %u)", index);
            return out;
        }
        // The state check decides usability: a texture not in a state that allows the use is
        // reported there, then reads as zeros and ignores stores.
        out.usable = storage ? run_->textureAllows(*out.texture, entry.mip, kStateUnordered, UseStorage,
                                                   "written through a storage view")
                             : run_->textureAllows(*out.texture, entry.mip, kStatePixelRead | kStateNonPixelRead, 0,
                                                   "read through a shader-read view");
    } else {
        out.buffer = static_cast<BufferImpl*>(out.holder.get());
        // Storage writes need both memory of the Gpu kind and the storage usage; this is tested
        // before the state so that the fault names the missing usage.
        if (storage && (out.buffer->desc().memory != MemoryKind::Gpu || (out.buffer->desc().usage & UseStorage) == 0)) {
            run_->faultResource(message::kUnorderedAccessViewResource, out.buffer,
                                "is written through a storage view without the usage that allows it");
            return out;
        }
        out.usable = storage
                         ? run_->bufferAllows(*out.buffer, kStateUnordered, "written through a storage view")
                         : run_->bufferAllows(*out.buffer, kStateVertexConstant | kStateNonPixelRead | kStatePixelRead,
                                              "read through a shader-read view");
    }
    return out;
}

namespace {
// The bytes a buffer view covers from the buffer's start.
std::uint64_t viewBytes(const Context::View& v) {
    // A stride of 0 means a view of 4-byte words: 10 elements cover 40 bytes, while 10 elements of
    // stride 12 cover 120. The result is cut to the buffer's size, so a view larger than its
    // buffer can't reach past it.
    const std::uint64_t bytes = v.stride == 0 ? std::uint64_t{v.elements} * 4 : std::uint64_t{v.elements} * v.stride;
    const std::uint64_t size = v.buffer->desc().size;
    return bytes < size ? bytes : size;
}
} // namespace

// Reads past the view give 0 without a fault. With a limit of 40, byte 36 is the last that yields
// a word; from byte 37 just 3 bytes remain.
std::uint32_t Context::heapWord(std::uint32_t index, std::uint64_t byteOffset) const {
    const View& v = view(index, false);
    if (!v.usable || v.buffer == nullptr) return 0;
    const std::uint64_t limit = viewBytes(v);
    if (byteOffset > limit || limit - byteOffset < 4) return 0;
    std::uint32_t word;
    std::memcpy(&word, v.buffer->bytes.get() + byteOffset, 4);
    return word;
}

void Context::heapWords(std::uint32_t index, std::uint64_t byteOffset, std::uint32_t count, std::uint32_t* out) const {
    const View& v = view(index, false);
    const bool readable = v.usable && v.buffer != nullptr;
    const std::uint64_t limit = readable ? viewBytes(v) : 0;
    // The common case of a run wholly inside the view is one copy. The loop below handles a run
    // that crosses the end word by word: with a limit of 16, offset 8 and count 4, the words at 8
    // and 12 are read and the other two are 0.
    if (readable && byteOffset <= limit && limit - byteOffset >= 4ull * count) {
        std::memcpy(out, v.buffer->bytes.get() + byteOffset, 4ull * count);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = byteOffset + 4ull * i;
        out[i] = 0;
        if (readable && at <= limit && limit - at >= 4) std::memcpy(&out[i], v.buffer->bytes.get() + at, 4);
    }
}

// Goes through the storage view of the index, which a read view of the same buffer does not
// satisfy. A write past the view or through an unusable one is dropped.
void Context::heapStoreWord(std::uint32_t index, std::uint64_t byteOffset, std::uint32_t value) const {
    const View& v = view(index, true);
    if (!v.usable || v.buffer == nullptr) return;
    const std::uint64_t limit = viewBytes(v);
    if (byteOffset > limit || limit - byteOffset < 4) return;
    std::memcpy(v.buffer->bytes.get() + byteOffset, &value, 4);
}

// Reads back through a storage view, so the buffer must be in the unordered state and not in a
// read state as for heapWords. Words past the view are 0.
void Context::heapStorageWords(std::uint32_t index, std::uint64_t byteOffset, std::uint32_t count,
                               std::uint32_t* out) const {
    const View& v = view(index, true);
    const bool readable = v.usable && v.buffer != nullptr;
    const std::uint64_t limit = readable ? viewBytes(v) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = byteOffset + 4ull * i;
        out[i] = 0;
        if (readable && at <= limit && limit - at >= 4) std::memcpy(&out[i], v.buffer->bytes.get() + at, 4);
    }
}

void Context::heapStoreWords(std::uint32_t index, std::uint64_t byteOffset, const std::uint32_t* values,
                             std::uint32_t count) const {
    const View& v = view(index, true);
    if (!v.usable || v.buffer == nullptr) return;
    const std::uint64_t limit = viewBytes(v);
    // A run wholly inside is stored at once. A run that crosses the end still stores the words
    // that fit, and the loop skips the others.
    if (byteOffset <= limit && limit - byteOffset >= 4ull * count) {
        std::memcpy(v.buffer->bytes.get() + byteOffset, values, 4ull * count);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = byteOffset + 4ull * i;
        if (at > limit || limit - at < 4) continue;
        std::memcpy(v.buffer->bytes.get() + at, &values[i], 4);
    }
}

// Reads one texel without filtering. Coordinates outside the level give zeros in all four
// components, alpha included, as do an unusable view and a missing level.
Float4 Context::load(std::uint32_t index, std::int32_t x, std::int32_t y, std::uint32_t mip) const {
    const View& v = view(index, false);
    if (!v.usable || v.texture == nullptr) return {};
    // A view of one mip counts from that mip and has no other: with a view of mip 2, mip 0 reads
    // level 2 and mip 1 gives zeros. A view of the whole chain takes mip as the level. The sum is
    // 64 bits wide, so a huge mip can't wrap to a valid level.
    const std::uint64_t level = v.mip >= 0 ? std::uint64_t(v.mip) + mip : mip;
    if (level >= v.texture->planes.size() || (v.mip >= 0 && mip != 0)) return {};
    const Plane& p = v.texture->planes[level];
    if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= p.width || static_cast<std::uint32_t>(y) >= p.height)
        return {};
    return readTexel(*v.texture, static_cast<std::uint32_t>(level), static_cast<std::uint32_t>(x),
                     static_cast<std::uint32_t>(y));
}

// Converts `count` texels of a row (those inside the level) into planes.
void Context::loadRow(std::uint32_t index, std::int32_t x, std::int32_t y, std::uint32_t count,
                      float* const out[4]) const {
    // The first level of the view is read. A null plane in out means that the caller doesn't need
    // that component, and it is skipped throughout.
    const View& v = view(index, false);
    const Plane* p = nullptr;
    if (v.usable && v.texture != nullptr) {
        const std::uint32_t level = v.mip >= 0 ? static_cast<std::uint32_t>(v.mip) : 0u;
        if (level < v.texture->planes.size()) p = &v.texture->planes[level];
    }
    // [inside, end): the texels of the run inside the level; zeros around them.
    std::int64_t first = 0, last = 0;
    if (p != nullptr && y >= 0 && static_cast<std::uint32_t>(y) < p->height) {
        // For x = -2, a count of 8 and a width of 4, first is 0 and last is 4: two zeros lead,
        // four texels are converted and two zeros follow. 64-bit ends keep x + count from
        // overflowing.
        first = std::max<std::int64_t>(x, 0);
        last = std::min<std::int64_t>(std::int64_t{x} + count, p->width);
    }
    // Also taken when the view is unusable or y is outside the level, since first and last then
    // both stay 0.
    if (last <= first) {
        for (std::uint32_t c = 0; c < 4; ++c)
            if (out[c] != nullptr) std::fill_n(out[c], count, 0.0f);
        return;
    }
    const auto lead = static_cast<std::uint32_t>(first - x), inside = static_cast<std::uint32_t>(last - first);
    for (std::uint32_t c = 0; c < 4; ++c) {
        if (out[c] == nullptr) continue;
        std::fill_n(out[c], lead, 0.0f);
        std::fill_n(out[c] + lead + inside, count - lead - inside, 0.0f);
    }
    const std::uint8_t* row = p->data.get() + std::size_t(y) * p->pitch;
    float* const r = out[0] != nullptr ? out[0] + lead : nullptr;
    float* const g = out[1] != nullptr ? out[1] + lead : nullptr;
    float* const b = out[2] != nullptr ? out[2] + lead : nullptr;
    float* const a = out[3] != nullptr ? out[3] + lead : nullptr;
    const auto fill = [&](float* plane, float value) {
        if (plane != nullptr) std::fill_n(plane, inside, value);
    };
    // A converter of `bytes` a texel that writes every plane it is given:
    // null planes go to spare ones, a run of them at a time.
    const auto planes = [&](std::uint32_t bytes, auto convert) {
        // With all four planes wanted, the converter writes straight into them. Otherwise its
        // output for unwanted planes goes to the stack in runs of 64, so 150 texels take runs of
        // 64, 64 and 22.
        if (r != nullptr && g != nullptr && b != nullptr && a != nullptr) {
            convert(row + std::size_t(first) * bytes, inside, r, g, b, a);
            return;
        }
        constexpr std::uint32_t kRun = 64;
        float spare[4][kRun];
        for (std::uint32_t done = 0; done < inside; done += kRun) {
            const std::uint32_t n = std::min(kRun, inside - done);
            convert(row + (std::size_t(first) + done) * bytes, n, r != nullptr ? r + done : spare[0],
                    g != nullptr ? g + done : spare[1], b != nullptr ? b + done : spare[2],
                    a != nullptr ? a + done : spare[3]);
        }
    };
    const Format format = v.texture->desc().format;
    const std::uint32_t components = rowComponents(format);
    // With kept rows the conversion is done once and later reads are copies. The width test keeps
    // the run numbers within convertRow's 64-bit mask.
    if (keepsRows_ && components != 0 && p->width <= 64 * kRowRun) {
        const float* const cached = convertedRow(*v.texture, static_cast<std::uint32_t>(p - v.texture->planes.data()),
                                                 y, static_cast<std::uint32_t>(first), inside);
        float* const to[4] = {r, g, b, a};
        for (std::uint32_t c = 0; c < components; ++c)
            if (to[c] != nullptr) copyFloats(cached + std::size_t{c} * p->width + first, inside, to[c]);
        // Components the format lacks read as 0, and alpha as 1. For RG16F that fills blue with 0
        // and alpha with 1, the same values the switch below gives, so both ways agree.
        for (std::uint32_t c = components; c < 4; ++c) fill(to[c], c == 3 ? 1.0f : 0.0f);
        return;
    }
    switch (format) {
        case Format::RGBA16F:
            planes(8, lanes::rgba16fToPlanes);
            return;
        case Format::RGBA8:
            planes(4, lanes::rgba8ToPlanes);
            return;
        case Format::RG16F:
            // The converter writes two planes, and the two fills after it supply blue and alpha.
            planes(4, [](const std::uint8_t* at, std::uint32_t n, float* red, float* green, float*, float*) {
                lanes::rg16fToPlanes(at, n, red, green);
            });
            fill(b, 0.0f);
            fill(a, 1.0f);
            return;
        case Format::R32F:
        case Format::D32:
        case Format::D32S8:
            // These formats store one float a texel in rows, so the bytes are the values and need
            // no conversion.
            if (r != nullptr) std::memcpy(r, row + std::size_t(first) * 4, std::size_t{inside} * 4);
            fill(g, 0.0f);
            fill(b, 0.0f);
            fill(a, 1.0f);
            return;
        case Format::R8:
            if (r != nullptr) lanes::r8ToPlane(row + std::size_t(first), inside, r);
            fill(g, 0.0f);
            fill(b, 0.0f);
            fill(a, 1.0f);
            return;
        default:
            // Other formats, BC7 among them, go texel by texel through readTexel, which makes this
            // the slow way.
            for (std::uint32_t i = 0; i < inside; ++i) {
                const Float4 t = readTexel(*v.texture, static_cast<std::uint32_t>(p - v.texture->planes.data()),
                                           static_cast<std::uint32_t>(first) + i, static_cast<std::uint32_t>(y));
                if (r != nullptr) r[i] = t.x;
                if (g != nullptr) g[i] = t.y;
                if (b != nullptr) b[i] = t.z;
                if (a != nullptr) a[i] = t.w;
            }
    }
}

void Context::rowPlanes(std::uint32_t index, std::int32_t x, const std::int32_t* ys, std::uint32_t rows,
                        std::uint32_t count, std::uint32_t components, float* spare, const float* (*planes)[4]) const {
    // In place: the draw keeps its rows and the run lies inside the level.
    const TextureImpl* texture = nullptr;
    // p stays null unless the rows can be pointed at where they lie; the loop then takes the
    // copying way for every row. Avoiding the copy is worth it just when the draw keeps its rows.
    const Plane* p = nullptr;
    std::uint32_t level = 0;
    bool raw = false; // a level of floats, read where it lies
    if (keepsRows_ && count > 0 && x >= 0) {
        const View& v = view(index, false);
        level = v.mip >= 0 ? static_cast<std::uint32_t>(v.mip) : 0u;
        if (v.usable && v.texture != nullptr && level < v.texture->planes.size()) {
            const Format format = v.texture->desc().format;
            raw = format == Format::R32F || format == Format::D32 || format == Format::D32S8;
            texture = v.texture;
            p = &v.texture->planes[level];
            // The run must lie wholly inside the level, because kept rows have no zeros around
            // them. The sum is 64 bits wide. A level of floats offers one component; asking for
            // more takes the copying way, which fills in the missing ones.
            if (std::uint64_t{static_cast<std::uint32_t>(x)} + count > p->width ||
                components > (raw ? 1u : rowComponents(format)) || (!raw && p->width > 64 * kRowRun))
                p = nullptr;
        }
    }
    // Each row is decided on its own: a window over the top edge of a level copies the rows with a
    // negative y and points at the rest.
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::int32_t y = ys[r];
        if (p != nullptr && y >= 0 && static_cast<std::uint32_t>(y) < p->height) {
            const float* kept = raw ? reinterpret_cast<const float*>(p->data.get() + std::size_t(y) * p->pitch)
                                    : convertedRow(*texture, level, y, static_cast<std::uint32_t>(x), count);
            // Moves from texel 0 of the row to x, so the caller indexes the planes from 0 to count
            // - 1. The planes of a kept row are one level width apart.
            kept += x;
            for (std::uint32_t c = 0; c < 4; ++c)
                planes[r][c] = c < components ? kept + std::size_t{c} * p->width : nullptr;
            continue;
        }
        // The base class handles one row at a time, each with its own part of spare: with 3
        // components and a count of 16, row 2 starts at float 96. spare must therefore hold rows *
        // components * count floats.
        KernelContext::rowPlanes(index, x, &ys[r], 1, count, components, spare + std::size_t{r} * components * count,
                                 &planes[r]);
    }
}

// Gives pointers to whole rows, indexed by the texel's own x, or false when that can't be done for
// every row. There is no spare memory here, so on false the caller must read in another way.
bool Context::keptRows(std::uint32_t index, const std::int32_t* ys, std::uint32_t rows, std::uint32_t components,
                       const float* (*planes)[4]) const {
    if (!keepsRows_ || rows > 16) return false;
    const View& v = view(index, false);
    const std::uint32_t level = v.mip >= 0 ? static_cast<std::uint32_t>(v.mip) : 0u;
    if (!v.usable || v.texture == nullptr || level >= v.texture->planes.size()) return false;
    const Format format = v.texture->desc().format;
    const bool raw = format == Format::R32F || format == Format::D32 || format == Format::D32S8;
    const Plane& p = v.texture->planes[level];
    if (components == 0 || components > (raw ? 1u : rowComponents(format)) || (!raw && p.width > 64 * kRowRun))
        return false;
    // All rows are checked before the first is converted, so false leaves planes untouched.
    for (std::uint32_t r = 0; r < rows; ++r)
        if (ys[r] < 0 || static_cast<std::uint32_t>(ys[r]) >= p.height) return false;
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::int32_t y = ys[r];
        // The pointers lead into the texture or into a row slot, and hold until the slots are
        // reused or forgotten.
        const float* kept = raw ? reinterpret_cast<const float*>(p.data.get() + std::size_t(y) * p.pitch)
                                : convertedRow(*v.texture, level, y, 0, p.width);
        for (std::uint32_t c = 0; c < 4; ++c) planes[r][c] = c < components ? kept + std::size_t{c} * p.width : nullptr;
    }
    return true;
}

// Gives a level's bytes for kernels that read 8-bit texels themselves. An empty result means that
// the caller must use load instead; no fault is added for the format.
LevelTexels Context::mipTexels(std::uint32_t index, std::uint32_t mip) const {
    const View& v = view(index, false);
    if (!v.usable || v.texture == nullptr) return {};
    // The level load reads.
    const std::uint64_t level = v.mip >= 0 ? std::uint64_t(v.mip) + mip : mip;
    if (level >= v.texture->planes.size() || (v.mip >= 0 && mip != 0)) return {};
    const Plane& p = v.texture->planes[level];
    LevelTexels out;
    switch (v.texture->desc().format) {
        case Format::R8:
            out.data = p.data.get();
            out.pitch = p.pitch;
            out.bytes = 1;
            out.format = Format::R8;
            break;
        case Format::RGBA8:
            out.data = p.data.get();
            out.pitch = p.pitch;
            out.bytes = 4;
            out.format = Format::RGBA8;
            break;
        case Format::BC7:
            if (!p.decoded) return {};
            // BC7 is offered as its decoded texels and reported as RGBA8, with tightly packed
            // rows, so the caller needs no case for blocks.
            out.data = p.decoded.get();
            out.pitch = std::size_t{p.width} * 4;
            out.bytes = 4;
            out.format = Format::RGBA8;
            break;
        default:
            return {};
    }
    out.width = p.width;
    out.height = p.height;
    return out;
}

// The first level of the view in its stored form, for more formats than mipTexels but without
// decoded blocks. The pointer belongs to the texture and must not outlive the view's hold on it.
LevelTexels Context::levelTexels(std::uint32_t index) const {
    const View& v = view(index, false);
    if (!v.usable || v.texture == nullptr) return {};
    const std::uint32_t level = v.mip >= 0 ? static_cast<std::uint32_t>(v.mip) : 0u;
    if (level >= v.texture->planes.size()) return {};
    const Plane& p = v.texture->planes[level];
    LevelTexels out;
    switch (v.texture->desc().format) {
        case Format::R8:
            out.bytes = 1;
            break;
        case Format::R32F:
        case Format::RG16F:
        case Format::RGBA8:
        case Format::D32:
            out.bytes = 4;
            break;
        case Format::RGBA16F:
            out.bytes = 8;
            break;
        default: // blocks, or a depth with its stencil
            return {};
    }
    out.data = p.data.get();
    out.pitch = p.pitch;
    out.width = p.width;
    out.height = p.height;
    out.format = v.texture->desc().format;
    return out;
}

// For kind 0 a run of RGBA16F texels is not copied at all: copied_ points at the source, and
// whoever takes the batch's colour must look there before the batch itself. Other kinds, other
// formats and runs that have no row pointer are copied by the base class.
void Context::copyRow(std::uint32_t index, std::int32_t x, std::int32_t y, PixelBatch& batch) const {
    const LevelTexels level = kind_ == 0 ? levelTexels(index) : LevelTexels{};
    const std::uint8_t* texels = level.format == Format::RGBA16F ? level.row(x, y, batch.count) : nullptr;
    if (texels != nullptr) {
        copied_ = texels;
        return;
    }
    KernelContext::copyRow(index, x, y, batch);
}

// Its address is a mark that the batch's colour is zero. One byte is no row of texels, so a reader
// of copied_ must compare with it before reading through the pointer.
const std::uint8_t Context::kZeroed[1] = {0};

// Kind 0 leaves the mark in place of clearing the batch's planes; the other kinds clear them
// through the base class.
void Context::zeroColour(PixelBatch& batch) const {
    if (kind_ == 0) {
        copied_ = kZeroed;
        return;
    }
    KernelContext::zeroColour(batch);
}

bool Context::textureSize(std::uint32_t index, std::uint32_t mip, std::uint32_t& width, std::uint32_t& height,
                          std::uint32_t& levels) const {
    // The outputs are zeroed first, so a failed call leaves zeros and not the caller's old values.
    width = height = levels = 0;
    const View& v = view(index, false);
    if (!v.usable || v.texture == nullptr) return false;
    // A view of one mip presents itself as a texture of one level: for mip 3, asking for mip 0
    // gives the size of level 3 and a count of 1.
    const std::uint64_t first = v.mip >= 0 ? std::uint64_t(v.mip) : 0u;
    const std::uint64_t count = v.mip >= 0 ? 1u : v.texture->planes.size();
    if (mip >= count || first + mip >= v.texture->planes.size()) return false;
    const Plane& p = v.texture->planes[first + mip];
    width = p.width;
    height = p.height;
    levels = static_cast<std::uint32_t>(count);
    return true;
}

void Context::store(std::uint32_t index, std::int32_t x, std::int32_t y, const Float4& value) const {
    const View& v = view(index, true);
    if (!v.usable || v.texture == nullptr) return;
    // A storage view without a mip writes level 0. The mip isn't checked again, as resolve leaves
    // no view usable whose mip is past the last level.
    const std::uint32_t level = v.mip >= 0 ? static_cast<std::uint32_t>(v.mip) : 0u;
    const Plane& p = v.texture->planes[level];
    if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= p.width || static_cast<std::uint32_t>(y) >= p.height) return;
    // A kernel that writes a texture it samples reads its own writes.
    for (Unpacked& u : unpacked_)
        if (u.texture == v.texture) u.texture = nullptr;
    // Done before the write, so that no converted copy of the old texel stays behind. Stores
    // outside the level return earlier and cost no rows.
    forgetRows(v.texture);
    writeTexel(*v.texture, level, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), value);
}

namespace {

// log2 of a positive float from its bits: the exponent plus the mantissa as
// a fraction, in steps of 1/256 (piecewise linear).
float log2Bits(float x) {
    // Written as a negation so that NaN is caught together with zero and negative numbers. In
    // sample, -128 becomes a level of -64, which is clamped to the largest level.
    if (!(x > 0.0f)) return -128.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const auto exponent = static_cast<std::int32_t>((bits >> 23) & 0xFF) - 127;
    // The top 8 of the 23 mantissa bits. For 6.0, which is 1.5 * 4, the exponent is 2 and the
    // fraction 128, giving 2.5 where the true value is about 2.585.
    const auto fraction = static_cast<std::int32_t>((bits >> 15) & 0xFF);
    return static_cast<float>(exponent) + static_cast<float>(fraction) / 256.0f;
}

// Brings a texel index into [0, size). In a size of 4, index -1 wraps to 3 and 5 to 1, while
// clamping gives 0 and 3. C++ keeps the sign of the dividend in a remainder, hence the correction.
// The size must not be 0.
std::int32_t address(std::int32_t i, std::int32_t size, bool wrap) {
    if (wrap) {
        const std::int32_t m = i % size;
        return m < 0 ? m + size : m;
    }
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// floor, as an integer clamped to +-10^9 (NaN gives -10^9).
std::int32_t floorToInt(float v) {
    // The range tests come before the cast because casting NaN or a float too large for the
    // integer is undefined. The limit also leaves room for the callers' x0 + 1.
    if (!(v > -1.0e9f)) return -1000000000;
    if (v > 1.0e9f) return 1000000000;
    const auto i = static_cast<std::int32_t>(v);
    // The cast rounds toward zero, so -1.5 becomes -1, which is above it and is lowered to -2;
    // -2.0 is exact and stays.
    return static_cast<float>(i) > v ? i - 1 : i;
}

// Nearest texel: u = 0.3 over a width of 4 is 1.2 and reads texel 1. u = 1.0 lands on 4, one past
// the end, and becomes 3 with clamp or 0 with wrap.
Float4 point(const TextureImpl& t, std::uint32_t level, float u, float v, bool wrap) {
    const Plane& p = t.planes[level];
    const auto w = static_cast<std::int32_t>(p.width), h = static_cast<std::int32_t>(p.height);
    const std::int32_t x = address(floorToInt(u * static_cast<float>(w)), w, wrap);
    const std::int32_t y = address(floorToInt(v * static_cast<float>(h)), h, wrap);
    return readTexel(t, level, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
}

Float4 mix(const Float4& a, const Float4& b, float f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, a.w + (b.w - a.w) * f};
}

Float4 bilinear(const TextureImpl& t, std::uint32_t level, float u, float v, bool wrap) {
    const Plane& p = t.planes[level];
    const auto w = static_cast<std::int32_t>(p.width), h = static_cast<std::int32_t>(p.height);
    // Texel centres lie at half texels, so the shift puts centre i at x = i. In a width of 4, u =
    // 0.5 gives x = 1.5: texels 1 and 2, half of each. u = 0 gives -0.5, so texel -1 is clamped to
    // 0 or wrapped to 3.
    const float x = u * static_cast<float>(w) - 0.5f;
    const float y = v * static_cast<float>(h) - 0.5f;
    const std::int32_t x0 = floorToInt(x), y0 = floorToInt(y);
    // The weight is cut to steps of 1/256: 0.3 becomes 76/256, or 0.296875. The lane versions in
    // sampleLevels repeat these steps exactly, and a change here must be made there too.
    const float fx = std::floor((x - std::floor(x)) * 256.0f) / 256.0f;
    const float fy = std::floor((y - std::floor(y)) * 256.0f) / 256.0f;
    const auto ax = static_cast<std::uint32_t>(address(x0, w, wrap));
    const auto bx = static_cast<std::uint32_t>(address(x0 + 1, w, wrap));
    const auto ay = static_cast<std::uint32_t>(address(y0, h, wrap));
    const auto by = static_cast<std::uint32_t>(address(y0 + 1, h, wrap));
    const Float4 top = mix(readTexel(t, level, ax, ay), readTexel(t, level, bx, ay), fx);
    const Float4 bottom = mix(readTexel(t, level, ax, by), readTexel(t, level, bx, by), fx);
    return mix(top, bottom, fy);
}

} // namespace

// The RGBA8 texels readTexel reads of a level: an RGBA8 level's own, a BC7
// level's decoded ones; none for other formats or blocks not decoded.
Context::Rgba8Level Context::rgba8Level(const TextureImpl& t, std::uint32_t level) {
    // Decoded BC7 rows have no padding, so their pitch is the width times 4, whereas an RGBA8
    // level keeps its own pitch.
    const Plane& p = t.planes[level];
    if (t.desc().format == Format::RGBA8) return {p.data.get(), p.pitch};
    if (t.desc().format == Format::BC7 && p.decoded) return {p.decoded.get(), std::size_t{p.width} * 4};
    return {};
}

Float4 Context::sampleLevel(std::uint32_t sampler, std::uint32_t index, float u, float v, float level) const {
    const View& view = this->view(index, false);
    // Samplers 0 and 1 take the nearest texel, 2 to 5 filter linearly, and the odd ones wrap while
    // the even ones clamp. Any other number gives zeros.
    if (!view.usable || view.texture == nullptr || sampler > 5) return {};
    const TextureImpl& t = *view.texture;
    const std::uint32_t first = view.mip >= 0 ? static_cast<std::uint32_t>(view.mip) : 0u;
    const std::uint32_t levels = view.mip >= 0 ? 1u : static_cast<std::uint32_t>(t.planes.size());
    const bool wrap = (sampler & 1u) != 0;
    const float top = static_cast<float>(levels - 1);
    // NaN is the one value not equal to itself, so it becomes level 0 here instead of passing
    // through both clamps.
    float lod = level == level ? level : 0.0f;
    lod = lod < 0.0f ? 0.0f : (lod > top ? top : lod);
    if (sampler < 2) {
        // The nearest level, halves going up: 1.5 reads level 2 of the view.
        const auto m = static_cast<std::uint32_t>(std::floor(lod + 0.5f));
        return point(t, first + (m < levels ? m : levels - 1), u, v, wrap);
    }
    const auto l0 = static_cast<std::uint32_t>(std::floor(lod));
    const float f = std::floor((lod - static_cast<float>(l0)) * 256.0f) / 256.0f;
    const Float4 a = bilinear(t, first + l0, u, v, wrap);
    // The second level is read just when it has weight and exists. A lod of 1.3 mixes levels 1 and
    // 2 with 76/256 of the second, at the cost of two bilinear reads.
    if (f == 0.0f || l0 + 1 >= levels) return a;
    return mix(a, bilinear(t, first + l0 + 1, u, v, wrap), f);
}

void Context::sampleLevels(std::uint32_t sampler, std::uint32_t index, const float* u, const float* v, float level,
                           std::uint32_t count, float (*out)[16]) const {
    // The batch form of sampleLevel, with one level for all pixels. It tries its quicker ways in
    // turn: nearest RGBA8, linear RGBA8, linear clamp over two shared rows. What none of them
    // takes goes pixel by pixel through sampleLevel at the end.
    const View& view = this->view(index, false);
    // Each row of out holds 16 floats, so a larger count would write past it. Entries beyond the
    // count are left as they were.
    if (count > kPixelBatch) count = kPixelBatch;
    if (!view.usable || view.texture == nullptr || sampler > 5) {
        for (std::uint32_t c = 0; c < 4; ++c)
            for (std::uint32_t i = 0; i < count; ++i) out[c][i] = 0.0f;
        return;
    }
    const TextureImpl& t = *view.texture;
    const std::uint32_t first = view.mip >= 0 ? static_cast<std::uint32_t>(view.mip) : 0u;
    const std::uint32_t levels = view.mip >= 0 ? 1u : static_cast<std::uint32_t>(t.planes.size());
    const float top = static_cast<float>(levels - 1);
    float lod = level == level ? level : 0.0f;
    lod = lod < 0.0f ? 0.0f : (lod > top ? top : lod);
    const bool wrap = (sampler & 1u) != 0;
    // Point sampling of an RGBA8 level: the common full-screen read. A whole
    // batch with clamp finds its texels' places and splits them into
    // components lanes at a time; others walk their pixels one by one.
    if (sampler < 2 && t.desc().format == Format::RGBA8) {
        // lod is 0 or more here: the truncation is the floor.
        const auto m = static_cast<std::uint32_t>(lod + 0.5f);
        const Plane& p = t.planes[first + (m < levels ? m : levels - 1)];
        const auto w = static_cast<std::int32_t>(p.width), h = static_cast<std::int32_t>(p.height);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        // The lane converter writes a full batch, so a shorter one must take the loop below, as
        // must wrapping.
        if (count == kPixelBatch && !wrap) {
            lanes::pointClampRgba8(p.data.get(), p.pitch, w, h, u, v, out);
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::int32_t x = address(floorToInt(u[i] * fw), w, wrap);
            const std::int32_t y = address(floorToInt(v[i] * fh), h, wrap);
            const std::uint8_t* q = p.data.get() + std::size_t(y) * p.pitch + std::size_t(x) * 4;
            out[0][i] = kUnormToFloat[q[0]];
            out[1][i] = kUnormToFloat[q[1]];
            out[2][i] = kUnormToFloat[q[2]];
            out[3][i] = kUnormToFloat[q[3]];
        }
        return;
    }
    // Linear sampling with clamp of one level (the history's read): when the
    // batch's lanes share their two rows, those rows' texels are converted
    // once; each lane then mixes as bilinear() does.
    // lod is 0 or more: truncation is its floor, and level 0 (the common
    // case) has no fraction.
    const auto l0 = static_cast<std::uint32_t>(lod);
    const float lf = lod == 0.0f ? 0.0f : std::floor((lod - static_cast<float>(l0)) * 256.0f) / 256.0f;
    const Format format = t.desc().format;
    // Linear sampling of one RGBA8 level, clamp or wrap (the screens'
    // pictures and their repeated masks, a lit row's environment picture,
    // whose BC7 blocks are read as their decoded RGBA8 texels): lanes at a
    // time. Lanes past `count` repeat the first and are not written out.
    const Rgba8Level rgba8 =
        sampler >= 2 && (lf == 0.0f || l0 + 1 >= levels) && count > 0 ? rgba8Level(t, first + l0) : Rgba8Level{};
    if (rgba8.data != nullptr) {
        const Plane& p = t.planes[first + l0];
        const auto w = static_cast<std::int32_t>(p.width), h = static_cast<std::int32_t>(p.height);
        float us[kPixelBatch], vs[kPixelBatch];
        // The lane code reads and computes all lanes, and the caller's arrays need not reach
        // beyond count. Repeating pixel 0 gives the extra lanes coordinates that are as valid as
        // the first.
        if (count < kPixelBatch) {
            for (std::uint32_t i = 0; i < kPixelBatch; ++i) {
                us[i] = u[i < count ? i : 0];
                vs[i] = v[i < count ? i : 0];
            }
        }
        lanes::BilinearPlaces places;
        // When the places can't be found for these coordinates, nothing has been written yet and
        // the ways below take over.
        if (lanes::bilinearPlaces(w, h, wrap, count < kPixelBatch ? us : u, count < kPixelBatch ? vs : v, places)) {
            float texels[4][kPixelBatch];
            // A short batch is made in a local sheet and just its first count values are copied
            // out, so the caller's entries past count aren't overwritten.
            float(*to)[kPixelBatch] = count < kPixelBatch ? texels : out;
            if (const float* unpacked = unpackedRgba8(t, first + l0))
                lanes::bilinearUnpacked(unpacked, w, places, to);
            else
                lanes::bilinearRgba8(rgba8.data, rgba8.pitch, places, to);
            if (count < kPixelBatch)
                for (std::uint32_t c = 0; c < 4; ++c) std::memcpy(out[c], texels[c], count * sizeof(float));
            return;
        }
    }
    if ((sampler == 2 || sampler == 4) && (lf == 0.0f || l0 + 1 >= levels) &&
        (format == Format::RGBA16F || format == Format::RGBA8) && count > 0) {
        // Wide enough for a full batch that moves two texels a pixel: 16 pixels then touch 32
        // columns, right neighbours included, within the 34 held here.
        constexpr std::int32_t kSpan = 2 * kPixelBatch + 2;
        const Plane& p = t.planes[first + l0];
        const auto w = static_cast<std::int32_t>(p.width), h = static_cast<std::int32_t>(p.height);
        std::int32_t ax[kPixelBatch], bx[kPixelBatch], ry[kPixelBatch], sy[kPixelBatch];
        float fx[kPixelBatch], fy[kPixelBatch];
        std::uint32_t i = 0;
#if defined(__SSE2__)
        // Four lanes at a time, each with the scalar lane's operations.
        {
            // The weights and places must match those of the scalar loop after it, since a batch
            // of 10 does 8 pixels here and 2 there, and a difference would show as a seam.
            const __m128 fw = _mm_set1_ps(static_cast<float>(w)), fh = _mm_set1_ps(static_cast<float>(h));
            const __m128 half = _mm_set1_ps(0.5f), steps = _mm_set1_ps(256.0f);
            const __m128i one = _mm_set1_epi32(1);
            for (; i + 4 <= count; i += 4) {
                const __m128 x = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(u + i), fw), half);
                const __m128 y = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(v + i), fh), half);
                const __m128i x0 = lanes::floorsToInts(x), y0 = lanes::floorsToInts(y);
                _mm_storeu_ps(fx + i,
                              _mm_div_ps(lanes::floors(_mm_mul_ps(_mm_sub_ps(x, lanes::floors(x)), steps)), steps));
                _mm_storeu_ps(fy + i,
                              _mm_div_ps(lanes::floors(_mm_mul_ps(_mm_sub_ps(y, lanes::floors(y)), steps)), steps));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(ax + i), lanes::clampInts(x0, w - 1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(bx + i), lanes::clampInts(_mm_add_epi32(x0, one), w - 1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(ry + i), lanes::clampInts(y0, h - 1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sy + i), lanes::clampInts(_mm_add_epi32(y0, one), h - 1));
            }
        }
#endif
        // Takes the pixels left over from the groups of four, or all of them without SSE2. The
        // samplers let in here clamp, so address is asked for no wrapping.
        for (; i < count; ++i) {
            const float x = u[i] * static_cast<float>(w) - 0.5f;
            const float y = v[i] * static_cast<float>(h) - 0.5f;
            const std::int32_t x0 = floorToInt(x), y0 = floorToInt(y);
            fx[i] = std::floor((x - std::floor(x)) * 256.0f) / 256.0f;
            fy[i] = std::floor((y - std::floor(y)) * 256.0f) / 256.0f;
            ax[i] = address(x0, w, false);
            bx[i] = address(x0 + 1, w, false);
            ry[i] = address(y0, h, false);
            sy[i] = address(y0 + 1, h, false);
        }
        // The first pixel's two rows are the ones to share. A batch that leaves them, as in a
        // rotated picture, falls through to the loop at the end.
        const std::int32_t ay = ry[0], by = sy[0];
        bool shared = true;
        // The columns span the smallest left texel to the largest right one; with clamping a right
        // texel is never left of its own left texel, so these two are enough.
        std::int32_t lo = ax[0], hi = bx[0];
        for (i = 0; i < count; ++i) {
            shared = shared && ry[i] == ay && sy[i] == by;
            lo = std::min(lo, ax[i]);
            hi = std::max(hi, bx[i]);
        }
        if (shared && hi - lo < kSpan) {
            float upperRow[4][kSpan], lowerRow[4][kSpan];
            // tops and bottoms start at column lo, whether they lead to the local rows or to kept
            // ones, so the mixing below indexes both with ax - lo and bx - lo.
            const float* tops[4] = {upperRow[0], upperRow[1], upperRow[2], upperRow[3]};
            const float* bottoms[4] = {lowerRow[0], lowerRow[1], lowerRow[2], lowerRow[3]};
            const auto span = static_cast<std::uint32_t>(hi - lo + 1);
            const std::uint8_t* rowA = p.data.get() + std::size_t(ay) * p.pitch;
            const std::uint8_t* rowB = p.data.get() + std::size_t(by) * p.pitch;
            if (keepsRows_ && p.width <= 64 * kRowRun) {
                // The draw keeps its rows: each is converted once for it.
                const float* const a = convertedRow(t, first + l0, ay, static_cast<std::uint32_t>(lo), span);
                const float* const b = convertedRow(t, first + l0, by, static_cast<std::uint32_t>(lo), span);
                for (std::uint32_t c = 0; c < 4; ++c) {
                    // A kept row begins at texel 0, so lo is added to match the local rows. Both
                    // formats let in here have four components, so all four planes exist.
                    tops[c] = a + std::size_t{c} * p.width + lo;
                    bottoms[c] = b + std::size_t{c} * p.width + lo;
                }
            } else if (format == Format::RGBA16F) {
                lanes::rgba16fToPlanes(rowA + std::size_t(lo) * 8, span, upperRow[0], upperRow[1], upperRow[2],
                                       upperRow[3]);
                lanes::rgba16fToPlanes(rowB + std::size_t(lo) * 8, span, lowerRow[0], lowerRow[1], lowerRow[2],
                                       lowerRow[3]);
            } else {
                lanes::rgba8ToPlanes(rowA + std::size_t(lo) * 4, span, upperRow[0], upperRow[1], upperRow[2],
                                     upperRow[3]);
                lanes::rgba8ToPlanes(rowB + std::size_t(lo) * 4, span, lowerRow[0], lowerRow[1], lowerRow[2],
                                     lowerRow[3]);
            }
            i = 0;
#if defined(__SSE2__)
            for (; i + 4 <= count; i += 4) {
                std::uint32_t a[4], b[4];
                for (std::uint32_t q = 0; q < 4; ++q) {
                    // Columns relative to lo, as the converted rows begin there.
                    a[q] = static_cast<std::uint32_t>(ax[i + q] - lo);
                    b[q] = static_cast<std::uint32_t>(bx[i + q] - lo);
                }
                const __m128 f = _mm_loadu_ps(fx + i), g = _mm_loadu_ps(fy + i);
                // Four neighbouring columns and the four right of them (no
                // motion, or the same for the four): two loads a row.
                if (a[1] == a[0] + 1 && a[2] == a[0] + 2 && a[3] == a[0] + 3 && b[0] == a[0] + 1 && b[1] == a[1] + 1 &&
                    b[2] == a[2] + 1 && b[3] == a[3] + 1) {
                    for (std::uint32_t c = 0; c < 4; ++c) {
                        const __m128 ua = _mm_loadu_ps(tops[c] + a[0]), ub = _mm_loadu_ps(tops[c] + b[0]);
                        const __m128 la = _mm_loadu_ps(bottoms[c] + a[0]), lb = _mm_loadu_ps(bottoms[c] + b[0]);
                        const __m128 upper = _mm_add_ps(ua, _mm_mul_ps(_mm_sub_ps(ub, ua), f));
                        const __m128 lower = _mm_add_ps(la, _mm_mul_ps(_mm_sub_ps(lb, la), f));
                        _mm_storeu_ps(out[c] + i, _mm_add_ps(upper, _mm_mul_ps(_mm_sub_ps(lower, upper), g)));
                    }
                    continue;
                }
                // Any other pattern gathers its texels one by one, such as columns 0, 0, 1, 1 of
                // an enlarged picture or pixels clamped at an edge, where left and right are the
                // same texel.
                for (std::uint32_t c = 0; c < 4; ++c) {
                    const float* up = tops[c];
                    const float* down = bottoms[c];
                    const __m128 ua = _mm_setr_ps(up[a[0]], up[a[1]], up[a[2]], up[a[3]]);
                    const __m128 ub = _mm_setr_ps(up[b[0]], up[b[1]], up[b[2]], up[b[3]]);
                    const __m128 la = _mm_setr_ps(down[a[0]], down[a[1]], down[a[2]], down[a[3]]);
                    const __m128 lb = _mm_setr_ps(down[b[0]], down[b[1]], down[b[2]], down[b[3]]);
                    const __m128 upper = _mm_add_ps(ua, _mm_mul_ps(_mm_sub_ps(ub, ua), f));
                    const __m128 lower = _mm_add_ps(la, _mm_mul_ps(_mm_sub_ps(lb, la), f));
                    _mm_storeu_ps(out[c] + i, _mm_add_ps(upper, _mm_mul_ps(_mm_sub_ps(lower, upper), g)));
                }
            }
#endif
            // The same mix for the pixels left over: across the upper row, across the lower one,
            // then between the two.
            for (; i < count; ++i) {
                const auto a = static_cast<std::uint32_t>(ax[i] - lo), b = static_cast<std::uint32_t>(bx[i] - lo);
                for (std::uint32_t c = 0; c < 4; ++c) {
                    const float across = tops[c][a] + (tops[c][b] - tops[c][a]) * fx[i];
                    const float below = bottoms[c][a] + (bottoms[c][b] - bottoms[c][a]) * fx[i];
                    out[c][i] = across + (below - across) * fy[i];
                }
            }
            return;
        }
    }
    // The level is passed on already clamped, which sampleLevel's own clamp leaves unchanged.
    for (std::uint32_t i = 0; i < count; ++i) {
        const Float4 c = sampleLevel(sampler, index, u[i], v[i], lod);
        out[0][i] = c.x;
        out[1][i] = c.y;
        out[2][i] = c.z;
        out[3][i] = c.w;
    }
}

Float4 Context::sample(std::uint32_t sampler, std::uint32_t index, float u, float v, float dudx, float dvdx, float dudy,
                       float dvdy) const {
    // Chooses the level from the coordinates' change to the next pixel across and down, then
    // samples there. The sampler number is checked by sampleLevel.
    const View& view = this->view(index, false);
    if (!view.usable || view.texture == nullptr) return {};
    const Plane& base = view.texture->planes[view.mip >= 0 ? static_cast<std::uint32_t>(view.mip) : 0u];
    const auto w = static_cast<float>(base.width), h = static_cast<float>(base.height);
    // The changes are scaled to texels of the view's first level, so the level found counts from
    // that mip, as sampleLevel expects.
    const float ax = dudx * w, ay = dvdx * h, bx = dudy * w, by = dvdy * h;
    const float lx = ax * ax + ay * ay, ly = bx * bx + by * by;
    // The longer of the two steps decides. Halving the log of a squared length gives the log of
    // the length without a square root: a change of 1/64 over a width of 256 is 4 texels, squared
    // 16, log 4, so level 2.
    const float lod = log2Bits(lx > ly ? lx : ly) * 0.5f;
    return sampleLevel(sampler, index, u, v, lod);
}

// Gives the top-level data behind an acceleration-structure view, or null for any other view and
// for a structure that isn't top level. The data belongs to the structure, which the cached view
// keeps alive.
const TopLevelData* Context::topLevel(std::uint32_t index) const {
    const View& v = resolve(index, false);
    // The kind is tested before the cast below, since holder can be a texture or a buffer as well.
    if (v.kind != ViewKind::Accel || !v.usable) return nullptr;
    const auto& a = static_cast<const AccelImpl&>(*v.holder);
    return a.topLevel ? a.top.get() : nullptr;
}

} // namespace varnel::rhi::cpu
