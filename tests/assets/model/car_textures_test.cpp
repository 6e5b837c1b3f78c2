/*
 * Checks the path of a car's textures from file bytes to pictures. A texture file has a header and
 * six sections, each with a palette at byte 64 and a DMA chain at byte 1088; the header reader
 * finds the sections, the section reader flattens a chain into GIF data, and replaying that data
 * fills the image memory from which pictures are taken. Painting edits the file in place before
 * its chains are read: colour ramps go into the palettes and racing number glyphs into the chains.
 * The tests build files with helpers or by hand and compare exact bytes and messages.
 */
#include "assets/model/car_chains.hpp"
#include "assets/model/car_paint.hpp"
#include "assets/model/car_textures.hpp"

#include "assets/game/executable.hpp"
#include "assets/gs/image_memory.hpp"
#include "core/bytes.hpp"
#include "core/text.hpp"
#include "support/car_builders.hpp"
#include "support/course_builders.hpp"
#include "support/gs_emit.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

namespace emit = test::gs;
using test::cars::Bytes;
using test::course::set32;

// A texture file whose sections hold only a closing tag.
Bytes plainTextureFile() {
    std::array<Bytes, 6> chains;
    for (auto& chain : chains) chain = test::cars::retTag();
    return test::cars::carTextureFile(chains);
}

TEST(CarTextureFile, Header) {
    const Bytes file = plainTextureFile();
    auto header = readCarTextureHeader(file);
    ASSERT_TRUE(header.ok) << header.error;
    EXPECT_EQ(header.value.offsets[0], 32u);
    const std::string start = "a car texture file must start with the section count 6";
    // The header is 28 bytes, the count and six offsets. One byte less gives the same message as a
    // wrong count.
    EXPECT_EQ(readCarTextureHeader(std::span(file).first(27)).error, start);
    for (std::uint32_t count : {5u, 7u}) {
        Bytes other = file;
        set32(other, 0, count);
        EXPECT_EQ(readCarTextureHeader(other).error, start);
    }
    Bytes same = file;
    // Section s has its offset at byte 4 + 4 * s, so byte 12 is section 2. Two equal starts are
    // refused: the offsets must strictly rise.
    set32(same, 12, header.value.offsets[1]);
    EXPECT_EQ(readCarTextureHeader(same).error, "section 2 of a car texture file starts at 0x" +
                                                    core::formatText("%x", header.value.offsets[1]) +
                                                    ", outside the file or out of order");
    Bytes low = file;
    // 27 lies inside the 28-byte header, so even the first section has a lower bound.
    set32(low, 4, 27);
    EXPECT_EQ(readCarTextureHeader(low).error,
              "section 0 of a car texture file starts at 0x1b, outside the file or out of order");

    // A last section of exactly 1088 bytes passes the header, but its chain has no room for a tag.
    Bytes tight = file;
    // 1088 is the 64-byte head plus the 1024-byte palette. The chain would start exactly at the
    // file's end, and the message gives that offset.
    tight.resize(header.value.offsets[5] + 1088);
    EXPECT_TRUE(readCarTextureHeader(tight).ok);
    EXPECT_EQ(readCarTextureSection(tight, 5, nullptr).error,
              "car texture section 5: car chain, tag at file offset 0x" +
                  core::formatText("%x", header.value.offsets[5] + 1088) + ": the chain ends before its closing tag");
    EXPECT_EQ(readCarTextureSection(file, 6, nullptr).error, "car texture section 6: a car texture file has 6");
    // A lone closing tag is a valid chain that sends nothing, so the result is empty without being
    // an error.
    EXPECT_TRUE(readCarTextureSection(file, 4, nullptr).value.empty());
}

TEST(CarTextureFile, SectionChainsSendTheirOwnPalette) {
    // The synthetic section's chain sends its palette with a "ref" to offset 64 of the section.
    const Bytes file = test::cars::syntheticCarTextureFile(1, 0);
    auto gif = readCarTextureSection(file, 4, nullptr);
    ASSERT_TRUE(gif.ok) << gif.error;
    const std::uint32_t section = readCarTextureHeader(file).value.offsets[4];
    const Bytes palette(file.begin() + section + 64, file.begin() + section + 1088);
    // The palette is the last thing the chain sends, so it must be the final 1024 bytes of the
    // flattened data.
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), gif.value.end() - 1024));
}

