/*
 * Checks the path from raw chain to finished pictures for the reflection and smoke files. Chains
 * are walked tag by tag, bundles select one chain through an offset table, and the decoded upload
 * is cut into pictures by the release row's layout. The builders upload texels whose index tells
 * which rows they came from, so a test can see that the right part was cut. Each file is tested
 * first from bytes alone and then through a synthetic disc, which adds the lookup of the entry.
 */
#include "assets/course/reflection_file.hpp"
#include "assets/model/car_chains.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/release_row.hpp"
#include "support/car_builders.hpp"
#include "support/course_builders.hpp"
#include "support/gs_emit.hpp"
#include "support/memory_file_system.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

namespace emit = test::gs;
using test::course::Bytes;
using test::course::set32;

using test::cars::bundleOf;
using test::cars::carChain;

TEST(CarChains, WalkCntRefAndRet) {
    Bytes file(32, 0xAA);
    // The chain is placed behind 32 bytes of filler, so the walk has to start at the given offset
    // and must not return the filler.
    const Bytes chain = carChain(Bytes(32, 0x11));
    file.insert(file.end(), chain.begin(), chain.end());
    auto data = readCarChain(file, 32, 0, nullptr);
    ASSERT_TRUE(data.ok) << data.error;
    EXPECT_EQ(data.value, Bytes(32, 0x11));

    Bytes ref(48, 0);
    // A tag's low 16 bits count blocks of 16 bytes and its kind sits from bit 28: 1 is "cnt", 3
    // "ref", 6 "ret". This is a "ref" to 2 blocks, 32 bytes.
    set32(ref, 0, 2 | (3u << 28));
    set32(ref, 4, 0); // the first 32 bytes of the file
    set32(ref, 16, 6u << 28);
    EXPECT_EQ(readCarChain(ref, 0, 0, nullptr).value.size(), 32u);
    // 20 + 32 = 52 goes past the 48 bytes of the file.
    set32(ref, 4, 20);
    EXPECT_EQ(readCarChain(ref, 0, 0, nullptr).error,
              "car chain, tag at file offset 0x0: a block neither the executable nor the file holds");
    // The kind is a valid "cnt", but a bit above the 16-bit count is set, and that alone is
    // refused.
    set32(ref, 0, 0x10000 | (1u << 28));
    EXPECT_EQ(readCarChain(ref, 0, 0, nullptr).error,
              "car chain, tag at file offset 0x0: a transfer tag with flags or the interrupt bit");
    set32(ref, 0, 2u << 28);
    EXPECT_EQ(readCarChain(ref, 0, 0, nullptr).error,
              "car chain, tag at file offset 0x0: a tag that is neither \"cnt\", \"ref\" nor \"ret\"");
    // A tag takes 16 bytes and 40 + 16 = 56 exceeds 48, so it cannot be read whole.
    EXPECT_EQ(readCarChain(ref, 40, 0, nullptr).error,
              "car chain, tag at file offset 0x28: the chain ends before its closing tag");
    // The walk stops after 4096 tags: the 4097th, at 4096 * 16 = 0x10000, is where it gives up.
    // This bounds chains that go on without a closing tag.
    Bytes loop(16 * 4097, 0);
    for (std::size_t t = 0; t < 4097; ++t) set32(loop, 16 * t, 3u << 28); // empty "ref"s that never reach "ret"
    EXPECT_EQ(readCarChain(loop, 0, 0, nullptr).error,
              "car chain, tag at file offset 0x10000: the chain does not close");
    // With 4095 tags the data ends before the limit is reached, so the other error is reported, at
    // 4095 * 16 = 0xfff0.
    loop.resize(16 * 4095);
    EXPECT_EQ(readCarChain(loop, 0, 0, nullptr).error,
              "car chain, tag at file offset 0xfff0: the chain ends before its closing tag");
}

