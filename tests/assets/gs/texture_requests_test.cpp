/*
 * Follows course textures from DMA chains to decoded pictures. replayTextureChains builds the
 * memory, decodeCourseTexture reads one key with its mip levels, and decodeTextureRequests merges
 * equal keys, sorts them and spreads the work over threads. The cases hold the threaded part to
 * one rule: pictures and the reported error do not depend on the thread count.
 * decodeTextureRequestsWith takes the decoder as an argument, which lets a case make workers
 * throw.
 */
#include "assets/gs/course_texture.hpp"
#include "assets/gs/texture_requests.hpp"

#include "assets/gs/gs_fixtures.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

namespace emit = varnel::test::gs;
using emit::Bytes;
using gs::testing::cat;
using gs::testing::pattern;

// Palette format and layout have no parameter, so a case that needs another value sets it on the
// returned key.
TextureKey key(std::uint16_t block, std::uint8_t width, gs::TextureFormat format, std::uint8_t tw, std::uint8_t th,
               std::uint16_t palette = 0, std::uint8_t offset = 0) {
    TextureKey k;
    k.baseBlock = block;
    k.bufferWidth = width;
    k.format = format;
    k.widthExponent = tw;
    k.heightExponent = th;
    k.paletteBlock = palette;
    k.paletteOffset = offset;
    return k;
}

constexpr auto T4 = gs::TextureFormat::PSMT4;
constexpr auto T8 = gs::TextureFormat::PSMT8;

TEST(CourseTexture, RefusalsInOrder) {
    const gs::ImageMemory m = gs::makeGsMemoryImage(0);
    TextureKey csm2 = key(0, 2, T4, 4, 4);
    csm2.paletteLayout = 1;
    TextureKey cpsm = key(0, 2, T4, 4, 4);
    cpsm.paletteFormat = gs::PaletteFormat::PSMCT16;
    // The middle number is the mip levels beyond level 0. A 1024-texel texture goes down to 1 x 1
    // at level 10, so 11 is one too many. The last two rows pass the memory's end at block 16384:
    // 256 palette entries take four blocks from 16383, and 64 x 64 texels take eight from 16377.
    const std::tuple<TextureKey, std::uint32_t, std::string> cases[] = {
        {key(0, 2, gs::TextureFormat::PSMCT32, 4, 4), 0, "the texture is not 4-bit or 8-bit indexed"},
        {cpsm, 0, "a palette that is not 32-bit colour"},
        {csm2, 0, "a palette in the second layout (CSM2)"},
        {key(0, 2, T4, 4, 4, 0, 16), 0, "a palette offset of 16 groups of 16 entries (at most 15)"},
        {key(0, 2, T8, 4, 4, 0, 1), 0, "a palette offset of 1 groups of 16 entries (at most 0 for 8-bit)"},
        {key(0, 2, T4, 11, 4), 0, "a texture larger than 1024 texels"},
        {key(0, 3, T8, 4, 4), 0, "a buffer width a 4-bit texture cannot have"},
        {key(0, 0, T4, 4, 4), 0, "a buffer width a 4-bit texture cannot have"},
        {key(0, 16, T4, 10, 10), 11, "more mip levels than a texture of 1024 texels has"},
        {key(0, 2, T8, 4, 4), 1, "an 8-bit texture with mip levels"},
        {key(0, 2, T8, 4, 4, 16383), 0, "the palette at block 16383 runs past the end of the memory"},
        {key(16377, 2, T4, 6, 6, 0), 0, "the texels of level 0 from block 16377 run past the end of the memory"},
    };
    for (const auto& [k, levels, cause] : cases) {
        auto result = decodeCourseTexture(m, k, levels);
        EXPECT_EQ(result.error, "course texture: " + cause);
        EXPECT_TRUE(result.value.empty());
    }
    // The counterparts that just fit: 16 palette entries need the single block 16383, and the
    // texels fill blocks 16376 to 16383.
    EXPECT_TRUE(decodeCourseTexture(m, key(0, 2, T4, 4, 4, 16383), 0).ok);
    EXPECT_TRUE(decodeCourseTexture(m, key(16376, 2, T4, 6, 6), 0).ok);
}

