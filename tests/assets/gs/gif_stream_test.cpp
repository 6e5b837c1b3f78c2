/*
 * Checks the two layers below the interpreter: the DMA chain readers, which join the data blocks
 * between tags, and the GIF stream parser, which turns that data into register writes and image
 * data for a sink. Both chain readers run over well-formed chains and must agree; the strict one
 * also checks addresses and vector-unit codes that the loose one ignores. A recording sink shows
 * what the parser delivered and in what order, including what had already gone out when a fault
 * stopped it. Faults are matched by exact text, which for the parser and the strict reader names
 * the tag's offset.
 */
#include "assets/gs/gif_stream.hpp"

#include "assets/gs/gs_fixtures.hpp"
#include "support/gs_emit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::assets::gs {
namespace {

namespace emit = varnel::test::gs;
using emit::Bytes;

// Remembers what the stream delivered.
class Recorder final : public GifSink {
public:
    core::Outcome<core::Done> writeRegister(std::uint32_t reg, std::uint64_t value) override {
        // Recorded before the refusal test, so a refused write also counts in the list.
        writes.push_back({reg, value});
        if (refuseRegister && reg == *refuseRegister) return core::Outcome<core::Done>::failure("refused by the sink");
        return core::Done{};
    }
    core::Outcome<core::Done> imageData(std::span<const std::uint8_t> bytes) override {
        // The bytes are copied because a span does not own them; each call adds one entry, so the
        // number of entries is the number of calls.
        images.emplace_back(bytes.begin(), bytes.end());
        return core::Done{};
    }
    std::vector<std::pair<std::uint32_t, std::uint64_t>> writes;
    std::vector<Bytes> images;
    std::optional<std::uint32_t> refuseRegister;
};

using testing::cat;

TEST(DmaChain, AClosingTagAloneGivesNoData) {
    const Bytes chain = emit::dmaRet();
    auto strict = parseDmaChain(chain, true);
    ASSERT_TRUE(strict.ok) << strict.error;
    // An empty result is valid here, so callers have to look at ok, not at the size, to tell it
    // from a failure.
    EXPECT_TRUE(strict.value.empty());
    auto loose = walkDmaChain(chain);
    ASSERT_TRUE(loose.ok) << loose.error;
    EXPECT_TRUE(loose.value.empty());
}

TEST(DmaChain, BlocksAreConcatenatedInChainOrder) {
    Bytes first(32), second(16);
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i);
    for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<std::uint8_t>(100 + i);
    // The second block uses code 0x50 in place of 0x51, which the strict reader takes only because
    // its second argument allows it. Different byte values in the two blocks make a wrong order or
    // a tag left in the data visible.
    const Bytes chain = cat({emit::dmaCnt(2), first, emit::dmaCnt(1, 0x50), second, emit::dmaRet()});
    auto data = parseDmaChain(chain, true);
    ASSERT_TRUE(data.ok) << data.error;
    EXPECT_EQ(data.value, cat({first, second}));
    EXPECT_EQ(walkDmaChain(chain).value, data.value);
}

struct ChainFault {
    const char* name;
    Bytes chain;
    // Passed on to parseDmaChain: whether code 0x50 is accepted beside 0x51.
    bool allowDirect;
    std::string strict; // parseDmaChain's text
};

TEST(DmaChain, StrictRefusalsNameTheTagOffset) {
    // One quadword, the amount that a count of 1 announces. A tag plus this block takes 32 bytes,
    // which is why faults in the second tag are reported at 0x20.
    const Bytes block(16);
    const std::vector<ChainFault> cases = {
        {"short", Bytes(15), true, "course texture chain, tag at offset 0x0: the chain ends before its closing tag"},
        {"block ends the chain", cat({emit::dmaCnt(1), block}), true,
         "course texture chain, tag at offset 0x20: the chain ends before its closing tag"},
        {"irq flag", cat({emit::dmaCnt(1), block, emit::dmaTag(0, 6 | 8), emit::dmaRet()}), true,
         "course texture chain, tag at offset 0x20: a transfer tag with flags or an address"},
        {"address", cat({emit::dmaTag(1, 1, 0x100, 0, 0x51000001), block, emit::dmaRet()}), true,
         "course texture chain, tag at offset 0x0: a transfer tag with flags or an address"},
        {"first vif code", cat({emit::dmaTag(1, 1, 0, 1, 0x51000001), block, emit::dmaRet()}), true,
         "course texture chain, tag at offset 0x0: the first vector-unit code is not a no-op"},
        {"ret with data", emit::dmaTag(1, 6), true,
         "course texture chain, tag at offset 0x0: a closing tag that carries data"},
        {"bytes after ret", cat({emit::dmaRet(), Bytes(16)}), true,
         "course texture chain, tag at offset 0x0: bytes after the closing tag"},
        {"kind 7", emit::dmaTag(0, 7), true,
         "course texture chain, tag at offset 0x0: a tag that is neither \"cnt\" nor \"ret\""},
        {"direct refused", cat({emit::dmaCnt(1, 0x50), block, emit::dmaRet()}), false,
         "course texture chain, tag at offset 0x0: the vector-unit code is not a direct transfer of the block's own "
         "quadword count"},
        {"interrupt bit", cat({emit::dmaCnt(1, 0xD1), block, emit::dmaRet()}), true,
         "course texture chain, tag at offset 0x0: the vector-unit code is not a direct transfer of the block's own "
         "quadword count"},
        {"wrong count", cat({emit::dmaTag(1, 1, 0, 0, 0x51000002), block, emit::dmaRet()}), true,
         "course texture chain, tag at offset 0x0: the vector-unit code is not a direct transfer of the block's own "
         "quadword count"},
        {"past the end", cat({emit::dmaCnt(3), block, emit::dmaRet()}), true,
         "course texture chain, tag at offset 0x0: a block that runs past the end of the chain"},
    };
    for (const ChainFault& c : cases) {
        auto result = parseDmaChain(c.chain, c.allowDirect);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.error, c.strict) << c.name;
        // No partial data comes back with an error: in the "irq flag" case a complete block
        // precedes the bad tag, and the value is still empty.
        EXPECT_TRUE(result.value.empty()) << c.name;
    }
    // 0x51 stays accepted when the direct path is not.
    EXPECT_TRUE(parseDmaChain(cat({emit::dmaCnt(1, 0x51), block, emit::dmaRet()}), false).ok);
}

