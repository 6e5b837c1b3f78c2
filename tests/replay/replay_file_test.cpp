/*
 * Tests the replay format from two sides: one file is laid out byte by byte, another is produced
 * by writeReplayFile, and readReplayFile has to give back the contents of both. The refusal tests
 * start from valid bytes, damage them and compare error texts, which also pins the order of the
 * reader's checks. The last 8 bytes of a file hold a hash of everything before them, so a test
 * that wants to get past the checksum must call setChecksum after its last edit. A final test pins
 * floatFingerprint to a constant.
 */
#include "replay/replay_file.hpp"

#include "core/hash.hpp"
#include "replay/race_start.hpp"
#include "support/byte_writer.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One tick takes extra_size + port_count * record_size = 1 + 2 * 20 = 41 bytes, so a writable file
// needs inputBytes to be a multiple of 41.
ReplayFile padDriverFile(std::size_t inputBytes) {
    ReplayFile f{};
    f.version = 3;
    f.seed = 0xBEEF;
    f.fingerprint = floatFingerprint();
    f.port_count = 2;
    f.record_size = 20;
    f.extra_size = 1;
    f.build_id = "varnel host recorder";
    f.race_start = raceStartWords(RaceStart{});
    f.controls = Bytes(184, 0x11);
    f.inputs = Bytes(inputBytes, 0);
    // The cast keeps the low 8 bits: k = 37 gives 259 and stores 3. Bytes one tick apart differ by
    // 287 mod 256 = 31, so swapped or repeated ticks would show in a comparison.
    for (std::size_t k = 0; k < inputBytes; ++k) f.inputs[k] = static_cast<std::uint8_t>(k * 7);
    return f;
}

// Needs at least 8 bytes, because the unsigned file.size() - 8 would wrap below that. The old
// trailer is not hashed, so the call can be repeated after further edits.
void setChecksum(Bytes& file) {
    const std::uint64_t sum =
        core::fnv1a64(std::span<const std::uint8_t>(file).first(file.size() - 8), core::kFnv1a64Basis);
    test::set64(file, file.size() - 8, sum);
}

// A version-3 file of one 41-byte tick with the default 280-byte start block,
// laid out by hand from the format's table.
Bytes handMadeFile() {
    Bytes b{'V', 'R', 'P', 'L', 3, 0, 0, 0};
    auto put = [&](std::uint64_t v, unsigned n) { test::putLe(b, v, n); };
    put(0x1234, 8);                        // seed
    // Zero is not this build's fingerprint, yet the file has to read: a mismatch is no reason for
    // the reader to refuse.
    put(0, 8);                             // fingerprint
    for (int k = 0; k < 3; ++k) put(0, 8); // reserved
    // The refusal tests patch fixed offsets that follow from this order: port count at 48, tick
    // count at 52, build_id length at 56 and its text from 58.
    put(2, 1);
    put(20, 2);
    put(1, 1);
    put(1, 4); // one tick
    put(3, 2);
    b.insert(b.end(), {'a', 'b', 'c'});
    put(0, 2);
    put(0, 2);
    const Bytes start = raceStartWords(RaceStart{});
    put(start.size(), 2);
    b.insert(b.end(), start.begin(), start.end());
    put(184, 2);
    b.insert(b.end(), 184, 0);
    b.push_back(4); // the pause byte, choice 4
    b.push_back(1); // player 1 connected
    b.push_back(2); // an analog pad
    b.insert(b.end(), 18, 0x80);
    b.insert(b.end(), 20, 0);
    // Room for the checksum, which setChecksum overwrites.
    put(0, 8);
    setChecksum(b);
    return b;
}

TEST(ReplayFile, AHandMadeFileReads) {
    const auto file = readReplayFile(handMadeFile());
    ASSERT_TRUE(file.ok) << file.error;
    EXPECT_EQ(file.value.seed, 0x1234u);
    EXPECT_EQ(file.value.build_id, "abc");
    EXPECT_EQ(file.value.race_start.size(), 280u);
    EXPECT_EQ(file.value.controls.size(), 184u);
    ASSERT_EQ(file.value.inputs.size(), 41u);
    EXPECT_EQ(file.value.inputs[0], 4);
    // Comparing with the hand-laid bytes catches a layout mistake that the writer and the reader
    // share, which a plain round trip would miss.
    const auto again = writeReplayFile(file.value);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.value, handMadeFile());
}

TEST(ReplayFile, WritesAndReadsBack) {
    const auto bytes = writeReplayFile(padDriverFile(41 * 3));
    ASSERT_TRUE(bytes.ok) << bytes.error;
    const auto file = readReplayFile(bytes.value);
    ASSERT_TRUE(file.ok) << file.error;
    const ReplayFile expected = padDriverFile(41 * 3);
    EXPECT_EQ(file.value.inputs, expected.inputs);
    EXPECT_EQ(file.value.race_start, expected.race_start);
    EXPECT_EQ(file.value.controls, expected.controls);
    EXPECT_EQ(file.value.fingerprint, expected.fingerprint);
    // Any single byte changed from offset 8 on fails the checksum.
    for (std::size_t at = 8; at < bytes.value.size(); at += 13) {
        // Starts past the magic and version, whose own checks come before the checksum, and
        // samples one offset in 13.
        Bytes damaged = bytes.value;
        damaged[at] ^= 0x40;
        EXPECT_EQ(readReplayFile(damaged).error.rfind("replay: checksum mismatch (stored ", 0), 0u) << at;
    }
}