gs::ImageMemory memoryWithTexture() {
    gs::ImageMemory memory(0);
    // All 256 texels are index 5, and palette entry k carries k in its low bits, so a looked-up
    // colour tells which entry it came from.
    Bytes gif = emit::imageTransfer(0x1A90, 2, emit::kPSMT8, 0, 0, 16, 16, std::vector<std::uint32_t>(256, 5));
    std::vector<std::uint32_t> palette(256);
    for (std::uint32_t k = 0; k < 256; ++k) palette[k] = 0x40000000u | k;
    test::cars::Bytes more = emit::paletteTransfer(0x1E80, palette);
    // Texels and palette go into one buffer and are replayed as a single chain.
    gif.insert(gif.end(), more.begin(), more.end());
    const std::span<const std::uint8_t> chains[] = {gif};
    EXPECT_TRUE(replayChains(chains, memory).ok);
    return memory;
}

TextureKey key8(std::uint16_t block, std::uint16_t palette) {
    TextureKey key;
    key.baseBlock = block;
    // Block, buffer width and format must agree with the upload in memoryWithTexture, because
    // together they decide where each texel lies. The exponents of 4 give 2^4 = 16 texels a side.
    key.bufferWidth = 2;
    key.format = gs::TextureFormat::PSMT8;
    key.widthExponent = 4;
    key.heightExponent = 4;
    key.paletteBlock = palette;
    return key;
}

TEST(CarTextureFile, CacheFormatsAndArea) {
    const gs::ImageMemory memory = memoryWithTexture();
    auto picture = carTexturePicture(memory, key8(0x1A90, 0x1E80));
    ASSERT_TRUE(picture.ok) << picture.error;
    EXPECT_EQ(picture.value.width, 16u);
    // Index 17 is the texel at (1, 1) of a picture 16 wide. The palette keeps its alpha of 0x40
    // here; no widening happens at this stage.
    EXPECT_EQ(picture.value.indices[17], 5);
    EXPECT_EQ(picture.value.palette[5], 0x40000005u);

    TextureKey key = key8(0x1A90, 0x1E80);
    for (auto format : {gs::TextureFormat::PSMCT24, gs::TextureFormat::PSMT8H}) {
        key.format = format;
        EXPECT_EQ(carTexturePicture(memory, key).error, "car texture: a texel format the cache does not serve");
    }
    // 32-bit texels are accepted, so the error that follows comes from the palette format, which
    // is checked even for a texel format that uses no palette.
    key.format = gs::TextureFormat::PSMCT32;
    key.paletteFormat = gs::PaletteFormat::PSMCT16;
    EXPECT_EQ(carTexturePicture(memory, key).error, "car texture: a palette that is not 32-bit colour");
    // 0x1A7F is 6783, the block named in the message. The next line keeps the texels good and
    // moves only the palette.
    EXPECT_EQ(carTexturePicture(memory, key8(0x1A7F, 0x1E80)).error.rfind("texture: texels from block 6783", 0), 0u);
    EXPECT_EQ(carTexturePicture(memory, key8(0x1A90, 0x1F00)).error.rfind("texture: palette entry 0", 0), 0u);
}

TEST(CarChains, BadReferencesLeaveTheMemoryUntouched) {
    CarChainSources sources;
    // This fill changes the memory when it is replayed. Each bad list below names it first, so
    // unchanged bytes prove that all references are checked before any chain runs.
    sources.bundleChains.push_back(emit::spriteFill(0, 1, 0, 0, 8, 8, 0xFFFFFFFF, 0x07FF0000 | (0x7FFull << 48)));
    gs::ImageMemory memory(0xAB);
    const std::vector<std::uint8_t> before(memory.bytes().begin(), memory.bytes().end());
    // A reference is a source and a chain number. Source 1 ends at chain 5, which is accepted
    // further down.
    const ChainRef sectionSix[] = {{0, 0}, {1, 6}};
    EXPECT_EQ(replayNamedChains(sources, sectionSix, memory).error, "the car has no chain 6 of source 1");
    const ChainRef sourceThree[] = {{0, 0}, {3, 0}};
    EXPECT_EQ(replayNamedChains(sources, sourceThree, memory).error, "the car has no chain 0 of source 3");
    const ChainRef bundleOne[] = {{0, 1}};
    EXPECT_EQ(replayNamedChains(sources, bundleOne, memory).error, "the car has no chain 1 of source 0");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), memory.bytes().begin()));
    EXPECT_TRUE(replayNamedChains(sources, {}, memory).ok);

    const ChainRef good[] = {{0, 0}, {1, 5}, {2, 0}};
    // Source 2 has no chains until one is added. An empty chain is enough for the reference to
    // hold, and replaying it does nothing.
    sources.partSetChains.push_back({});
    EXPECT_TRUE(replayNamedChains(sources, good, memory).ok);
    EXPECT_FALSE(std::equal(before.begin(), before.end(), memory.bytes().begin()));

    const Bytes broken = emit::packedWrites(std::vector<emit::RegisterWrite>{{0x50, 0}, {0x53, 0}});
    // The empty chain at place 0 passes, so the error must name place 1: the number is the
    // position in the list.
    const std::span<const std::uint8_t> chains[] = {{}, broken};
    EXPECT_EQ(replayChains(chains, memory).error.rfind("chain 1 of the context: ", 0), 0u);
}

