/*
 * Checks the readers of menu assets against small inputs with known answers, and pins down the
 * exact text or opening words of many refusals. Two kinds of input are used: byte packs passed
 * straight to a parser, and a SyntheticDisc whose entries or executable addresses are filled in
 * before a GameFiles or an ExecutableImage is taken from it. The later tests feed parsed results
 * onward: turntable paths into the switch stepping and colour words, command traces into the mode
 * band's mark, and call records into the ending's sheet updates. Values are often placed in a
 * table's last element, so a wrong stride or count shows up.
 */
#include "assets/game/game_files.hpp"
#include "assets/menu/readers/menu_tables.hpp"
#include "assets/menu/readers/mode_band.hpp"
#include "assets/menu/readers/mode_pictures.hpp"
#include "assets/menu/readers/turntable.hpp"
#include "assets/menu/readers/turntable_switches.hpp"
#include "support/byte_writer.hpp"
#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"
#include "support/menu_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varnel::assets {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::SyntheticDisc;

// A failed create is reported with EXPECT_TRUE because ASSERT_TRUE returns without a value and
// cannot be used in a function that returns one. The calling test therefore carries on after such
// a failure.
std::unique_ptr<GameFiles> gameOf(const SyntheticDisc& disc) {
    auto game = GameFiles::create(disc.fileSystem(), disc.row());
    EXPECT_TRUE(game.ok) << game.error;
    return std::move(game.value);
}

// ---- mode pictures and the ending's picture table --------------------------------

using test::menu::modePack;
Bytes frameData(std::uint64_t overshoot) { return test::menu::modeFrame(overshoot); }

TEST(ModePictures, RunsPaletteAndTheirRefusals) {
    // The argument 5 makes the picture stream run five indices past its 102,400 pixels (640 by
    // 160). The reader has to drop that surplus and still find where the palette begins. Item 13
    // at frame 59 is the last pair the loader accepts, so this read also covers the upper limits.
    const Bytes pack = modePack(frameData(5));
    auto picture = readModePictures(pack, 13, 59);
    ASSERT_TRUE(picture.ok) << picture.error;
    EXPECT_EQ(picture.value.indices.size(), 102400u);
    EXPECT_EQ(picture.value.indices.back(), 9);
    // The 5 cut indices did not shift the palette.
    EXPECT_EQ(picture.value.palette[0], 0x40208010u);
    EXPECT_EQ(picture.value.palette[255], 0x40404040u);

    ModePicture one;
    one.indices.assign(102400, 0);
    one.palette = picture.value.palette;
    const RgbaSheet plain = expandModePicturePalette(one, false);
    const RgbaSheet swapped = expandModePicturePalette(one, true);
    EXPECT_EQ(plain.width, 640u);
    // The palette word 0x40208010 is taken from its low byte up: 0x10, 0x80, 0x20, then alpha
    // 0x40. Alpha is widened so that 0x80 becomes 0xFF, which makes 0x40 come out as 0x7F. The
    // swapped form exchanges the first two channels, as the next two checks show.
    EXPECT_EQ((std::vector<int>{plain.rgba[0], plain.rgba[1], plain.rgba[2], plain.rgba[3]}),
              (std::vector<int>{0x10, 0x80, 0x20, 0x7F}));
    EXPECT_EQ(swapped.rgba[0], 0x80);
    EXPECT_EQ(swapped.rgba[1], 0x10);
    // Index 8 reads palette entry 16 (bits 3 and 4 exchanged).
    one.indices[0] = 8;
    // Entry 8 keeps its old colour, so a direct lookup of index 8 would miss this new word. Its
    // alpha of 0x80 must come out as 0xFF.
    one.palette[16] = 0x80000001u;
    EXPECT_EQ(expandModePicturePalette(one, false).rgba[3], 0xFF);

    struct Case {
        Bytes pack;
        std::uint32_t item, frame;
        std::string error;
    };
    Bytes shortPalette = pack;
    shortPalette.back() = 250; // the last run one byte shorter: 1,023 bytes, then the pack's end
    // Four sections of 8 bytes each. Section 3 is the last, and its final word is the frame 0
    // pointer, so frame 1 would need a word past the end of the pack.
    const Bytes small = test::hud::pack({Bytes(8, 0), Bytes(8, 0), Bytes(8, 0), Bytes(8, 0)});
    Bytes farFrame = small;
    test::set32(farFrame, farFrame.size() - 4, 8); // section 3's frame 0 at the pack's end
    // The first two cases pass an empty pack and still expect the item and frame message, so the
    // range check has to come before any look at the pack. The limits are exclusive: 14 and 60 are
    // refused, 13 and 59 are read.
    const Case cases[] = {
        {{}, 14, 0, "the mode picture 14 at frame 0 is outside the 14 by 60 the loader holds"},
        {{}, 0, 60, "the mode picture 0 at frame 60 is outside the 14 by 60 the loader holds"},
        {small, 0, 1, "the pointer of item 0 frame 1 lies outside the pack"},
        {farFrame, 0, 0, "the pointer of item 0 frame 0 lies outside the pack"},
        {shortPalette, 13, 59, "the palette stream of item 13 frame 59 ends early"},
        {modePack(Bytes(100, 1)), 13, 59, "the picture stream of item 13 frame 59 ends before its pixels do"},
    };
    for (const Case& c : cases) {
        auto failed = readModePictures(c.pack, c.item, c.frame);
        ASSERT_FALSE(failed.ok);
        EXPECT_EQ(failed.error, c.error);
    }
    Bytes exact = pack; // a palette of exactly 1,024 bytes ending at the pack's last byte
    EXPECT_TRUE(readModePictures(exact, 13, 59).ok);
}

