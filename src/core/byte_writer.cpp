/*
 * Builds little-endian fields on a growing vector and reads them back through a cursor. A bad
 * count aborts when writing but only fails the cursor when reading. Each reader consumes what its
 * writing counterpart appended, so fields must be read in the order written.
 */
#include "core/byte_writer.hpp"

#include "core/outcome.hpp"

namespace varnel::core {

void ByteWriter::putLe(std::uint64_t value, int count) {
    if (count > 8) contractViolated("ByteWriter::putLe takes at most 8 bytes");
    for (int k = 0; k < count; ++k) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

void ByteWriter::putVarint(std::uint64_t value) {
    while (value >= 128) {
        bytes.push_back(static_cast<std::uint8_t>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
}

void ByteWriter::putText(std::string_view text) {
    // Two bytes hold the length, so 65,536 would be stored as 0 and the text's bytes read as the
    // following fields.
    if (text.size() > 0xFFFF) {
        ok = false;
        return;
    }
    putLe(text.size(), 2);
    bytes.insert(bytes.end(), text.begin(), text.end());
}

std::uint64_t readLe(ByteReader& reader, int count) {
    if (count < 1 || count > 8) {
        reader.fail("a read of " + std::to_string(count) + " bytes");
        return 0;
    }
    const auto run = reader.bytes(static_cast<std::size_t>(count));
    std::uint64_t value = 0;
    // A failed read gives an empty run, leaving the value 0.
    for (std::size_t k = 0; k < run.size(); ++k) value |= std::uint64_t{run[k]} << (8 * k);
    return value;
}

std::string readText(ByteReader& reader) {
    const std::uint16_t length = reader.u16();
    const auto run = reader.bytes(length);
    if (reader.failed()) return {};
    return std::string(run.begin(), run.end());
}

bool readVarint(ByteReader& reader, std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const std::uint8_t byte = reader.u8();
        if (reader.failed()) return false;
        // Nine bytes fill bits 0 to 62, leaving room for one bit. This refusal doesn't mark the
        // cursor failed, so callers must check the result.
        if (shift == 63 && byte > 1) {
            value = 0;
            return false;
        }
        value |= std::uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) return true;
    }
    value = 0;
    return false;
}

} // namespace varnel::core
