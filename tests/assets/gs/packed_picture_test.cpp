/*
 * Checks the unpacking of compressed pictures and the reading of the transfer chains inside them.
 * A stream starts with its number of distance bits d, followed by groups: a flag byte, then up to
 * seven items. The highest set bit of the flag byte ends the group's list; the bits below it,
 * lowest first, mark a literal byte with 1 and a match with 0. A match is a big-endian word with
 * the distance in its low d bits and the length above them, and a flag byte of 0 ends the stream.
 * The unpacked bytes are a chain that becomes either one sheet or a run of pictures paired with
 * palettes.
 */
#include "assets/gs/packed_picture.hpp"

#include "assets/gs/gs_fixtures.hpp"
#include "core/bytes.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

namespace emit = varnel::test::gs;
using emit::Bytes;
using gs::testing::cat;
using gs::testing::pattern;

// A stream from items in groups of seven under sentinel flag bytes.
struct Item {
    // For a literal only the low byte of value is written. For a match the whole word is, and the
    // caller must have built it for the same d that goes to itemStream.
    bool literal;
    std::uint16_t value; // the byte, or the match word
};

// Builds streams by hand, independently of packPicture, so that the reader can be given words of
// the caller's choosing, including fields of 0.
Bytes itemStream(std::uint8_t d, const std::vector<Item>& items) {
    Bytes out{d};
    for (std::size_t at = 0; at < items.size(); at += 7) {
        const std::size_t n = std::min<std::size_t>(7, items.size() - at);
        // The end mark sits just above the flags of the n items. Seven items put it in bit 7,
        // which is why a group holds no more: seven literals give 0xFF.
        std::uint8_t flags = static_cast<std::uint8_t>(1u << n);
        for (std::size_t k = 0; k < n; ++k)
            if (items[at + k].literal) flags |= static_cast<std::uint8_t>(1u << k);
        out.push_back(flags);
        for (std::size_t k = 0; k < n; ++k) {
            const Item& item = items[at + k];
            if (item.literal)
                out.push_back(static_cast<std::uint8_t>(item.value));
            else {
                test::putBe16(out, item.value);
            }
        }
    }
    // A flag byte of 0 has no end mark and closes the stream. Without it the reader refuses the
    // stream as cut short.
    out.push_back(0);
    return out;
}

