#pragma once
// Spans of a zip archive as a ranged download gets them: one entry's local
// header, its path, an optional extra field and its data, made with zlib from
// bytes of the test's own, with the digest of the unpacked bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::test {

struct ZipSpan {
    std::vector<std::uint8_t> bytes; // header, path, extra field, data
    std::string entryPath;
    std::uint64_t storedSize = 0;
    std::uint64_t unpackedSize = 0;
    std::string digest; // SHA-256 of the unpacked bytes, lower-case hex
};

struct ZipSpanOptions {
    std::uint16_t method = 8;        // 8 deflate (raw), 0 stored
    std::vector<std::uint8_t> extra; // the extra field
    std::string headerPath;          // the path written in the header; empty: the entry path
};

ZipSpan makeZipSpan(const std::string& entryPath, const std::vector<std::uint8_t>& unpacked,
                    const ZipSpanOptions& options = {});

// Bytes of a given size that compress somewhat, as program files do; each
// seed gives other bytes.
std::vector<std::uint8_t> fileLikeBytes(std::size_t size, std::uint32_t seed);

// Raw deflate of the bytes at zlib's default level.
std::vector<std::uint8_t> rawDeflate(const std::vector<std::uint8_t>& bytes);

} // namespace varnel::test
