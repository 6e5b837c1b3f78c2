/*
 * Writes PNG files into a temporary folder with writePng and checks them in three ways: byte by
 * byte at fixed offsets, by decoding them with libpng, and by inflating the IDAT data with zlib.
 * The offsets hold because the pixels go out as stored, uncompressed deflate blocks in one IDAT
 * chunk straight after IHDR, so file sizes can be worked out by hand. The remaining tests cover
 * refusals and failed writes, where the error text is compared in full, and the replacing of an
 * older file.
 */
#include "core/bytes.hpp"
#include "core/png.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace varnel::core {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Makes RGBA pixels whose channels depend on the position, so swapped channels, rows or columns
// show up in a comparison. Values wrap at 256: at x = 299 red is 43 and alpha is 212. A width or
// height of 0 gives an empty vector.
std::vector<std::uint8_t> gradient(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Widening y first makes the index arithmetic run in std::size_t instead of 32 bits.
            std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x * 7 + y * 13);
            p[3] = static_cast<std::uint8_t>(255 - x);
        }
    return pixels;
}

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    return loadBe32(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
}

// The IDAT chunk's data (the zlib stream): it follows the signature and IHDR.
std::string idatStream(const std::string& file) {
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, CRC 4), so the
    // IDAT length is at 33, its type at 37 and its data at 41. EXPECT is used because ASSERT needs
    // a function that returns void.
    EXPECT_EQ(file.substr(37, 4), "IDAT");
    return file.substr(41, bigEndian32(file, 33));
}

// ok stays false until both libpng steps succeed; before that, message holds the reason and the
// size stays 0 x 0.
struct Decoded {
    bool ok = false;
    std::string message;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// Reads the file with libpng, which checks the chunks' CRCs and the zlib stream.
Decoded decodeWithLibpng(const std::string& file) {
    Decoded out;
    png_image image;
    // libpng wants the struct zeroed and the version set before the first call, or it refuses the
    // image.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        out.message = image.message;
        return out;
    }
    // The format must be set before PNG_IMAGE_SIZE, which counts the channels from it: 4 bytes a
    // pixel here, so 300 x 200 needs 240,000 bytes.
    image.format = PNG_FORMAT_RGBA;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // This call releases libpng's state on success and on failure, as a failed begin does, so no
    // path here needs png_image_free.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        out.message = image.message;
        return out;
    }
    out.ok = true;
    out.width = image.width;
    out.height = image.height;
    return out;
}

