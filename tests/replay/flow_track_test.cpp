/*
 * Pins down the byte layout of a recorded flow and the text of each refusal tested here. A file is
 * a 16-byte header (magic, version, checksum of the rest) and a body of version text, end tick,
 * flags, career, reason, controls and checkpoints, the last two with ticks stored as varint
 * deltas. Some tests send a FlowTrack through writeFlowTrack and readFlowTrack; others lay bytes
 * out by hand, so that an error shared by writer and reader would still show. Damaged files need a
 * correct checksum again before the reader gets as far as the later checks.
 */
#include "replay/flow_track.hpp"

#include "core/hash.hpp"
#include "support/byte_writer.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <utility>

namespace varnel::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts the checksum right after a change to the body, without which the reader would stop at "the
// file is damaged". The sum covers everything from byte 16 on and is stored at byte 8, so the file
// must hold at least 16 bytes.
void setChecksum(Bytes& file) {
    const std::uint64_t sum = core::fnv1a64(std::span<const std::uint8_t>(file).subspan(16), core::kFnv1a64Basis);
    test::set64(file, 8, sum);
}

// The neutral state with one field set to 1. Neutral is not all zeros: fields 6 and 7 rest at
// 0x80, as the hand-made records below show.
ControlState pressed(std::size_t field) {
    ControlState state = ControlState::neutral();
    state.fields[field] = 1;
    return state;
}

// The refusal cases below change this track by position, so its numbers matter: the last control
// lies exactly on the end tick, 500, which is still allowed, and the version text has five
// characters, which fixes the offsets of the flags.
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
    // The record is 12 bytes: a 4-byte flag word, a 2-byte flag word, fields 4 to 7 as whole bytes
    // and two reserved bytes. Field 38 is bit 16, so byte 2 becomes 0x01; field 37 is bit 12 of
    // the second word, so byte 5 becomes 0x10.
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
    // A flag keeps only on or off, so the 9 written for field 38 comes back as 1.
    state.fields[38] = 1;
    EXPECT_EQ(back, state);

    // The lowest unused bit of each flag word, just above fields 24 and 37, and a bit in the
    // reserved bytes at the end.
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
        // The reader object fails only when bytes run out. A reserved bit is refused with all
        // bytes present, so failed() tells the two causes apart; the record cut to 7 bytes below
        // gives the other one.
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
    // 47 bytes: the header, the version text with its length, the end tick, the camera flag, the
    // career flags, the career byte count, the length of the empty reason, and the two list
    // counts.
    EXPECT_EQ(bytes.size(), 16u + 2 + 5 + 8 + 1 + 1 + 4 + 2 + 4 + 4);
    EXPECT_EQ(readFlowTrack(bytes).value, bare);

    // Only the career path flag is set, which has to survive on its own and not turn into "no
    // career".
    FlowTrack pathOnly = bare;
    pathOnly.hadCareer = true;
    EXPECT_EQ(readFlowTrack(writeFlowTrack(pathOnly)).value, pathOnly);
}