TEST(EndingPictureTable, SortedNumbersLargestSizeAndRefusals) {
    SyntheticDisc disc;
    // The table is a list of 4-byte pointers to records laid out 64 bytes apart. In a record, a
    // word of 0xFFFFFFFF at offset 8 marks the end, and the picture number, width and height are
    // halfwords at offsets 32, 48 and 56.
    const std::uint32_t table = 0x2FC8A8, records = 0x2FD000;
    // picture, width, height; the last is the end record.
    const std::uint32_t rows[][3] = {{7, 40, 10}, {3, 20, 30}, {7, 5, 5}, {99, 900, 900}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t r = records + 64 * i;
        disc.put32(table + 4 * i, r);
        disc.put32(r + 8, i == 3 ? 0xFFFFFFFFu : 0);
        disc.put16(r + 32, static_cast<std::uint16_t>(rows[i][0]));
        disc.put16(r + 48, static_cast<std::uint16_t>(rows[i][1]));
        disc.put16(r + 56, static_cast<std::uint16_t>(rows[i][2]));
    }
    disc.put32(0x2FE000, records + 64 * 3);                                        // a table whose first record ends it
    for (std::uint32_t i = 0; i < 256; ++i) disc.put32(0x2FE400 + 4 * i, records); // no end record
    const ExecutableImage image = disc.executableImage();
    auto read = readEndingPictureTable(image, table);
    ASSERT_TRUE(read.ok) << read.error;
    // Picture 7 is listed twice but reported once, and the numbers come out sorted. Width and
    // height are maximised separately: 40 comes from the first record and 30 from the second. The
    // end record's 900 by 900 must not count.
    EXPECT_EQ(read.value.pictureNumbers, (std::vector<std::uint32_t>{3, 7}));
    EXPECT_EQ(read.value.maxWidth, 40u);
    EXPECT_EQ(read.value.maxHeight, 30u);
    auto empty = readEndingPictureTable(image, 0x2FE000);
    ASSERT_TRUE(empty.ok);
    EXPECT_TRUE(empty.value.pictureNumbers.empty());
    EXPECT_EQ(empty.value.maxWidth, 0u);
    // The search for an end record is bounded. All 256 pointers lead to an ordinary record here,
    // so the reader must give up with an error instead of running on through memory.
    EXPECT_EQ(readEndingPictureTable(image, 0x2FE400).error,
              "the ending's picture table has no end record in its first 256 records");
    EXPECT_EQ(readEndingPictureTable(image, 0x7FFFFF00).error.rfind("the ending's picture table: ", 0), 0u);
}

// ---- turntable paths and camera rows --------------------------------------------

Bytes pathFile(const std::vector<std::uint32_t>& frames, std::int32_t count, std::size_t extra = 0) {
    return test::menu::turntablePath(frames, count, extra);
}

