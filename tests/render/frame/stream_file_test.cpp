// The stream file: every field of a stream comes back with its bits, damaged
// and foreign files are refused naming what is wrong, and the file on disk.
#include "render/frame/stream_file.hpp"

#include "support/stream_builders.hpp"
#include "support/temp_dir.hpp"

#include "core/bytes.hpp"
#include "core/files.hpp"
#include "core/hash.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace varnel::render {
namespace {

// The checksum put right after a change, so that the reader looks past it.
void resumStreamBytes(std::vector<std::uint8_t>& bytes) {
    // The last 8 bytes hold the FNV-1a sum of all the bytes before them, lowest byte first. The
    // vector must hold at least 8 bytes, or the subtraction wraps round.
    const std::size_t end = bytes.size() - 8;
    const std::uint64_t sum = core::fnv1a64(bytes.data(), end, core::kFnv1a64Basis);
    for (int k = 0; k < 8; ++k) bytes[end + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(sum >> (8 * k));
}

// Compares bits where == would mislead: a NaN equals itself here if its payload is the same, and
// -0 differs from +0.
template <class T> bool sameBytes(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

TEST(StreamFile, EveryFieldComesBackWithItsBits) {
    for (const std::uint32_t scale : {1u, 3u}) {
        SCOPED_TRACE(scale);
        CommandStream s;
        test::fillEveryStreamField(s, 1, scale);
        const std::vector<std::uint8_t> bytes = writeStreamFile(s);
        auto read = readStreamFile(bytes);
        ASSERT_TRUE(read.ok) << read.error;
        const CommandStream& r = read.value;
        // Each value is distinct, so a field read into its neighbour's place
        // writes other bytes.
        EXPECT_EQ(writeStreamFile(r), bytes);
        // The hash is a second, weaker check, as it leaves some words of the lit constants out;
        // the comparison of their bytes below covers those.
        EXPECT_EQ(hashCommandStream(r), hashCommandStream(s));
        EXPECT_TRUE(sameBytes(r.camera, s.camera)) << "NaN payloads and -0 included";
        // Compared as an integer because a NaN is unequal even to itself as a float. 0xFFC00001 is
        // a negative quiet NaN with payload 1, so a lost sign or payload shows.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(r.camera.fogParameters[0]), 0xFFC00001u);
        // Stops the test on a mismatch, since back() on an empty list is undefined.
        ASSERT_EQ(r.litConstants.size(), s.litConstants.size());
        EXPECT_TRUE(sameBytes(r.litConstants.back(), s.litConstants.back())) << "the words the digest leaves out too";
        for (std::size_t k = 0; k < kStreamRows; ++k) EXPECT_EQ(r.rows[k].size(), s.rows[k].size()) << k;
        for (std::size_t m = 0; m < 4; ++m) EXPECT_EQ(r.character.matrices[m].size(), s.character.matrices[m].size());
        // The fields written one by one rather than as records.
        EXPECT_EQ(r.grade.levelsOn, s.grade.levelsOn);
        EXPECT_EQ(r.grade.levelOffset, s.grade.levelOffset);
        EXPECT_EQ(r.grade.modeArgument, s.grade.modeArgument);
        // A 2 shows that the value is kept as a number; a reader that turned it into a truth value
        // would give 1.
        EXPECT_EQ(r.depthOfField.on, 2);
        EXPECT_EQ(r.depthOfField.farCount, s.depthOfField.farCount);
        EXPECT_EQ(r.depthOfField.farAlphas, s.depthOfField.farAlphas);
        EXPECT_EQ(r.screenFillZoom, s.screenFillZoom);
        EXPECT_EQ(r.layer.width, s.layer.width);
        EXPECT_EQ(r.preGradeLayer.width, s.preGradeLayer.width);
        EXPECT_EQ(r.preGradeLayer.triangles.back().quadsBefore, s.preGradeLayer.triangles.back().quadsBefore);
        EXPECT_EQ(r.mirrored, 1);
        EXPECT_EQ(r.rayTracing.hasSunDirection, 1);
        EXPECT_EQ(r.rayTracing.litConstantsLit, 1);
        EXPECT_EQ(r.rayTracing.sunDirection, s.rayTracing.sunDirection);
        ASSERT_EQ(r.rayTracing.lights.size(), s.rayTracing.lights.size());
        EXPECT_TRUE(sameBytes(r.rayTracing.lights[0], s.rayTracing.lights[0]));
    }
    // A fresh stream, every list empty, and another seed's stream.
    const CommandStream fresh;
    const auto empty = readStreamFile(writeStreamFile(fresh));
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_EQ(hashCommandStream(empty.value), hashCommandStream(fresh));
    EXPECT_EQ(empty.value.layer.width, 640.0f);
    CommandStream one, two;
    test::fillEveryStreamField(one, 1);
    test::fillEveryStreamField(two, 2);
    // Shows that the hash tells streams apart; if it gave the same value for both, the equal
    // hashes above would prove nothing.
    EXPECT_NE(hashCommandStream(readStreamFile(writeStreamFile(two)).value), hashCommandStream(one));
}

// Each case changes a good file and says what the refusal names.
TEST(StreamFile, DamagedAndForeignFilesAreRefusedNamingTheFault) {
    CommandStream s;
    test::fillEveryStreamField(s, 3);
    const std::vector<std::uint8_t> good = writeStreamFile(s);
    // The transforms' count follows the 12-byte header and the 664-byte camera.
    constexpr std::size_t kTransformsCount = 12 + 664;
    // `change` edits a copy of the good file, and `named` is text that the refusal must contain,
    // not the whole message.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> change;
        const char* named;
    };
    // The cases that change the first byte or the version leave the old checksum in place, so they
    // also hold the reader to checking those two before the sum. Cases meant to reach a later
    // check must put the sum right first.
    const std::vector<Case> cases = {
        {"empty", [](auto& b) { b.clear(); }, "the stream file is 0 bytes, shorter than a header and a checksum"},
        {"another file", [](auto& b) { b[0] = 'P'; }, "not a stream file"},
        {"another version", [](auto& b) { b[8] = 2; }, "the stream file is version 2; this program reads version 1"},
        {"a changed byte", [](auto& b) { b[kTransformsCount + 40] ^= 1; }, "the stream file's checksum is "},
        {"cut short", [](auto& b) { b.pop_back(); }, "the file is damaged or cut short"},
        {"a count past the end",
         [](auto& b) {
             // The count is 4 bytes, lowest first, and is 2 in the good file. Setting its top byte
             // makes it 0x10000002, or 268435458; at 128 bytes a record that is 34359738624, a
             // size that does not fit in 32 bits.
             b[kTransformsCount + 3] = 0x10;
             resumStreamBytes(b);
         },
         "the stream file's 'transforms' count at byte 676 is 268435458, 34359738624 bytes of records where "},
        {"ending inside the camera",
         [](auto& b) {
             // Keeps bytes 0 to 111 and the 8 checksum bytes. The camera starts at byte 12, so 100
             // of its 664 bytes are left.
             b.erase(b.begin() + 112, b.end() - 8);
             resumStreamBytes(b);
         },
         "the stream file's 'camera' at byte 12 needs 664 bytes where 100 are left"},
        {"bytes after the end",
         [](auto& b) {
             // The new bytes go in front of the checksum, which must stay last.
             b.insert(b.end() - 8, {1, 2, 3});
             resumStreamBytes(b);
         },
         "the stream file has 3 bytes after its last field (at byte "},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so that one case's damage does not carry into the next.
        std::vector<std::uint8_t> bytes = good;
        c.change(bytes);
        const auto read = readStreamFile(bytes);
        EXPECT_FALSE(read.ok) << c.what;
        EXPECT_NE(read.error.find(c.named), std::string::npos) << c.what << ": " << read.error;
    }
    // The refusal of a cut list names the list and where it ended.
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + kTransformsCount + 4 + 100);
    // Makes room for a checksum after the 100 bytes of records kept; the call below fills it in.
    // The count still says 2 records, 256 bytes.
    cut.resize(cut.size() + 8);
    resumStreamBytes(cut);
    const auto read = readStreamFile(cut);
    ASSERT_FALSE(read.ok);
    EXPECT_NE(read.error.find("the stream file's 'transforms' count at byte 676 is 2, 256 bytes of records where 100 "
                              "are left"),
              std::string::npos)
        << read.error;
}

TEST(StreamFile, ASavedFileLoadsAndAMissingOneIsNamed) {
    test::TempDir dir;
    CommandStream s;
    test::fillEveryStreamField(s, 4);
    const auto path = dir.path() / "tick.vstream";
    const auto saved = saveStreamFile(path, s);
    ASSERT_TRUE(saved.ok) << saved.error;
    const auto loaded = loadStreamFile(path);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(writeStreamFile(loaded.value), writeStreamFile(s));

    const auto missing = loadStreamFile(dir.path() / "none.vstream");
    ASSERT_FALSE(missing.ok);
    // rfind from position 0 matches only at the start, so the message may go on after the path.
    EXPECT_EQ(missing.error.rfind("cannot read the stream file " + core::pathText(dir.path() / "none.vstream"), 0), 0u)
        << missing.error;
    // 21 bytes, one more than the 12-byte header and 8-byte checksum, so the file is refused for
    // its first bytes and not for being too short.
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd',
                                            '!', 0,   0,   0,   0,   0,   0,   0,   0,   0};
    const auto other = dir.path() / "other.vstream";
    ASSERT_TRUE(core::writeFileAtomically(other, text).ok);
    const auto foreign = loadStreamFile(other);
    ASSERT_FALSE(foreign.ok);
    // The whole message is compared, which pins the path that loading puts in front of the
    // reader's own refusal.
    EXPECT_EQ(foreign.error, core::pathText(other) + ": not a stream file: it does not start with \"VSTREAM\" and "
                                                     "byte 0x1A");
}

} // namespace
} // namespace varnel::render
