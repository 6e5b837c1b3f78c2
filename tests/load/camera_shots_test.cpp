/*
 * Checks the way from a camera path file to the shots a race uses. The first tests build shot
 * bodies byte by byte, parse them with the assets reader and compare what convertShot makes of
 * them, field by field. The next one follows loadCameraPath from the race's selection through the
 * selector table to a disc entry, using error texts to show which entry was asked for. The last
 * reads the intro and demo lists out of a parsed file and makes sure that empty ones are refused.
 */
#include "load/camera_shots.hpp"

#include "support/byte_writer.hpp"
#include "support/course_builders.hpp"
#include "support/race_load_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <map>

namespace varnel::load {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Converted shots keep their floats as raw 32-bit words, so the tests compare bit patterns,
// exactly and without rounding.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A two-point shot with the extra block, byte by byte: the four point kinds,
// point A's and point B's eight floats, value0, the word, value1, value2,
// then the flag words 0x0107 and 0xF7FF, three floats and four floats.
Bytes twoPointShotWithExtra() {
    // Offsets in the finished 128 bytes: kinds at 0, A at 16, B at 48, value0 at 80, the word at
    // 84, value1 at 88, value2 at 92, the flag words at 96 and 98, three floats at 100, four at
    // 112. Tests patch the body by these, so a change of layout must be carried over to them.
    Bytes body;
    for (std::uint32_t kind : {4u, 3u, 1u, 0u}) test::put32(body, kind);
    // A runs from 1.5 to 8.5 and B from -2 to -9, so no two values are equal and a swapped point
    // or index shows.
    for (int k = 0; k < 8; ++k) test::putF32(body, 1.5f + static_cast<float>(k));  // A
    for (int k = 0; k < 8; ++k) test::putF32(body, -2.0f - static_cast<float>(k)); // B
    test::putF32(body, 0.25f);
    test::put32(body, 0x01020304);
    test::putF32(body, 0.5f);
    test::putF32(body, 7.75f);
    test::put16(body, 0x0107);
    test::put16(body, 0xF7FF);
    for (float f : {10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f}) test::putF32(body, f);
    return body;
}

// The shot's kind is not part of the body and is handed in beside it. It must match the body's
// layout, as it tells the reader which blocks to expect.
assets::CameraShot parse(std::uint32_t kind, const Bytes& body) {
    assets::ShotReader reader(body);
    assets::CameraShot shot;
    EXPECT_TRUE(reader.readShot(kind, shot)) << reader.cursor.error();
    return shot;
}

TEST(CameraShots, ConvertShotMapsEveryPartOfAHandAssembledShot) {
    const Bytes body = twoPointShotWithExtra();
    const assets::CameraShot parsed = parse(3, body);
    const CameraShot shot = convertShot(parsed);
    EXPECT_EQ(shot.kind, 3);
    EXPECT_EQ(shot.groupA.a, 4);
    EXPECT_EQ(shot.groupA.b, 3);
    EXPECT_EQ(shot.groupB.a, 1);
    EXPECT_EQ(shot.groupB.b, 0);
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(shot.groupA.words[k], bits(1.5f + static_cast<float>(k))) << k;
        EXPECT_EQ(shot.groupB.words[k], bits(-2.0f - static_cast<float>(k))) << k;
    }
    // The fourth value, 7.75, is not among these words; shotValueOf below returns it from the
    // parsed shot.
    EXPECT_EQ(shot.words, (std::array<std::uint32_t, 3>{bits(0.25f), 0x01020304u, bits(0.5f)}));
    ASSERT_TRUE(shot.extra.has_value());
    const ShotExtra& e = *shot.extra;
    // 0x0107 has bits 0, 1, 2 and 8 set.
    EXPECT_TRUE(e.firstBit0 && e.firstBit1 && e.firstBit2 && e.firstBit8);
    // 0xF7FF has every bit set but bit 11, which lies between the two upper fields, so each field
    // reads its maximum: 7 for three bits, 3 for two.
    EXPECT_EQ(e.secondBits8to10, 7u);
    EXPECT_EQ(e.secondBits12to13, 3u);
    EXPECT_EQ(e.secondBits1to3, 7u);
    EXPECT_TRUE(e.secondBit0);
    EXPECT_TRUE(e.secondBit4);
    EXPECT_EQ(e.values, (std::array<float, 3>{10.0f, 11.0f, 12.0f}));
    // The tail is the last sixteen bytes of the body as they stand.
    EXPECT_TRUE(std::equal(e.tail.begin(), e.tail.end(), body.end() - 16));
    EXPECT_EQ(shotValueOf(parsed), 7.75f);
}

