/*
 * Draws the time attack's record pages for one course straight from the bytes of the career image.
 * `rankings` settles the course, the type and the mark once per call and packs them into a
 * `RankView`; the page functions look up times and names through it and turn times into speeds
 * with `formatSpeed`. The colour words are shared state: a page is drawn between `rankFadePage`
 * and `rankRestorePage` with the same word list, so a second page in the same frame starts from
 * unfaded words. Bytes past the image's end read as 0, which ends up as a time of 0 and a speed of
 * 0.
 */
#include "ui/menu/screens/rankings.hpp"

#include "ui/menu/screens/course_list.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <array>
#include <initializer_list>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kRankVariant = 0x1E2D14C;
constexpr std::uint32_t kRankMarkedCourses = 0x1E2D1C0;
constexpr std::uint32_t kRankCourseLengths = 0x30527E;
constexpr std::uint32_t kRankLapLengths = 0x305280;
constexpr std::uint32_t kRankSpeedFactors = 0x333724;
constexpr std::uint32_t kRankSpeedFormat = 0x32D9B0;
constexpr std::uint32_t kRankLengthFormat = 0x32D970;

// The image's record blocks, one per time-attack type, and their tables.
constexpr std::uint64_t kRankBlocks = 684;
// The sizes interlock: 4 leading bytes, 14 courses of 80 bytes for the races, the same 1120 bytes
// again for the laps, then 14 courses of 12 bytes for the lap times, and 4 + 1120 + 1120 + 168 =
// 2412. Changing one of them shifts everything behind it.
constexpr std::uint64_t kRankBlockBytes = 2412;
constexpr std::uint64_t kRankLapTable = 1120;
constexpr std::uint64_t kRankLapTimes = 2244;
constexpr std::uint64_t kRankCourseEntries = 80;

constexpr std::uint32_t kRankFrameSite = 0x27F000;
constexpr std::uint32_t kRankEaseSite = 0x27F020;
constexpr std::uint32_t kRankPageSite = 0x27F040;
constexpr std::uint32_t kRankTextSite = 0x27F060;
constexpr std::uint32_t kRankTimeSite = 0x27F080;
constexpr std::uint32_t kRankNameSite = 0x27F0A0;
constexpr std::uint32_t kRankMarkSite = 0x27F0C0;

// Byte `at` of the image; 0 past its end, as a block of a type the image
// does not hold reads.
std::uint8_t rankImageByte(const career::SaveImage& image, std::uint64_t at) {
    return at < image.size() ? image[static_cast<std::size_t>(at)] : std::uint8_t{0};
}
// Low byte first: the bytes 10 27 00 00 in hex read as 10000. Each byte goes through the bounds
// test by itself, so a word straddling the image's end keeps the bytes it has and gets zeros for
// the rest.
std::int32_t rankImageWord(const career::SaveImage& image, std::uint64_t at) {
    std::uint32_t word = 0;
    for (std::uint32_t b = 0; b < 4; ++b) word |= std::uint32_t{rankImageByte(image, at + b)} << (8 * b);
    return static_cast<std::int32_t>(word);
}
// The 12-character name field at the image offset as a trace text.
std::uint32_t imageNameText(kit::Kit& kit, const career::SaveImage& image, std::uint64_t at) {
    std::array<std::uint8_t, 12> name{};
    for (std::size_t i = 0; i < name.size(); ++i) name[i] = rankImageByte(image, at + i);
    return nameFieldText(kit, name);
}

// The cast to 16 signed bits comes before the widening, so a stored FFFF in hex reads as -1 and
// not 65535.
std::int32_t rankExeShort(kit::Kit& kit, std::uint32_t address) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(kit.exeHalf(address)));
}

// What a frame of the pages reads: the image, its block of the type, the
// course shown and its group's length.
struct RankView {
    // The view keeps references, so the kit and the image must outlive it; `rankings` holds the
    // image in a local for the whole draw.
    kit::Kit& kit;
    const career::SaveImage& image;
    std::uint64_t block;
    // 7 and up are the reversed courses. The block has separate entries for them, while the
    // executable's rows are shared by course % 7.
    std::int32_t course;
    std::int32_t length;
    bool marked;