TEST(TextureBundles, CheckCountIndexTableAndOffsets) {
    const Bytes bundle = bundleOf({carChain(Bytes(16, 1)), carChain(Bytes(16, 2))});
    EXPECT_EQ(readTextureBundle(bundle, 2, 1).value, Bytes(16, 2));
    // Three bytes cannot hold the 4-byte count, and such an entry counts as having 0 chains.
    EXPECT_EQ(readTextureBundle(Bytes{2, 0, 0}, 1, 0).error, "a bundle of 0 chains, not 1");
    EXPECT_EQ(readTextureBundle(bundle, 5, 0).error, "a bundle of 2 chains, not 5");
    EXPECT_EQ(readTextureBundle(bundle, 2, 2).error, "chain 2 of a bundle of 2");
    // A count of 2 needs a table of 4 + 2 * 4 = 12 bytes, and the entry has 8.
    EXPECT_EQ(readTextureBundle(Bytes{2, 0, 0, 0, 12, 0, 0, 0}, 2, 0).error,
              "a bundle whose table runs past the end of the entry");
    Bytes inside = bundle;
    // The table ends at 12, so 11 would start a chain inside it. The other bound is the entry's
    // size, which is refused as well because no tag could follow.
    set32(inside, 4, 11);
    EXPECT_EQ(readTextureBundle(inside, 2, 0).error, "chain 0 of a bundle starts at 11, outside the entry");
    set32(inside, 4, static_cast<std::uint32_t>(bundle.size()));
    EXPECT_EQ(readTextureBundle(inside, 2, 0).error,
              "chain 0 of a bundle starts at " + std::to_string(bundle.size()) + ", outside the entry");
    Bytes broken = bundle;
    // The first chain begins at 12, and byte 3 of its tag holds the kind; 0x70 makes it 7, which
    // the walk does not accept.
    broken[12 + 3] = 0x70;
    EXPECT_EQ(
        readTextureBundle(broken, 2, 0).error.rfind("chain 0 of a bundle: car chain, tag at file offset 0xc: ", 0), 0u);
}

// The reflection's upload: the mode-3 strips' region (4-bit, high nibbles) at
// rows of index 2 above row 128 and 5 from there, and its 16-entry palette.
Bytes reflectionGif(std::uint32_t rows) {
    std::vector<std::uint32_t> texels(256 * rows);
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::uint32_t x = 0; x < 256; ++x) texels[y * 256 + x] = y < 128 ? 2 : 5;
    }
    Bytes gif = emit::imageTransfer(0x1080, 4, emit::kPSMT4HL, 0, 0, 256, rows, texels);
    const std::vector<std::uint32_t> palette(16, 0x80402010);
    const Bytes colours = emit::paletteTransfer(0x2399, palette);
    gif.insert(gif.end(), colours.begin(), colours.end());
    return gif;
}

TEST(ReflectionFile, ReadsTheSkyAndTheStripsLowerHalves) {
    const ReleaseRow& row = kReleaseTable[0];
    // 256 rows cover both halves: index 2 above row 128 and 5 from there on.
    auto file = decodeReflectionPictures(bundleOf({carChain(reflectionGif(256))}), row);
    ASSERT_TRUE(file.ok) << file.error;
    EXPECT_EQ(file.value.sky.width, 128u);
    // Mode 0 has no strips picture and is left empty, so callers must check the width before using
    // a strip.
    EXPECT_EQ(file.value.strips[0].width, 0u);
    EXPECT_TRUE(file.value.strips[0].indices.empty());
    const Picture& mode3 = file.value.strips[3];
    EXPECT_EQ(mode3.width, 256u);
    EXPECT_EQ(mode3.height, 128u);
    ASSERT_EQ(mode3.indices.size(), 256u * 128);
    // A first index of 5 shows that the cut starts at row 128; starting at row 0 would give 2.
    EXPECT_EQ(mode3.indices.front(), 5);
    EXPECT_EQ(mode3.palette[0], 0x80402010u);
    EXPECT_TRUE(file.value.hasMode3Strips);

    // An incomplete upload is not an error. The pictures are still decoded, and the flag tells
    // that the strips were not fully written.
    auto partial = decodeReflectionPictures(bundleOf({carChain(reflectionGif(255))}), row);
    ASSERT_TRUE(partial.ok) << partial.error;
    EXPECT_FALSE(partial.value.hasMode3Strips) << "one row left unwritten";

    EXPECT_EQ(decodeReflectionPictures(bundleOf({carChain({}), carChain({})}), row).error,
              "the reflection file: a bundle of 2 chains, not 1");
    // The chain's tags are sound and only its contents are garbage, so the failure comes from
    // running the upload and not from walking the chain.
    const Bytes garbage(16, 0xFF);
    EXPECT_EQ(
        decodeReflectionPictures(bundleOf({carChain(garbage)}), row).error.rfind("the reflection file's chain: ", 0),
        0u);
}