TEST(CameraShots, OtherFlagWordsAndShotsWithoutTheExtraBlock) {
    Bytes body = twoPointShotWithExtra();
    // 96 and 98 are the places of the two flag words in the body.
    test::set16(body, 96, 0x0100); // first: bit 8 alone
    test::set16(body, 98, 0x2A12); // second: bits 1, 4, 9, 11, 13
    // Copied, because the converted shot is a temporary and a reference into it would dangle after
    // this line.
    const ShotExtra e = *convertShot(parse(3, body)).extra;
    EXPECT_FALSE(e.firstBit0 || e.firstBit1 || e.firstBit2);
    EXPECT_TRUE(e.firstBit8);
    EXPECT_FALSE(e.secondBit0);
    EXPECT_TRUE(e.secondBit4);
    // Fields are shifted down to bit 0: bit 1 is the lowest of 1 to 3 and gives 1.
    EXPECT_EQ(e.secondBits1to3, 1u);
    EXPECT_EQ(e.secondBits8to10, 2u); // bit 9 of 8 to 10; bit 11 is outside
    // Bit 13 is the upper of the two, so it counts 2.
    EXPECT_EQ(e.secondBits12to13, 2u);

    // One point, no extra block: both groups are the point, no extra.
    const Bytes single = test::course::cameraShotBody(0, 100.0f);
    const assets::CameraShot parsed = parse(0, single);
    const CameraShot shot = convertShot(parsed);
    EXPECT_EQ(shot.kind, 0);
    EXPECT_FALSE(shot.extra.has_value());
    // With a single point there is no B to read, so the point is given to both groups and later
    // code needs no special case.
    EXPECT_EQ(shot.groupA, shot.groupB);
    EXPECT_EQ(shot.groupA.a, 0);
    EXPECT_EQ(shot.groupA.b, 1);
    EXPECT_EQ(shot.words[1], 0xDEADBEEFu);
    EXPECT_EQ(shotValueOf(parsed), 0.0f);
    // Kind 2: one point with the extra block.
    EXPECT_TRUE(convertShot(parse(2, test::course::cameraShotBody(2, 5.0f))).extra.has_value());
}

// An entry reader over a map of entries, counting its calls.
struct Entries {
    std::map<unsigned, Bytes> entries;
    int calls = 0;
    // The reader holds a pointer to this object, which must outlive it. A missing entry is a
    // failure with a fixed text, which the tests find again at the end of the loader's message.
    EntryReader reader() {
        return [this](unsigned entry) -> core::Outcome<std::vector<unsigned char>> {
            ++calls;
            const auto found = entries.find(entry);
            if (found == entries.end()) return core::Outcome<std::vector<unsigned char>>::failure("no such entry");
            return found->second;
        };
    }
};

// Selector word i (half h, group g, sub s: i = 21h + 3g + s) names entry
// 464 + i % 30.
void putSelector(test::SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    // 42 words are two halves of 7 groups with 3 subs each. The remainder keeps the entries within
    // 464 to 493: word 28 names 492, word 30 names 464 again.
    for (std::uint32_t i = 0; i < 42; ++i) disc.put32(row.cameraPathTable + 4 * i, 464 + i % 30);
}