TEST(CarPaint, ColourEntries) {
    // Entry 215 is the last before model 12 begins at 216. From there the variant does not count,
    // and the models follow six entries apart: model 17, colour 5 is 216 + 5 * 6 + 5 = 251. Model
    // 18 would begin at 252, one past the end.
    EXPECT_EQ(carColourEntry(11, 5, 2).value, 215u);
    EXPECT_EQ(carColourEntry(12, 2, 0).value, 216u);
    EXPECT_EQ(carColourEntry(12, 0, 0).value, 216u);
    EXPECT_EQ(carColourEntry(17, 0, 5).value, 251u);
    EXPECT_EQ(carColourEntry(18, 0, 0).error, "the colour entry 252 is past the 252 of the course pack");
    EXPECT_EQ(carColourEntry(3, 1, -1).error, "a car colour entry for model 3, variant 1, colour -1");
}

struct PaintFixture : ::testing::Test {
    test::SyntheticDisc disc;
    // Four colours as red, green, blue. The expected palette values further down are worked out
    // from these numbers.
    CarColours colours{{{{{200, 0, 8}}, {{0, 160, 16}}, {{40, 40, 40}}, {{255, 255, 255}}}}};
    void SetUp() override { test::cars::putCarTables(disc); }
    std::uint32_t paletteEntry(const Bytes& file, std::uint32_t section, std::uint32_t entry) {
        // The palette begins 64 bytes into the section, and an entry is 4 bytes with red lowest
        // and alpha highest.
        return core::loadLe32(file.data() + readCarTextureHeader(file).value.offsets[section] + 64 + 4 * entry);
    }
};

TEST_F(PaintFixture, RampsInEverySection) {
    Bytes file = plainTextureFile();
    // Five rows of six ramps, each byte the first palette entry of an eight-entry ramp. The bytes
    // left at 0 all paint entries 0 to 7, away from the entries checked here.
    std::array<std::uint8_t, 30> order{};
    order[0] = 248;         // row 0, ramp 0: colour 0 toward colour 2
    order[6 * 4 + 1] = 100; // row 4, ramp 1: colour 2 toward colour 1, alpha 0
    auto header = readCarTextureHeader(file).value;
    ASSERT_TRUE(paintRamps(file, header, colours, order).ok);
    for (std::uint32_t section = 0; section < 6; ++section) {
        EXPECT_EQ(paletteEntry(file, section, 248), 0x80080000u | 200u) << section;
        // Entry c + 7: one eighth of "from" and seven eighths of "to".
        EXPECT_EQ(paletteEntry(file, section, 255), 0x80000000u | 36u << 16 | 35u << 8 | 60u) << section;
        EXPECT_EQ(paletteEntry(file, section, 100) >> 24, 0u);
    }
    // A ramp from 249 would end at entry 256, one past the palette. The offset in the message is
    // 249 * 4 = 996.
    order[5] = 249;
    EXPECT_EQ(paintRamps(file, header, colours, order).error, "a ramp of the paint leaves its palette (offset 996)");
}

// Builds a file in which each section's chain has four number packets behind a chosen count of
// filler units. Moving the packets this way shows that the painter finds them by walking the chain
// and not at a fixed offset.
Bytes numberFile(std::uint32_t leadingUnits) {
    std::array<Bytes, 6> chains;
    for (std::uint32_t s = 0; s < 6; ++s) {
        Bytes chain;
        for (std::uint32_t u = 0; u < leadingUnits; ++u) {
            // A "cnt" of two quadwords, then an empty "cnt": 64 bytes.
            Bytes unit = test::cars::cntTag(2);
            unit.resize(48, 0);
            Bytes empty = test::cars::cntTag(0);
            unit.insert(unit.end(), empty.begin(), empty.end());
            chain.insert(chain.end(), unit.begin(), unit.end());
        }
        for (std::uint32_t k = 0; k < 4; ++k) {
            // Packets alternate between 0 and 16 in the second argument. After painting, the even
            // ones hold the units digit and the odd ones the tens digit.
            Bytes packet = test::cars::numberPacket(0x1AB0, 16 * (k % 2), 8, 0);
            chain.insert(chain.end(), packet.begin(), packet.end());
        }
        Bytes ret = test::cars::retTag();
        chain.insert(chain.end(), ret.begin(), ret.end());
        chains[s] = chain;
    }
    return test::cars::carTextureFile(chains);
}

