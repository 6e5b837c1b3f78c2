/*
 * Exercises the reader that takes a base image of GS memory plus 24 texture chains and keeps just
 * what each variant changes. The helpers build the base image and the chains, each starting as an
 * empty chain, and a test then swaps in the few chains it cares about. Further tests hand-build a
 * PropsFile to check how runs of changed texels become rectangles, without decoding anything. The
 * last part replaces the decoder with one that throws on worker threads, so state shared between
 * threads lives in globals that the test resets before the call.
 */
#include "assets/course/props_file.hpp"

#include "assets/gs/chain_interpreter.hpp"
#include "support/gs_emit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace varnel::assets {
namespace {

namespace emit = test::gs;
using Bytes = std::vector<std::uint8_t>;

// The exponents of 4 make a texture of 2^4 = 16 texels a side. Block, width and format match the
// upload in baseMemory, so a variant is compared with known texels.
TextureKey propsKey(std::uint8_t paletteOffset = 0, gs::TextureFormat format = gs::TextureFormat::PSMT4) {
    TextureKey key;
    key.baseBlock = 0x100;
    key.bufferWidth = 2;
    key.format = format;
    key.widthExponent = 4;
    key.heightExponent = 4;
    key.paletteBlock = 0x200;
    key.paletteOffset = paletteOffset;
    return key;
}

Bytes chainOf(const Bytes& gif) { return emit::dmaChain(gif); }

// Index 1 over a 16 x 16 4-bit texture at block 0x100.
gs::ImageMemory baseMemory() {
    gs::ImageMemory memory = gs::makeGsMemoryImage(0);
    gs::ChainInterpreter interpreter(memory);
    const std::vector<std::uint32_t> ones(256, 1);
    auto ran = interpreter.run(emit::imageTransfer(0x100, 2, emit::kPSMT4, 0, 0, 16, 16, ones));
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(ran.ok) << ran.error;
    return memory;
}

// Chain numbers map to variants with a gap: chains 1 to 8 are group 0 variants 1 to 8, and chain
// 10 begins group 1, so chain 11 is group 1 variant 2.
struct Chains {
    std::vector<Bytes> bytes = std::vector<Bytes>(24, chainOf({}));
    // The spans point into the byte vectors, so they must be taken again after a chain is
    // replaced, and the Chains object has to outlive them.
    std::vector<std::span<const std::uint8_t>> spans() const {
        return std::vector<std::span<const std::uint8_t>>(bytes.begin(), bytes.end());
    }
};

TEST(PropsFile, KeepsWhatEachVariantChanges) {
    const gs::ImageMemory memory = baseMemory();
    Chains chains;
    const std::vector<std::uint32_t> fives(2, 5);
    // Writes two texels of index 5 at x 3, y 2 over a base of index 1, so group 0 variant 1
    // differs in exactly that pair.
    chains.bytes[1] = chainOf(emit::imageTransfer(0x100, 2, emit::kPSMT4, 3, 2, 2, 1, fives));
    std::vector<std::uint32_t> palette(16, 0x80112233);
    chains.bytes[11] = chainOf(emit::paletteTransfer(0x200, palette));
    const TextureRequest requests[] = {{propsKey(0), 0}, {propsKey(1), 0}};
    // One thread, several, and more than there are variants must all give the same result.
    for (std::uint32_t threads : {1u, 4u, 100u}) {
        SCOPED_TRACE(threads);
        const auto spans = chains.spans();
        auto file = readPropsFile(memory, spans, requests, threads);
        ASSERT_TRUE(file.ok) << file.error;
        ASSERT_EQ(file.value.textures.size(), 1u) << "palettes share one texture record";
        const auto* runs = file.value.lookup(propsKey(1), 0, 1);
        ASSERT_NE(runs, nullptr);
        ASSERT_EQ(runs->size(), 1u);
        // Texels count row by row in a texture 16 wide, so y 2, x 3 is 2 * 16 + 3 = 35.
        EXPECT_EQ((*runs)[0].firstTexel, 2u * 16 + 3);
        EXPECT_EQ((*runs)[0].indices, (std::vector<std::uint8_t>{5, 5}));
        // Null covers both a variant that changes nothing (2) and numbers outside the range: 0
        // lies below the first variant and 9 above the 8 of group 0.
        EXPECT_EQ(file.value.lookup(propsKey(), 0, 2), nullptr);
        EXPECT_EQ(file.value.lookup(propsKey(), 0, 0), nullptr);
        EXPECT_EQ(file.value.lookup(propsKey(), 0, 9), nullptr);
        // Bounds are half-open: x runs from 3 up to but not including 5, and y from 2 up to 3.
        EXPECT_EQ(file.value.entriesFor(propsKey(), 0), (std::vector<TexelBounds>{{3, 2, 5, 3}}));
        EXPECT_TRUE(file.value.entriesFor(propsKey(), 1).empty());
        const PaletteVariant* entry = file.value.findEntry(propsKey(0), 1, 2);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->entries[15], 0x80112233u);
        EXPECT_TRUE(file.value.anyVariant(propsKey(0), 1));
        EXPECT_FALSE(file.value.anyVariant(propsKey(0), 0));
        EXPECT_FALSE(file.value.anyVariant(propsKey(1), 1)) << "offset 1 is the next 16 entries";
    }
}

