#include "core/hash.hpp"
#include "render/compress/bc7.hpp"
#include "render/compress/pil_decoder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace varnel::render {
namespace {

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | g << 8 | b << 16 | 0xFF000000u;
}

Bc7Pixels oneColour(std::uint32_t colour) {
    Bc7Pixels p;
    p.fill(colour);
    return p;
}

// Two colours split by a two-subset partition's mask.
Bc7Pixels byPartition(unsigned partition, std::uint32_t zero, std::uint32_t one) {
    Bc7Pixels p;
    for (int i = 0; i < 16; ++i) p[i] = ((bc7detail::kTwoSubsetMasks[partition] >> i) & 1u) ? one : zero;
    return p;
}

// Four colours that mode 1 holds exactly (p-bit 0): each subset of the
// partition alternates two of them, so only that partition estimates 0.
Bc7Pixels fourColours(unsigned partition) {
    const std::uint32_t colours[2][2] = {
        {0xFF000000u | 0 | 40u << 8 | 161u << 16, 0xFF000000u | 161 | 0u << 8 | 40u << 16},
        {0xFF000000u | 40 | 161u << 8 | 0u << 16, 0xFF000000u | 253 | 253u << 8 | 40u << 16}};
    Bc7Pixels p;
    int seen[2] = {0, 0};
    for (int i = 0; i < 16; ++i) {
        const int s = static_cast<int>((bc7detail::kTwoSubsetMasks[partition] >> i) & 1u);
        p[i] = colours[s][seen[s]++ % 2];
    }
    return p;
}

std::vector<Bc7Pixels> encoderFixtures() {
    std::vector<Bc7Pixels> out;
    std::mt19937 random(7);
    for (int k = 0; k < 200; ++k) { // noise
        Bc7Pixels p;
        for (auto& x : p) x = random() | 0xFF000000u;
        out.push_back(p);
    }
    for (int k = 0; k < 64; ++k) { // gradients in all directions
        Bc7Pixels p;
        for (int i = 0; i < 16; ++i) {
            const int x = i % 4;
            const int y = i / 4;
            p[i] = rgb((k * 4 + x * 10) & 255, (k * 7 + y * 13) & 255, (255 - k * 3 + x * y * 5) & 255);
        }
        out.push_back(p);
    }
    for (unsigned partition = 0; partition < 64; ++partition)
        out.push_back(byPartition(partition, rgb(20, 200, 90), rgb(250, 10, 128)));
    for (std::uint32_t c : {rgb(0, 0, 0), rgb(255, 255, 255), rgb(10, 20, 30), rgb(11, 21, 31), rgb(10, 21, 30),
                            rgb(128, 64, 33), rgb(1, 254, 127)})
        out.push_back(oneColour(c));
    return out;
}

// One colour moved by -1, 0 or +1 in each channel, pixel by pixel.
Bc7Pixels nearlyOneColour(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t spread) {
    Bc7Pixels p;
    for (std::uint32_t i = 0; i < 16; ++i) {
        const auto moved = [&](std::uint32_t v, std::uint32_t k) { return v + (i * k) % (2 * spread + 1) - spread; };
        p[i] = rgb(moved(r, 7), moved(g, 5), moved(b, 3));
    }
    return p;
}

std::uint32_t channel(std::uint32_t word, int c) { return (word >> (8 * c)) & 0xFFu; }

TEST(Bc7Codec, ZeroBlockNamesNoMode) {
    const Bc7Decoded decoded = decodeBc7Block(Bc7Block{});
    EXPECT_FALSE(decoded.namedMode);
    for (std::uint32_t p : decoded.pixels) EXPECT_EQ(p, 0u);
}