TEST(ReplayFile, ReadingRefusesWithItsTexts) {
    // The shortest length that gets past the size check: 8 bytes of magic and version plus an
    // 8-byte checksum, here left at zero.
    Bytes sixteen{'V', 'R', 'P', 'L', 3, 0, 0, 0};
    sixteen.resize(16);
    Bytes truncated = sixteen;
    setChecksum(truncated);
    const struct {
        const char* what;
        Bytes bytes;
        std::string failure;
    } cases[] = {
        {"15 bytes", Bytes(15, 0), "replay: file too short"},
        {"magic",
         [] {
             Bytes b = handMadeFile();
             b[0] = 'X';
             return b;
         }(),
         "replay: not a replay file (wrong magic)"},
        {"version 2 before the checksum",
         [] {
             // The checksum is left stale on purpose: getting the version text shows that the
             // version is tested first.
             Bytes b = handMadeFile();
             b[4] = 2;
             return b;
         }(),
         "replay: version 2 is not supported (this build reads versions 3, 4 and 5)"},
        {"version 6",
         [] {
             Bytes b = handMadeFile();
             b[4] = 6;
             return b;
         }(),
         "replay: version 6 is not supported (this build reads versions 3, 4 and 5)"},
        {"16 bytes, a wrong checksum", sixteen,
         "replay: checksum mismatch (stored 0000000000000000, computed " +
             [] {
                 const Bytes head{'V', 'R', 'P', 'L', 3, 0, 0, 0};
                 char text[17];
                 std::snprintf(text, sizeof text, "%016llx",
                               static_cast<unsigned long long>(core::fnv1a64(head, core::kFnv1a64Basis)));
                 return std::string(text);
             }() +
             "); the file is damaged or truncated"},
        {"16 bytes, a right checksum", truncated, "replay: header is truncated"},
        {"a promised tick more",
         [] {
             Bytes b = handMadeFile();
             b[52] = 2;
             setChecksum(b);
             return b;
         }(),
         "replay: header promises 2 ticks (82 bytes) but 41 bytes follow"},
        {"a build_id longer than the file",
         [] {
             Bytes b = handMadeFile();
             // A length of 65535 runs past the 582-byte file, so truncation is reported and not
             // the 256-byte limit on build_id.
             b[56] = 0xFF;
             b[57] = 0xFF;
             setChecksum(b);
             return b;
         }(),
         "replay: header is truncated"},
        {"the controls block's length past the end",
         [] {
             Bytes b = handMadeFile();
             const std::size_t controlsLength = 56 + 5 + 2 + 2 + 2 + 280;
             b[controlsLength] = 0x00;
             b[controlsLength + 1] = 0x01; // 256 bytes: the 184, the tick and the checksum are not enough
             // Leaves 200 bytes between the length at 347 and the checksum, fewer than the 256 it
             // promises.
             b.resize(controlsLength + 2 + 200 + 8);
             setChecksum(b);
             return b;
         }(),
         "replay: header is truncated"},
        {"port count 0",
         [] {
             Bytes b = handMadeFile();
             b[48] = 0;
             setChecksum(b);
             return b;
         }(),
         "replay header: port_count is 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(readReplayFile(c.bytes).error, c.failure) << c.what;
}

TEST(ReplayFile, HeaderLimitsHoldOnReadingAndWriting) {
    ReplayFile f = padDriverFile(41);
    f.build_id = std::string(256, 'b');
    const auto at256 = writeReplayFile(f);
    ASSERT_TRUE(at256.ok);
    EXPECT_TRUE(readReplayFile(at256.value).ok);
    f.build_id += 'b';
    EXPECT_EQ(writeReplayFile(f).error, "replay header: build_id is 257 bytes, the limit is 256");
    // The same header on the reading side: lengthen the text in the bytes by hand.
    Bytes bytes = at256.value;
    // Little-endian 01 01 is 257; the extra character inserted below keeps the later fields
    // aligned with that length, so the limit is the one thing broken.
    bytes[56] = 1;
    bytes[57] = 1; // 257
    bytes.insert(bytes.begin() + 58, 'b');
    setChecksum(bytes);
    EXPECT_EQ(readReplayFile(bytes).error, "replay header: build_id is 257 bytes, the limit is 256");

    f = padDriverFile(41);
    f.race_start.resize(4096);
    // An empty text means the header is accepted. The "replay header: " prefix is added by
    // writeReplayFile, not here.
    EXPECT_TRUE(checkReplayHeader(f).empty());
    f.race_start.resize(4097);
    EXPECT_EQ(checkReplayHeader(f), "race_start is 4097 bytes, the limit is 4096");
    f = padDriverFile(42);
    EXPECT_EQ(writeReplayFile(f).error, "replay inputs: 42 bytes is not a whole number of ticks of 41");
    // The 42 input bytes are still there, but with no ports a tick would be 1 byte and 42 would
    // divide evenly, so the header check has to catch this.
    f.port_count = 0;
    EXPECT_EQ(writeReplayFile(f).error, "replay header: port_count is 0");
    f = padDriverFile(41);
    f.version = 6;
    EXPECT_EQ(writeReplayFile(f).error, "replay header: version 6 is not one this build writes (3, 4 or 5)");
}

TEST(ReplayFile, TheFingerprintIsPinned) {
    // The value an independent single-precision computation of the same steps gives.
    EXPECT_EQ(floatFingerprint(), 0x01b7cf2efa4cf16aull);
    EXPECT_EQ(floatFingerprint(), floatFingerprint());
}

} // namespace
} // namespace varnel::host