TEST(TurntablePaths, ShotsSwitchTrackAndRefusals) {
    // A shot of zero frames is still kept as a shot, so there are three shots while the shot
    // frames add up to 30 + 0 + 20 = 50. frameCount() is a different measure, 21 here, and the two
    // must not be interchanged.
    auto plain = parseTurntablePath(pathFile({30, 0, 20}, 3), false);
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.value.shots.size(), 3u);
    EXPECT_EQ(plain.value.shotFrameCount(), 50u);
    EXPECT_EQ(plain.value.frameCount(), 21u);
    EXPECT_EQ(plain.value.shots[1].from[0], 2.5f);
    EXPECT_EQ(plain.value.shots[2].to[24], -2.0f);

    // One shot takes 240 bytes, so the switch track starts at offset 240: an event count, three
    // initial switch values, then 4-byte events. The second event sits at 248, with a 16-bit frame
    // followed by the switch index and the value. The 12 extra bytes are 4 for the head and 8 for
    // two events.
    Bytes withTrack = pathFile({10}, 1, 4 + 8);
    withTrack[240] = 2;
    withTrack[241] = 1;
    withTrack[243] = 3;
    test::set16(withTrack, 248, 77);
    withTrack[250] = 2;
    withTrack[251] = 9;
    auto track = parseTurntablePath(withTrack, true);
    ASSERT_TRUE(track.ok) << track.error;
    EXPECT_EQ(track.value.initialSwitches, (std::array<std::uint8_t, 3>{1, 0, 3}));
    ASSERT_EQ(track.value.events.size(), 2u);
    EXPECT_EQ(track.value.events[1].frame, 77);
    EXPECT_EQ(track.value.events[1].switchIndex, 2);
    EXPECT_EQ(track.value.events[1].value, 9);

    struct Case {
        Bytes file;
        bool track;
        std::string error;
    };
    // The same two-shot file passes without a track and fails with one, because the track would
    // begin at byte 480, exactly the file's end. The 8-byte file fails at offset 8, where the shot
    // count is read. The last case cuts one byte off the second event, so its value at 0xFB is
    // missing.
    const Case cases[] = {
        {pathFile({1, 1}, 2), false, ""},
        {pathFile({1, 1}, 2), true,
         "a turntable path: read of 1 bytes at offset 0x1E0 is outside the file (480 bytes)"},
        {Bytes(8, 0), false, "a turntable path: read of 4 bytes at offset 0x8 is outside the file (8 bytes)"},
        {pathFile({1, 1}, -1), false, "a turntable path: -1 shots in a file of 480 bytes"},
        {pathFile({1, 1}, 0), false, "a turntable path: 0 shots in a file of 480 bytes"},
        {pathFile({1, 1}, 3), false, "a turntable path: 3 shots in a file of 480 bytes"},
        // 0x01111112 x 240 wraps to 480 in 32 bits: the size check is made in 64.
        {pathFile({1, 1}, 0x01111112), false, "a turntable path: 17895698 shots in a file of 480 bytes"},
        {withTrack.size() > 0 ? Bytes(withTrack.begin(), withTrack.end() - 1) : Bytes{}, true,
         "a turntable path: read of 1 bytes at offset 0xFB is outside the file (251 bytes)"},
    };
    for (const Case& c : cases) {
        auto parsed = parseTurntablePath(c.file, c.track);
        EXPECT_EQ(parsed.ok, c.error.empty());
        EXPECT_EQ(parsed.error, c.error);
    }

    SyntheticDisc disc;
    disc.setEntry(838, pathFile({1, 1}, -1));
    disc.setEntry(859, pathFile({4, 5}, 2));
    auto game = gameOf(disc);
    // Reading through the disc adds the entry number to the parser's message, so a refusal can be
    // traced to its entry. The shot count is rejected before the track is looked at, although a
    // track was asked for.
    EXPECT_EQ(readTurntableShots(*game, 838, true).error,
              "a turntable path: -1 shots in a file of 480 bytes (entry 838)");
    auto engine = readTurntableShots(*game, 859, false);
    ASSERT_TRUE(engine.ok) << engine.error;
    EXPECT_EQ(engine.value.shotFrameCount(), 9u);
    EXPECT_EQ(readTurntableShots(*game, 5000, false).error.rfind("a turntable path: entry 5000: ", 0), 0u);
}

