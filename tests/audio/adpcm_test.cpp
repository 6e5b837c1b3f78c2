// ADPCM blocks and bank samples, from blocks assembled by hand.

#include "audio/adpcm.hpp"
#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace varnel::audio {
namespace {

using test::adpcmBlock;
using test::adpcmFill;
using test::joinBlocks;
using test::kBlockEnd;
using test::kBlockLoopStart;
using test::kBlockRepeat;

struct Decoded {
    core::Outcome<BlockFlags> flags;
    std::array<std::int16_t, 28> out{};
};

Decoded decode(AdpcmState& state, const test::AdpcmBlock& block) {
    Decoded d{BlockFlags{}, {}};
    d.out.fill(0x5A5A);
    d.flags = decodeSampleBlock(state, block, d.out);
    return d;
}

TEST(Adpcm, WorkedExamples) {
    // Predictor 0, scale 12: the nibble itself, nothing from before.
    AdpcmState s{1000, -1000};
    std::array<int, 28> n{};
    n[0] = 8, n[1] = 7, n[2] = -1;
    auto d = decode(s, adpcmBlock(0, 12, 0, n));
    ASSERT_TRUE(d.flags.ok);
    EXPECT_EQ(d.out[0], -8);
    EXPECT_EQ(d.out[1], 7);
    EXPECT_EQ(d.out[2], -1);

    // Predictor 1 after 1000: (1000 x 60 + 32) >> 6 = 938.
    AdpcmState p{1000, 0};
    d = decode(p, adpcmFill(1, 12, 0, 0));
    EXPECT_EQ(d.out[0], 938);
    EXPECT_EQ(d.out[1], (938 * 60 + 32) >> 6);
    EXPECT_EQ(p.last, d.out[27]);
    EXPECT_EQ(p.beforeLast, d.out[26]);

    // Predictor 2 from (last 100, before -50): (100 x 115 + -50 x -52 + 32) >> 6 = 220; a scale of 0 keeps
    // the nibble's 0x1000 steps: 4096 + 220.
    AdpcmState q{100, -50};
    d = decode(q, adpcmBlock(2, 0, 0x7B,
                             {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(d.out[0], 4096 + 220);
    EXPECT_EQ(d.out[1], (4316 * 115 + 100 * -52 + 32) >> 6);
    EXPECT_TRUE(d.flags.value.end);
    EXPECT_TRUE(d.flags.value.repeat);
    EXPECT_FALSE(d.flags.value.startsLoop);
    EXPECT_EQ(d.flags.value.flags, 0x7B);
}

TEST(Adpcm, AClampedValueFeedsTheNextPrediction) {
    AdpcmState s{32000, 32000};
    auto d = decode(s, adpcmFill(4, 0, 0, 7)); // 28672 + (122 x 32000 - 60 x 32000 + 32) >> 6
    EXPECT_EQ(d.out[0], 32767);
    EXPECT_EQ(d.out[1], 32767);
    EXPECT_EQ(s.last, 32767);
    AdpcmState low{-32000, -32000};
    d = decode(low, adpcmFill(4, 0, 0, -8));
    EXPECT_EQ(d.out[0], -32768);
    // -32768 x 122 - -32000 x 60 ... the held value is what the next prediction uses.
    EXPECT_EQ(d.out[1], -32768);
}

TEST(Adpcm, RefusesThePredictorBeforeTheScaleAndWritesNothing) {
    struct Case {
        unsigned predictor, scale;
        std::string text;
    };
    for (const auto& c : {Case{5, 13, "the predictor 5"}, Case{15, 0, "the predictor 15"}, Case{0, 13, "the scale 13"},
                          Case{4, 15, "the scale 15"}}) {
        AdpcmState s{12, 34};
        auto d = decode(s, adpcmFill(c.predictor, c.scale, 0, 3));
        EXPECT_FALSE(d.flags.ok);
        EXPECT_EQ(d.flags.error, c.text);
        EXPECT_EQ(d.out[0], 0x5A5A);
        EXPECT_EQ(s.last, 12);
        EXPECT_EQ(s.beforeLast, 34);
    }
}

TEST(Adpcm, BankSamplesEndWithTheirEndBlockAndLoop) {
    // End and repeat in block 3, loop start in block 1.
    auto loop = readSampleBlocks(test::fixtureLoopBytes());
    ASSERT_TRUE(loop.ok) << loop.error;
    EXPECT_EQ(loop.value.pcm.size(), 112u);
    EXPECT_EQ(loop.value.loopStart, 28u);
    EXPECT_TRUE(loop.value.loops);

    // The end bit in the first block: its second block (bad) is not read.
    auto one = readSampleBlocks(joinBlocks({adpcmFill(0, 12, kBlockEnd | kBlockLoopStart, 1), adpcmFill(9, 0, 0, 0)}));
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.value.pcm.size(), 28u);
    EXPECT_FALSE(one.value.loops); // end without repeat drops the loop start
    EXPECT_EQ(one.value.pcm.capacity(), 56u);

    // A loop start in the end block loops over that block; a later loop start replaces an earlier one.
    auto last = readSampleBlocks(joinBlocks({adpcmFill(0, 12, kBlockLoopStart, 1), adpcmFill(0, 12, 0, 1),
                                             adpcmFill(0, 12, kBlockLoopStart | kBlockEnd | kBlockRepeat, 1)}));
    ASSERT_TRUE(last.ok);
    EXPECT_EQ(last.value.loopStart, 56u);

    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    std::vector<Case> failures = {
        {std::vector<std::uint8_t>(40), "a sample of 40 bytes is not whole blocks"},
        {{}, "no block ends the sample"},
        {joinBlocks({adpcmFill(0, 0, 0, 0), adpcmFill(0, 0, 0, 0)}), "no block ends the sample"},
        {joinBlocks({adpcmFill(0, 0, 0, 0), adpcmFill(0, 0, kBlockEnd | kBlockRepeat, 0)}),
         "block 1: the sample repeats and no block starts its loop"},
        {joinBlocks({adpcmFill(0, 0, 0, 0), adpcmFill(0, 0, 0, 0), adpcmFill(0, 14, kBlockEnd, 0)}),
         "block 2: the scale 14"},
    };
    for (const auto& f : failures) {
        auto r = readSampleBlocks(f.bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, f.text);
    }
}

} // namespace
} // namespace varnel::audio
