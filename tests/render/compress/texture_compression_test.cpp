/*
 * Checks the BC7 texture compressor on synthetic textures with known texels. chain builds a
 * texture from a texel formula, compressTexture or compressTextureTable turns it into blocks plus
 * an alpha plane, and decodeLevel brings the colour back for comparison with the source. A fake
 * encoder takes the place of the GPU one, records its batches and fails on request, so the tests
 * can tell which textures it encoded and which fell back to the processor. The last test covers
 * the worker loop alone.
 */
#include "render/compress/bc7.hpp"
#include "render/compress/pil_decoder.hpp"
#include "render/compress/texture_compression.hpp"
#include "render/compress/texture_encoder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::render {
namespace {

using Texel = std::uint32_t;
using Maker = Texel (*)(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);

// Red sits in the lowest byte and alpha in the highest. Nothing masks the arguments, so a channel
// above 255 would spill into the next one. rgba(12, 30, 200, 128) gives 0x80C81E0C.
constexpr Texel rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

// Both sides must be at least 2, because the ramps divide by w - 1 and h - 1. Alpha wraps instead
// of ramping: x = 40, y = 0 gives 280 & 255 = 24, so alpha jumps where the colour stays smooth.
Texel gradient(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    return rgba(x * 255 / (w - 1), y * 255 / (h - 1), (x + y) * 255 / (w + h - 2), (x * 7 + y) & 255);
}
Texel hardEdge(std::uint32_t x, std::uint32_t y, std::uint32_t, std::uint32_t) {
    // The edge moves one column every two rows: it lies at x = 37 in row 0 and at x = 6 in row 63,
    // so it cuts blocks at different places. Past it every third column has alpha 0, and the
    // colour there must still survive.
    return x + y / 2 < 37 ? rgba(250, 240, 16, 255) : rgba(12, 30, 200, x % 3 == 0 ? 0 : 128);
}
// A hash of the position, so each run sees the same noise. The multiplications wrap modulo 2^32,
// and all four channels, alpha included, come out of the one word.
Texel noise(std::uint32_t x, std::uint32_t y, std::uint32_t, std::uint32_t) {
    std::uint32_t v = x * 0x9E3779B1u ^ y * 0x85EBCA77u;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return v;
}
// 4 x 4 blocks of one colour each: all channels even, all odd, or mixed.
Texel parities(std::uint32_t x, std::uint32_t y, std::uint32_t, std::uint32_t) {
    // This is the block's raster number only when a row holds 7 blocks (28 texels). In wider
    // textures blocks of different rows share numbers: block column 7 of row 0 and column 0 of row
    // 1 both get 7.
    const std::uint32_t block = (x / 4) + (y / 4) * 7;
    // Clearing bit 0 keeps the base even: block 1 gives 37 & 0xFE = 36, from which case 1 makes
    // the odd channels 37, 101 and 167.
    const std::uint32_t base = (block * 37) & 0xFE;
    // Parity matters because a mode 6 endpoint shares one lowest bit among its four channels.
    // Alpha 255 needs that bit set, which makes the colour channels odd too, so an even colour
    // cannot be stored exactly beside an opaque alpha.
    switch (block % 3) {
        case 0:
            return rgba(base, (base + 64) & 0xFE, (base + 130) & 0xFE, 255);
        case 1:
            return rgba(base | 1, ((base + 64) & 0xFE) | 1, ((base + 130) & 0xFE) | 1, 255);
        default:
            return rgba(base, ((base + 64) & 0xFE) | 1, (base + 130) & 0xFE, 255);
    }
}

// A texture with its whole chain (each level a plain 2 x 2 box of the one before).
SceneTexture chain(std::uint32_t width, std::uint32_t height, Maker make, bool whole = true) {
    SceneTexture texture;
    SceneTextureLevel level{width, height, {}, {}, {}};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) level.texels.push_back(make(x, y, width, height));
    texture.levels.push_back(level);
    // Runs down to 1 x 1, so 64 x 64 gives 7 levels. With whole false only level 0 exists, which
    // keeps the texture's byte size easy to choose.
    while (whole && (level.width > 1 || level.height > 1)) {
        // A side that has reached 1 stays there while the other goes on halving: 12 x 4, 6 x 2, 3
        // x 1, 1 x 1.
        SceneTextureLevel next{std::max(1u, level.width / 2), std::max(1u, level.height / 2), {}, {}, {}};
        for (std::uint32_t y = 0; y < next.height; ++y)
            for (std::uint32_t x = 0; x < next.width; ++x) {
                Texel t = 0;
                for (int c = 0; c < 4; ++c) {
                    std::uint32_t sum = 0;
                    for (std::uint32_t dy = 0; dy < 2; ++dy)
                        for (std::uint32_t dx = 0; dx < 2; ++dx) {
                            // The clamp repeats the last column or row when a side is 1, so the
                            // box still sums four samples. An odd side loses its last texel
                            // instead: 3 to 1 reads columns 0 and 1.
                            const std::uint32_t sx = std::min(2 * x + dx, level.width - 1);
                            const std::uint32_t sy = std::min(2 * y + dy, level.height - 1);
                            sum += (level.texels[sy * level.width + sx] >> (8 * c)) & 255;
                        }
                    // Adding 2 rounds to nearest. The largest sum, 4 x 255 = 1020, gives 255, so a
                    // channel cannot carry into its neighbour.
                    t |= ((sum + 2) / 4) << (8 * c);
                }
                next.texels.push_back(t);
            }
        texture.levels.push_back(next);
        level = next;
    }
    return texture;
}