TEST(VsCarCameraRows, RowsFirstNonFiniteRowAndTheCursorFirst) {
    SyntheticDisc disc;
    const ReleaseRow& row = disc.row();
    for (std::uint32_t i = 0; i < row.vsCarCameraRowCount; ++i)
        for (std::uint32_t w = 0; w < 8; ++w)
            disc.putFloat(row.vsCarCameraRowTable + 32 * i + 4 * w, float(i * 10 + w));
    // Words 3 and 7 are not read: a NaN there passes.
    disc.putFloat(row.vsCarCameraRowTable + 12, std::numeric_limits<float>::quiet_NaN());
    const ExecutableImage image = disc.executableImage();
    auto rows = readVsCarCameraRows(image, row);
    ASSERT_TRUE(rows.ok) << rows.error;
    EXPECT_EQ(rows.value.rows.size(), 24u);
    // Row 2 holds the values 20 to 27, so 25 is word 5. The second vector therefore starts at word
    // 4, and word 3 is skipped between the two.
    EXPECT_EQ(rows.value.rows[2].second[1], 25.0f);
    // An index past the end gives the last row. Clamping has no row to fall back on when the list
    // is empty, so that case returns null and callers have to check for it.
    EXPECT_EQ(rows.value.row(99), &rows.value.rows.back());
    EXPECT_EQ(ShotRows{}.row(0), nullptr);

    SyntheticDisc nan = disc;
    // Both rows 5 and 9 are spoiled, and the error must name the first of them by the address of
    // the row's start, not of the bad word. Infinity is refused just like NaN.
    nan.putFloat(row.vsCarCameraRowTable + 32 * 5 + 20, std::numeric_limits<float>::infinity());
    nan.putFloat(row.vsCarCameraRowTable + 32 * 9, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(readVsCarCameraRows(nan.executableImage(), row).error,
              "the VS car page's camera row at " + std::to_string(row.vsCarCameraRowTable + 32 * 5) + " is not finite");
    ReleaseRow past = row;
    past.vsCarCameraRowTable = 0x7FFFFF00;
    EXPECT_EQ(readVsCarCameraRows(nan.executableImage(), past).error.rfind("the VS car page's camera rows: ", 0), 0u);
    // With a count of zero the bad address is never read, so the result is a success with no rows.
    past.vsCarCameraRowCount = 0;
    auto none = readVsCarCameraRows(nan.executableImage(), past);
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.value.row(0), nullptr);
}

// ---- layout entries, the menus' tables, the race-side tables -----------------------

TEST(MenuTables, TablesByAddressAndTheDivisorCheck) {
    SyntheticDisc disc;
    const ReleaseRow& row = disc.row();
    const auto& a = row.menuTables;
    for (std::uint32_t k = 0; k < 20; ++k) disc.put32(a[0] + 4 * k, 100 + k);
    // The letter advances are indexed by a signed byte, so codes 128 to 255 lie before the table's
    // address. Code 255 is -1 and sits 4 bytes below it, while code 128 is -128 and sits 512 bytes
    // below. The result stores them under the unsigned code.
    disc.putFloat(a[3] - 4, 4.25f);  // entry 255 (-1)
    disc.putFloat(a[3] - 512, 8.5f); // entry 128 (-128)
    disc.putFloat(a[3] + 4 * 127, 2.0f);
    disc.put8(a[5] + 96 * 11 + 95, 6);
    disc.put16(a[6] + 2 * 11, 13);
    // The first text stops at its zero byte, so X and Y must not appear and the rest of the 17
    // bytes stay zero. The second text is nine bytes with no terminator needed, so the exclamation
    // mark in tenth place is left out.
    disc.putBytes(a[8], Bytes{'A', 'B', 'C', 'D', 0, 'X', 'Y'});
    disc.putBytes(a[9], Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9', '!'});
    disc.put16(a[11] + 12 * 31 + 2 * 5, 0xBEEF);
    disc.put8(a[12] + 3, 0x5A);
    struct Case {
        float divisor;
        std::string error;
    };
    // The divisor must be strictly above zero, however small. Negative zero compares equal to zero
    // and NaN fails every ordering test, so a check written as "less than or equal to zero" would
    // let NaN through.
    const Case cases[] = {
        {1e-30f, ""},
        {-0.0f, "the menus' tables: the gauge's divisor is not a positive number"},
        {std::numeric_limits<float>::quiet_NaN(), "the menus' tables: the gauge's divisor is not a positive number"},
        {0.0f, "the menus' tables: the gauge's divisor is not a positive number"}};
    for (const Case& c : cases) {
        SyntheticDisc d = disc;
        d.putFloat(a[1], c.divisor);
        auto tables = readMenuTables(d.executableImage(), row);
        EXPECT_EQ(tables.error, c.error);
        if (!tables.ok) continue;
        const MenuTablesData& t = tables.value;
        EXPECT_EQ(t.gaugeSteps[19], 119u);
        EXPECT_EQ(t.letterAdvances[255], 4.25f);
        EXPECT_EQ(t.letterAdvances[128], 8.5f);
        EXPECT_EQ(t.letterAdvances[127], 2.0f);
        EXPECT_EQ(t.glyphWidths[11][95], 6);
        EXPECT_EQ(t.toggledWidths[11], 13);
        EXPECT_EQ(t.firstText, (std::array<std::uint8_t, 17>{'A', 'B', 'C', 'D'}));
        EXPECT_EQ(t.secondText, (std::array<std::uint8_t, 9>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}));
        EXPECT_EQ(t.halfRows[31][5], 0xBEEF);
        EXPECT_EQ(t.lastBytes[3], 0x5A);
    }
    // A table outside the executable wins over a divisor of 0.
    ReleaseRow past = row;
    past.menuTables[12] = 0x7FFFFF00;
    EXPECT_EQ(readMenuTables(disc.executableImage(), past).error.rfind("the menus' tables: executable: a read of", 0),
              0u);
}

