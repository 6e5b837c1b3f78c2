#pragma once
// Writing test files byte by byte: little- and big-endian values appended to a
// byte vector (put*) or written over bytes already there (set*, store*). The
// one set of writers every builder and test uses; the readers under test load
// through core/bytes.hpp.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace varnel::test {

// The low count bytes of the value at p, lowest first / highest first.
inline void storeLe(std::uint8_t* p, std::uint64_t value, unsigned count) {
    for (unsigned k = 0; k < count; ++k) p[k] = static_cast<std::uint8_t>(value >> (8 * k));
}
inline void storeBe(std::uint8_t* p, std::uint64_t value, unsigned count) {
    for (unsigned k = 0; k < count; ++k) p[k] = static_cast<std::uint8_t>(value >> (8 * (count - 1 - k)));
}

// Over the count bytes at an offset; they must be there already.
inline void setLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, unsigned count) {
    if (at > out.size() || count > out.size() - at) throw std::out_of_range("setLe: past the end of the bytes");
    storeLe(out.data() + at, value, count);
}
inline void setBe(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, unsigned count) {
    if (at > out.size() || count > out.size() - at) throw std::out_of_range("setBe: past the end of the bytes");
    storeBe(out.data() + at, value, count);
}
inline void set16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) { setLe(out, at, v, 2); }
inline void set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) { setLe(out, at, v, 4); }
inline void set64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) { setLe(out, at, v, 8); }
inline void setF32(std::vector<std::uint8_t>& out, std::size_t at, float v) {
    set32(out, at, std::bit_cast<std::uint32_t>(v));
}
inline void setBe16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) { setBe(out, at, v, 2); }
inline void setBe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) { setBe(out, at, v, 4); }
inline void setBe64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) { setBe(out, at, v, 8); }

// Appended at the end.
inline void putLe(std::vector<std::uint8_t>& out, std::uint64_t value, unsigned count) {
    out.resize(out.size() + count);
    storeLe(out.data() + out.size() - count, value, count);
}
inline void putBe(std::vector<std::uint8_t>& out, std::uint64_t value, unsigned count) {
    out.resize(out.size() + count);
    storeBe(out.data() + out.size() - count, value, count);
}
inline void put8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }
inline void put16(std::vector<std::uint8_t>& out, std::uint16_t v) { putLe(out, v, 2); }
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) { putLe(out, v, 4); }
inline void put64(std::vector<std::uint8_t>& out, std::uint64_t v) { putLe(out, v, 8); }
inline void putF32(std::vector<std::uint8_t>& out, float v) { put32(out, std::bit_cast<std::uint32_t>(v)); }
inline void putBe16(std::vector<std::uint8_t>& out, std::uint16_t v) { putBe(out, v, 2); }
inline void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v) { putBe(out, v, 4); }
inline void putBe64(std::vector<std::uint8_t>& out, std::uint64_t v) { putBe(out, v, 8); }

} // namespace varnel::test
