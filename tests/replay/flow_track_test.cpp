#include "replay/flow_track.hpp"

#include "core/hash.hpp"
#include "support/byte_writer.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

void setChecksum(Bytes& file) {
    const std::uint64_t sum = core::fnv1a64(std::span<const std::uint8_t>(file).subspan(16), core::kFnv1a64Basis);
    test::set64(file, 8, sum);
}

ControlState pressed(std::size_t field) {
    ControlState state = ControlState::neutral();
    state.fields[field] = 1;
    return state;
}

FlowTrack sample() {
    FlowTrack t{};
    t.version = "1.3.1";
    t.endTick = 500;
    t.extraChaseCamera = true;
    t.hadCareer = true;
    t.careerIncluded = true;
    t.career = {1, 2, 3};
    t.controls = {{0, pressed(8)}, {200, pressed(38)}, {500, ControlState::neutral()}};
    t.checkpoints = {{0, 0, 7}, {101, 6, 0xDEADBEEF}};
    return t;
}

TEST(ControlRecord, PacksFieldsAsTheTableSays) {
    ControlState state{};
    state.fields[38] = 9;
    state.fields[4] = 255;
    state.fields[6] = 0x80;
    state.fields[37] = 1;
    core::ByteWriter writer;
    putControlRecord(writer, state);
    EXPECT_EQ(writer.bytes, (Bytes{0x00, 0x00, 0x01, 0x00, 0x00, 0x10, 0xFF, 0x00, 0x80, 0x00, 0x00, 0x00}));
    core::ByteReader reader(writer.bytes);
    ControlState back{};
    ASSERT_TRUE(readControlRecord(reader, back));
    state.fields[38] = 1;
    EXPECT_EQ(back, state);

    const struct {
        std::size_t at;
        std::uint8_t value;
    } bad[] = {{2, 0x40}, {5, 0x20}, {10, 1}};
    for (const auto& b : bad) {
        Bytes bytes = writer.bytes;
        bytes[b.at] |= b.value;
        core::ByteReader r(bytes);
        ControlState s{};
        EXPECT_FALSE(readControlRecord(r, s)) << b.at;
        EXPECT_FALSE(r.failed()) << b.at;
    }
    const Bytes cut(writer.bytes.begin(), writer.bytes.begin() + 7);
    core::ByteReader r(cut);
    ControlState s{};
    EXPECT_FALSE(readControlRecord(r, s));
    EXPECT_TRUE(r.failed());
}

TEST(FlowTrack, ReadsBackEqual) {
    const auto read = readFlowTrack(writeFlowTrack(sample()));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value, sample());

    FlowTrack bare{};
    bare.version = "1.3.1";
    const Bytes bytes = writeFlowTrack(bare);
    EXPECT_EQ(bytes.size(), 16u + 2 + 5 + 8 + 1 + 1 + 4 + 2 + 4 + 4);
    EXPECT_EQ(readFlowTrack(bytes).value, bare);

    FlowTrack pathOnly = bare;
    pathOnly.hadCareer = true;
    EXPECT_EQ(readFlowTrack(writeFlowTrack(pathOnly)).value, pathOnly);
}

TEST(FlowTrack, RefusalsHaveTheirTexts) {
    auto changed = [](void (*change)(FlowTrack&)) {
        FlowTrack t = sample();
        change(t);
        return writeFlowTrack(t);
    };
    const Bytes good = writeFlowTrack(sample());
    const std::size_t careerFlags = 16 + 2 + 5 + 8 + 1;
    const struct {
        const char* what;
        Bytes bytes;
        const char* failure;
    } cases[] = {
        {"15 bytes", Bytes(15, 0), "the flow track is too short"},
        {"magic",
         [&] {
             Bytes b = good;
             b[0] = 'X';
             return b;
         }(),
         "the flow track has the wrong magic: it is not a --record-flow file"},
        {"version 2",
         [&] {
             Bytes b = good;
             b[4] = 2;
             return b;
         }(),
         "the flow track's version 2 is not known (this program reads 1)"},
        {"a body byte",
         [&] {
             Bytes b = good;
             b[20] ^= 1;
             return b;
         }(),
         "the flow track's checksum differs: the file is damaged"},
        {"career flags 1",
         [&] {
             Bytes b = good;
             b[careerFlags] = 1;
             setChecksum(b);
             return b;
         }(),
         "the flow track has a bad flag"},
        {"camera 2",
         [&] {
             Bytes b = good;
             b[careerFlags - 1] = 2;
             setChecksum(b);
             return b;
         }(),
         "the flow track has a bad flag"},
        {"career count past the end",
         [&] {
             Bytes b = good;
             b[careerFlags + 4] = 0x7F;
             setChecksum(b);
             return b;
         }(),
         "the flow track is cut short"},
        {"a second control at delta 0", changed([](FlowTrack& t) { t.controls[1].tick = 0; }),
         "the flow track's controls are out of order"},
        {"a control one tick past the end", changed([](FlowTrack& t) { t.controls[2].tick = 501; }),
         "the flow track has controls past its end"},
        {"a checkpoint past the end", changed([](FlowTrack& t) { t.checkpoints[1].tick = 501; }),
         "the flow track has checkpoints past its end"},
        {"a second checkpoint at delta 0", changed([](FlowTrack& t) { t.checkpoints[1].tick = 0; }),
         "the flow track's checkpoints are out of order"},
        {"one byte after the last checkpoint",
         [&] {
             Bytes b = good;
             b.push_back(0);
             setChecksum(b);
             return b;
         }(),
         "the flow track has the wrong length"},
        {"cut inside the last checkpoint",
         [&] {
             Bytes b = good;
             b.pop_back();
             setChecksum(b);
             return b;
         }(),
         "the flow track has the wrong length"},
    };
    for (const auto& c : cases) EXPECT_EQ(readFlowTrack(c.bytes).error, c.failure) << c.what;
}

TEST(FlowTrack, ControlTicksThatOverflowAreRefused) {
    FlowTrack t = sample();
    t.endTick = ~std::uint64_t{0};
    t.controls = {{~std::uint64_t{0}, ControlState::neutral()}};
    Bytes bytes = writeFlowTrack(t);
    ASSERT_TRUE(readFlowTrack(bytes).ok);
    // A second control whose delta carries it past 2^64 - 1.
    t.controls.push_back({1, pressed(0)}); // delta (1 - max) wraps to 2
    bytes = writeFlowTrack(t);
    EXPECT_EQ(readFlowTrack(bytes).error, "the flow track's control ticks overflow");
}

TEST(FlowTrack, CheckpointsRestartFromZero) {
    FlowTrack t = sample();
    t.controls = {{400, pressed(1)}};
    t.checkpoints = {{3, 1, 0}};
    const auto read = readFlowTrack(writeFlowTrack(t));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value.checkpoints[0].tick, 3u);
}

} // namespace
} // namespace varnel::host