TEST(MenuTables, LayoutEntries) {
    SyntheticDisc disc;
    disc.setEntry(526, test::hud::pack({Bytes{1, 2}, Bytes{}, Bytes{3}}));
    // The temporary GameFiles is destroyed at the end of this statement, so the sections in the
    // result have to own their bytes.
    auto read = readMenuLayoutEntries(*gameOf(disc));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value.sections, (std::vector<Bytes>{{1, 2}, {}, {3}}));
    Bytes bad = test::hud::pack({Bytes{1, 2}, Bytes{4}, Bytes{3}});
    // The pack begins with a section count followed by one offset per section, which puts the
    // third offset at byte 12. One bad offset fails the whole read: the two good sections are not
    // handed out.
    test::set32(bad, 12, 0xFFFF); // the third section's offset falls outside
    disc.setEntry(526, bad);
    auto failed = readMenuLayoutEntries(*gameOf(disc));
    EXPECT_EQ(failed.error.rfind("the menus' layout entry 526: ", 0), 0u) << failed.error;
    EXPECT_TRUE(failed.value.sections.empty());
    disc.setEntry(526, Bytes{0, 0, 0, 0});
    auto empty = readMenuLayoutEntries(*gameOf(disc));
    ASSERT_TRUE(empty.ok);
    EXPECT_TRUE(empty.value.sections.empty());
}

TEST(RaceSideTables, WordsHalvesValueAndTheReleaseNamingNone) {
    SyntheticDisc disc;
    const ReleaseRow& row = disc.row();
    disc.put32(row.raceSideWords + 4 * 67, 0xCAFE);
    disc.put16(row.raceSideHalves + 2 * 359, 0x1234);
    // The single value is passed through without a finite check, unlike the camera rows above.
    disc.putFloat(row.raceSideValue, std::numeric_limits<float>::quiet_NaN());
    const ExecutableImage image = disc.executableImage();
    auto read = readRaceSideTables(image, row);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value.words.size(), 68u);
    EXPECT_EQ(read.value.words[67], 0xCAFEu);
    EXPECT_EQ(read.value.halves[359], 0x1234);
    EXPECT_TRUE(std::isnan(read.value.value));
    ReleaseRow none = row;
    // A half count of zero is how a release says it has no such tables. Setting the count back to
    // 360 makes the reader go on to the bad address and report the failed read instead.
    none.raceSideHalfCount = 0;
    none.raceSideWords = 0x7FFFFF00; // not read: the release names none first
    EXPECT_EQ(readRaceSideTables(image, none).error, "the race-side tables: the release names none");
    none.raceSideHalfCount = 360;
    EXPECT_EQ(readRaceSideTables(image, none).error.rfind("the race-side tables: executable: a read of", 0), 0u);
}

// ---- turntable switches and frame counts ------------------------------------------

TurntablePath switchPath(std::array<std::uint8_t, 3> initial, std::vector<TurntableSwitchEvent> events) {
    TurntablePath p;
    p.initialSwitches = initial;
    p.events = std::move(events);
    return p;
}