// The level's colour back from its blocks, texel by texel.
std::vector<Texel> decodeLevel(const SceneTextureLevel& level) {
    // Rounds up, so a level narrower than 4 texels still has one block across.
    const std::uint32_t across = (level.width + 3) / 4;
    std::vector<Texel> out(std::size_t{level.width} * level.height);
    for (std::uint32_t y = 0; y < level.height; ++y)
        for (std::uint32_t x = 0; x < level.width; ++x) {
            Bc7Block block;
            // Blocks lie in raster order, 16 bytes each. In a level 64 wide, texel (5, 9) is in
            // block 2 x 16 + 1 = 33 at byte 528, and is pixel 1 x 4 + 1 = 5 of that block.
            std::copy_n(level.blocks.begin() + ((y / 4) * across + x / 4) * 16, 16, block.begin());
            out[y * level.width + x] = decodeBc7Block(block).pixels[(y % 4) * 4 + x % 4];
        }
    return out;
}

struct Error {
    double rmse = 0;
    int worst = 0;
};

// Measures the three colour channels only; alpha is checked exactly elsewhere. The source must
// hold at least one texel, since the mean divides by its size.
Error colourError(const std::vector<Texel>& source, const std::vector<Texel>& decoded) {
    double squared = 0;
    Error e;
    for (std::size_t i = 0; i < source.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            // Both channels become int before the subtraction; as unsigned values a darker decoded
            // texel would wrap to a huge difference.
            const int d = int((decoded[i] >> (8 * c)) & 255) - int((source[i] >> (8 * c)) & 255);
            squared += d * d;
            e.worst = std::max(e.worst, std::abs(d));
        }
    e.rmse = std::sqrt(squared / double(source.size() * 3));
    return e;
}

// SmallLevelsRepeatTheirLastColumnAndRow passes the same 2 to textureBlockOptions to rebuild
// blocks by hand, so the two must change together.
const TextureCompressionOptions kOptions{2};