TEST(Bc7Codec, OneColourBlocksByParity) {
    const Bc7BlockOptions options = textureBlockOptions(2, false);
    struct Case {
        std::uint32_t colour;
        unsigned mode;       // the mode the encoder writes
        std::uint32_t alpha; // the alpha it decodes to
        bool exact;          // red, green and blue come back unchanged
    };
    const Case cases[] = {
        {rgb(10, 20, 30), 6, 254, true}, // all even: both p-bits 0
        {rgb(11, 21, 31), 6, 255, true}, // all odd: both p-bits 1
        {rgb(0, 0, 0), 6, 254, true},
        {rgb(255, 255, 255), 6, 255, true},
    };
    for (const Case& c : cases) {
        const Bc7Block block = encodeBc7Block(oneColour(c.colour), options);
        EXPECT_EQ(bc7BlockMode(block), c.mode) << std::hex << c.colour;
        const Bc7Decoded decoded = decodeBc7Block(block);
        for (std::uint32_t p : decoded.pixels) {
            EXPECT_EQ(channel(p, 3), c.alpha);
            if (c.exact) {
                EXPECT_EQ(p & 0xFFFFFFu, c.colour & 0xFFFFFFu);
            }
        }
    }
    // Mixed parities are not exact in mode 6: mode 1's single-colour
    // solution is tried and the better of the two is written. Either way the
    // colour is within one step of each channel.
    for (std::uint32_t colour : {rgb(10, 21, 30), rgb(128, 64, 33), rgb(1, 254, 127), rgb(200, 3, 4)}) {
        const Bc7Block block = encodeBc7Block(oneColour(colour), options);
        const unsigned mode = bc7BlockMode(block);
        EXPECT_TRUE(mode == 1 || mode == 6);
        const Bc7Decoded decoded = decodeBc7Block(block);
        for (std::uint32_t p : decoded.pixels)
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(int(channel(p, c)) - int(channel(colour, c))), 1) << std::hex << colour;
    }
}

TEST(Bc7Codec, ModeOneOnlyAlwaysWritesModeOneWithOpaqueAlpha) {
    const Bc7BlockOptions options = textureBlockOptions(2, true);
    for (const Bc7Pixels& pixels : encoderFixtures()) {
        const Bc7Block block = encodeBc7Block(pixels, options);
        ASSERT_EQ(bc7BlockMode(block), 1u);
        for (std::uint32_t p : decodeBc7Block(block).pixels) EXPECT_EQ(channel(p, 3), 255u);
    }
}

TEST(Bc7Codec, TwoColourBlocksFindTheirPartitionExactly) {
    const Bc7BlockOptions options = textureBlockOptions(2, true);
    // Each is the first partition whose estimate is 0.
    for (unsigned partition : {0u, 1u, 13u}) {
        const Bc7Pixels pixels = fourColours(partition);
        EXPECT_EQ(bc7detail::choosePartition(pixels, options), partition);
        const Bc7Block block = encodeBc7Block(pixels, options);
        EXPECT_EQ(block[0] & 3u, 2u); // mode 1
        EXPECT_EQ(block[0] >> 2, partition);
        EXPECT_EQ(decodeBc7Block(block).pixels, pixels);
    }
    // One partition allowed: partition 0 without estimating; none: mode 6 alone.
    Bc7BlockOptions one = options;
    one.partitions = 1;
    EXPECT_EQ(bc7detail::choosePartition(byPartition(1, rgb(0, 0, 0), rgb(255, 255, 255)), one), 0u);
    Bc7BlockOptions none = textureBlockOptions(2, false);
    none.partitions = 0;
    EXPECT_EQ(bc7BlockMode(encodeBc7Block(byPartition(1, rgb(0, 0, 0), rgb(255, 0, 0)), none)), 6u);
}

