#pragma once
// The program's own file formats (career, replay and recorded-flow files) are
// built by appending little-endian fields to a growing byte vector and read
// back through the core cursor. The formats, their checks and their messages
// belong to their readers and writers; this holds only the fields.

#include "core/bytes.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::core {

// The file formats read through the one bounded cursor with a sticky failure.
using ByteReader = ByteCursor;

class ByteWriter {
public:
    // Appends the low count bytes of the value, least significant first; a
    // count of 0 or less appends nothing. Counts above 8 are a broken rule.
    void putLe(std::uint64_t value, int count);
    void putByte(int value) { bytes.push_back(static_cast<std::uint8_t>(value)); }
    // Seven bits a byte, least significant first, bit 7 set on every byte
    // but the last: 0 is 0x00, 300 is 0xAC 0x02, 2^64 - 1 takes ten bytes.
    void putVarint(std::uint64_t value);
    // A 16-bit length, then the text's bytes. A text longer than 65,535 bytes
    // appends nothing and clears ok.
    void putText(std::string_view text);
    void putBytes(std::span<const std::uint8_t> run) { bytes.insert(bytes.end(), run.begin(), run.end()); }

    std::vector<std::uint8_t> bytes;
    bool ok = true; // cleared by a text too long for its length field; never set again
};

// The next count bytes (1 to 8) as a little-endian value; 0 and a failure
// when fewer remain or the count is outside 1 to 8.
std::uint64_t readLe(ByteReader& reader, int count);
// A 16-bit length, then that many bytes. When the length is there but its
// bytes are not, the cursor stays after the length and the text is empty.
std::string readText(ByteReader& reader);
// A variable-length integer as putVarint writes it; redundant forms are
// accepted. False (and the value 0) when the bytes run out before the last
// byte, or when a tenth byte is anything but 0x00 or 0x01.
bool readVarint(ByteReader& reader, std::uint64_t& value);

} // namespace varnel::core