TEST(CameraShots, TheRaceChoosesItsPathByGroupSubAndDirection) {
    test::SyntheticDisc disc;
    putSelector(disc);
    const assets::ExecutableImage image = disc.executableImage();
    const std::uint16_t ends[] = {30, 60, 90, 100, 120};
    Entries entries;
    host::RaceStart words;
    words.selection.group = 2;
    words.selection.courseSub = 1;
    // Forward: word 3 x 2 + 1 = 7; reverse: the second half, word 28.
    entries.entries[464 + 7] = test::raceCameraPath(ends);
    auto path = loadCameraPath(disc.row(), image, words, entries.reader());
    ASSERT_TRUE(path.ok) << path.error;
    EXPECT_EQ(path.value.introShots.size(), 5u);
    words.selection.reverse = true;
    // The entry is left out on purpose, so the error names the one chosen: 21 + 3 x 2 + 1 = 28,
    // and 464 + 28 = 492.
    EXPECT_EQ(loadCameraPath(disc.row(), image, words, entries.reader()).error,
              "the camera path (entry 492): no such entry");
    entries.entries[492] = Bytes{1, 2, 3};
    const auto broken = loadCameraPath(disc.row(), image, words, entries.reader());
    EXPECT_EQ(broken.error, "the camera path (entry 492): " + assets::readCameraPathFile(Bytes{1, 2, 3}).error);
    // A group past the table reads row 0 (the selector's own rule).
    words.selection.reverse = false;
    // Sub 5 is beyond the three subs of a group. The expected entry 482 is word 18 = 3 x 6 + 0, so
    // the sub is read as 0; used as it stands, it would give word 23 and entry 487.
    words.selection.group = 6;
    words.selection.courseSub = 5;
    EXPECT_EQ(loadCameraPath(disc.row(), image, words, entries.reader()).error,
              "the camera path (entry 482): no such entry");

    test::SyntheticDisc noSelector;
    // Only word 0 is written, and 12 is no value the selector accepts, so loading stops before any
    // entry is read.
    noSelector.put32(noSelector.row().cameraPathTable, 12);
    const auto refused = loadCameraPath(noSelector.row(), noSelector.executableImage(), words, entries.reader());
    EXPECT_EQ(refused.error.rfind("the camera path selector: camera-path selector: word 0 is 12", 0), 0u)
        << refused.error;
}

TEST(CameraShots, IntroAndDemoShotsFromTheirSections) {
    const std::uint16_t ends[] = {30, 60, 90, 100, 120};
    auto path = assets::readCameraPathFile(test::raceCameraPath(ends, 4));
    ASSERT_TRUE(path.ok) << path.error;
    const auto intro = readIntroShots(path.value);
    ASSERT_TRUE(intro.ok) << intro.error;
    ASSERT_EQ(intro.value.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        // The file stores end ticks, and a length is the distance from the previous end: 30, 30,
        // 30, 10 and 20 here.
        EXPECT_EQ(intro.value[k].number, ends[k] - (k == 0 ? 0 : ends[k - 1])); // the shot's length
        EXPECT_EQ(intro.value[k].second, ends[k]);
        EXPECT_EQ(intro.value[k].shot, convertShot(path.value.introShots[k]));
    }
    const auto demo = readDemoShots(path.value);
    ASSERT_TRUE(demo.ok) << demo.error;
    for (const auto& list : demo.value) {
        ASSERT_EQ(list.size(), 4u);
        // Each demo list holds one shot of every kind from 0 to 3, in order, so the index serves
        // as number and kind.
        for (std::uint16_t k = 0; k < 4; ++k) {
            EXPECT_EQ(list[k].number, k);
            EXPECT_EQ(list[k].second, 100 + k);
            EXPECT_EQ(list[k].shot.kind, k);
        }
        EXPECT_EQ(list[0].shotValue, 0.0f);
        EXPECT_NE(list[1].shotValue, 0.0f); // kind 1: the float at +88
    }

    assets::CameraPathFile noIntro = path.value;
    noIntro.introShots.clear();
    EXPECT_EQ(readIntroShots(noIntro).error, "the camera path has no intro shots (every file of the disc has five), "
                                             "so the race would never leave its flyover");
    assets::CameraPathFile noSecond = path.value;
    // One empty list is enough for a refusal, though the others still have shots. Index 1 is
    // reported as section 2.
    noSecond.otherShots[1].clear();
    EXPECT_EQ(readDemoShots(noSecond).error, "the camera path's section 2 has no shots (every file of the disc has "
                                             "some), so the demo camera has nothing to pick");
}

} // namespace
} // namespace varnel::load