TEST(Bc7Codec, PartitionFilterKeys) {
    // A key of 0 skips 19, 9, 20, 18, 12 and 30, and stops the search at 34.
    for (unsigned p : {19u, 9u, 20u, 18u, 12u, 30u, 34u}) EXPECT_FALSE(bc7detail::filterAllows(p, 0)) << p;
    for (unsigned p : {5u, 25u, 33u, 29u, 8u, 4u, 31u, 22u, 17u, 11u, 24u, 28u, 27u, 32u})
        EXPECT_TRUE(bc7detail::filterAllows(p, 0)) << p;
    // A key of 13 lets 19, 20, 18, 12, 30 and 34 be tried.
    for (unsigned p : {19u, 20u, 18u, 12u, 30u, 34u}) EXPECT_TRUE(bc7detail::filterAllows(p, 13)) << p;
    for (unsigned p : {9u, 5u, 25u, 33u}) EXPECT_FALSE(bc7detail::filterAllows(p, 13)) << p;
    EXPECT_EQ(bc7detail::kPartitionOrder[34], 34u);

    // A block that partition 45 would split exactly is never given 45: the
    // search ends at position 34 unless 34 is then the best.
    const Bc7BlockOptions options = textureBlockOptions(2, true);
    EXPECT_NE(bc7detail::choosePartition(fourColours(45), options), 45u);
    Bc7BlockOptions unfiltered = options;
    unfiltered.partitionFilter = false;
    EXPECT_NE(bc7detail::choosePartition(fourColours(45), unfiltered), 45u);
    // Unfiltered, partition 19 (position 14) is found; a key of 0 skips it.
    EXPECT_EQ(bc7detail::choosePartition(fourColours(19), unfiltered), 19u);
    EXPECT_NE(bc7detail::choosePartition(fourColours(19), options), 19u);
}

TEST(Bc7Codec, EncodingStaysCloseToTheSource) {
    const Bc7BlockOptions options = textureBlockOptions(2, false);
    std::uint64_t squared = 0;
    std::size_t count = 0;
    const std::vector<Bc7Pixels> fixtures = encoderFixtures();
    for (std::size_t f = 200; f < fixtures.size(); ++f) { // all but the noise
        const Bc7Pixels& pixels = fixtures[f];
        const Bc7Decoded decoded = decodeBc7Block(encodeBc7Block(pixels, options));
        for (int i = 0; i < 16; ++i)
            for (int c = 0; c < 3; ++c) {
                const int d = int(channel(decoded.pixels[i], c)) - int(channel(pixels[i], c));
                squared += std::uint64_t(d * d);
                ++count;
            }
    }
    std::printf("mean squared error of the smooth and two-colour fixtures: %.2f\n", double(squared) / double(count));
    EXPECT_LT(double(squared) / double(count), 30.0);
}