TEST_F(PaintFixture, NumberPackets) {
    const ExecutableImage exe = disc.executableImage();
    const ReleaseRow& row = disc.row();
    for (std::uint32_t units : {0u, 3u}) {
        // Only the last two digits are drawn: 123 gives 3 and 2. A number below ten still gets a 0
        // as its tens digit.
        for (auto [number, units_, tens] : {std::tuple{7u, 7u, 0u}, std::tuple{123u, 3u, 2u}}) {
            Bytes file = numberFile(units);
            ASSERT_TRUE(paintCarTextures(file, CarPaint{colours, number, true}, exe, row).ok);
            const auto header = readCarTextureHeader(file).value;
            // Only sections 0 to 2 carry the number, and each takes its glyphs from a base address
            // of its own.
            for (std::uint32_t m = 0; m < 3; ++m) {
                const std::uint32_t base = core::loadLe32(exe.span(row.numberGlyphBases + 4 * m, 4).data());
                const std::uint64_t p = header.offsets[m] + 1088 + 64 * units;
                for (std::uint32_t k = 0; k < 4; ++k) {
                    const std::uint8_t* packet = file.data() + p + 128 * k;
                    // A packet is 128 bytes. Its "cnt" tag covers 6 quadwords up to byte 112, the
                    // last of them a GIF tag for 8 quadwords of image data with the end bit set;
                    // the "ref" tag at 112 then sends those 8 quadwords.
                    EXPECT_EQ(core::loadLe32(packet), 0x10000006u);
                    EXPECT_EQ(core::loadLe32(packet + 96), 8u | 0x8000u);
                    EXPECT_EQ(core::loadLe32(packet + 112), 8u | 0x30000000u);
                    // A glyph is 8 quadwords, or 128 bytes, so the digit 7 lies at base + 896.
                    EXPECT_EQ(core::loadLe32(packet + 116), base + (k % 2 == 0 ? units_ : tens) * 8 * 16);
                }
                // Painted, the section's chain takes its glyphs from the executable.
                auto gif = readCarTextureSection(file, m, &exe);
                // The "ref" addresses now point into the executable, so the reader needs the
                // image; for a file whose blocks are all its own, a null pointer is enough.
                ASSERT_TRUE(gif.ok) << gif.error;
            }
            // Section 3 has the same packets, but its address word must still be the 0 it was
            // built with.
            EXPECT_EQ(core::loadLe32(file.data() + header.offsets[3] + 1088 + 64 * units + 116), 0u);
        }
    }
}

TEST_F(PaintFixture, NumbersNeedTheirTablesAndRoom) {
    test::SyntheticDisc bare;
    test::cars::putCarTables(bare);
    // Without the glyph tables: the number fails, no number reads nothing of them.
    test::SyntheticDisc noGlyphs;
    for (std::uint32_t k = 0; k < 30; ++k) noGlyphs.put8(noGlyphs.row().paintRampOrder + k, 0);
    ReleaseRow row = noGlyphs.row();
    row.numberGlyphBases = 0x10; // below the executable's segment
    const ExecutableImage exe = noGlyphs.executableImage();
    Bytes file = numberFile(0);
    // The ramps are painted even without a number, so the ramp order must be readable while the
    // glyph address may be bad.
    EXPECT_TRUE(paintCarTextures(file, CarPaint{colours, 5, false}, exe, row).ok);
    EXPECT_EQ(paintCarTextures(file, CarPaint{colours, 5, true}, exe, row).error,
              "the number's glyph tables: executable: a read of 4 bytes at 0x10 is not in the bytes the file holds");
    ReleaseRow noRamps = noGlyphs.row();
    // Here the number is off and the paint still fails, because the ramp order is needed for any
    // paint.
    noRamps.paintRampOrder = 0x20;
    EXPECT_EQ(paintCarTextures(file, CarPaint{colours, 5, false}, exe, noRamps).error,
              "the executable does not hold the paint's ramp order at 0x20");

    // Sections crowded at the file's end: section 0's chain has fewer than 512 bytes.
    Bytes small(37 + 1088 + 16, 0);
    set32(small, 0, 6);
    for (std::uint32_t s = 0; s < 6; ++s) set32(small, 4 + 4 * s, 32 + s);
    const ExecutableImage tables = bare.executableImage();
    EXPECT_EQ(paintCarTextures(small, CarPaint{colours, 5, true}, tables, bare.row()).error,
              "section 0 has no room for the number's packets");
}