TEST(ReflectionFile, MapsACourseKeyToItsEntry) {
    test::SyntheticDisc disc;
    const ReleaseRow& row = disc.row();
    // The table holds one signed byte per key, added to the base entry. 0x7F at the last key, 20,
    // is the largest offset, 127, while 0x80 reads as negative and is refused.
    disc.put8(row.reflectionKeyTable + 20, 0x7F);
    disc.put8(row.reflectionKeyTable + 3, 0x80);
    disc.put8(row.reflectionKeyTable + 2, 1);
    disc.setEntry(row.reflectionBaseEntry + 1, bundleOf({carChain(reflectionGif(256))}));
    // The executable is parsed after the table bytes are put in place, so the lookups below see
    // them.
    auto exe = parseExecutable(disc.executableBytes());
    ASSERT_TRUE(exe.ok) << exe.error;
    EXPECT_EQ(reflectionEntryOf(row, exe.value, 20).value, row.reflectionBaseEntry + 127);
    EXPECT_EQ(reflectionEntryOf(row, exe.value, 3).error,
              "the reflection file's table gives a negative offset for key 3");
    EXPECT_EQ(reflectionEntryOf(row, exe.value, 21).error,
              "the course key 21 has no reflection file (the table holds 21 keys)");
    auto game = GameFiles::create(disc.fileSystem(), row);
    ASSERT_TRUE(game.ok) << game.error;
    auto file = readReflectionFile(*game.value, exe.value, 2);
    ASSERT_TRUE(file.ok) << file.error;
    EXPECT_TRUE(file.value.hasMode3Strips);
    // No bundle was stored for this key, and the entry it leads to is reported as holding 0
    // chains.
    auto empty = readReflectionFile(*game.value, exe.value, 0);
    EXPECT_EQ(empty.error.rfind("the reflection file: a bundle of 0 chains, not 1", 0), 0u) << empty.error;
}

// The smoke texture: 32 x 128 4-bit texels whose index is the row / 32, and
// palettes at both palette blocks.
Bytes smokeGif() {
    std::vector<std::uint32_t> texels(32 * 128);
    for (std::uint32_t y = 0; y < 128; ++y) {
        // The rows fall into four bands of 32 with indices 0 to 3; a picture's index therefore
        // names the band it was cut from.
        for (std::uint32_t x = 0; x < 32; ++x) texels[y * 32 + x] = y / 32;
    }
    Bytes gif = emit::imageTransfer(0x1a80, 2, emit::kPSMT4, 0, 0, 32, 128, texels);
    std::vector<std::uint32_t> layers(256, 0x80000002);
    // Entries 0 to 15 differ from the other 240, so a palette read at a non-zero offset would show
    // 0x80000002 instead of 0x80000001.
    std::fill(layers.begin(), layers.begin() + 16, 0x80000001);
    for (const Bytes& more : {emit::paletteTransfer(0x1ee0, std::vector<std::uint32_t>(16, 0x80000003)),
                              emit::paletteTransfer(0x1ee1, layers)}) {
        gif.insert(gif.end(), more.begin(), more.end());
    }
    return gif;
}

