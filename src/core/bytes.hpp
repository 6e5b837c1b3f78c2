#pragma once
// Reading bytes: little- and big-endian loads from a pointer, and a cursor
// over a span that checks every read against the span's end and keeps the
// first failure. Every reader of the game's files and of disc images reads
// through these.
//
// The loads assume the caller has checked the bytes are there. The cursor
// checks for itself: a read that would run past the end returns 0 (or an
// empty span), reads nothing, and records its failure; later reads return 0
// too, so a reader can read a whole record and look at `failed()` once.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

namespace varnel::core {

inline std::uint16_t loadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8));
}
inline std::uint32_t loadLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
inline std::uint64_t loadLe64(const std::uint8_t* p) {
    return std::uint64_t{loadLe32(p)} | (std::uint64_t{loadLe32(p + 4)} << 32);
}
inline std::int16_t loadLeI16(const std::uint8_t* p) { return static_cast<std::int16_t>(loadLe16(p)); }
inline std::int32_t loadLeI32(const std::uint8_t* p) { return static_cast<std::int32_t>(loadLe32(p)); }
// The first count bytes (at most 8) as a little-endian number.
inline std::uint64_t loadLeN(const std::uint8_t* p, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < count && k < 8; ++k) value |= std::uint64_t{p[k]} << (8 * k);
    return value;
}
// The single-precision float whose bits are the little-endian word.
inline float loadLeF32(const std::uint8_t* p) { return std::bit_cast<float>(loadLe32(p)); }

inline std::uint16_t loadBe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((std::uint32_t{p[0]} << 8) | std::uint32_t{p[1]});
}
inline std::uint32_t loadBe32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}
inline std::uint64_t loadBe48(const std::uint8_t* p) {
    return (std::uint64_t{loadBe32(p)} << 16) | (std::uint64_t{p[4]} << 8) | std::uint64_t{p[5]};
}
inline std::uint64_t loadBe64(const std::uint8_t* p) {
    return (std::uint64_t{loadBe32(p)} << 32) | std::uint64_t{loadBe32(p + 4)};
}

// A read position in a span of bytes with a sticky first failure.
class ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(std::span<const std::uint8_t> bytes, std::size_t offset = 0) : bytes_(bytes), offset_(offset) {
        if (offset > bytes.size()) failRead(0);
    }

    // Little-endian values at the cursor; the cursor moves past them.
    std::uint8_t u8() {
        const auto* p = reserve(1);
        return p ? *p : 0;
    }
    std::uint16_t u16() {
        const auto* p = reserve(2);
        return p ? loadLe16(p) : 0;
    }
    std::uint32_t u32() {
        const auto* p = reserve(4);
        return p ? loadLe32(p) : 0;
    }
    std::uint64_t u64() {
        const auto* p = reserve(8);
        return p ? loadLe64(p) : 0;
    }
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    float f32() { return std::bit_cast<float>(u32()); }
    // Big-endian values.
    std::uint16_t be16() {
        const auto* p = reserve(2);
        return p ? loadBe16(p) : 0;
    }
    std::uint32_t be32() {
        const auto* p = reserve(4);
        return p ? loadBe32(p) : 0;
    }
    std::uint64_t be48() {
        const auto* p = reserve(6);
        return p ? loadBe48(p) : 0;
    }
    std::uint64_t be64() {
        const auto* p = reserve(8);
        return p ? loadBe64(p) : 0;
    }
    // The next count bytes (empty after a failure).
    std::span<const std::uint8_t> bytes(std::size_t count) {
        const auto* p = reserve(count);
        return p ? std::span<const std::uint8_t>(p, count) : std::span<const std::uint8_t>{};
    }
    void skip(std::size_t count) { (void)reserve(count); }
    // Moves to an offset from the start of the span; past its end fails.
    void seek(std::size_t offset) {
        if (failed()) return;
        if (offset > bytes_.size()) {
            failRead(0, offset);
            return;
        }
        offset_ = offset;
    }

    // Values at an offset from the start of the span, the cursor unmoved.
    std::uint8_t u8At(std::size_t offset) { return peek(offset, 1) ? bytes_[offset] : 0; }
    std::uint16_t u16At(std::size_t offset) { return peek(offset, 2) ? loadLe16(bytes_.data() + offset) : 0; }
    std::uint32_t u32At(std::size_t offset) { return peek(offset, 4) ? loadLe32(bytes_.data() + offset) : 0; }
    std::uint64_t u64At(std::size_t offset) { return peek(offset, 8) ? loadLe64(bytes_.data() + offset) : 0; }
    std::int16_t i16At(std::size_t offset) { return static_cast<std::int16_t>(u16At(offset)); }
    float f32At(std::size_t offset) { return std::bit_cast<float>(u32At(offset)); }
    std::span<const std::uint8_t> bytesAt(std::size_t offset, std::size_t count) {
        return peek(offset, count) ? bytes_.subspan(offset, count) : std::span<const std::uint8_t>{};
    }

    std::size_t offset() const { return offset_; }
    std::size_t size() const { return bytes_.size(); }
    std::size_t remaining() const { return failed() ? 0 : bytes_.size() - offset_; }
    std::span<const std::uint8_t> whole() const { return bytes_; }

    bool failed() const { return !error_.empty(); }
    // The first failure; empty while healthy.
    const std::string& error() const { return error_; }
    // Records a failure of the reader's own; only the first is kept.
    void fail(std::string text) {
        if (error_.empty()) error_ = text.empty() ? std::string("failed") : std::move(text);
    }

private:
    const std::uint8_t* reserve(std::size_t count) {
        if (failed()) return nullptr;
        if (count > bytes_.size() - offset_) {
            failRead(count);
            return nullptr;
        }
        const auto* p = bytes_.data() + offset_;
        offset_ += count;
        return p;
    }
    bool peek(std::size_t offset, std::size_t count) {
        if (failed()) return false;
        if (offset > bytes_.size() || count > bytes_.size() - offset) {
            failRead(count, offset);
            return false;
        }
        return true;
    }
    void failRead(std::size_t count) { failRead(count, offset_); }
    void failRead(std::size_t count, std::size_t at) {
        char text[128];
        std::snprintf(text, sizeof text, "read of %zu bytes at offset 0x%zX is outside the data (%zu bytes)", count, at,
                      bytes_.size());
        fail(text);
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
    std::string error_;
};

} // namespace varnel::core