// Typed from the file's tables: six sections of 1152 bytes from offset 32, each
// a 64-byte head, a 1024-byte palette, then a chain of a "cnt" tag with one
// quadword of its own, a "ref" tag that sends the section's first palette
// quadword (ADDR 64, from the section's start) and a "ret" tag.
TEST(CarTextureFile, HandAssembled) {
    constexpr std::uint32_t kStride = 1152;
    Bytes file(32 + 6 * kStride, 0);
    const std::uint8_t head[28] = {
        0x06, 0x00, 0x00, 0x00, // six sections
        0x20, 0x00, 0x00, 0x00, // 32
        0xA0, 0x04, 0x00, 0x00, // 32 + 1152
        0x20, 0x09, 0x00, 0x00, // 32 + 2 * 1152
        0xA0, 0x0D, 0x00, 0x00, //
        0x20, 0x12, 0x00, 0x00, //
        0xA0, 0x16, 0x00, 0x00, // 32 + 5 * 1152
    };
    std::copy(std::begin(head), std::end(head), file.begin());
    for (std::uint32_t n = 0; n < 6; ++n) {
        const std::uint32_t s = 32 + n * kStride;
        // Each section gets its own 16 palette bytes, from 0x80 up to 0xDF for the last one, so a
        // block taken from the wrong section shows in the output.
        for (std::uint32_t k = 0; k < 16; ++k) file[s + 64 + k] = static_cast<std::uint8_t>(0x80 + 16 * n + k);
        // The 0xEE bytes fill the upper half of the tags and must not reach the output, since only
        // the blocks the tags describe are sent. The closing tag's address of 0x77 bytes must be
        // ignored as well.
        const std::uint8_t chain[64] = {
            0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, // cnt 1
            0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, //
            0x01, 0x00, 0x00, 0x30, 0x40, 0x00, 0x00, 0x00, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, // ref 1 @64
            0x00, 0x00, 0x00, 0x60, 0x77, 0x77, 0x77, 0x77, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // ret
        };
        std::copy(std::begin(chain), std::end(chain), file.begin() + s + 1088);
        file[s + 1088 + 16] = static_cast<std::uint8_t>(n); // the cnt block's first byte names the section
    }

    auto header = readCarTextureHeader(file);
    ASSERT_TRUE(header.ok) << header.error;
    EXPECT_EQ(header.value.offsets[5], 32u + 5 * kStride);
    for (std::uint32_t n = 0; n < 6; ++n) {
        auto gif = readCarTextureSection(file, n, nullptr);
        ASSERT_TRUE(gif.ok) << gif.error;
        // The output is the "cnt" block followed by the "ref" block, 32 bytes in chain order with
        // no tag between them.
        Bytes expected = {static_cast<std::uint8_t>(n), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        for (std::uint32_t k = 0; k < 16; ++k) expected.push_back(static_cast<std::uint8_t>(0x80 + 16 * n + k));
        EXPECT_EQ(gif.value, expected) << "section " << n;
    }

    // The last section's "ref" reaching past the file names its tag's offset.
    Bytes past = file;
    // The "ref" tag is 32 bytes into the chain and its address word 4 further, hence 36. The tag's
    // own offset is 5792 + 1088 + 32 = 6912, the 0x1b00 of the message.
    set32(past, 32 + 5 * kStride + 1088 + 36, kStride); // ADDR: the section's start plus 1152, the file's end
    EXPECT_EQ(readCarTextureSection(past, 5, nullptr).error,
              "car texture section 5: car chain, tag at file offset 0x1b00: a block neither the executable nor the "
              "file holds");
    // Each section's chain is judged alone, so a bad last section does not stop the one before it.
    EXPECT_TRUE(readCarTextureSection(past, 4, nullptr).ok);
    // Sections out of order fail at the later one.
    Bytes order = file;
    // Section 2 gets the start of section 1, 32 + 1152 = 0x4a0.
    set32(order, 12, 32 + kStride);
    EXPECT_EQ(readCarTextureHeader(order).error,
              "section 2 of a car texture file starts at 0x4a0, outside the file or out of order");
}

} // namespace
} // namespace varnel::assets