std::string blockHex(const Bc7Block& block) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : block) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// The encoder's choices, pinned: the bytes it writes for a few blocks of
// each path of its search (mode 6 at each effort, mode 1's partition search
// and its one-colour subsets, mode 1 alone), then a digest of every block it
// writes for the fixtures at every effort with both option sets. The error
// bounds above hold for many encoders; these hold for this one (a candidate
// dropped or tried in another order changes them).
TEST(Bc7Codec, EncoderWritesThePinnedBlocks) {
    const std::vector<Bc7Pixels> fixtures = encoderFixtures();
    // Fixtures 0 to 199 are noise, 200 to 263 gradients, 264 to 327 two
    // colours split by partition 0 to 63, then one colour each; then blocks
    // of one colour moved by up to 1 or 2 in each channel.
    const struct {
        const char* what;
        Bc7Pixels pixels;
        std::uint32_t effort;
        bool mode1Only;
        unsigned mode;
        const char* bytes;
    } cases[] = {
        {"noise 5, effort 0", fixtures[5], 0, false, 6, "40417e68f34afe7fed75dd700295a17f"},
        {"noise 5, effort 4", fixtures[5], 4, false, 6, "40c1be38033ffe7fed75cd710295a18f"},
        {"noise 151, effort 0: mode 6", fixtures[151], 0, false, 6, "40c15f52c667feffab3ca95faa01cabb"},
        {"noise 151, effort 2: mode 1", fixtures[151], 2, false, 1, "62ec391768a7133a60d6664ab827bec6"},
        {"noise 174, effort 0", fixtures[174], 0, false, 6, "c03b01cbfb59ff7f03e64db5f511cd5f"},
        {"noise 0, effort 0", fixtures[0], 0, false, 1, "4270f5a43c70fe9cd8dc8211b1731f99"},
        {"noise 0, effort 1", fixtures[0], 1, false, 1, "42aff5a43c70fedbd8dc8211b1731f99"},
        {"noise 0, effort 2", fixtures[0], 2, false, 1, "42edf5a43870fe9cd8dc821170731f99"},
        {"gradient 10, effort 2", fixtures[210], 2, false, 1, "220e1341d0b665f83efc9664dbdafe3f"},
        {"gradient 60, effort 1", fixtures[260], 1, false, 1, "023d3f08293da353d549805b2ac9c90e"},
        {"two colours by partition 1", fixtures[265], 2, false, 6, "40459f5c6801ff7f00f000f000f000f0"},
        {"one odd colour", fixtures[331], 2, false, 6, "c04241a1783cfeff1311111111111111"},
        {"one colour of mixed parities", fixtures[333], 2, false, 1, "02944ff9400ee4400774284992244992"},
        {"noise 83, mode 1 alone, effort 0", fixtures[83], 0, true, 1, "0ab8f165255dc48164e8d4fbbb9403e5"},
        {"noise 83, mode 1 alone, effort 1", fixtures[83], 1, true, 1, "0a39807d240e0b01a50b26c404651cda"},
        {"noise 83, mode 1 alone, effort 2", fixtures[83], 2, true, 1, "0aff115a614de04044fc48fbb21603dc"},
        {"noise 83, mode 1 alone, effort 4", fixtures[83], 4, true, 1, "0a3f105a9f4ee00045fc48dbb21603dc"},
        {"two colours by partition 1, mode 1 alone", fixtures[265], 2, true, 1, "0680e4ffad0f24874ff9284992244992"},
        // Mode 1's subsets of one colour, the fitted endpoints or the mean's.
        {"nearly (10, 21, 30), mode 1 alone", nearlyOneColour(10, 21, 30, 1), 2, true, 1,
         "22401210c0441880761c2a4992244d9a"},
        {"nearly (77, 150, 201), mode 1 alone", nearlyOneColour(77, 150, 201, 1), 2, true, 1,
         "22c22ffcdddeedaddffa284992244992"},
        {"nearly (128, 64, 33), mode 1 alone, effort 0", nearlyOneColour(128, 64, 33, 2), 0, true, 1,
         "1294ff81c0fd3c4077202a495225556a"},
    };
    for (const auto& c : cases) {
        const Bc7Block block = encodeBc7Block(c.pixels, textureBlockOptions(c.effort, c.mode1Only));
        EXPECT_EQ(bc7BlockMode(block), c.mode) << c.what;
        EXPECT_EQ(blockHex(block), c.bytes) << c.what;
    }
    std::uint64_t digest = core::kFnv1a64Basis;
    for (std::uint32_t effort = 0; effort <= 4; ++effort)
        for (const bool mode1Only : {false, true})
            for (const Bc7Pixels& pixels : fixtures) {
                const Bc7Block block = encodeBc7Block(pixels, textureBlockOptions(effort, mode1Only));
                digest = core::fnv1a64(block.data(), block.size(), digest);
            }
    EXPECT_EQ(digest, 0x8b7de00a91f12eeaull);
}