TEST(TextureCompression, FixturesStayWithinTheirErrorAndKeepAlphaExact) {
    struct Case {
        const char* name;
        Maker make;
        bool bounded; // the RMSE and worst-channel bounds hold
    };
    const Case cases[] = {{"gradient", gradient, true},
                          {"hard edge", hardEdge, true},
                          {"parities", parities, true},
                          {"noise", noise, false}};
    for (const Case& c : cases) {
        const SceneTexture source = chain(64, 64, c.make);
        const SceneTexture packed = compressTexture(source, kOptions);
        ASSERT_TRUE(packed.compressed);
        ASSERT_EQ(packed.levels.size(), source.levels.size());
        for (std::size_t l = 0; l < source.levels.size(); ++l) {
            const SceneTextureLevel& level = packed.levels[l];
            // A compressed level gives up its texels: colour lives in the blocks and alpha in the
            // plane, one byte a texel.
            EXPECT_TRUE(level.texels.empty());
            const std::vector<Texel> decoded = decodeLevel(level);
            for (std::size_t i = 0; i < decoded.size(); ++i) {
                // The blocks must decode as opaque whatever the source alpha is. The real alpha is
                // compared on the next line, without any tolerance.
                ASSERT_EQ(decoded[i] >> 24, 255u) << c.name;
                ASSERT_EQ(level.alphaPlane[i], source.levels[l].texels[i] >> 24) << c.name;
            }
            if (l == 0) {
                const Error e = colourError(source.levels[0].texels, decoded);
                // Printed before the bounds are tested, so the figures appear for the unbounded
                // noise as well.
                std::printf("fixture %s: level 0 RMSE %.3f, worst channel %d\n", c.name, e.rmse, e.worst);
                if (c.bounded) {
                    EXPECT_LE(e.rmse, 2.5) << c.name;
                    EXPECT_LE(e.worst, 24) << c.name;
                }
            }
        }
    }
    // The odd one-colour blocks are exact in mode 6 with alpha 255 and kept;
    // the even ones decode to alpha 254 there and go to mode 1.
    const SceneTexture source = chain(28, 28, parities, false);
    const SceneTextureLevel packed = compressTexture(source, kOptions).levels[0];
    const std::vector<Texel> decoded = decodeLevel(packed);
    for (std::uint32_t y = 0; y < 28; y += 4)
        for (std::uint32_t x = 0; x < 28; x += 4) {
            // At 28 texels, 7 blocks across, this repeats the block number parities used, so kind
            // names the case that coloured the block.
            const std::uint32_t kind = ((x / 4) + (y / 4) * 7) % 3;
            // A BC7 block gives its mode by the position of its lowest set bit: bit 6 for mode 6,
            // bit 1 for mode 1. The mask drops bit 7, which belongs to the next field. For mode 1
            // the comparison also requires the low five partition bits to be 0.
            const std::uint8_t first = packed.blocks[((y / 4) * 7 + x / 4) * 16];
            EXPECT_EQ(first & 0x7F, kind == 1 ? 0x40 : 0x02) << x << "," << y; // mode 6 or mode 1
            if (kind == 1) {
                EXPECT_EQ(decoded[y * 28 + x] & 0xFFFFFFu, source.levels[0].texels[y * 28 + x] & 0xFFFFFFu);
            }
        }
}

TEST(TextureCompression, EveryBlockTheEncoderWritesDecodesAsPilDecodesIt) {
    const auto python = test::pythonWithPil();
    if (!python) GTEST_SKIP() << "python3 cannot import PIL (install python3-pil): no independent BC7 decoder";
    // The blocks of every fixture and level are gathered first, so the outside decoder is called
    // once. The index printed on a mismatch counts through this whole list.
    std::vector<Bc7Block> blocks;
    for (Maker make : {gradient, hardEdge, parities, noise}) {
        const SceneTexture packed = compressTexture(chain(64, 32, make), kOptions);
        for (const SceneTextureLevel& level : packed.levels)
            for (std::size_t at = 0; at < level.blocks.size(); at += 16) {
                Bc7Block block;
                std::copy_n(level.blocks.begin() + at, 16, block.begin());
                blocks.push_back(block);
            }
    }
    const auto theirs = test::decodeWithPil(*python, blocks);
    for (std::size_t b = 0; b < blocks.size(); ++b) ASSERT_EQ(decodeBc7Block(blocks[b]).pixels, theirs[b]) << b;
}

