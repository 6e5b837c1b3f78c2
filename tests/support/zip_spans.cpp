/*
 * Builds one zip entry's local header and data in memory, along with the sizes and digest a test
 * checks against. makeZipSpan packs the bytes with rawDeflate when the method asks for it, then
 * appends the header fields in the order the format fixes. fileLikeBytes supplies repeatable
 * input.
 */
#include "support/zip_spans.hpp"

#include "core/sha256.hpp"

#include <stdexcept>

#include <zlib.h>

namespace varnel::test {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, so 0x04034B50 is written as 50 4B 03 04, the "PK" signature.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace

std::vector<std::uint8_t> rawDeflate(const std::vector<std::uint8_t>& bytes) {
    z_stream stream{};
    // Negative window bits leave out zlib's own header and checksum, as zip entries require.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives room for the worst case, so a single Z_FINISH call can complete.
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Comes before the check so that zlib's state is freed on failure too.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return out;
}

std::vector<std::uint8_t> fileLikeBytes(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> out(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps, so a seed gives the same bytes on each run.
        state = state * 1103515245u + 12345u;
        // A quarter noise, the rest runs of small values: deflated to about half.
        out[i] = (state >> 29) < 2 ? static_cast<std::uint8_t>(state >> 16) : static_cast<std::uint8_t>(i / 64 % 7);
    }
    return out;
}

ZipSpan makeZipSpan(const std::string& entryPath, const std::vector<std::uint8_t>& unpacked,
                    const ZipSpanOptions& options) {
    ZipSpan span;
    span.entryPath = entryPath;
    span.unpackedSize = unpacked.size();
    // Any method but 8 keeps the bytes as they are, though the header still records the number
    // given.
    const std::vector<std::uint8_t> data = options.method == 8 ? rawDeflate(unpacked) : unpacked;
    span.storedSize = data.size();
    const std::string& path = options.headerPath.empty() ? entryPath : options.headerPath;
    auto& out = span.bytes;
    put32(out, 0x04034B50);
    put16(out, 20); // version needed
    put16(out, 0);  // flags
    put16(out, options.method);
    put16(out, 0); // time
    put16(out, 0); // date
    // The checksum covers the unpacked bytes even when the data is deflated.
    put32(out, static_cast<std::uint32_t>(crc32(0, unpacked.data(), static_cast<uInt>(unpacked.size()))));
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, static_cast<std::uint32_t>(unpacked.size()));
    // These two lengths end the 30-byte fixed header; a reader needs them to find where the data
    // starts.
    put16(out, static_cast<std::uint32_t>(path.size()));
    put16(out, static_cast<std::uint32_t>(options.extra.size()));
    out.insert(out.end(), path.begin(), path.end());
    out.insert(out.end(), options.extra.begin(), options.extra.end());
    out.insert(out.end(), data.begin(), data.end());
    core::Sha256 digest;
    digest.update(unpacked.data(), unpacked.size());
    span.digest = core::sha256Hex(digest.final());
    return span;
}

} // namespace varnel::test
