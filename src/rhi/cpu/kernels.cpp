/*
 * Gives kernel contexts default bulk reads, keeps the process-wide table of kernels, and converts
 * floats to and from halves. The row and constant defaults are built on the single-element virtual
 * calls, so a device overrides them only to work faster or to lend memory in place.
 * registerKernels fills the table, kernelCode turns a name into a tag, and findKernel resolves a
 * tag or a name against a stage. A tag takes its stage from the table when it is made, so a pixel
 * or compute kernel must be registered before kernelCode is called for it. One mutex guards the
 * table; the varying switch and the block decoder are separate atomics.
 */
#include "rhi/cpu/kernels.hpp"

#include "core/hash.hpp"

#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace varnel::rhi::cpu {

void KernelContext::loadRow(std::uint32_t index, std::int32_t x, std::int32_t y, std::uint32_t count,
                            float* const out[4]) const {
    for (std::uint32_t i = 0; i < count; ++i) {
        const Float4 t = load(index, x + static_cast<std::int32_t>(i), y, 0);
        const float values[4] = {t.x, t.y, t.z, t.w};
        for (std::uint32_t c = 0; c < 4; ++c)
            if (out[c] != nullptr) out[c][i] = values[c];
    }
}

// Never lends rows in place: each row is loaded into `spare`, which must hold rows x components x
// count floats. With 3 components and a count of 16, row 1's plane 2 starts at float (1 x 3 + 2) x
// 16 = 80.
void KernelContext::rowPlanes(std::uint32_t index, std::int32_t x, const std::int32_t* ys, std::uint32_t rows,
                              std::uint32_t count, std::uint32_t components, float* spare,
                              const float* (*planes)[4]) const {
    for (std::uint32_t r = 0; r < rows; ++r) {
        float* out[4] = {nullptr, nullptr, nullptr, nullptr};
        for (std::uint32_t c = 0; c < components && c < 4; ++c)
            out[c] = spare + (std::size_t{r} * components + c) * count;
        // All four entries are set, so planes past `components` become null here and loadRow skips
        // them.
        for (std::uint32_t c = 0; c < 4; ++c) planes[r][c] = out[c];
        loadRow(index, x, ys[r], count, out);
    }
}

// The false answer leaves `planes` untouched; the caller must then go through rowPlanes.
bool KernelContext::keptRows(std::uint32_t, const std::int32_t*, std::uint32_t, std::uint32_t,
                             const float* (*)[4]) const {
    return false;
}

// The default result has null data, which also makes its row() return null for every run.
LevelTexels KernelContext::levelTexels(std::uint32_t) const { return {}; }

LevelTexels KernelContext::mipTexels(std::uint32_t, std::uint32_t) const { return {}; }

const TopLevelData* KernelContext::topLevel(std::uint32_t) const { return nullptr; }

void KernelContext::copyRow(std::uint32_t index, std::int32_t x, std::int32_t y, PixelBatch& batch) const {
    // Each plane has room for kPixelBatch floats, so batch.count must not exceed that.
    float* const planes[4] = {batch.colour[0][0], batch.colour[0][1], batch.colour[0][2], batch.colour[0][3]};
    loadRow(index, x, y, batch.count, planes);
}

// Clears the full width of the planes, not just the first batch.count pixels.
void KernelContext::zeroColour(PixelBatch& batch) const {
    for (auto& plane : batch.colour[0])
        for (float& v : plane) v = 0.0f;
}

void KernelContext::constants(std::uint8_t reg, std::uint32_t index, std::uint32_t count, std::uint32_t* out) const {
    for (std::uint32_t i = 0; i < count; ++i) out[i] = constant(reg, index + i);
}

float KernelContext::constantFloat(std::uint8_t reg, std::uint32_t index) const {
    const std::uint32_t word = constant(reg, index);
    float value;
    // Reinterprets the bits with no numeric conversion: the word 0x3F800000 gives 1.0.
    std::memcpy(&value, &word, sizeof value);
    return value;
}

namespace {
// Relaxed order is enough because the flag publishes no other data.
std::atomic<bool> varyingReadsSetting{true};
} // namespace

void setVaryingReads(bool on) { varyingReadsSetting.store(on, std::memory_order_relaxed); }
bool varyingReadsOn() { return varyingReadsSetting.load(std::memory_order_relaxed); }

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::uint32_t, KernelInfo> byTag; // low 32 bits of the name's hash
    // A deque leaves its elements in place when it grows at the end, so pointers handed out into
    // `names` and `tags` stay valid; a vector could move them.
    std::deque<std::string> names;                       // the kernels' names, kept for the process
    std::deque<std::array<std::uint32_t, 4>> tags;       // the tags handed out
};

Registry& registry() {
    // Built on first use, so kernels can be registered from other files' static initialisers
    // whatever order those run in.
    static Registry r;
    return r;
}