TEST(CourseTexture, DecodesEveryMipLevelWithOnePalette) {
    TextureKey k = key(0, 16, T4, 10, 10, 16000, 2);
    const auto places = gs::mipLevelPlaces(k, 10);
    Bytes gif;
    std::vector<std::vector<std::uint32_t>> levels;
    for (const auto& p : places) {
        // The block number seeds the pattern, so a level read from another level's place would not
        // match.
        levels.push_back(pattern(static_cast<std::size_t>(p.width) * p.height, 15, p.block));
        emit::append(gif,
                     emit::imageTransfer(p.block, p.bufferWidth, emit::kPSMT4, 0, 0, p.width, p.height, levels.back()));
    }
    // Offset 2 starts at entry 32, so 48 entries are needed to reach 47. All levels share this one
    // palette.
    const auto palette = pattern(48, 0x80FFFFFF, 4);
    emit::append(gif, emit::paletteTransfer(16000, palette));
    const gs::ImageMemory m = gs::testing::replayed(gif);
    auto decoded = decodeCourseTexture(m, k, 10);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.value.size(), 11u);
    EXPECT_EQ(decoded.value.back().width, 1u);
    EXPECT_EQ(decoded.value.back().height, 1u);
    for (std::size_t level = 0; level < 11; ++level) {
        const Picture& p = decoded.value[level];
        ASSERT_TRUE(p.indexed);
        for (std::size_t t = 0; t < p.indices.size(); ++t) ASSERT_EQ(p.indices[t], levels[level][t]) << level;
        for (std::uint32_t e = 0; e < 256; ++e) ASSERT_EQ(p.palette[e], e < 16 ? palette[32 + e] : 0u);
    }
}

TEST(SplitByCost, RunsFollowTheCumulativeCost) {
    const std::uint64_t even[] = {4, 4, 4, 4};
    // A run is a half-open range of items, and the runs follow on from each other to cover them
    // all. Here both cost 8.
    EXPECT_EQ(splitByCost(even, 2), (std::vector<CostRun>{{0, 2}, {2, 4}}));
    const std::uint64_t skewed[] = {100, 1, 1, 1};
    // Item 0 costs 100 of 103, which is past both one third and two thirds of the total. The first
    // run ends after it, the second is empty and the last takes the rest.
    EXPECT_EQ(splitByCost(skewed, 3), (std::vector<CostRun>{{0, 1}, {1, 1}, {1, 4}}));
    EXPECT_TRUE(splitByCost(even, 0).empty());
    // No items still give the requested one run, an empty one. Zero runs give an empty list.
    EXPECT_EQ(splitByCost({}, 1), (std::vector<CostRun>{{0, 0}}));
    const std::uint64_t one[] = {7};
    EXPECT_EQ(splitByCost(one, 3), (std::vector<CostRun>{{0, 1}, {1, 1}, {1, 1}}));
}

TEST(TextureRequests, ReplayNamesTheRefusedChain) {
    // The chains below are spans that do not own their bytes, so the buffers need names that live
    // as long as the calls.
    const Bytes good = emit::dmaChain(emit::imageTransfer(0, 1, 0, 0, 0, 4, 4, pattern(16, 0xFFFFFFFF)));
    // Tag id 7 is neither of the two kinds the reader takes. Chains are numbered from 0, so the
    // refused one is chain 2.
    const Bytes bad = emit::dmaTag(0, 7);
    const std::span<const std::uint8_t> chains[] = {good, good, bad};
    auto memory = replayTextureChains(chains, 0, true);
    EXPECT_EQ(memory.error,
              "chain 2: course texture chain, tag at offset 0x0: a tag that is neither \"cnt\" nor \"ret\"");
    // The transfer announces 8 x 8 pixels but brings 16 of the 64, so the chain ends with the
    // image still open. No texture is requested below, and the replay fails all the same.
    const Bytes open = emit::dmaChain(emit::imageTransfer(0, 1, 0, 0, 0, 8, 8, pattern(16, 0xFFFFFFFF)));
    const std::span<const std::uint8_t> halfSent[] = {open};
    EXPECT_EQ(courseTextures(halfSent, {}, 1, true).error,
              "course textures: chain 0: chain: it ends before its image transfer received all its data");
}