TEST(FlowTrack, RefusalsHaveTheirTexts) {
    // Changes go through the writer, which does not check tick order or limits and gives the file
    // a correct checksum. Setting the second control's tick to 0 like the first's, for example,
    // writes a delta of 0, which the reader refuses.
    auto changed = [](void (*change)(FlowTrack&)) {
        FlowTrack t = sample();
        change(t);
        return writeFlowTrack(t);
    };
    const Bytes good = writeFlowTrack(sample());
    // Offset 32: header, version length, version text, end tick and camera flag come before it.
    // The camera flag is thus at 31 and the career byte count at 33 to 36.
    const std::size_t careerFlags = 16 + 2 + 5 + 8 + 1;
    const struct {
        const char* what;
        Bytes bytes;
        const char* failure;
    } cases[] = {
        {"15 bytes", Bytes(15, 0), "the flow track is too short"},
        {"magic",
         [&] {
             // The magic and the version lie in front of the bytes the checksum covers, so these
             // two cases need no new one.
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
             // Byte 20 is the '3' of "1.3.1" and becomes '2', still a plausible text, so only the
             // checksum can tell. It is left as it was.
             b[20] ^= 1;
             return b;
         }(),
         "the flow track's checksum differs: the file is damaged"},
        {"career flags 1",
         [&] {
             Bytes b = good;
             // 1 would mean career bytes without a career path; the writer's values are 0, 2 (path
             // only) and 3 (path and bytes).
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
             // This is the top byte of the little-endian count, which goes from 3 to 0x7F000003,
             // far more than the file holds.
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
             // A cut in the last checkpoint is reported as a wrong length, since no further
             // checkpoint is left to be read.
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
    // A control at the largest end tick is accepted, which leaves the overflow as the only reason
    // for the refusal below.
    t.endTick = kMostFlowTicks;
    t.controls = {{kMostFlowTicks, ControlState::neutral()}};
    Bytes bytes = writeFlowTrack(t);
    ASSERT_TRUE(readFlowTrack(bytes).ok);
    // A second control whose delta carries it past 2^64 - 1.
    t.controls.push_back({1, pressed(0)}); // delta (1 - last) wraps to 2^64 - last + 1
    bytes = writeFlowTrack(t);
    // Adding the wrapped delta to the first tick gives 2^64 + 1. Without the overflow check it
    // would come out as tick 1, which lies before the end and would pass that check.
    EXPECT_EQ(readFlowTrack(bytes).error, "the flow track's control ticks overflow");
}

// A played flow runs to its end tick: one past a week of play is refused,
// so that a file cannot make a playback run without end.
TEST(FlowTrack, AnEndTickPastAWeekIsRefused) {
    // 7 days of 86,400 seconds at 60 ticks a second.
    EXPECT_EQ(kMostFlowTicks, 36'288'000u);
    FlowTrack t = sample();
    t.endTick = kMostFlowTicks;
    const auto kept = readFlowTrack(writeFlowTrack(t));
    ASSERT_TRUE(kept.ok) << kept.error;
    EXPECT_EQ(kept.value.endTick, kMostFlowTicks);
    // One past the limit, and the largest 64-bit value, which must appear in the message in full.
    for (const std::uint64_t end : {kMostFlowTicks + 1, ~std::uint64_t{0}}) {
        t.endTick = end;
        EXPECT_EQ(readFlowTrack(writeFlowTrack(t)).error,
                  "the flow track's end tick " + std::to_string(end) +
                      " is past the last a recorded flow may have (36288000, a week of play)");
    }
}

TEST(FlowTrack, CheckpointsRestartFromZero) {
    FlowTrack t = sample();
    // Checkpoint deltas count from tick 0 and not from the last control: after a control at 400, a
    // first delta of 3 means tick 3, not 403.
    t.controls = {{400, pressed(1)}};
    t.checkpoints = {{3, 1, 0}};
    const auto read = readFlowTrack(writeFlowTrack(t));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value.checkpoints[0].tick, 3u);
}

// A little-endian appender on the test-support writers, so that the hand-made
// files do not go through the writer they check.
struct Appender {
    Bytes bytes;
    // Appends the low count bytes of the value, lowest first.
    void le(std::uint64_t value, int count) { test::putLe(bytes, value, static_cast<unsigned>(count)); }
    void raw(std::initializer_list<std::uint8_t> run) { bytes.insert(bytes.end(), run); }
    // A text is its length in two bytes and then its characters, with no NUL at the end.
    void text(const char* text) {
        const std::string_view t(text);
        le(t.size(), 2);
        bytes.insert(bytes.end(), t.begin(), t.end());
    }
};

// The file around a body: the magic, version 1 and the FNV-1a 64 of the body.
Bytes fileAround(const Bytes& body) {
    Appender file;
    file.raw({'V', 'F', 'L', 'W'});
    file.le(1, 4);
    // Since the sum is always right here, a refusal of such a file comes from its body.
    file.le(core::fnv1a64(body, core::kFnv1a64Basis), 8);
    file.bytes.insert(file.bytes.end(), body.begin(), body.end());
    return file.bytes;
}

// The body up to the control count: version "1.3.1", the end tick, no
// camera, no career, no unreproducible reason.
Appender headOfBody(std::uint64_t endTick) {
    Appender body;
    body.text("1.3.1");
    body.le(endTick, 8);
    // The camera flag and the career flags; the four zero bytes after them are the career byte
    // count.
    body.raw({0, 0});
    body.le(0, 4);
    body.text("");
    return body;
}

// A track laid out by hand from the format's tables: two controls (the first
// at tick 0, the second 300 ticks on, its delta in two bytes) and one
// checkpoint.
TEST(FlowTrack, AHandMadeTrackReads) {
    Appender body;
    body.text("1.3.1");
    body.le(300, 8);
    body.raw({1, 3}); // the extra chase camera; a career path and its bytes
    body.le(2, 4);    // career byte count
    body.raw({0xAA, 0xBB});
    body.text("");          // reproducible
    body.le(2, 4);          // two controls
    body.raw({0x00});       // delta 0
    body.le(0x00010001, 4); // field 0 (bit 0) and field 38 (bit 16)
    body.le(0x1001, 2);     // fields 25 (bit 0) and 37 (bit 12)
    body.raw({1, 2, 3, 4}); // fields 4 to 7 as they are
    body.le(0, 2);
    // Seven bits a byte, lowest first: 0x2C is 44, and 2 times 128 is 256, together 300.
    body.raw({0xAC, 0x02}); // delta 300
    body.le(0x00200010, 4); // field 8 (bit 4) and field 24 (bit 21)
    body.le(0, 2);
    body.raw({0, 0, 0x80, 0x80});
    body.le(0, 2);
    body.le(1, 4);          // one checkpoint
    body.raw({0x05, 0x06}); // tick 5, mode 6
    body.le(0x11223344, 4);
    const Bytes file = fileAround(body.bytes);

    const auto read = readFlowTrack(file);
    ASSERT_TRUE(read.ok) << read.error;
    const FlowTrack& t = read.value;
    EXPECT_EQ(t.version, "1.3.1");
    EXPECT_EQ(t.endTick, 300u);
    EXPECT_TRUE(t.extraChaseCamera);
    EXPECT_TRUE(t.hadCareer);
    EXPECT_TRUE(t.careerIncluded);
    EXPECT_EQ(t.career, (Bytes{0xAA, 0xBB}));
    EXPECT_EQ(t.unreproducible, "");
    ASSERT_EQ(t.controls.size(), 2u);
    // Starts from all zeros because the record gives fields 4 to 7 the values 1 to 4. The second
    // record has the resting values in those bytes, so it is compared with neutral().
    ControlState first{};
    first.fields[0] = 1;
    first.fields[38] = 1;
    first.fields[25] = 1;
    first.fields[37] = 1;
    first.fields[4] = 1;
    first.fields[5] = 2;
    first.fields[6] = 3;
    first.fields[7] = 4;
    EXPECT_EQ(t.controls[0], (FlowControl{0, first}));
    ControlState second = ControlState::neutral();
    second.fields[8] = 1;
    second.fields[24] = 1;
    EXPECT_EQ(t.controls[1], (FlowControl{300, second}));
    ASSERT_EQ(t.checkpoints.size(), 1u);
    EXPECT_EQ(t.checkpoints[0], (FlowCheckpoint{5, 6, 0x11223344}));
    // Equal bytes, not just equal values, so the writer is held to the hand-made layout as well.
    EXPECT_EQ(writeFlowTrack(t), file) << "the writer lays the track out as the tables do";
}

// Each bit of the two flag words stands for one field, field 38 between 19
// and 20; the bits are taken from the control record's table.
TEST(ControlRecord, EachFlagBitIsItsField) {
    // Fields 4 to 7 are missing from the list because they are whole bytes and not flags. Bits 32
    // and up stand for the second, 16-bit word.
    std::vector<std::pair<int, std::size_t>> bits; // (bit of the 48 flag bits, field)
    for (std::size_t f = 0; f <= 3; ++f) bits.push_back({static_cast<int>(f), f});
    for (std::size_t f = 8; f <= 19; ++f) bits.push_back({static_cast<int>(f - 4), f});
    bits.push_back({16, 38});
    // Field 38 has taken bit 16, so from field 20 on the distance is 3 and no longer 4: field 20
    // is bit 17.
    for (std::size_t f = 20; f <= 24; ++f) bits.push_back({static_cast<int>(f - 3), f});
    for (std::size_t f = 25; f <= 37; ++f) bits.push_back({32 + static_cast<int>(f - 25), f});
    ASSERT_EQ(bits.size(), 35u);
    for (const auto& [bit, field] : bits) {
        Appender record;
        // The condition also keeps the shift below 32, as a larger one is undefined for a 32-bit
        // value.
        record.le(bit < 32 ? 1u << bit : 0, 4);
        record.le(bit >= 32 ? 1u << (bit - 32) : 0, 2);
        record.raw({0, 0, 0, 0, 0, 0});
        core::ByteReader reader(record.bytes);
        ControlState state{};
        ASSERT_TRUE(readControlRecord(reader, state)) << bit;
        ControlState expected{};
        expected.fields[field] = 1;
        EXPECT_EQ(state, expected) << "bit " << bit << " field " << field;
        core::ByteWriter writer;
        expected.fields[field] = 0x7F; // any nonzero byte counts as on
        putControlRecord(writer, expected);
        EXPECT_EQ(writer.bytes, record.bytes) << "bit " << bit << " field " << field;
    }
}

// Files cut or damaged before and between the lists, laid out by hand.
TEST(FlowTrack, HandMadeRefusals) {
    // The end tick is 10, so a delta byte of 0x0B puts the one control a single tick past the end.
    auto controlsThen = [](std::initializer_list<std::uint8_t> rest) {
        Appender body = headOfBody(10);
        body.le(1, 4); // one control
        body.raw(rest);
        return body.bytes;
    };
    // The count may promise more checkpoints than follow. With 2 promised, a cut in the first is
    // reported as "cut short" when the second is read; with 1, the same bytes give "the wrong
    // length" at the end of the file.
    auto checkpointsThen = [](std::uint32_t count, std::initializer_list<std::uint8_t> rest) {
        Appender body = headOfBody(10);
        body.le(0, 4); // no controls
        body.le(count, 4);
        body.raw(rest);
        return body.bytes;
    };
    // Nine bytes with the continuation bit carry 63 bits, so the tenth has room for just one more.
    // Its value 2 would be bit 64.
    const Bytes tenByteDelta{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02};
    const struct {
        const char* what;
        Bytes body;
        const char* failure;
    } cases[] = {
        {"cut inside the version text", {5, 0, '1', '.'}, "the flow track has the wrong length"},
        {"cut inside the end tick",
         [] {
             Appender b;
             b.text("1.3.1");
             b.raw({1, 2, 3});
             return b.bytes;
         }(),
         "the flow track has the wrong length"},
        {"a control delta cut short", controlsThen({0x80}), "the flow track's controls are cut short or damaged"},
        {"a control delta too long for 64 bits",
         [&] {
             Appender body = headOfBody(10);
             body.le(1, 4);
             body.bytes.insert(body.bytes.end(), tenByteDelta.begin(), tenByteDelta.end());
             // A whole record follows, so the refusal is due to the delta and not to missing
             // bytes.
             body.raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
             return body.bytes;
         }(),
         "the flow track's controls are cut short or damaged"},
        {"a control record cut short", controlsThen({0x00, 0, 0, 0, 0, 0, 0}),
         "the flow track's controls are cut short or damaged"},
        {"a control record with a reserved bit", controlsThen({0x00, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         "the flow track's controls are cut short or damaged"},
        {"a control at tick 11 of 10", controlsThen({0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         "the flow track has controls past its end"},
        {"a checkpoint's random word cut, then another checkpoint", checkpointsThen(2, {0x01, 0x06, 0xAA, 0xBB}),
         "the flow track's checkpoints are cut short"},
        {"the last checkpoint's random word cut", checkpointsThen(1, {0x01, 0x06, 0xAA, 0xBB}),
         "the flow track has the wrong length"},
        {"a checkpoint delta too long for 64 bits",
         [&] {
             Appender body = headOfBody(10);
             body.le(0, 4);
             body.le(1, 4);
             body.bytes.insert(body.bytes.end(), tenByteDelta.begin(), tenByteDelta.end());
             // The mode and the random word are complete, which again leaves only the delta to
             // refuse.
             body.raw({0, 0, 0, 0, 0});
             return body.bytes;
         }(),
         "the flow track's checkpoints are cut short"},
        {"a checkpoint at tick 11 of 10", checkpointsThen(1, {0x0B, 0x06, 0, 0, 0, 0}),
         "the flow track has checkpoints past its end"},
        {"three bytes where the checkpoint count goes",
         [] {
             Appender body = headOfBody(10);
             body.le(0, 4);
             // A count that is there in part is refused, while a body that ends before the count
             // is taken as having no checkpoints, as the next test shows.
             body.raw({0, 0, 0});
             return body.bytes;
         }(),
         "the flow track has the wrong length"},
    };
    for (const auto& c : cases) EXPECT_EQ(readFlowTrack(fileAround(c.body)).error, c.failure) << c.what;
}

// The reader takes forms the writer never makes: a redundant varint, and a
// body that ends where the checkpoint count would begin. They read as the
// track they mean, and that track writes in the writer's own form.
TEST(FlowTrack, ForeignFormsReadAsTheTrackTheyMean) {
    Appender redundant = headOfBody(10);
    redundant.le(1, 4);
    // The first byte gives 3 and asks for another, which adds nothing.
    redundant.raw({0x83, 0x00}); // tick 3, in two bytes
    redundant.le(0, 4);
    redundant.le(0, 2);
    redundant.raw({0, 0, 0x80, 0x80});
    redundant.le(0, 2);
    redundant.le(0, 4); // no checkpoints
    const auto read = readFlowTrack(fileAround(redundant.bytes));
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.value.controls.size(), 1u);
    EXPECT_EQ(read.value.controls[0].tick, 3u);
    const Bytes again = writeFlowTrack(read.value);
    // The writer puts tick 3 in one byte, so its file is one byte shorter.
    EXPECT_EQ(again.size() + 1, fileAround(redundant.bytes).size());
    EXPECT_EQ(readFlowTrack(again).value, read.value);

    Appender noCount = headOfBody(10);
    noCount.le(0, 4); // no controls, and nothing after them
    const auto bare = readFlowTrack(fileAround(noCount.bytes));
    ASSERT_TRUE(bare.ok) << bare.error;
    EXPECT_TRUE(bare.value.checkpoints.empty());
    // The writer always puts the checkpoint count, four bytes, even when it is 0.
    EXPECT_EQ(writeFlowTrack(bare.value).size(), fileAround(noCount.bytes).size() + 4);
}

} // namespace
} // namespace varnel::host