TEST(TurntableSwitches, StartLevelsAndTheTimedRamp) {
    // No frame: the start levels.
    const TurntableSwitchState start = stepTurntableSwitches(switchPath({2, 0, 1}, {}), 0, 16.0f);
    EXPECT_EQ(start.timedLevel, 255);
    EXPECT_EQ(start.firstLevel, 255);
    EXPECT_EQ(start.thirdLevel, 255);
    EXPECT_EQ(start.mixedLevel, 48);
    EXPECT_EQ(start.secondLevel, 0);
    EXPECT_EQ(start.timer, 16.0f);

    // Switch 0 from 0 to 2 at frame 1: the timer first, then the timed level.
    const TurntablePath up = switchPath({0, 0, 0}, {{1, 0, 2}});
    struct Row {
        std::int32_t frames;
        float timer;
        std::int32_t timed;
        std::int32_t first;
        std::int32_t mixed;
    };
    // Levels move 32 per frame and are clamped. The first level starts at once, while the timed
    // level waits for the timer to reach 16 at frame 16. It is then 32 at frame 17, 7 x 32 = 224
    // at frame 23, and 255 at frame 24, where 256 would overshoot.
    const Row rows[] = {
        {1, 1.0f, 0, 32, 32},     {2, 2.0f, 0, 64, 48},      {15, 15.0f, 0, 255, 48},   {16, 16.0f, 0, 255, 48},
        {17, 16.0f, 32, 255, 48}, {23, 16.0f, 224, 255, 48}, {24, 16.0f, 255, 255, 48},
    };
    for (const Row& r : rows) {
        const TurntableSwitchState s = stepTurntableSwitches(up, r.frames, 16.0f);
        EXPECT_EQ(s.timer, r.timer) << r.frames;
        EXPECT_EQ(s.timedLevel, r.timed) << r.frames;
        EXPECT_EQ(s.firstLevel, r.first) << r.frames;
        EXPECT_EQ(s.mixedLevel, r.mixed) << r.frames;
        EXPECT_EQ(s.switches[0], 2) << r.frames;
    }

    // Switch 0 from 2 to 0: the timed level falls to 0 first, only then the timer.
    const TurntablePath down = switchPath({2, 0, 0}, {{1, 0, 0}});
    // The timed level is 255 - 7 x 32 = 31 after frame 7 and reaches 0 in frame 8. The timer still
    // stands at 16 there and first drops in frame 9, the reverse of the order used when rising.
    const std::pair<std::int32_t, float> falls[] = {{1, 16.0f}, {7, 16.0f}, {8, 16.0f}, {9, 15.0f}, {10, 14.0f}};
    for (const auto& [frames, timer] : falls) {
        const TurntableSwitchState s = stepTurntableSwitches(down, frames, 16.0f);
        EXPECT_EQ(s.timer, timer) << frames;
        EXPECT_EQ(s.timedLevel, std::max(0, 255 - 32 * frames)) << frames;
    }
}

TEST(TurntableSwitches, LaterEventWinsAndTheColourWords) {
    // Two events for switch 1 at frame 1: the later one (0) wins.
    const TurntablePath twice = switchPath({1, 0, 0}, {{1, 1, 1}, {1, 1, 0}, {3, 2, 1}});
    const TurntableSwitchState s = stepTurntableSwitches(twice, 3, 8.0f);
    EXPECT_EQ(s.switches[1], 0);
    EXPECT_EQ(s.secondLevel, 0);
    EXPECT_EQ(s.mixedLevel, 48); // moves 32 toward 48 and holds there
    // The event at frame 3 takes effect within that frame's own step, so the level has already
    // moved once, from 0 to 32.
    EXPECT_EQ(s.thirdLevel, 32);
    EXPECT_EQ(s.switches[2], 1);
    // Above 48 with switch 0 on: back down to 48, never below.
    const TurntablePath off = switchPath({1, 1, 0}, {{1, 1, 0}});
    // With both switches on the mixed level starts at 255. It is 223 after one frame and 255 - 6 x
    // 32 = 63 after six; a seventh full step would give 31, so it is held at 48.
    EXPECT_EQ(stepTurntableSwitches(off, 1, 8.0f).mixedLevel, 223);
    EXPECT_EQ(stepTurntableSwitches(off, 6, 8.0f).mixedLevel, 63);
    EXPECT_EQ(stepTurntableSwitches(off, 7, 8.0f).mixedLevel, 48);
    EXPECT_EQ(stepTurntableSwitches(off, 9, 8.0f).mixedLevel, 48);
    // An unknown value of switch 0 leaves its levels alone.
    const TurntablePath odd = switchPath({1, 0, 0}, {{1, 0, 7}});
    EXPECT_EQ(stepTurntableSwitches(odd, 4, 8.0f).firstLevel, 255);

    // A path without a switch track: every level 0.
    const std::array<std::uint32_t, 7> none = turntableSwitchColours(TurntablePath{}, 50, 16.0f);
    EXPECT_EQ(none, (std::array<std::uint32_t, 7>{0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u,
                                                  0x00FFFFFFu, 0x80000000u}));
    const std::array<std::uint32_t, 7> lit = turntableSwitchColours(switchPath({2, 0, 1}, {}), 0, 16.0f);
    // The levels for this path were checked above at frame 0. The mixed level 48 is 0x30, repeated
    // in the three colour bytes of the second word, and the second level 0 gives the black third
    // word. The sixth word is the same as for a path without switches.
    EXPECT_EQ(lit, (std::array<std::uint32_t, 7>{0x80FFFFFFu, 0x80303030u, 0x80000000u, 0x80FFFFFFu, 0x80FFFFFFu,
                                                 0x00FFFFFFu, 0x80000000u}));
}