// Many small textures of our own, laid out block after block, with their chains.
struct Scene {
    // Spans made from these bytes are valid only while the scene lives.
    std::vector<Bytes> chains;
    std::vector<TextureRequest> requests;
};

Scene makeScene(std::size_t count) {
    Scene scene;
    std::uint32_t block = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Widths run from 8 to 64 and heights from 8 to 32, so the costs differ and the threads
        // get uneven work.
        const std::uint8_t tw = static_cast<std::uint8_t>(3 + i % 4), th = static_cast<std::uint8_t>(3 + (i / 4) % 3);
        const std::uint32_t w = 1u << tw, h = 1u << th;
        const std::uint16_t palette = static_cast<std::uint16_t>(15000 + i % 1000);
        TextureRequest r{
            key(static_cast<std::uint16_t>(block), 2, T4, tw, th, palette, static_cast<std::uint8_t>(i % 16)), 0};
        scene.chains.push_back(emit::dmaChain(emit::imageTransfer(block, 2, emit::kPSMT4, 0, 0, w, h,
                                                                  pattern(w * h, 15, static_cast<std::uint32_t>(i)))));
        scene.requests.push_back(r);
        // A block holds 512 four-bit texels, rounded up here. The 4 spare blocks are needed
        // because a block is 32 x 16: a 64 x 8 texture has one block's worth of texels but spans
        // two blocks.
        block += (w * h + 511) / 512 + 4;
    }
    std::vector<std::uint32_t> palette(256);
    for (std::uint32_t e = 0; e < 256; ++e) palette[e] = 0x80000000u | e * 0x010203u;
    // Palettes start one block apart and take four, so later ones overwrite parts of earlier ones.
    // The memory is still the same for each decode, which suffices for comparing decodes with each
    // other.
    for (std::uint32_t p = 15000; p < 15000 + std::min<std::size_t>(count, 1000); ++p)
        scene.chains.push_back(emit::dmaChain(emit::paletteTransfer(p, palette)));
    return scene;
}

TEST(TextureRequests, EqualKeysMergeAndKeepTheMostLevels) {
    const gs::ImageMemory m = gs::makeGsMemoryImage(0);
    // Block 64 is asked for with 0 and with 3 levels. One key remains with the larger count, so it
    // has 3 + 1 = 4 pictures, and block 0 sorts ahead of it.
    const TextureRequest requests[] = {{key(64, 2, T4, 4, 4), 0}, {key(0, 2, T4, 4, 4), 1}, {key(64, 2, T4, 4, 4), 3}};
    auto decoded = decodeTextureRequests(m, requests, 4);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.value.keys.size(), 2u);
    EXPECT_EQ(decoded.value.keys[0].baseBlock, 0);
    EXPECT_EQ(decoded.value.pictures[0].size(), 2u);
    EXPECT_EQ(decoded.value.pictures[1].size(), 4u);
    auto none = decodeTextureRequests(m, {}, 8);
    ASSERT_TRUE(none.ok);
    EXPECT_TRUE(none.value.keys.empty());
}

TEST(TextureRequests, TheResultIsTheSameOnOneFourAndEightThreads) {
    const Scene scene = makeScene(120);
    // The spans point into scene.chains, so the scene has to outlive the replay.
    std::vector<std::span<const std::uint8_t>> chains(scene.chains.begin(), scene.chains.end());
    auto memory = replayTextureChains(chains, 0, true);
    ASSERT_TRUE(memory.ok) << memory.error;
    auto one = decodeTextureRequests(memory.value, scene.requests, 1);
    ASSERT_TRUE(one.ok) << one.error;
    ASSERT_EQ(one.value.keys.size(), 120u);
    EXPECT_TRUE(std::is_sorted(one.value.keys.begin(), one.value.keys.end()));
    // 0 threads is accepted too, and 200 is more than the 120 keys, so some workers may have
    // nothing to do.
    for (std::uint32_t threads : {0u, 4u, 8u, 200u}) {
        auto many = decodeTextureRequests(memory.value, scene.requests, threads);
        ASSERT_TRUE(many.ok) << many.error;
        EXPECT_EQ(many.value.keys, one.value.keys);
        ASSERT_EQ(many.value.pictures.size(), one.value.pictures.size());
        for (std::size_t i = 0; i < many.value.pictures.size(); ++i) {
            ASSERT_EQ(many.value.pictures[i].size(), 1u);
            EXPECT_EQ(many.value.pictures[i][0].indices, one.value.pictures[i][0].indices)
                << threads << " threads, " << i;
            EXPECT_EQ(many.value.pictures[i][0].palette, one.value.pictures[i][0].palette);
        }
    }
    // The texels are the ones uploaded.
    EXPECT_EQ(one.value.pictures[0][0].indices[5], pattern(8 * 8, 15, 0)[5]);
}