TEST(TextureCompression, WhatIsCompressible) {
    // The texel count is given apart from the sides, so that a case can hold a level whose data
    // does not fit its size.
    const auto level = [](std::uint32_t w, std::uint32_t h, std::size_t texels) {
        return SceneTextureLevel{w, h, std::vector<Texel>(texels, 0xFF000000u), {}, {}};
    };
    SceneTexture compressed = chain(8, 8, gradient);
    // Only the flag changes; the texels stay as they were, so the refusal can come from nothing
    // else.
    compressed.compressed = true;
    struct Case {
        const char* name;
        SceneTexture texture;
        bool expected;
    };
    // The width rule is for level 0: 6 x 8 is refused there, while 6 x 2 is accepted as level 1 of
    // 12 x 4. Each further level must halve the one before, so 4 x 2 fits after 8 x 4 but not
    // after 8 x 8. A chain may stop before 1 x 1.
    const Case cases[] = {
        {"6 x 8", SceneTexture{{level(6, 8, 48)}}, false},
        {"no levels", SceneTexture{}, false},
        {"already compressed", compressed, false},
        {"a level of the wrong size", SceneTexture{{level(8, 8, 64), level(4, 2, 8)}}, false},
        {"a level short of texels", SceneTexture{{level(8, 8, 63)}}, false},
        {"0 x 0", SceneTexture{{level(0, 0, 0)}}, false},
        {"4 x 4, 2 x 2, 1 x 1", SceneTexture{{level(4, 4, 16), level(2, 2, 4), level(1, 1, 1)}}, true},
        {"12 x 4 down to 1 x 1", SceneTexture{{level(12, 4, 48), level(6, 2, 12), level(3, 1, 3), level(1, 1, 1)}},
         true},
        {"part of a chain", SceneTexture{{level(8, 4, 32), level(4, 2, 8)}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(compressible(c.texture), c.expected) << c.name;
    try {
        compressTexture(cases[0].texture, kOptions);
        ADD_FAILURE() << "no refusal";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "compressTexture: the texture cannot be compressed (render::compressible)");
    }
}

TEST(TextureCompression, SmallLevelsRepeatTheirLastColumnAndRow) {
    const SceneTexture source = chain(4, 4, hardEdge);
    const SceneTexture packed = compressTexture(source, kOptions);
    ASSERT_EQ(packed.levels.size(), 3u);
    // Levels 1 and 2 are 2 x 2 and 1 x 1. Each fills one whole block, but the alpha plane is not
    // padded and keeps 4 bytes and 1 byte.
    for (const auto& [l, bytes] : {std::pair{1u, 4u}, std::pair{2u, 1u}}) {
        const SceneTextureLevel& level = packed.levels[l];
        EXPECT_EQ(level.blocks.size(), 16u);
        EXPECT_EQ(level.alphaPlane.size(), bytes);
        Bc7Pixels clamped;
        // Builds the padded block by hand: in the 2 x 2 level the columns read 0, 1, 1, 1 and the
        // rows likewise. Alpha is forced to 255 because the blocks carry colour only.
        for (std::uint32_t y = 0; y < 4; ++y)
            for (std::uint32_t x = 0; x < 4; ++x)
                clamped[y * 4 + x] =
                    source.levels[l]
                        .texels[std::min(y, level.height - 1) * level.width + std::min(x, level.width - 1)] |
                    0xFF000000u;
        // As every block: mode 1 alone when the first encode decodes to an alpha below 255.
        Bc7Block expected = encodeBc7Block(clamped, textureBlockOptions(2, false));
        const Bc7Pixels decoded = decodeBc7Block(expected).pixels;
        if (std::any_of(decoded.begin(), decoded.end(), [](Texel t) { return t >> 24 != 255; }))
            expected = encodeBc7Block(clamped, textureBlockOptions(2, true));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), level.blocks.begin()));
    }
}

// An encoder off the processor for the tests: it writes blocks of 0xAB
// (so its textures are told from the processor's) and fails when asked.
class FakeEncoder : public TextureEncoder {
public:
    std::vector<std::vector<std::uint8_t>> encode(std::span<const SceneTextureLevel* const> levels) override {
        // Counted before the failure check, so failOnCall counts from 1 and its default of 0 never
        // matches. A failing call is still recorded in batchLevels.
        ++calls;
        batchLevels.push_back(levels.size());
        if (calls == failOnCall) throw std::runtime_error("the encoder: the device was lost");
        std::vector<std::vector<std::uint8_t>> out;
        for (const SceneTextureLevel* level : levels) {
            const std::size_t blocks = std::size_t{(level->width + 3) / 4} * ((level->height + 3) / 4);
            // One run per level, 16 bytes a block. With shortRuns set a run gains one byte, so a
            // single block's run is 17 bytes and no longer matches its level.
            out.emplace_back(blocks * 16 + (shortRuns ? 1 : 0), 0xAB);
        }
        if (dropALevel) out.pop_back();
        return out;
    }
    void releaseDevice() override { ++releases; }
    std::uint64_t maxLevelBlocks() override { return maxBlocks; }

    int calls = 0;
    int failOnCall = 0;
    int releases = 0;
    bool shortRuns = false;
    bool dropALevel = false;
    // Equal to the value the encoder's own test expects of kMaxLevelBlocks, so no level is held
    // back unless a test lowers it.
    std::uint64_t maxBlocks = 4194240;
    std::vector<std::size_t> batchLevels;
};