TEST(PackedPicture, SentinelFlagBytes) {
    // With 15 distance bits the 16-bit match word still has one bit left for the length. With 16
    // it would have none, and that count is refused below.
    for (std::uint8_t d = 1; d <= 15; ++d) {
        const Bytes empty = {d, 0};
        auto out = unpackPicture(empty, 100);
        ASSERT_TRUE(out.ok) << int(d);
        EXPECT_TRUE(out.value.empty());
    }
    // The three cut streams differ in where they stop: after a complete group, before a literal,
    // and between the two bytes of a match. In the last stream a distance of 2 meets an output of
    // one byte.
    const std::pair<Bytes, std::string> refused[] = {
        {Bytes{12}, "the packed stream is shorter than its two header bytes"},
        {Bytes{0, 0}, "the packed stream's distance bits are 0"},
        {Bytes{16, 0}, "the packed stream's distance bits are 16"},
        {Bytes{12, 0x03, 0x41}, "the packed stream ends before its last flag byte"},
        {Bytes{12, 0x03}, "the packed stream ends inside a group"},
        {Bytes{12, 0x02, 0x40}, "the packed stream ends inside a match"},
        {Bytes{12, 0x05, 0x41, 0x40, 0x02, 0}, "a match reaches before the start of the output"},
    };
    for (const auto& [stream, text] : refused) EXPECT_EQ(unpackPicture(stream, 100).error, text);
    // The reader stops at the flag byte 0, so the bytes after it are neither read as items nor
    // reported. In the next stream the flag byte 1 is an end mark with no flags below it: a group
    // of no items.
    EXPECT_EQ(unpackPicture(Bytes{12, 0x03, 0x41, 0x00, 0xEE, 0xFF}, 100).value, Bytes{0x41});
    EXPECT_EQ(unpackPicture(Bytes{12, 0x01, 0x00}, 100).value, Bytes{});
    // The window: a distance equal to the output's size reaches its first byte; one more is refused.
    EXPECT_EQ(unpackPicture(Bytes{12, 0x0B, 'A', 'B', 0x20, 0x02, 0x00}, 100).value, (Bytes{'A', 'B', 'A', 'B'}));
    EXPECT_EQ(unpackPicture(Bytes{12, 0x0B, 'A', 'B', 0x20, 0x03, 0x00}, 100).error,
              "a match reaches before the start of the output");
    // One literal, then a match of distance 1 and length 4 (the word 0x4001): five copies.
    EXPECT_EQ(unpackPicture(Bytes{12, 0x05, 0x41, 0x40, 0x01, 0x00}, 100).value, Bytes(5, 0x41));
    // A full flag byte carries seven items, the next group follows it.
    const Bytes seven = {12, 0xFF, 1, 2, 3, 4, 5, 6, 7, 0x03, 8, 0};
    EXPECT_EQ(unpackPicture(seven, 100).value, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    // Distance and length fields of 0 mean their largest values: 16 and 4096 with d = 4.
    Bytes literals;
    for (std::uint8_t i = 0; i < 16; ++i) literals.push_back(i);
    std::vector<Item> items;
    for (std::uint8_t v : literals) items.push_back({true, v});
    // The distance field of 0 means 16 here, so exactly sixteen literals must come first. With
    // fewer, the match would reach before the start of the output.
    items.push_back({false, 0x0000});
    auto far = unpackPicture(itemStream(4, items), 10000);
    ASSERT_TRUE(far.ok) << far.error;
    ASSERT_EQ(far.value.size(), 16u + 4096u);
    // The match is far longer than its distance, so it reads bytes that it has itself just
    // written. The copy must go forward byte by byte, which repeats the sixteen literals.
    for (std::size_t k = 16; k < far.value.size(); ++k) ASSERT_EQ(far.value[k], far.value[k - 16]);
}

TEST(PackedPicture, TheLimitBoundsMatches) {
    // Literal then a match of length 4: an output of exactly 5 is within a limit of 5.
    const Bytes stream = {12, 0x05, 0x41, 0x40, 0x01, 0x00};
    EXPECT_TRUE(unpackPicture(stream, 5).ok);
    // The limit is itself an allowed size: five bytes pass with 5 and are refused with 4.
    EXPECT_EQ(unpackPicture(stream, 4).error, "the expanded picture is over 4 bytes");
    // With the entry's 16 MiB limit: one literal, 4095 matches of 4096 and one of 4095
    // end exactly at 16,777,216 bytes; one more match of 2 is refused.
    std::vector<Item> items{{true, 7}};
    // With d = 4 the word 0x0001 has distance 1 and a length field of 0, which stands for 4096.
    // The output is 1 + 4095 * 4096 + 4095 = 16,777,216 bytes.
    for (int i = 0; i < 4095; ++i) items.push_back({false, 0x0001});
    items.push_back({false, static_cast<std::uint16_t>(4095u << 4 | 1)});
    auto exact = unpackPicture(itemStream(4, items), 0x1000000);
    ASSERT_TRUE(exact.ok) << exact.error;
    EXPECT_EQ(exact.value.size(), 0x1000000u);
    items.push_back({false, static_cast<std::uint16_t>(2u << 4 | 1)});
    // The entry reader puts the given name in front of the unpacker's message. The unpacked bytes
    // are no transfer chain either, so the expansion must fail before any chain is read.
    EXPECT_EQ(readPackedPictureEntry(itemStream(4, items), "the opening's picture 3").error,
              "the opening's picture 3: the expanded picture is over 16777216 bytes");
}

TEST(PackedPicture, TheEncoderRoundTrips) {
    Bytes data;
    // Runs of seven equal bytes repeat every 91 bytes, with a jump of 200 at every 97th byte to
    // break them. A window of 16 bytes reaches only within neighbouring runs, while 256 and 4096
    // also reach the previous repeat. The largest value, 212, still fits a byte.
    for (int i = 0; i < 5000; ++i) data.push_back(static_cast<std::uint8_t>((i / 7) % 13 + (i % 97 == 0 ? 200 : 0)));
    for (std::uint32_t d : {4u, 8u, 12u}) {
        auto out = unpackPicture(emit::packPicture(data, d), 1u << 20);
        ASSERT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.value, data) << d;
    }
}