TEST(WritePng, OnePixelIsSeventyThreeBytesLaidOutAsPng) {
    TempDir dir;
    const std::vector<std::uint8_t> pixel = {10, 20, 30, 40};
    ASSERT_TRUE(writePng(dir / "one.png", 1, 1, pixel).ok);
    const std::string file = test::readFile(dir / "one.png");
    // 8 for the signature, 25 for IHDR, 28 for IDAT (12 of framing, 16 of stream) and 12 for IEND
    // make 73. It is an ASSERT because substr(61) below would throw on a shorter file.
    ASSERT_EQ(file.size(), 73u);
    EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bigEndian32(file, 8), 13u);
    EXPECT_EQ(file.substr(12, 4), "IHDR");
    // Width 1 and height 1 in big-endian order, then bit depth 8, colour type 6 (RGBA), and 0 for
    // compression, filter and interlace.
    EXPECT_EQ(file.substr(16, 13), std::string("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13));
    // zlib header, one final stored block of 5 bytes, the filter byte and the pixel.
    EXPECT_EQ(idatStream(file).substr(0, 10), std::string("\x78\x01\x01\x05\x00\xfa\xff\x00\x0a\x14", 10));
    EXPECT_EQ(file.substr(61), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
    const Decoded decoded = decodeWithLibpng(file);
    ASSERT_TRUE(decoded.ok) << decoded.message;
    EXPECT_EQ(decoded.pixels, pixel);
}

TEST(WritePng, LibpngReadsBackTheSamePixels) {
    TempDir dir;
    // 300 x 200: 240,200 filtered bytes in four stored blocks whose borders fall inside rows.
    for (auto [width, height] : {std::pair<std::uint32_t, std::uint32_t>{300, 200}, {64, 255}, {7, 3}}) {
        const auto pixels = gradient(width, height);
        const fs::path path = dir / ("g" + std::to_string(width) + ".png");
        ASSERT_TRUE(writePng(path, width, height, pixels).ok);
        const std::string file = test::readFile(path);
        const Decoded decoded = decodeWithLibpng(file);
        ASSERT_TRUE(decoded.ok) << width << "x" << height << ": " << decoded.message;
        EXPECT_EQ(decoded.width, width);
        EXPECT_EQ(decoded.height, height);
        EXPECT_EQ(decoded.pixels, pixels) << width << "x" << height;
        // zlib too accepts the stream, Adler-32 included.
        const std::string stream = idatStream(file);
        // A filter byte precedes each row, hence 1 + width * 4 bytes a row: 7 x 3 gives 3 * 29 =
        // 87.
        std::vector<std::uint8_t> filtered(std::size_t{height} * (1 + width * 4));
        // uncompress reads size as the room available and overwrites it with the bytes produced,
        // so the comparison below catches a stream that is too short.
        uLongf size = filtered.size();
        ASSERT_EQ(uncompress(filtered.data(), &size, reinterpret_cast<const Bytef*>(stream.data()), stream.size()),
                  Z_OK);
        EXPECT_EQ(size, filtered.size());
    }
}

TEST(WritePng, StoredBlocksSplitAt65535FilteredBytes) {
    TempDir dir;
    // 64 x 255: 255 rows of 257 bytes are exactly 65,535 filtered bytes, one final block.
    ASSERT_TRUE(writePng(dir / "a.png", 64, 255, gradient(64, 255)).ok);
    std::string stream = idatStream(test::readFile(dir / "a.png"));
    // Zlib header 2, block header 5, the data, Adler-32 4.
    EXPECT_EQ(stream.size(), 2u + 5 + 65535 + 4);
    // The first byte is the final-block flag; then come the length 65,535 and its complement, both
    // low byte first.
    EXPECT_EQ(stream.substr(2, 5), std::string("\x01\xff\xff\x00\x00", 5));

    // 0 x 65536: 65,536 filter bytes, one byte more: a full block, then a final block of one byte.
    ASSERT_TRUE(writePng(dir / "b.png", 0, 65536, {}).ok);
    stream = idatStream(test::readFile(dir / "b.png"));
    ASSERT_EQ(stream.size(), 2u + 5 + 65535 + 5 + 1 + 4);
    // The flag is 0 here because another block follows. That block's length 1 is stored as 01 00
    // and its complement as fe ff.
    EXPECT_EQ(stream.substr(2, 5), std::string("\x00\xff\xff\x00\x00", 5));
    EXPECT_EQ(stream.substr(2 + 5 + 65535, 5), std::string("\x01\x01\x00\xfe\xff", 5));

    // An empty image still has one final block of no bytes.
    ASSERT_TRUE(writePng(dir / "c.png", 0, 0, {}).ok);
    stream = idatStream(test::readFile(dir / "c.png"));
    // The last four bytes are the Adler-32 of no data, which is 1.
    EXPECT_EQ(stream, std::string("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11));
}

TEST(WritePng, PixelsOfTheWrongSizeAreRefusedAndTheOldFileStays) {
    TempDir dir;
    const fs::path path = dir / "shot.png";
    test::writeFile(path, std::string_view("old picture"));
    const auto pixels = gradient(4, 4);
    // 4 x 4 pixels need 64 bytes; the sizes tried are 63, 68 and 0. The old text must survive each
    // refusal, so the size has to be checked before the file is touched.
    for (std::size_t size : {pixels.size() - 1, pixels.size() + 4, std::size_t{0}}) {
        const auto result = writePng(path, 4, 4, std::span(pixels.data(), size));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "writePng: the pixels are not width * height * 4 bytes");
        EXPECT_EQ(test::readFile(path), "old picture");
    }
    // Sizes whose product would wrap around 64 bits are refused, not written.
    const auto huge = writePng(path, 0xFFFFFFFFu, 0xFFFFFFFFu, std::span(pixels.data(), 4));
    EXPECT_EQ(huge.error, "writePng: the pixels are not width * height * 4 bytes");
    EXPECT_EQ(test::readFile(path), "old picture");
}

TEST(WritePng, AMissingFolderFailsAndIsNotMade) {
    TempDir dir;
    const fs::path path = dir / "missing" / "shot.png";
    const auto result = writePng(path, 1, 1, std::vector<std::uint8_t>{1, 2, 3, 4});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.kind, kPlainFailure);
    EXPECT_EQ(result.error, "writePng: cannot write " + path.string() + ": No such file or directory");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(WritePng, AFolderInThePlaceOfTheFileIsRefusedWithTheReason) {
    TempDir dir;
    const auto result = writePng(dir.path(), 1, 1, std::vector<std::uint8_t>{1, 2, 3, 4});
    EXPECT_EQ(result.error, "writePng: cannot write " + dir.path().string() + ": Is a directory");
}

TEST(WritePng, ReplacesAnExistingFile) {
    TempDir dir;
    const fs::path path = dir / "shot.png";
    test::writeFile(path, std::string(1000, 'x'));
    ASSERT_TRUE(writePng(path, 1, 1, std::vector<std::uint8_t>{1, 2, 3, 4}).ok);
    // The old file had 1000 bytes, so a size of 73 shows that none of its tail is left.
    EXPECT_EQ(fs::file_size(path), 73u);
}

} // namespace
} // namespace varnel::core