TEST(PropsFile, ChecksTheChainCountAndTheFormats) {
    const gs::ImageMemory memory = baseMemory();
    const TextureRequest eightBit[] = {{propsKey(0, gs::TextureFormat::PSMT8), 0}};
    // With no chains at all the result is an empty success, and the 8-bit request is not refused.
    EXPECT_TRUE(readPropsFile(memory, {}, eightBit, 1).ok);
    EXPECT_TRUE(readPropsFile(memory, {}, eightBit, 1).value.textures.empty());
    Chains chains;
    auto spans = chains.spans();
    EXPECT_EQ(readPropsFile(memory, std::span(spans).first(23), eightBit, 1).error,
              "the props file has 23 texture chains, not 24");
    chains.bytes[4] = Bytes(16, 0xFF);
    spans = chains.spans();
    // Chain 4 is broken as well, yet the format is what gets reported, so requests are checked
    // before a chain's failure can surface.
    EXPECT_EQ(readPropsFile(memory, spans, eightBit, 1).error, "a texture that is not 4-bit indexed");
}

TEST(PropsFile, ReportsTheLowestFailedItemWhateverTheThreads) {
    const gs::ImageMemory memory = baseMemory();
    Chains chains;
    chains.bytes[4] = Bytes(16, 0xFF);  // item 3: group 0 variant 4
    chains.bytes[19] = Bytes(16, 0xEE); // item 17: group 1 variant 10
    const auto spans = chains.spans();
    std::string first;
    // Repeated with different thread counts because workers finish in varying order; the error
    // must come from the lowest item, chain 4, and not from whichever of chains 4 and 19 failed
    // first.
    for (std::uint32_t threads : {0u, 1u, 8u, 100u}) {
        auto file = readPropsFile(memory, spans, {}, threads);
        ASSERT_FALSE(file.ok);
        EXPECT_EQ(file.error.rfind("props chain 4: ", 0), 0u) << file.error;
        if (first.empty()) first = file.error;
        EXPECT_EQ(file.error, first);
    }
    EXPECT_EQ(propsWorkerCount(0), 0u);
    EXPECT_EQ(propsWorkerCount(1), 0u);
    EXPECT_EQ(propsWorkerCount(8), 7u);
    // There are 8 + 14 = 22 variants and the calling thread decodes too, so more than 21 workers
    // would have nothing to do.
    EXPECT_EQ(propsWorkerCount(100), 21u);
}