std::uint32_t nameTag(const char* name) {
    return static_cast<std::uint32_t>(core::fnv1a64(name, std::strlen(name), core::kFnv1a64Basis));
}

constexpr std::uint32_t kMagic = 0x4E524B56u; // "VKRN" little-endian

} // namespace

void registerKernels(std::span<const KernelInfo> kernels) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const KernelInfo& k : kernels) {
        if (k.name == nullptr) continue;
        r.names.emplace_back(k.name);
        KernelInfo kept = k;
        // Points at the registry's own copy, so the caller's string need not outlive the call.
        kept.name = r.names.back().c_str();
        r.byTag[nameTag(k.name)] = kept;
    }
}

const KernelInfo* findKernel(const ShaderCode& code, Stage stage) {
    // The size is checked before the 16 bytes are copied out; memcpy asks no alignment of the
    // bytecode.
    if (code.bytecode == nullptr || code.size != 16) return nullptr;
    std::uint32_t words[4];
    std::memcpy(words, code.bytecode, sizeof words);
    // Words are magic, name tag, stage and version. The stage must match here and again in the
    // table entry, which may have been replaced since the tag was made.
    if (words[0] != kMagic || words[2] != static_cast<std::uint32_t>(stage) || words[3] != 1) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.byTag.find(words[1]);
    if (found == r.byTag.end() || found->second.stage != stage) return nullptr;
    // The pointer is used after the lock is released: later insertions do not move map elements,
    // but registering the same tag again overwrites this one in place.
    return &found->second;
}

const KernelInfo* findKernel(const char* name, Stage stage) {
    if (name == nullptr) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.byTag.find(nameTag(name));
    // The string comparison rejects a different name whose hash shares the same low 32 bits.
    if (found == r.byTag.end() || found->second.stage != stage || std::strcmp(found->second.name, name) != 0)
        return nullptr;
    return &found->second;
}

ShaderCode kernelCode(const char* name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const std::uint32_t tag = nameTag(name);
    const auto found = r.byTag.find(tag);
    const std::uint32_t stage = found == r.byTag.end() ? 0u : static_cast<std::uint32_t>(found->second.stage);
    // Each call adds a new tag and name, even for a repeated name, and the returned code points
    // into them.
    r.tags.push_back({kMagic, tag, stage, 1u});
    r.names.emplace_back(name);
    ShaderCode code;
    code.name = r.names.back().c_str();
    code.stage = static_cast<std::uint8_t>(stage);
    code.bytecode = r.tags.back().data();
    code.size = 16;
    return code;
}

std::uint16_t halfFromFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF) {
        if (mantissa == 0) return static_cast<std::uint16_t>(sign | 0x7C00u);
        // Bit 0x200 is forced on so that a NaN whose payload sits only in the 13 dropped bits does
        // not turn into infinity.
        return static_cast<std::uint16_t>(sign | 0x7E00u | (mantissa >> 13));
    }
    // Rebiases the exponent from 127 to 15: 1.0 has 127 and becomes 15, giving 0x3C00.
    const std::int32_t e = static_cast<std::int32_t>(exponent) - 127 + 15;
    if (e >= 31) return static_cast<std::uint16_t>(sign | 0x7BFFu); // past the largest half: toward zero
    if (e <= 0) {
        // Such values are below the smallest subnormal half and become signed zero; returning here
        // also keeps the shift below under 32.
        if (e < -10) return sign;
        const std::uint32_t full = mantissa | 0x800000u;
        // Makes a subnormal half with the implicit one written out: 2^-15 has e = 0, so 0x800000
        // >> 14 gives 0x200, or 512 x 2^-24.
        return static_cast<std::uint16_t>(sign | (full >> (14 - e)));
    }
    return static_cast<std::uint16_t>(sign | (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13));
}

float floatFromHalf(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;
    std::uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Normalises a subnormal by shifting until the leading one reaches bit 10. A mantissa
            // of 1 takes ten shifts, leaving e = 9 and a float exponent of 112 - 9 = 103, which is
            // 2^-24. The zero case above must be split off first, or the loop would never end.
            std::int32_t e = -1;
            do {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            bits = sign | (static_cast<std::uint32_t>(127 - 15 - e) << 23) | ((mantissa & 0x3FFu) << 13);
        }
    } else {
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

namespace {
std::atomic<BlockDecoder> bc7Decoder{nullptr};
} // namespace

void registerBlockDecoder(Format format, BlockDecoder decoder) {
    // Release here pairs with the acquire in blockDecoder, so a thread that sees the pointer also
    // sees what was written before it was registered. Other formats are ignored.
    if (format == Format::BC7) bc7Decoder.store(decoder, std::memory_order_release);
}

BlockDecoder blockDecoder(Format format) {
    return format == Format::BC7 ? bc7Decoder.load(std::memory_order_acquire) : nullptr;
}

} // namespace varnel::rhi::cpu