TEST(SmokeFile, CutsThreePicturesWithThePaletteOffsetForcedToZero) {
    const ReleaseRow& row = kReleaseTable[0];
    auto smoke = decodeSmokePictures(emit::dmaChain(smokeGif()), row);
    ASSERT_TRUE(smoke.ok) << smoke.error;
    for (const Picture* p : {&smoke.value.mask, &smoke.value.firstLayer, &smoke.value.secondLayer}) {
        EXPECT_EQ(p->width, 32u);
        EXPECT_EQ(p->height, 32u);
        EXPECT_EQ(p->indices.size(), 1024u);
    }
    // The mask comes from the band at row 32 and the two layers from rows 64 and 96, hence indices
    // 1, 2 and 3.
    EXPECT_EQ(smoke.value.mask.indices[0], 1);
    EXPECT_EQ(smoke.value.firstLayer.indices[0], 2);
    EXPECT_EQ(smoke.value.secondLayer.indices[1023], 3);
    EXPECT_EQ(smoke.value.mask.palette[0], 0x80000003u);
    EXPECT_EQ(smoke.value.firstLayer.palette[0], 0x80000001u) << "read as if CSA were 0";
    EXPECT_EQ(decodeSmokePictures(Bytes(16, 0xFF), row).error.rfind("the smoke file: ", 0), 0u);

    test::SyntheticDisc disc;
    disc.setEntry(row.smokeEntry, emit::dmaChain(smokeGif()));
    auto game = GameFiles::create(disc.fileSystem(), row);
    ASSERT_TRUE(game.ok) << game.error;
    EXPECT_TRUE(readSmokeFile(*game.value).ok);
}

TEST(SmokeFile, CutSmokeLayerNeedsA32WideIndexedTexture) {
    auto picture = [](std::uint32_t w, std::uint32_t h, bool indexed) {
        Picture p;
        p.width = w;
        p.height = h;
        p.indexed = indexed;
        if (indexed) {
            p.indices.resize(std::size_t{w} * h);
            // Each texel's index is its row number, so the first and last index of a cut give its
            // first and last row.
            for (std::size_t i = 0; i < p.indices.size(); ++i) p.indices[i] = static_cast<std::uint8_t>(i / w);
        } else {
            p.pixels.resize(std::size_t{w} * h);
        }
        return p;
    };
    auto rows = cutSmokeLayer(picture(32, 64, true), 32, "mask");
    ASSERT_TRUE(rows.ok);
    EXPECT_EQ(rows.value.indices.front(), 32);
    EXPECT_EQ(rows.value.indices.back(), 63);
    // A cut from row 32 needs rows 32 to 63, so 64 rows just suffice and 63 do not. From row 96
    // the least height is 128.
    EXPECT_EQ(cutSmokeLayer(picture(32, 63, true), 32, "mask").error,
              "the smoke's mask picture: the texture is 32 x 63");
    EXPECT_TRUE(cutSmokeLayer(picture(32, 128, true), 96, "second layer").ok);
    EXPECT_EQ(cutSmokeLayer(picture(32, 127, true), 96, "second layer").error,
              "the smoke's second layer picture: the texture is 32 x 127");
    EXPECT_EQ(cutSmokeLayer(picture(64, 128, true), 0, "mask").error,
              "the smoke's mask picture: the texture is 64 x 128");
    // The size is right here; the picture is refused only because it holds colours and no indices.
    EXPECT_EQ(cutSmokeLayer(picture(32, 128, false), 64, "first layer").error,
              "the smoke's first layer picture: the texture is 32 x 128, not indexed");
}

} // namespace
} // namespace varnel::assets