TEST(PackedPicture, SheetsPlacePicturesAtTheirTransfers) {
    const auto a = pattern(16, 0x00FFFFFF, 1), b = pattern(4, 0x00FFFFFF, 2);
    // Two pictures with different base blocks and places: 4 x 4 at (0, 0) and 2 x 2 at (8, 4).
    const Bytes chain = emit::dmaChain(cat({emit::imageTransfer(10, 1, emit::kPSMCT24, 0, 0, 4, 4, a),
                                            emit::imageTransfer(20, 1, emit::kPSMCT24, 8, 4, 2, 2, b)}));
    auto sheet = readPackedPictures(chain, "ending");
    ASSERT_TRUE(sheet.ok) << sheet.error;
    // The canvas reaches to the far corner of the outermost picture: 8 + 2 wide and 4 + 2 high.
    EXPECT_EQ(sheet.value.canvas.width, 10u);
    EXPECT_EQ(sheet.value.canvas.height, 6u);
    ASSERT_EQ(sheet.value.cells.size(), 2u);
    // The cell holds the palette block, 0 for a picture without one, then x, y, width, height and
    // the block of the picture.
    EXPECT_EQ(sheet.value.cells[1], (PictureCell{0, 8, 4, 2, 2, 20}));
    const auto& rgba = sheet.value.canvas.rgba;
    auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        return core::loadLe32(&rgba[(static_cast<std::size_t>(y) * 10 + x) * 4]);
    };
    // The 24-bit source has no alpha, so a placed pixel gets 255. Pixels that no transfer covers,
    // such as (5, 0), stay 0 in all four bytes, which tells a gap from black.
    EXPECT_EQ(pixel(1, 2), a[2 * 4 + 1] | 0xFF000000u);
    EXPECT_EQ(pixel(9, 5), b[3] | 0xFF000000u);
    EXPECT_EQ(pixel(5, 0), 0u);
    EXPECT_EQ(pixel(9, 0), 0u);
    // Packed, through the entry reader, the same sheet.
    auto packed = readPackedPictureEntry(emit::packPicture(chain), "ending");
    ASSERT_TRUE(packed.ok) << packed.error;
    EXPECT_EQ(packed.value.canvas.rgba, rgba);
}

TEST(PackedPicture, RunsPairPalettes) {
    const auto indices = pattern(6, 0xF);
    const auto palette = pattern(16, 0x80FFFFFF, 8);
    const Bytes chain = emit::dmaChain(
        cat({emit::imageTransfer(30, 2, emit::kPSMT4, 2, 1, 3, 2, indices), emit::paletteTransfer(40, palette)}));
    auto run = readPictureRun(chain, "textures");
    ASSERT_TRUE(run.ok) << run.error;
    // Two transfers give one picture: the palette joins the picture before it and does not count
    // as an entry of its own.
    ASSERT_EQ(run.value.size(), 1u);
    EXPECT_EQ(run.value[0].cell, (PictureCell{40, 2, 1, 3, 2, 30}));
    // The first index is 97 & 0xF = 1, and palette entry 1 is 0x80377CB9. Red is therefore 0xB9,
    // and the alpha 128 widens to 255.
    const std::uint32_t first = palette[indices[0]];
    EXPECT_EQ(run.value[0].picture.rgba[0], first & 0xFF);
    EXPECT_EQ(run.value[0].picture.rgba[3], 255);
    EXPECT_EQ(readPictureRun(emit::dmaTag(0, 7), "textures").error,
              "textures: course texture chain, tag at offset 0x0: a tag that is neither \"cnt\" nor \"ret\"");
    // The order matters: a palette belongs to the picture it follows, so one at the head of the
    // chain has nothing to join and is refused.
    EXPECT_EQ(readPackedPictures(emit::dmaChain(emit::paletteTransfer(40, palette)), "textures").error,
              "textures: transfer 0 is a palette with no picture before it");
}

} // namespace
} // namespace varnel::assets
