#include "core/png.hpp"

#include "core/files.hpp"
#include "core/text.hpp"

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace varnel::core {
namespace {

constexpr std::size_t kStoredBlockMax = 65535;
// A PNG chunk's data length is at most 2^31 - 1 bytes.
constexpr std::uint64_t kChunkMax = 0x7FFFFFFF;

std::uint8_t* putBigEndian32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
    return out + 4;
}

// CRC-32 of a chunk's type and data, which start at `typeAt`.
std::uint32_t chunkCrc(const std::uint8_t* typeAt, std::size_t dataSize) {
    std::uint32_t crc = static_cast<std::uint32_t>(::crc32(0L, Z_NULL, 0));
    const std::uint8_t* p = typeAt;
    std::size_t left = 4 + dataSize;
    while (left > 0) { // zlib takes 32-bit lengths
        const auto piece = static_cast<uInt>(left < (1u << 30) ? left : (1u << 30));
        crc = static_cast<std::uint32_t>(::crc32(crc, p, piece));
        p += piece;
        left -= piece;
    }
    return crc;
}

Outcome<Done> writeWhole(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    const auto failure = [&path](int error) {
        return Outcome<Done>::failure("writePng: cannot write " + shownText(path.native(), std::string::npos) + ": " +
                                      systemErrorText(error));
    };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return failure(errno);
    const bool written = writeAll(fd, bytes);
    const int writeError = written ? 0 : errno;
    if (::close(fd) != 0 && written) return failure(errno);
    if (!written) return failure(writeError);
    return Done{};
}

} // namespace

Outcome<Done> encodePng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
                        std::vector<std::uint8_t>& file) {
    // width * height fits 64 bits; the times four is checked before it is made.
    const std::uint64_t pixelCount = std::uint64_t{width} * height;
    if (pixelCount > std::numeric_limits<std::uint64_t>::max() / 4 || pixels.size() != pixelCount * 4)
        return Outcome<Done>::failure("writePng: the pixels are not width * height * 4 bytes");

    // The filtered image: each row a filter byte 0 and the row's bytes unchanged.
    const std::size_t rowBytes = std::size_t{width} * 4;
    const std::size_t filteredSize = std::size_t{height} * (1 + rowBytes);
    const std::size_t blockCount = filteredSize == 0 ? 1 : (filteredSize + kStoredBlockMax - 1) / kStoredBlockMax;
    const std::uint64_t streamSize = 2 + 5 * std::uint64_t{blockCount} + filteredSize + 4;
    if (streamSize > kChunkMax) return Outcome<Done>::failure("writePng: the picture is too large for one PNG chunk");

    file.resize(static_cast<std::size_t>(8 + 25 + 12 + streamSize + 12));
    std::uint8_t* out = file.data();
    static constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::memcpy(out, kSignature, 8);
    out += 8;

    std::uint8_t* chunk = out;
    out = putBigEndian32(out, 13);
    std::memcpy(out, "IHDR", 4);
    out = putBigEndian32(out + 4, width);
    out = putBigEndian32(out, height);
    *out++ = 8; // bit depth
    *out++ = 6; // truecolour with alpha
    *out++ = 0; // deflate
    *out++ = 0; // adaptive filtering (every row uses filter 0)
    *out++ = 0; // no interlace
    out = putBigEndian32(out, chunkCrc(chunk + 4, 13));

    chunk = out;
    out = putBigEndian32(out, static_cast<std::uint32_t>(streamSize));
    std::memcpy(out, "IDAT", 4);
    out += 4;
    *out++ = 0x78;
    *out++ = 0x01;
    // Stored blocks over the filtered image, which is made in place: the
    // Adler-32 runs over each block's bytes as they are laid down.
    uLong adler = ::adler32(0L, Z_NULL, 0);
    std::size_t position = 0; // in the filtered image
    do {
        const std::size_t length =
            filteredSize - position < kStoredBlockMax ? filteredSize - position : kStoredBlockMax;
        const bool last = position + length == filteredSize;
        *out++ = last ? 0x01 : 0x00;
        *out++ = static_cast<std::uint8_t>(length);
        *out++ = static_cast<std::uint8_t>(length >> 8);
        *out++ = static_cast<std::uint8_t>(~length);
        *out++ = static_cast<std::uint8_t>(~length >> 8);
        std::uint8_t* const blockData = out;
        for (std::size_t left = length; left > 0;) {
            const std::size_t row = position / (1 + rowBytes);
            const std::size_t column = position % (1 + rowBytes);
            if (column == 0) {
                *out++ = 0;
                ++position;
                --left;
                continue;
            }
            const std::size_t rowLeft = 1 + rowBytes - column;
            const std::size_t take = left < rowLeft ? left : rowLeft;
            std::memcpy(out, pixels.data() + row * rowBytes + (column - 1), take);
            out += take;
            position += take;
            left -= take;
        }
        adler = ::adler32(adler, blockData, static_cast<uInt>(length));
    } while (position < filteredSize);
    out = putBigEndian32(out, static_cast<std::uint32_t>(adler));
    out = putBigEndian32(out, chunkCrc(chunk + 4, static_cast<std::size_t>(streamSize)));

    chunk = out;
    out = putBigEndian32(out, 0);
    std::memcpy(out, "IEND", 4);
    putBigEndian32(out + 4, chunkCrc(chunk + 4, 0));
    return Done{};
}

Outcome<Done> writePng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint8_t> pixels) {
    std::vector<std::uint8_t> file;
    return writePng(path, width, height, pixels, file);
}

Outcome<Done> writePng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint8_t> pixels, std::vector<std::uint8_t>& file) {
    const auto encoded = encodePng(width, height, pixels, file);
    if (!encoded.ok) return encoded;
    return writeWhole(path, file);
}

} // namespace varnel::core