// The flag is tested first because a texture left uncompressed may have no blocks to read.
bool madeByFake(const SceneTexture& t) { return t.compressed && t.levels[0].blocks[0] == 0xAB; }

// Single-level textures whose textureBytes are the given multiples of 1 KiB.
std::vector<SceneTexture> ofKiB(std::initializer_list<std::uint32_t> sizes) {
    std::vector<SceneTexture> table;
    // A row of 16 texels takes 64 bytes, so 40 KiB becomes 16 x 640. The height is 16 times the
    // KiB figure and thus a multiple of 4, which keeps each texture compressible.
    for (std::uint32_t kib : sizes) table.push_back(chain(16, kib * 1024 / 64, gradient, false));
    return table;
}

TEST(TextureCompression, TheTableReportAndWorkerCounts) {
    std::vector<SceneTexture> table;
    table.push_back(chain(256, 256, noise));
    table.push_back(SceneTexture{{SceneTextureLevel{6, 8, std::vector<Texel>(48), {}, {}}}});
    table.push_back(SceneTexture{});
    table.push_back(chain(32, 16, hardEdge));
    table.push_back(chain(12, 4, gradient));
    // compressTextureTable works in place, so each run needs its own copy, and bytesBefore is
    // checked against this one.
    const std::vector<SceneTexture> original = table;

    std::vector<SceneTexture> one = original;
    const TextureCompressionReport report = compressTextureTable(one, kOptions, 1, nullptr, 64u << 20);
    EXPECT_EQ(report.heldAsBc7, 3u);
    EXPECT_EQ(report.leftUncompressed, 2u);
    EXPECT_EQ(report.onGpu, 0u);
    EXPECT_EQ(report.gpuFailure, "");
    std::uint64_t before = 0;
    for (const SceneTexture& t : original) before += textureBytes(t);
    EXPECT_EQ(report.bytesBefore, before);
    // 256 x 256 with 9 levels: 64 x 64 + 32 x 32 + ... + 1 blocks (the last
    // three levels one block each) of 16 bytes, and one alpha byte a texel.
    std::uint64_t blocks = 0;
    std::uint64_t alpha = 0;
    // Ends after side 1, as 1 / 2 is 0. The sums are 5,463 blocks and 87,381 alpha bytes, so the
    // texture takes 87,408 + 87,381 = 174,789 bytes.
    for (std::uint32_t side = 256; side >= 1; side /= 2) {
        blocks += std::uint64_t{(side + 3) / 4} * ((side + 3) / 4);
        alpha += std::uint64_t{side} * side;
    }
    EXPECT_EQ(textureBytes(one[0]), blocks * 16 + alpha);
    // The 6 x 8 texture still counts here at its full size; the texture without levels, entry 2,
    // adds nothing.
    EXPECT_EQ(report.bytesAfter,
              textureBytes(one[0]) + textureBytes(one[1]) + textureBytes(one[3]) + textureBytes(one[4]));
    EXPECT_FALSE(one[1].compressed);

    std::vector<SceneTexture> eight = original;
    compressTextureTable(eight, kOptions, 8, nullptr, 64u << 20);
    for (std::size_t i = 0; i < one.size(); ++i) {
        ASSERT_EQ(one[i].levels.size(), eight[i].levels.size());
        for (std::size_t l = 0; l < one[i].levels.size(); ++l) {
            EXPECT_EQ(one[i].levels[l].blocks, eight[i].levels[l].blocks);
            EXPECT_EQ(one[i].levels[l].alphaPlane, eight[i].levels[l].alphaPlane);
            // The texels matter for the texture left uncompressed, which has no blocks to compare.
            EXPECT_EQ(one[i].levels[l].texels, eight[i].levels[l].texels);
        }
    }
}

TEST(TextureCompression, GpuBatchesFollowTheirByteBound) {
    // 40, 30 and 20 units under a bound of 64: {40}, {30, 20}; 100 alone.
    std::vector<SceneTexture> table = ofKiB({40, 30, 20, 100});
    FakeEncoder encoder;
    const TextureCompressionReport report = compressTextureTable(table, kOptions, 2, &encoder, 64 * 1024);
    // Each texture has one level, so these are textures per batch. 40 + 30 would pass 64 and
    // closes the first batch, 30 + 20 fits, and 100 goes alone although it is over the bound
    // itself.
    EXPECT_EQ(encoder.batchLevels, (std::vector<std::size_t>{1, 2, 1}));
    EXPECT_EQ(report.onGpu, 4u);
    EXPECT_EQ(encoder.releases, 1);
    for (const SceneTexture& t : table) EXPECT_TRUE(madeByFake(t));
}