// The decoder against PIL: random blocks of every mode, and every block the
// encoder writes for the fixtures (both option sets, efforts 0 to 4).
TEST(Bc7Codec, DecoderAgreesWithPil) {
    const auto python = test::pythonWithPil();
    if (!python) GTEST_SKIP() << "python3 cannot import PIL (install python3-pil): no independent BC7 decoder";
    std::vector<Bc7Block> blocks;
    std::mt19937 random(1234);
    for (unsigned mode = 0; mode < 8; ++mode)
        for (int k = 0; k < 400; ++k) {
            Bc7Block block;
            for (auto& byte : block) byte = static_cast<std::uint8_t>(random());
            block[0] = static_cast<std::uint8_t>((block[0] & ~((2u << mode) - 1)) | (1u << mode));
            blocks.push_back(block);
        }
    // (A block that names no mode is left out: PIL decodes it to opaque black,
    // the standard to (0, 0, 0, 0), which ZeroBlockNamesNoMode pins.)
    for (std::uint32_t effort = 0; effort <= 4; ++effort)
        for (bool mode1Only : {false, true})
            for (const Bc7Pixels& pixels : encoderFixtures())
                blocks.push_back(encodeBc7Block(pixels, textureBlockOptions(effort, mode1Only)));
    const std::vector<Bc7Pixels> theirs = test::decodeWithPil(*python, blocks);
    ASSERT_EQ(theirs.size(), blocks.size());
    int mismatches = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const Bc7Decoded ours = decodeBc7Block(blocks[b]);
        if (ours.pixels != theirs[b] && ++mismatches <= 5) {
            ADD_FAILURE() << "block " << b << " (mode " << bc7BlockMode(blocks[b]) << ") decodes differently";
            for (int i = 0; i < 16; ++i)
                if (ours.pixels[i] != theirs[b][i])
                    ADD_FAILURE() << "  pixel " << i << ": ours " << std::hex << ours.pixels[i] << ", PIL "
                                  << theirs[b][i];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The codec's decoder against a second one written here from the format's
// description (modes, bit fields, partition and anchor tables,
// interpolation weights): every texel of random blocks of each mode, every
// partition of the partitioned modes, and the blocks the encoder writes.
namespace second {

struct ModeShape {
    unsigned subsets, partitionBits, rotationBits, selectorBits, colourBits, alphaBits, endpointPBits, sharedPBits,
        indexBits, secondIndexBits;
};

constexpr ModeShape kShapes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

// Subset of pixel i: bit i of the two-subset masks, bits 2i and 2i + 1 of
// the three-subset words.
constexpr std::uint16_t kTwo[64] = {
    0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80, 0xC800, 0xFFEC, 0xFE80, 0xE800, 0xFFE8,
    0xFF00, 0xFFF0, 0xF000, 0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310, 0x3100, 0x8CCE, 0x088C, 0x3110,
    0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C, 0xAAAA, 0xF0F0, 0x5A5A, 0x33CC, 0x3C3C, 0x55AA, 0x9696,
    0xA55A, 0x73CE, 0x13C8, 0x324C, 0x3BDC, 0x6996, 0xC33C, 0x9966, 0x0660, 0x0272, 0x04E4, 0x4E40, 0x2720,
    0xC936, 0x936C, 0x39C6, 0x639C, 0x9336, 0x9CC6, 0x817E, 0xE718, 0xCCF0, 0x0FCC, 0x7744, 0xEE22,
};
constexpr std::uint32_t kThree[64] = {
    0xAA685050, 0x6A5A5040, 0x5A5A4200, 0x5450A0A8, 0xA5A50000, 0xA0A05050, 0x5555A0A0, 0x5A5A5050,
    0xAA550000, 0xAA555500, 0xAAAA5500, 0x90909090, 0x94949494, 0xA4A4A4A4, 0xA9A59450, 0x2A0A4250,
    0xA5945040, 0x0A425054, 0xA5A5A500, 0x55A0A0A0, 0xA8A85454, 0x6A6A4040, 0xA4A45000, 0x1A1A0500,
    0x0050A4A4, 0xAAA59090, 0x14696914, 0x69691400, 0xA08585A0, 0xAA821414, 0x50A4A450, 0x6A5A0200,
    0xA9A58000, 0x5090A0A8, 0xA8A09050, 0x24242424, 0x00AA5500, 0x24924924, 0x24499224, 0x50A50A50,
    0x500AA550, 0xAAAA4444, 0x66660000, 0xA5A0A5A0, 0x50A050A0, 0x69286928, 0x44AAAA44, 0x66666600,
    0xAA444444, 0x54A854A8, 0x95809580, 0x96969600, 0xA85454A8, 0x80959580, 0xAA141414, 0x96960000,
    0xAAAA1414, 0xA05050A0, 0xA0A5A5A0, 0x96000000, 0x40804080, 0xA9A8A9A8, 0xAAAAAA44, 0x2A4A5254,
};
// The anchor pixel of subset 1 of the two-subset partitions, and of subsets
// 1 and 2 of the three-subset ones (subset 0's is pixel 0).
constexpr std::uint8_t kAnchorTwo[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2,  8, 2,  2, 8,
    8,  15, 2,  8,  2,  2,  8,  8,  2,  2,  15, 15, 6,  8,  2,  8,  15, 15, 2, 8,  2, 2,
    2,  15, 15, 6,  6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2, 15,
};
constexpr std::uint8_t kAnchorThreeA[64] = {
    3, 3,  15, 15, 8, 3,  15, 15, 8,  8, 6,  6, 6,  5,  3,  3,  3, 3,  8, 15, 3, 3, 6, 10, 5, 8,  8, 6,  8,  5,  15, 15,
    8, 15, 3,  5,  6, 10, 8,  15, 15, 3, 15, 5, 15, 15, 15, 15, 3, 15, 5, 5,  5, 8, 5, 10, 5, 10, 8, 13, 15, 12, 3,  3,
};
constexpr std::uint8_t kAnchorThreeB[64] = {
    15, 8, 8, 3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,
    15, 8, 3, 15, 6,  10, 15, 15, 10, 8,  15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15,
    3,  6, 6, 8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8,
};

constexpr std::uint8_t kWeights2[4] = {0, 21, 43, 64};
constexpr std::uint8_t kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr std::uint8_t kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

const std::uint8_t* weightsOf(unsigned bits) { return bits == 2 ? kWeights2 : bits == 3 ? kWeights3 : kWeights4; }

// The block's bits from the least significant bit of byte 0 on.
class Bits {
public:
    explicit Bits(const Bc7Block& b) : block_(b) {}
    unsigned take(unsigned count) {
        unsigned v = 0;
        for (unsigned i = 0; i < count; ++i, ++at_) v |= ((block_[at_ / 8] >> (at_ % 8)) & 1u) << i;
        return v;
    }

private:
    const Bc7Block& block_;
    unsigned at_ = 0;
};

unsigned subsetOf(unsigned subsets, unsigned partition, unsigned pixel) {
    if (subsets == 2) return (kTwo[partition] >> pixel) & 1u;
    if (subsets == 3) return (kThree[partition] >> (2 * pixel)) & 3u;
    return 0;
}

bool isAnchor(unsigned subsets, unsigned partition, unsigned pixel) {
    if (pixel == 0) return true;
    if (subsets == 2) return pixel == kAnchorTwo[partition];
    if (subsets == 3) return pixel == kAnchorThreeA[partition] || pixel == kAnchorThreeB[partition];
    return false;
}

// A component of `bits` bits widened to 8 by repeating its top bits.
unsigned widen(unsigned v, unsigned bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); }

Bc7Pixels decode(const Bc7Block& block) {
    Bc7Pixels out{};
    unsigned mode = 0;
    while (mode < 8 && ((block[0] >> mode) & 1u) == 0) ++mode;
    if (mode == 8) return out; // no mode: (0, 0, 0, 0) everywhere
    const ModeShape& m = kShapes[mode];
    Bits bits(block);
    bits.take(mode + 1);
    const unsigned partition = bits.take(m.partitionBits);
    const unsigned rotation = bits.take(m.rotationBits);
    const unsigned selector = bits.take(m.selectorBits);
    const unsigned endpoints = m.subsets * 2;
    unsigned e[6][4] = {};
    for (unsigned c = 0; c < 3; ++c)
        for (unsigned k = 0; k < endpoints; ++k) e[k][c] = bits.take(m.colourBits);
    for (unsigned k = 0; k < endpoints; ++k) e[k][3] = m.alphaBits != 0 ? bits.take(m.alphaBits) : 0;
    unsigned colourBits = m.colourBits, alphaBits = m.alphaBits;
    if (m.endpointPBits != 0 || m.sharedPBits != 0) {
        unsigned p[6] = {};
        if (m.endpointPBits != 0)
            for (unsigned k = 0; k < endpoints; ++k) p[k] = bits.take(1);
        else
            for (unsigned s = 0; s < m.subsets; ++s) p[2 * s] = p[2 * s + 1] = bits.take(1);
        for (unsigned k = 0; k < endpoints; ++k)
            for (unsigned c = 0; c < 4; ++c) e[k][c] = (e[k][c] << 1) | p[k];
        ++colourBits;
        if (alphaBits != 0) ++alphaBits;
    }
    for (unsigned k = 0; k < endpoints; ++k) {
        for (unsigned c = 0; c < 3; ++c) e[k][c] = widen(e[k][c], colourBits);
        e[k][3] = alphaBits != 0 ? widen(e[k][3], alphaBits) : 255;
    }
    unsigned first[16], second[16] = {};
    for (unsigned i = 0; i < 16; ++i) first[i] = bits.take(m.indexBits - (isAnchor(m.subsets, partition, i) ? 1 : 0));
    if (m.secondIndexBits != 0)
        for (unsigned i = 0; i < 16; ++i) second[i] = bits.take(m.secondIndexBits - (i == 0 ? 1 : 0));
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned s = subsetOf(m.subsets, partition, i);
        const unsigned* a = e[2 * s];
        const unsigned* b = e[2 * s + 1];
        unsigned colourIndex = first[i], colourIndexBits = m.indexBits;
        unsigned alphaIndex = first[i], alphaIndexBits = m.indexBits;
        if (m.secondIndexBits != 0) {
            alphaIndex = second[i];
            alphaIndexBits = m.secondIndexBits;
            if (selector == 1) {
                std::swap(colourIndex, alphaIndex);
                std::swap(colourIndexBits, alphaIndexBits);
            }
        }
        unsigned texel[4];
        for (unsigned c = 0; c < 4; ++c) {
            const unsigned w = c < 3 ? weightsOf(colourIndexBits)[colourIndex] : weightsOf(alphaIndexBits)[alphaIndex];
            texel[c] = ((64 - w) * a[c] + w * b[c] + 32) >> 6;
        }
        if (rotation != 0) std::swap(texel[3], texel[rotation - 1]);
        out[i] = texel[0] | texel[1] << 8 | texel[2] << 16 | texel[3] << 24;
    }
    return out;
}

} // namespace second