TEST(PropsFile, DiffTexelsJoinsChangesUpToSevenUnchangedTexelsApart) {
    Bytes base(40, 0);
    Bytes near = base;
    near[2] = 1;
    near[10] = 2; // 8 apart: 7 unchanged between
    std::vector<TexelPatch> runs;
    diffTexels(1, base, near, runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].level, 1u);
    EXPECT_EQ(runs[0].firstTexel, 2u);
    // The joined run spans texels 2 to 10, so it holds 9 indices, including the 7 unchanged ones
    // between the changes.
    EXPECT_EQ(runs[0].indices.size(), 9u);
    Bytes far = base;
    far[2] = 1;
    far[11] = 2; // 9 apart: 8 unchanged between
    runs.clear();
    diffTexels(0, base, far, runs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].firstTexel, 11u);
    EXPECT_EQ(runs[1].indices, (std::vector<std::uint8_t>{2}));
}

TEST(PropsFile, EntriesForMergesNearRectanglesAndWidensWrappingRuns) {
    PropsFile file;
    PropsTextureVariants record;
    record.key = propsKey();
    record.key.paletteBlock = 0;
    record.key.widthExponent = 6;
    record.variants[0].resize(8);
    record.variants[1].resize(14);
    // A run on level 2 is scaled to level 0 by 2^2 = 4: its 4 x 1 texels become the 16 x 4
    // rectangle expected below.
    record.variants[1][0] = {TexelPatch{2, 0, {1, 1, 1, 1}}};
    // In a texture 64 wide, 6 texels from 60 run past the end of row 0 into row 1. A run that
    // wraps is widened to full rows, giving 0, 0 to 64, 2.
    record.variants[0][0] = {TexelPatch{0, 60, {1, 1, 1, 1, 1, 1}}};
    // On row 10 the texels at x 10 and 14 have 3 between them and merge; on row 20 those at x 10
    // and 15 have 4 between them and stay apart.
    record.variants[0][1] = {TexelPatch{0, 64 * 10 + 10, {1}}, TexelPatch{0, 64 * 10 + 14, {1}},
                             TexelPatch{0, 64 * 20 + 10, {1}}, TexelPatch{0, 64 * 20 + 15, {1}}};
    file.textures.push_back(record);
    TextureKey key = record.key;
    key.widthExponent = 6;
    EXPECT_EQ(file.entriesFor(key, 1), (std::vector<TexelBounds>{{0, 0, 16, 4}}));
    EXPECT_EQ(file.entriesFor(key, 0),
              (std::vector<TexelBounds>{{0, 0, 64, 2}, {10, 10, 15, 11}, {10, 20, 11, 21}, {15, 20, 16, 21}}));
}

TEST(PropsFile, EntriesForMergesThreeApartAndNotFourOnEverySide) {
    // A first rectangle of 4 x 2 texels at (20, 20), then a second of the
    // same size that gap texels away on one side of it, sharing its rows or
    // columns; each side tests one clause of the nearness rule.
    struct Case {
        const char* side;
        std::uint32_t gap;
        std::uint32_t x0, y0; // the second rectangle's corner
        bool merges;
    };
    // Gaps are measured between the half-open edges: on the right 27 - 24 = 3, on the left 20 -
    // (13 + 4) = 3, and likewise for rows with a height of 2.
    const Case cases[] = {
        {"right", 3, 27, 20, true}, {"right", 4, 28, 20, false}, {"left", 3, 13, 20, true},
        {"left", 4, 12, 20, false}, {"below", 3, 20, 25, true},  {"below", 4, 20, 26, false},
        {"above", 3, 20, 15, true}, {"above", 4, 20, 14, false},
    };
    // One run per row; the two rows touch, so they join into one 4 x 2 rectangle before the gap to
    // the other one matters.
    auto rectangleRuns = [](std::uint32_t x0, std::uint32_t y0) {
        return std::vector<TexelPatch>{TexelPatch{0, 64 * y0 + x0, {1, 1, 1, 1}},
                                       TexelPatch{0, 64 * (y0 + 1) + x0, {1, 1, 1, 1}}};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.side) + " " + std::to_string(c.gap) + " apart");
        PropsFile file;
        PropsTextureVariants record;
        record.key = propsKey();
        record.key.paletteBlock = 0;
        record.key.widthExponent = 6;
        record.variants[0].resize(8);
        record.variants[1].resize(14);
        record.variants[0][0] = rectangleRuns(20, 20);
        for (const TexelPatch& run : rectangleRuns(c.x0, c.y0)) record.variants[0][0].push_back(run);
        file.textures.push_back(record);
        const TexelBounds first{20, 20, 24, 22};
        const TexelBounds second{c.x0, c.y0, c.x0 + 4, c.y0 + 2};
        // Rectangles left apart are expected in the order their runs were added, not sorted by
        // position: in the "left" case the first still comes before the second at x 12.
        const std::vector<TexelBounds> want =
            c.merges ? std::vector<TexelBounds>{{std::min(first.x0, second.x0), std::min(first.y0, second.y0),
                                                 std::max(first.x1, second.x1), std::max(first.y1, second.y1)}}
                     : std::vector<TexelBounds>{first, second};
        EXPECT_EQ(file.entriesFor(record.key, 0), want);
    }
}