TEST(TurntableSwitches, FrameCountsOfTheSyntheticPaths) {
    SyntheticDisc disc;
    disc.setEntry(900, test::menu::turntablePathWithTrack(30));
    disc.setEntry(901, test::menu::turntablePath({20, 40}, 2));
    auto game = GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    auto withTrack = readTurntableShots(*game.value, 900, true);
    ASSERT_TRUE(withTrack.ok) << withTrack.error;
    auto counted = turntableFrameCount(*game.value, 900, true);
    ASSERT_TRUE(counted.ok);
    EXPECT_EQ(counted.value, withTrack.value.frameCount());
    auto shots = turntableFrameCount(*game.value, 901, false);
    ASSERT_TRUE(shots.ok) << shots.error;
    // Without a track the count is the sum of the shots, 20 + 40. With one, it has to match
    // frameCount() of the parsed path, as checked just above.
    EXPECT_EQ(shots.value, 60u);
    auto bad = turntableFrameCount(*game.value, 902, false);
    auto direct = readTurntableShots(*game.value, 902, false);
    ASSERT_FALSE(bad.ok);
    // Entry 902 was never set. The count must hand on the reader's own message unchanged, so both
    // ways of asking report the same failure.
    EXPECT_EQ(bad.error, direct.error);
}

// ---- the mode band's marks and the ending's sheets -----------------------------------

TEST(ModeBand, TheFramesMark) {
    auto command = [](std::uint16_t code, std::uint32_t a = 0, std::uint32_t b = 0) {
        ui::menu::kit::CommandRecord r;
        r.code = code;
        r.words[0] = a;
        r.words[1] = b;
        return r;
    };
    struct Case {
        std::vector<ui::menu::kit::CommandRecord> commands;
        ModeBandMark mark;
    };
    // The first 0x200 command supplies the item and frame, and later ones are ignored. A 0x201
    // command sets the swap whether it comes before or after. Without a 0x200 command the mark
    // stays empty, and a lone 0x201 does not leave the swap set.
    const Case cases[] = {
        {{command(0x200, 13, 59), command(0x200, 2, 3)}, {13, 59, false, true}},
        {{command(0x201), command(7), command(0x200, 4, 5)}, {4, 5, true, true}},
        {{command(0x200, 4, 5), command(0x201)}, {4, 5, true, true}},
        {{command(0x201), command(0x1FF, 1, 1)}, {0, 0, false, false}},
        {{}, {0, 0, false, false}},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        ui::menu::kit::CallTrace trace;
        trace.commands = cases[k].commands;
        const ModeBandMark m = menuShotMarks(trace);
        EXPECT_EQ(m.item, cases[k].mark.item) << k;
        EXPECT_EQ(m.frame, cases[k].mark.frame) << k;
        EXPECT_EQ(m.swapped, cases[k].mark.swapped) << k;
        EXPECT_EQ(m.present, cases[k].mark.present) << k;
    }
    // The synthetic pack's picture for its mark, and marks past the items
    // and frames the loader holds.
    const ModePicturePack pack{modePack(test::menu::modeFrame(0)), 9};
    auto picture = pack.picture({13, 59, false, true});
    ASSERT_TRUE(picture.ok) << picture.error;
    EXPECT_EQ(picture.value.width, 640u);
    EXPECT_FALSE(pack.picture({14, 59, false, true}).ok);
    EXPECT_FALSE(pack.picture({13, 60, false, true}).ok);
    const RgbaSheet blank = blankModeBand();
    // The blank band has the size of a mode picture, 640 by 160, with alpha zero as well as
    // colour.
    EXPECT_EQ(blank.rgba, Bytes(640 * 160 * 4, 0));
}