TEST(DmaChain, TheLooseWalkerIgnoresAddressesAndCodes) {
    const Bytes block(16, 7);
    // The address and both vector-unit codes are ones the strict reader would refuse; the loose
    // one uses just the count, kind and flags.
    const Bytes chain = cat({emit::dmaTag(1, 1, 0x1234, 0xFFFFFFFF, 0x12345678), block, emit::dmaRet()});
    auto data = walkDmaChain(chain);
    ASSERT_TRUE(data.ok) << data.error;
    EXPECT_EQ(data.value, block);

    // Offsets are decimal in these texts. The last case promises 4 quadwords, 64 bytes, with 16
    // left. A return tag that carries data is reported as not being last, since its data would
    // have to follow it.
    const std::pair<Bytes, std::string> cases[] = {
        {Bytes(15), "the chain has no return tag"},
        {cat({emit::dmaCnt(1), block}), "the chain has no return tag"},
        {emit::dmaTag(1, 6), "the return tag is not the last 16 bytes"},
        {cat({emit::dmaRet(), Bytes(16)}), "the return tag is not the last 16 bytes"},
        {emit::dmaTag(0, 7), "a tag at 0 is of kind 7"},
        {cat({emit::dmaCnt(1), block, emit::dmaTag(0, 6 | 8)}), "a tag at 32 has flags"},
        {cat({emit::dmaCnt(1), block, emit::dmaCnt(4), block}), "the data of the tag at 32 passes the end"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(walkDmaChain(bytes).error, text);
}

TEST(GifStream, EndOfPacketDoesNotEndTheStream) {
    const emit::RegisterWrite a[] = {{0x50, 1}};
    const emit::RegisterWrite b[] = {{0x51, 2}, {0x52, 3}};
    Recorder sink;
    // The first packet has its end-of-packet bit set; the writes to 0x51 and 0x52 can only arrive
    // if parsing goes on past it.
    ASSERT_TRUE(parseGifStream(cat({emit::packedWrites(a, true), emit::packedWrites(b)}), sink).ok);
    ASSERT_EQ(sink.writes.size(), 3u);
    EXPECT_EQ(sink.writes[2], std::make_pair(0x52u, std::uint64_t{3}));
}

TEST(GifStream, PackedTagsWithPrimAndSixteenDescriptors) {
    // PRE with NLOOP 0 still writes PRIM.
    Recorder sink;
    const std::uint8_t ad[] = {0xE};
    ASSERT_TRUE(parseGifStream(emit::gifTag(0, emit::Flg::packed, ad, false, true, 0x5AB), sink).ok);
    ASSERT_EQ(sink.writes.size(), 1u);
    // PRIM is delivered as an ordinary write to register 0, although the tag has no data after it.
    EXPECT_EQ(sink.writes[0], std::make_pair(0u, std::uint64_t{0x5AB}));

    // NREG 0 means 16 descriptors: the 16th is address-and-data, the rest no-ops.
    Recorder sixteen;
    // Descriptors are four bits each, low half first, in bytes 8 to 15 of the tag. The empty list
    // leaves the count field 0, so the loop and the line after it fill in all sixteen by hand.
    Bytes data = emit::gifTag(1, emit::Flg::packed, {});
    for (int i = 8; i < 15; ++i) data[i] = 0xFF; // descriptors 0 to 13: no-ops
    data[15] = 0xEF;                             // 14 a no-op, 15 address-and-data
    // A no-op descriptor still uses up a quadword in PACKED mode. If these 15 were not skipped,
    // the parser would take filler for the address and data.
    for (int i = 0; i < 15; ++i) emit::append(data, Bytes(16, 0xCC));
    // Address-and-data holds the value in the low 8 bytes and the register number in the high 8,
    // so the value goes first.
    emit::put64(data, 0x77);
    emit::put64(data, 0x52);
    ASSERT_TRUE(parseGifStream(data, sixteen).ok);
    ASSERT_EQ(sixteen.writes.size(), 1u);
    EXPECT_EQ(sixteen.writes[0], std::make_pair(0x52u, std::uint64_t{0x77}));
}

TEST(GifStream, RegisterListsAreRoundedToWholeQuadwords) {
    const std::uint8_t regs[] = {0x1, 0xF, 0x5};
    const std::uint64_t values[] = {10, 20, 30};
    // Three 8-byte values fill a quadword and a half. The middle descriptor, 0xF, uses up the 20
    // without a write, so only 10 and 30 reach the sink.
    Bytes data = emit::reglist(1, regs, values); // 24 bytes rounded to 32
    ASSERT_EQ(data.size(), 16u + 32u);
    const std::uint8_t image[16] = {1, 2, 3};
    // The image tag shows that the padding is skipped: a parser that went on from byte 24 of the
    // list data would read the padding as the start of a tag.
    emit::append(data, emit::imageTag(image));
    Recorder sink;
    ASSERT_TRUE(parseGifStream(data, sink).ok);
    ASSERT_EQ(sink.writes.size(), 2u);
    EXPECT_EQ(sink.writes[0], std::make_pair(1u, std::uint64_t{10}));
    EXPECT_EQ(sink.writes[1], std::make_pair(5u, std::uint64_t{30}));
    ASSERT_EQ(sink.images.size(), 1u);
    EXPECT_EQ(sink.images[0].size(), 16u);
    // An IMAGE tag of no quadwords makes no call.
    Recorder none;
    ASSERT_TRUE(parseGifStream(emit::gifTag(0, emit::Flg::image, {}), none).ok);
    EXPECT_TRUE(none.images.empty());
}

TEST(GifStream, FaultsNameTheTagOffset) {
    const emit::RegisterWrite one[] = {{0x50, 1}};
    // One valid write in front moves the faulty tag to byte 32, so a parser that reported offset 0
    // for everything would fail, and it gives the sink something to have kept.
    const Bytes lead = emit::packedWrites(one); // 32 bytes
    const std::uint8_t ad[] = {0xE};
    const std::uint8_t bad[] = {0x3};
    const std::uint8_t regs[] = {0xE};
    const std::pair<Bytes, std::string> cases[] = {
        {cat({lead, Bytes(8)}), "GIF stream: a tag cut short (byte 32 of the stream)"},
        {cat({lead, emit::gifTag(2, emit::Flg::image, {}), Bytes(16)}),
         "GIF stream: image data cut short (byte 32 of the stream)"},
        {cat({lead, emit::gifTag(1, emit::Flg::disabled, {})}),
         "GIF stream: a tag that disables its data (byte 32 of the stream)"},
        {cat({lead, emit::gifTag(2, emit::Flg::packed, ad), Bytes(16)}),
         "GIF stream: register data cut short (byte 32 of the stream)"},
        {cat({lead, emit::gifTag(1, emit::Flg::packed, bad), Bytes(16)}),
         "GIF stream: a PACKED register other than address-and-data (byte 32 of the stream)"},
        {cat({lead, emit::gifTag(1, emit::Flg::reglist, regs), Bytes(16)}),
         "GIF stream: address-and-data in a register list (byte 32 of the stream)"},
    };
    for (const auto& [bytes, text] : cases) {
        Recorder sink;
        auto result = parseGifStream(bytes, sink);
        EXPECT_EQ(result.error, text);
        // The single write is the one in front; nothing from the faulty tag is delivered, and what
        // went out before it is not taken back.
        EXPECT_EQ(sink.writes.size(), 1u) << "the writes before the fault stay delivered";
    }
}

TEST(GifStream, ASinkFailureStopsTheStreamUnchanged) {
    const emit::RegisterWrite writes[] = {{0x50, 1}, {0x51, 2}, {0x52, 3}};
    Recorder sink;
    sink.refuseRegister = 0x51;
    auto result = parseGifStream(emit::packedWrites(writes), sink);
    // The sink's own text comes through as it is, without the "GIF stream" prefix or the byte
    // offset that the parser's own faults carry.
    EXPECT_EQ(result.error, "refused by the sink");
    // The accepted write to 0x50 and the refused one to 0x51; the write to 0x52 is never
    // attempted.
    EXPECT_EQ(sink.writes.size(), 2u);
}

} // namespace
} // namespace varnel::assets::gs