TEST(TextureRequests, TheLowestFailingKeyIsReportedWhateverTheTiming) {
    const gs::ImageMemory m = gs::makeGsMemoryImage(0);
    std::vector<TextureRequest> requests;
    for (std::uint16_t i = 0; i < 64; ++i) requests.push_back({key(static_cast<std::uint16_t>(i * 8), 2, T4, 5, 5), 0});
    // Two refusals: a large cheap-to-refuse key late in order, and an earlier one.
    requests.push_back({key(9000, 3, T4, 5, 5, 0x12), 0});
    // It is requested after block 9000 but sorts before it, and its 1024 x 1024 size changes how
    // the work is split. The answer has to be this key whichever failure a worker meets first.
    requests.push_back({key(5000, 2, gs::TextureFormat::PSMCT32, 10, 10, 0xAB), 0});
    for (std::uint32_t threads : {1u, 4u, 8u}) {
        auto result = decodeTextureRequests(m, requests, threads);
        EXPECT_EQ(result.error,
                  "texture at block 0x1388 (width 2, size 1024x1024, palette 0xAB): course texture: the texture is not "
                  "4-bit or 8-bit indexed")
            << threads;
        EXPECT_TRUE(result.value.keys.empty());
    }
}

// A decoder that throws for some keys, the way memory running out would.
core::Outcome<std::vector<Picture>> throwingDecoder(const gs::ImageMemory&, const TextureKey& k, std::uint32_t) {
    // Keys are told apart by their block: 40 runs out of memory, 70 throws an ordinary error, and
    // others return one picture whose width is the block.
    if (k.baseBlock == 40) throw std::bad_alloc();
    if (k.baseBlock == 70) throw std::runtime_error("a worker's own error");
    std::vector<Picture> levels(1);
    levels[0].width = k.baseBlock;
    return levels;
}

TEST(TextureRequests, ExceptionsOnWorkersBecomeTheItemsFailures) {
    const gs::ImageMemory m = gs::makeGsMemoryImage(0);
    std::vector<TextureRequest> requests;
    for (std::uint16_t i = 0; i < 100; ++i) requests.push_back({key(i, 2, T4, 2, 2), 0});
    for (std::uint32_t threads : {1u, 4u, 8u}) {
        auto result = decodeTextureRequestsWith(m, requests, threads, throwingDecoder);
        // An exception that left a thread would end the program, so it has to be caught and kept
        // as its key's failure. Blocks 40 and 70 both fail; 40, or 0x28, is lower and is reported
        // with its own kind.
        EXPECT_EQ(result.error,
                  "texture at block 0x28 (width 2, size 4x4, palette 0x0): out of memory: the system memory ran out "
                  "while the race was loaded");
        EXPECT_EQ(result.kind, core::kOutOfMemory);
    }
    // With block 40 gone, block 70 (0x46) is the lowest failure, and its message passes through as
    // a plain failure.
    requests.erase(requests.begin() + 40);
    auto plain = decodeTextureRequestsWith(m, requests, 8, throwingDecoder);
    EXPECT_EQ(plain.error, "texture at block 0x46 (width 2, size 4x4, palette 0x0): a worker's own error");
    EXPECT_EQ(plain.kind, core::kPlainFailure);
    // Block 70 moved down to position 69 when block 40 was removed.
    requests.erase(requests.begin() + 69);
    auto fine = decodeTextureRequestsWith(m, requests, 8, throwingDecoder);
    ASSERT_TRUE(fine.ok) << fine.error;
    // 98 keys are left, so the last picture is number 97 and belongs to block 99. Results stay in
    // key order although the workers finish in their own time.
    EXPECT_EQ(fine.value.pictures[97][0].width, 99u);
}

} // namespace
} // namespace varnel::assets