    // Entry e of the course in the table at the block offset: (time, name).
    std::int32_t time(std::uint64_t table, std::int32_t e) const { return rankImageWord(image, entry(table, e) + 4); }
    std::uint32_t name(std::uint64_t table, std::int32_t e) const {
        return imageNameText(kit, image, entry(table, e) + 8);
    }
    // Entries lie 16 bytes apart, and the 12-byte name at +8 runs up to +20, exactly where the
    // next entry's time begins. For type 0, the best lap of course 8 is entry 684 + 1120 + 640 =
    // 2444, with its time at 2448 and its name at 2452.
    std::uint64_t entry(std::uint64_t table, std::int32_t e) const {
        return block + table + kRankCourseEntries * static_cast<std::uint64_t>(course) +
               16 * static_cast<std::uint64_t>(e);
    }
    // k counts from 0, and three 4-byte times fill a course's 12 bytes; a k of 3 would read the
    // next course's first lap.
    std::int32_t lapTime(std::int32_t k) const {
        return rankImageWord(image, block + kRankLapTimes + 12 * static_cast<std::uint64_t>(course) +
                                        4 * static_cast<std::uint64_t>(k));
    }
    // Lap k's distance: reversed courses read six bytes further into their group's row.
    std::int32_t lapLength(std::int32_t k) const {
        // For course 8 and k = 1 this gives 2 + 288 - 246 = 44: 36 for row 1, 6 for the reversed
        // laps and 2 for the second lap. Below course 7 the last term is 0.
        const std::int32_t at = 2 * k + 36 * course - 246 * (course / 7);
        return rankExeShort(kit, kRankLapLengths + static_cast<std::uint32_t>(at));
    }
};

void rankText(kit::Kit& kit, std::int32_t font, std::int32_t x, std::int32_t y, std::uint32_t text, std::int32_t w) {
    kit.drawText(kRankTextSite, font, x, y, text, colourOf(kit, w));
}
void rankValue(kit::Kit& kit, std::int32_t x, std::int32_t y, std::uint32_t text) {
    kit.drawText(kRankTextSite, 6, x, y, text, colourOf(kit, 251));
}
std::uint32_t rankNumber(kit::Kit& kit, std::uint32_t format, std::int32_t value) {
    const kit::FormatArgument argument{0, static_cast<std::uint32_t>(value), 0};
    return kit.trace().appendFormat(format, std::span<const kit::FormatArgument>(&argument, 1));
}
// The width is measured in font 6, the font the name is drawn in; changing one without the other
// would put names off centre.
void rankCentredName(kit::Kit& kit, std::uint32_t name, std::int32_t y) {
    kit.drawText(kRankNameSite, 6, centredOn(316, kit.textWidth(kRankNameSite, 6, name)), y, name, colourOf(kit, 251));
}
// Drawn in colour word 250, so a page calling this has to carry 250 in its fade list or the mark
// would not fade with the rest.
void rankMark(const RankView& v, std::int32_t x, std::int32_t y) {
    if (v.marked) v.kit.drawSprite(kRankMarkSite, 70, x, y, kMask, 1, colourOf(v.kit, 250));
}

// A page's colour words kept in slots 0.. and faded: in while it is the
// page shown, out while it is the page left.
void rankFadePage(kit::Kit& kit, bool shown, std::initializer_list<std::int32_t> words) {
    const std::int32_t e = whole(kit.ease(kRankEaseSite, wordOf(kit, 8), 18, 127));
    // A fade of 0 leaves a word at full strength and 127 takes it out, so the shown page runs from
    // 127 down to 0 over 18 frames while the page left runs the other way.
    const std::int32_t fade = shown ? wrapSub(127, e) : e;
    std::int32_t slot = 0;
    // A word's slot is its place in the list: 251 is kept in slot 2 for the first page's list but
    // in slot 1 for {248, 251}.
    for (const std::int32_t w : words) kit.saveWord(kRankPageSite, slot++, w);
    for (const std::int32_t w : words) kit.fadeWord(kRankPageSite, w, fade);
}
// Needs the very list given to `rankFadePage`, in the same order; otherwise a colour word would
// get another word's saved value back.
void rankRestorePage(kit::Kit& kit, std::initializer_list<std::int32_t> words) {
    std::int32_t slot = 0;
    for (const std::int32_t w : words) kit.restoreWord(kRankPageSite, slot++, w);
}