TEST(Bc7Codec, DecoderAgreesWithASecondDecoderOnEveryTexel) {
    std::vector<Bc7Block> blocks;
    std::mt19937 random(60);
    for (unsigned mode = 0; mode < 8; ++mode)
        for (int k = 0; k < 2000; ++k) {
            Bc7Block block;
            for (auto& byte : block) byte = static_cast<std::uint8_t>(random());
            block[0] = static_cast<std::uint8_t>((block[0] & ~((2u << mode) - 1)) | (1u << mode));
            blocks.push_back(block);
        }
    // Every partition of each partitioned mode, with random bits elsewhere.
    for (const unsigned mode : {0u, 1u, 2u, 3u, 7u})
        for (unsigned p = 0; p < (mode == 0 ? 16u : 64u); ++p) {
            Bc7Block block;
            for (auto& byte : block) byte = static_cast<std::uint8_t>(random());
            const unsigned low = (1u << mode) | (p << (mode + 1));
            const unsigned width = mode + 1 + (mode == 0 ? 4 : 6);
            const unsigned mask = (1u << width) - 1u;
            const unsigned word = (block[0] | block[1] << 8) & ~mask;
            block[0] = static_cast<std::uint8_t>(word | low);
            block[1] = static_cast<std::uint8_t>((word | low) >> 8);
            blocks.push_back(block);
        }
    // The blocks the encoder writes for a ramp, a two-colour split and noise.
    std::array<Bc7Pixels, 3> pictures{};
    for (unsigned i = 0; i < 16; ++i) {
        pictures[0][i] = (i * 16) | (255 - i * 16) << 8 | (i * 5) << 16 | 0xFF000000u;
        pictures[1][i] = (i % 4 < 2) ? 0xFF2040E0u : 0xFFE08020u;
        pictures[2][i] = static_cast<std::uint32_t>(random()) | 0xFF000000u;
    }
    for (const Bc7Pixels& p : pictures)
        for (std::uint32_t effort = 0; effort <= 4; ++effort)
            for (const bool mode1Only : {false, true})
                blocks.push_back(encodeBc7Block(p, textureBlockOptions(effort, mode1Only)));
    Bc7Block none{};
    blocks.push_back(none);

    int shown = 0;
    for (const Bc7Block& block : blocks) {
        const Bc7Pixels ours = decodeBc7Block(block).pixels, theirs = second::decode(block);
        if (ours == theirs) continue;
        for (unsigned i = 0; i < 16 && shown < 12; ++i)
            if (ours[i] != theirs[i]) {
                ++shown;
                ADD_FAILURE() << "mode " << bc7BlockMode(block) << " texel " << i << ": the codec " << std::hex
                              << ours[i] << ", the second decoder " << theirs[i];
            }
    }
}

} // namespace
} // namespace varnel::render