TEST(TextureCompression, AGpuFailureSendsItsBatchAndTheRestToTheProcessor) {
    std::vector<SceneTexture> table = ofKiB({40, 30, 20, 50, 10});
    FakeEncoder encoder;
    // The batches would be {40}, {30, 20} and {50, 10}. The second fails, so only entry 0 keeps
    // the encoder's blocks and the third is never offered.
    encoder.failOnCall = 2;
    const TextureCompressionReport report = compressTextureTable(table, kOptions, 8, &encoder, 64 * 1024);
    EXPECT_EQ(encoder.calls, 2); // no batch after the failed one goes to the GPU
    EXPECT_EQ(report.gpuFailure, "the encoder: the device was lost");
    EXPECT_EQ(report.onGpu, 1u);
    EXPECT_EQ(report.heldAsBc7, 5u);
    EXPECT_TRUE(madeByFake(table[0]));
    for (std::size_t i = 1; i < table.size(); ++i) {
        EXPECT_TRUE(table[i].compressed);
        EXPECT_FALSE(madeByFake(table[i])) << i;
    }
    EXPECT_EQ(encoder.releases, 1);
}

TEST(TextureCompression, EncoderAnswersThatCannotBeUsed) {
    {
        // Too few level runs: the batch is a GPU failure and falls back.
        std::vector<SceneTexture> table = ofKiB({4, 4});
        FakeEncoder encoder;
        encoder.dropALevel = true;
        const TextureCompressionReport report = compressTextureTable(table, kOptions, 1, &encoder, 64 * 1024);
        EXPECT_EQ(report.gpuFailure, "the encoder gave another number of levels than it was given");
        EXPECT_EQ(report.onGpu, 0u);
        EXPECT_TRUE(table[0].compressed && table[1].compressed);
    }
    {
        // Runs of the wrong size are refused by the worker: the stage fails
        // and the device is still released.
        std::vector<SceneTexture> table = ofKiB({4});
        FakeEncoder encoder;
        encoder.shortRuns = true;
        try {
            compressTextureTable(table, kOptions, 4, &encoder, 64 * 1024);
            ADD_FAILURE() << "no refusal";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "compressedFrom: a level's blocks are not its size");
        }
        EXPECT_EQ(encoder.releases, 1);
        EXPECT_FALSE(table[0].compressed);
    }
    {
        // A level above the encoder's limit goes to the processor.
        std::vector<SceneTexture> table = {chain(64, 64, gradient, false), chain(8, 8, gradient, false)};
        FakeEncoder encoder;
        // 64 x 64 texels make 16 x 16 = 256 blocks, one over this limit; 8 x 8 make 4.
        encoder.maxBlocks = 255;
        const TextureCompressionReport report = compressTextureTable(table, kOptions, 1, &encoder, 64 * 1024);
        EXPECT_EQ(report.onGpu, 1u);
        EXPECT_FALSE(madeByFake(table[0]));
        EXPECT_TRUE(madeByFake(table[1]));
    }
}

TEST(TextureCompression, WorkersRethrowTheFirstFailureAfterJoining) {
    for (std::uint32_t workers : {1u, 8u}) {
        std::atomic<int> ran{0};
        try {
            // Only index 3 throws, so the failure to expect is the same for any number of workers.
            runOnWorkers(1000, workers, [&](std::uint64_t i) {
                ++ran;
                if (i == 3) throw std::logic_error("index 3");
            });
            ADD_FAILURE() << "nothing rethrown";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "index 3");
        }
        // One worker takes the indices in order and stops at the failure;
        // with more, how many others ran before it is up to the scheduler.
        if (workers == 1) EXPECT_EQ(ran.load(), 4);
        std::vector<int> seen(500, 0);
        // Each index has its own int, so the workers need no lock here. A result of all ones shows
        // that no index was skipped or run twice.
        runOnWorkers(500, workers, [&](std::uint64_t i) { ++seen[i]; });
        EXPECT_EQ(seen, std::vector<int>(500, 1));
    }
}

} // namespace
} // namespace varnel::render