void drawBestTimesPage(const RankView& v) {
    kit::Kit& kit = v.kit;
    // The length is split at the thousands for the format: 13200 is passed as 13 and 200.
    rankText(kit, 6, 297, 152, formatWithNumbers(kit, kRankLengthFormat, v.length / 1000, v.length % 1000), 252);
    rankText(kit, 6, 361, 170, 0x32D990, 252);
    rankMark(v, 600, 216);
    rankText(kit, 5, 209, 198, 0x32D9A0, 248);
    rankValue(kit, 222, 216, v.name(kRankLapTable, 0));
    rankValue(kit, 367, 216, kit.splitTime(kRankTimeSite, v.time(kRankLapTable, 0)));
    // Laps and races are both worked out from the same course length; the factor index, 0 for the
    // lap here and 1 for the race below, is what tells them apart.
    rankValue(kit, 467, 216, formatSpeed(kit, 0, v.length, v.time(kRankLapTable, 0)));
    rankText(kit, 5, 209, 238, 0x32D9C0, 248);
    rankValue(kit, 222, 258, v.name(0, 0));
    rankValue(kit, 367, 258, kit.splitTime(kRankTimeSite, v.time(0, 0)));
    rankValue(kit, 467, 258, formatSpeed(kit, 1, v.length, v.time(0, 0)));
}

// The five places of a table: place, name, time and speed.
void drawRankRows(const RankView& v, std::uint64_t table, std::int32_t factor) {
    kit::Kit& kit = v.kit;
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t y = 196 + 16 * i;
        // Empty places are not skipped: a time of 0 still gets its row, with `formatSpeed` showing
        // 0 for it.
        const std::int32_t time = v.time(table, i);
        rankValue(kit, 225, y, rankNumber(kit, 0x3340D0, i + 1));
        rankCentredName(kit, v.name(table, i), y);
        rankValue(kit, 390, y, kit.splitTime(kRankTimeSite, time));
        rankValue(kit, 478, y, formatSpeed(kit, factor, v.length, time));
    }
}

void drawBestRaceLapsPage(const RankView& v) {
    kit::Kit& kit = v.kit;
    rankText(kit, 6, 204, 164, 0x32DA00, 248);
    rankValue(kit, 225, 196, formatAlone(kit, 0x3340D8));
    rankCentredName(kit, v.name(0, 0), 196);
    rankValue(kit, 390, 196, kit.splitTime(kRankTimeSite, v.time(0, 0)));
    rankValue(kit, 478, 196, formatSpeed(kit, 4, v.length, v.time(0, 0)));
    for (std::int32_t k = 1; k <= 3; ++k) {
        const std::int32_t y = 214 + 16 * k;
        // Laps are labelled from 1 but stored from 0, hence k - 1 here and for the distance. Each
        // lap's speed uses its own length, as the laps of a course can differ.
        const std::int32_t time = v.lapTime(k - 1);
        rankValue(kit, 243, y, rankNumber(kit, 0x32DA20, k));
        rankValue(kit, 346, y, kit.splitTime(kRankTimeSite, time));
        rankValue(kit, 440, y, formatSpeed(kit, 5, v.lapLength(k - 1), time));
    }
}

} // namespace

float rankingSpeed(kit::Kit& kit, std::int32_t k, std::int32_t distance, std::int32_t milliseconds) {
    // An empty entry has no time: its speed shows as 0 rather than an
    // endless number.
    if (milliseconds == 0) return 0.0f;
    const float factor = kit.exeFloat(kRankSpeedFactors + 4 * static_cast<std::uint32_t>(k));
    // Each step is rounded to single precision, so regrouping the operations or widening them to
    // double could change the last digit shown.
    float speed = factor * static_cast<float>(distance);
    speed = speed / static_cast<float>(milliseconds);
    return speed / 5280.0f;
}