TEST(EndingSheets, APictureIsReadOncePerChangeAndCutToThePage) {
    const test::hud::IndexedTexture t{.tbp = 0x3C00, .tbw = 2, .tw = 5, .th = 5, .cbp = 0x3C80, .seed = 13};
    Bytes chain = t.texels(0, 0, 32, 8);
    const Bytes palette = t.palette();
    chain.insert(chain.end(), palette.begin(), palette.end());
    // Picture 7 is the only section with content. The others stay empty, which is what makes
    // picture 5 unreadable further down.
    std::vector<Bytes> sections(8);
    sections[7] = test::gs::packPicture(test::gs::dmaChain(chain));
    const Bytes pack = test::hud::pack(sections);
    auto whole = readEndingPicture(pack, 7);
    ASSERT_TRUE(whole.ok) << whole.error;
    const RgbaSheet& read = whole.value.canvas;
    ASSERT_EQ(read.width, 32u);
    ASSERT_EQ(read.height, 8u);

    // Pages 20 pixels narrower and 12 rows taller than the picture.
    const EndingPages pages{pack, 12, 20, 40};
    auto page = pages.picture(7);
    ASSERT_TRUE(page.ok) << page.error;
    ASSERT_EQ(page.value.width, 12u);
    ASSERT_EQ(page.value.height, 20u);
    for (std::uint32_t y = 0; y < 20; ++y) {
        // A page row is 12 x 4 = 48 bytes and a picture row is 32 x 4 = 128. The copy has to step
        // by both widths: using one stride for both would shear the picture. Rows 8 to 19 have no
        // source and must be fully zero.
        const auto row = page.value.rgba.begin() + static_cast<std::ptrdiff_t>(48 * y);
        if (y < 8) {
            const auto from = read.rgba.begin() + static_cast<std::ptrdiff_t>(128 * y);
            EXPECT_TRUE(std::equal(row, row + 48, from)) << y;
        } else {
            EXPECT_TRUE(std::all_of(row, row + 48, [](std::uint8_t b) { return b == 0; })) << y;
        }
    }

    auto call = [](std::int32_t first, std::int32_t picture, std::int32_t slot) {
        ui::menu::kit::CallRecord r;
        r.kind = 130;
        r.args[0] = static_cast<std::int32_t>(kEndingPictureRoutine);
        r.args[1] = first;
        r.args[16] = picture;
        r.args[17] = slot;
        return r;
    };
    EndingSheetSlots slots;
    // The slots keep a plain pointer, so the pages must outlive them.
    slots.pages = &pages;
    const std::vector<ui::menu::kit::CallRecord> frame = {call(1, 7, 1), call(0x100, 7, 0), call(1, 7, 3)};
    auto first = endingSheetUpdates(slots, frame);
    ASSERT_EQ(first.size(), 1u); // the low byte 0 and the slot word 3 ask nothing
    // The sheet number is the first sheet plus the slot word: 40 + 1 = 41.
    EXPECT_EQ(first[0].sheet, 41u);
    EXPECT_EQ(first[0].picture.rgba, page.value.rgba);
    // The slots remember what they last showed, so repeating the frame neither reads the picture
    // again nor raises the asked count.
    EXPECT_TRUE(endingSheetUpdates(slots, frame).empty());
    EXPECT_EQ(slots.asked, 1u);

    // A picture that does not read: counted once, a blank page in its sheet.
    ::testing::internal::CaptureStderr();
    // Two identical calls for slot 2 produce one update. The failed picture is remembered like a
    // good one, so it is not tried again for the second call. The asked count goes from 1 to 2,
    // not 3.
    auto failed = endingSheetUpdates(slots, std::vector<ui::menu::kit::CallRecord>{call(1, 5, 2), call(1, 5, 2)});
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].sheet, 42u);
    EXPECT_EQ(failed[0].picture.rgba, Bytes(12 * 20 * 4, 0));
    EXPECT_EQ(slots.failed, 1u);
    EXPECT_EQ(slots.asked, 2u);
    EXPECT_EQ(err.rfind("ending: the ending's picture 5", 0), 0u) << err;
}

} // namespace
} // namespace varnel::assets
