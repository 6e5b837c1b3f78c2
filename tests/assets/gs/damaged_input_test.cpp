// Damaged streams: every reader must refuse or accept them without reading
// outside its input (the sanitizers watch), never crash or hang.
#include "assets/gs/packed_picture.hpp"
#include "assets/gs/program_lifter.hpp"
#include "assets/gs/transfer_log.hpp"

#include "assets/gs/gs_fixtures.hpp"

#include <gtest/gtest.h>

#include <random>

namespace varnel::assets::gs {
namespace {

namespace emit = varnel::test::gs;
using emit::Bytes;
using testing::cat;
using testing::pattern;

// Copies of the stream with a few bytes changed, cut short or both.
std::vector<Bytes> damaged(const Bytes& good, std::uint32_t seed, int count) {
    // The generator's sequence is fixed by the standard, so a seed damages the stream the same way
    // on each run and a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<Bytes> out;
    for (int i = 0; i < count; ++i) {
        Bytes b = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        // A change may hit the same byte twice or write the value already there, so a copy can
        // equal the original. The callers therefore never expect a failure.
        for (int c = 0; c < changes && !b.empty(); ++c) b[random() % b.size()] = static_cast<std::uint8_t>(random());
        // About a third of the copies are cut to between 0 and size - 1 bytes, so empty input
        // occurs too. The empty check also avoids a modulo by zero.
        if (random() % 3 == 0 && !b.empty()) b.resize(random() % b.size());
        out.push_back(std::move(b));
    }
    return out;
}

TEST(DamagedInput, ChainsAndTransfers) {
    const Bytes gif = cat({emit::imageTransfer(10, 2, emit::kPSMT4, 3, 1, 13, 7, pattern(91, 15)),
                           emit::paletteTransfer(40, pattern(16, 0xFFFFFFFF)),
                           emit::spriteFill(1, 1, 0, 0, 10, 10, 5, 0x003F0000003F0000),
                           emit::imageTransfer(0, 1, emit::kPSMCT24, 0, 0, 3, 3, pattern(9, 0xFFFFFF))});
    // The chain form tests the tag walkers; the bare GIF form is damaged separately below, so the
    // interpreter is reached without a DMA tag refusing the stream first.
    const Bytes chain = emit::dmaChain(gif);
    ImageMemory memory = makeGsMemoryImage(0);
    for (const Bytes& b : damaged(chain, 1, 3000)) {
        (void)parseDmaChain(b, true);
        (void)walkDmaChain(b);
        (void)readPackedPictures(b, "damaged");
    }
    for (const Bytes& b : damaged(gif, 2, 3000)) {
        // A stream cut short can leave a transfer open, so each gets a new interpreter. The memory
        // is shared because its contents are not checked.
        ChainInterpreter interpreter(memory);
        (void)interpreter.run(b);
        (void)collectTransfers(b, "damaged");
    }
}

TEST(DamagedInput, VectorStreams) {
    emit::VifWriter w;
    w.direct(emit::packedWrites(std::vector<emit::RegisterWrite>{{0x06, emit::tex0(0, 2, 20, 6, 6)}}));
    w.unpack(12, 0, 1, emit::stripTag(4, 4 | 1u << 4, true));
    // Sized for the four vertices of the strip: three position values and two texture values each.
    std::vector<std::int16_t> positions(12, 16), uv(8, 100);
    w.unpack16(9, 1, positions, 3).unpack8(10, 9, std::vector<std::uint8_t>(12, 1), 3).unpack16(5, 20, uv, 2).mscal(8);
    w.unpack(12, 0, 1, emit::stripTag(2, 0x74, true)).unpack16(9, 9, std::vector<std::int16_t>(6, 1), 3).mscal(24);
    w.unpack16(9, 0, std::vector<std::int16_t>(6, 1), 3).unpack8(14, 947, std::vector<std::uint8_t>(4, 1), 4);
    w.unpack8(2, 952, std::vector<std::uint8_t>(1, 1), 1).mscal(12);
    const Bytes stream = w.bytes();
    for (const Bytes& b : damaged(stream, 3, 5000)) {
        (void)liftProgram(b, false);
        (void)liftProgram(b, true);
        // The converter is new for each stream so that registers from one cannot affect the next.
        RegisterConverter converter;
        (void)applyGifPacket(b, converter);
    }
}

TEST(DamagedInput, PackedPictures) {
    Bytes data;
    // Runs of nine equal bytes, broken at each 37th position, give the packer both repeats and
    // isolated values.
    for (int i = 0; i < 2000; ++i) data.push_back(static_cast<std::uint8_t>(i % 37 == 0 ? i : i / 9));
    const Bytes packed = emit::packPicture(data, 10);
    for (const Bytes& b : damaged(packed, 4, 3000)) (void)unpackPicture(b, 1u << 16);
}

} // namespace
} // namespace varnel::assets::gs