std::uint32_t formatSpeed(kit::Kit& kit, std::int32_t k, std::int32_t distance, std::int32_t milliseconds) {
    const float speed = rankingSpeed(kit, k, distance, milliseconds);
    // The float travels as its raw bits in the argument's integer word; the closing 1 sets it
    // apart from whole numbers, which `rankNumber` passes with 0.
    const kit::FormatArgument argument{0, static_cast<std::uint32_t>(floatBits(speed)), 1};
    return kit.trace().appendFormat(kRankSpeedFormat, std::span<const kit::FormatArgument>(&argument, 1));
}

void drawRankingsFrame(kit::Kit& kit) {
    drawPageFlipFrame(kit, {kRankFrameSite, kRankFrameSite, kRankFrameSite}, 268, 0x3340C8);
}

// Runs once per frame and keeps nothing between calls: the page, the page left and the cursor are
// read anew from the work words.
MenuResult rankings(kit::Kit& kit, std::size_t /*row*/) {
    MenuWork& work = *kit.work;
    const career::SaveImage image = kit.careerImage();
    const std::array<std::int32_t, 16> list = openCourses(kit);
    const std::uint32_t cursor = work.word(12);
    // A cursor beyond the 16 places falls back to the first course instead of reading outside the
    // list.
    const std::int32_t c = list[cursor < list.size() ? cursor : 0];
    const std::uint32_t type = kit.readHalfAt(kRankVariant);

    // The marked courses of the two types are interleaved bytes: type 0 looks at offsets 0, 2, 4
    // and 6, type 1 at 1, 3, 5 and 7. Any higher type stays unmarked.
    bool marked = false;
    if (type <= 1)
        for (std::uint32_t k = 0; k < 4; ++k)
            marked = marked || kit::careerImageByte(image, kRankMarkedCourses + type + 2 * k) == c;
    work.word(15) = work.word(25) + (marked ? 11 : 9);

    // Without a career record the pages are still drawn; just the note of the course shown is left
    // out.
    if (kit.services != nullptr && kit.services->career != nullptr)
        career::shownCourse(*kit.services->career) = static_cast<std::uint8_t>(c);
    const RankView view{kit,
                        image,
                        kRankBlocks + kRankBlockBytes * type,
                        c,
                        rankExeShort(kit, kRankCourseLengths + 36 * static_cast<std::uint32_t>(c % 7)),
                        marked};

    // Drawn before any page fades its colour words, so the flip does not fade the frame along with
    // the page.
    drawRankingsFrame(kit);
    const std::uint32_t page = work.word(11);
    const std::uint32_t previous = work.word(13);
    // During a flip two of these four blocks run, one fading in and one out. When page and
    // previous are equal the block runs once, as the page shown.
    if (page == 0 || previous == 0) {
        rankFadePage(kit, page == 0, {252, 248, 251, 250});
        drawBestTimesPage(view);
        rankRestorePage(kit, {252, 248, 251, 250});
    }
    if (page == 1 || previous == 1) {
        rankFadePage(kit, page == 1, {248, 251, 250});
        rankText(kit, 6, 204, 164, 0x32D9D0, 248);
        rankMark(view, 612, 196);
        drawRankRows(view, kRankLapTable, 2);
        rankRestorePage(kit, {248, 251, 250});
    }
    if (page == 2 || previous == 2) {
        rankFadePage(kit, page == 2, {248, 251});
        rankText(kit, 6, 204, 164, 0x32D9E8, 248);
        drawRankRows(view, 0, 3);
        rankRestorePage(kit, {248, 251});
    }
    if (page == 3 || previous == 3) {
        rankFadePage(kit, page == 3, {248, 251});
        drawBestRaceLapsPage(view);
        rankRestorePage(kit, {248, 251});
    }
    return {};
}

} // namespace varnel::ui::menu::screens