TEST(PropsFileDeathTest, AGroupAboveOneIsABrokenRule) {
    PropsFile file;
    // A group other than 0 or 1 must end the process instead of returning null, unlike a variant
    // out of range, which the lookup answers with null.
    EXPECT_DEATH((void)file.lookup(propsKey(), 2, 1), "a props group is 0");
}

} // namespace
} // namespace varnel::assets

namespace varnel::assets {
namespace {

// Every variant taken off the calling thread throws; the calling thread waits
// until one has, so a worker always takes part.
std::thread::id propsCallingThread;
std::atomic<bool> propsWorkerThrew{false};
std::mutex thrownMutex;
std::vector<std::pair<std::uint32_t, std::uint32_t>> thrownItems;

// Stands in for the decoder. It records the item before raising the flag, so the list already
// holds an entry once the calling thread sees the flag.
PropsVariantResult throwOffTheCallingThread(const PropsWork& work, const PropsVariant& item) {
    if (std::this_thread::get_id() != propsCallingThread) {
        {
            // Several workers may throw at the same moment, so the push needs the lock.
            const std::lock_guard lock(thrownMutex);
            thrownItems.emplace_back(item.group, item.variant);
        }
        propsWorkerThrew = true;
        throw std::runtime_error("the decoder broke");
    }
    // The deadline keeps a call from waiting forever if no worker ever takes an item; the test
    // then fails on the empty list.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!propsWorkerThrew && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return decodePropsVariant(work, item);
}

TEST(PropsFile, AVariantThatThrowsOnAWorkerIsThatVariantsFailure) {
    const gs::ImageMemory memory = baseMemory();
    Chains chains;
    const auto spans = chains.spans();
    const TextureRequest requests[] = {{propsKey(), 0}};
    // These must be set before the read starts, since the workers compare their own ids with this
    // one.
    propsCallingThread = std::this_thread::get_id();
    propsWorkerThrew = false;
    thrownItems.clear();
    auto file = readPropsFileWith(memory, spans, requests, 8, throwOffTheCallingThread);
    ASSERT_FALSE(file.ok);
    ASSERT_FALSE(thrownItems.empty());
    // Pairs compare by group and then by variant, the same order as the items, so the minimum is
    // the failure that must be reported. The list is read without the lock, which relies on the
    // workers being done once the read has returned.
    const auto lowest = *std::min_element(thrownItems.begin(), thrownItems.end());
    EXPECT_EQ(file.error, "props variant " + std::to_string(lowest.second) + " of group " +
                              std::to_string(lowest.first) + ": the decoder broke");
}

} // namespace
} // namespace varnel::assets
