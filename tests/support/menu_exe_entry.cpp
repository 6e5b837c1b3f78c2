#include "support/menu_exe_entry.hpp"

#include "support/menu_exe_modes.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::test::menu {

namespace {

// The text in a slot of `size` bytes, refused when it does not fit.
void putEntrySlot(SyntheticDisc& disc, std::uint32_t address, std::uint32_t size, const std::string& text) {
    if (text.size() + 1 > size) throw std::logic_error("the new entry's text '" + text + "' is longer than its slot");
    disc.putString(address, text);
}

// The name grid: eight rows of fourteen, letters, then digits and marks,
// spaces for the empty cells (the last row is the space row).
constexpr const char* kGridRows[8] = {
    "ABCDEFGHIJKLMN", "OPQRSTUVWXYZ  ", "abcdefghijklmn", "opqrstuvwxyz  ",
    "0123456789    ", ".,-!?'&/:+    ", "              ", "              ",
};

// The fourth colour scheme, a dark one; the first three are the fresh
// career's colours, which lie in the same table before it.
constexpr std::uint8_t kDarkScheme[12] = {50, 50, 60, 200, 30, 30, 220, 220, 220, 90, 90, 100};

struct ScriptEntry {
    std::uint32_t frame;
    std::uint16_t in, hold, out;
    std::uint16_t picture;
    std::int64_t x0, x1, y0, y1;
};

// The show's cards: opening pictures 3..6 of 320 x 160 drifting across
// the band one after another (x in pixels, y in half pixels about the
// centre); the end entry at frame 5470.
constexpr ScriptEntry kScript[] = {
    {0, 60, 480, 60, 3, -100, 100, 0, 0},
    {500, 60, 480, 60, 4, 80, -80, -20, 20},
    {1000, 60, 900, 60, 5, 0, 0, -30, 30},
    {3700, 60, 1500, 60, 6, -50, 50, 0, 0},
};
constexpr std::uint32_t kScriptTable = 0x3033E8;
constexpr std::uint32_t kScriptEntries = 0x340800; // 96 bytes each
constexpr std::uint32_t kShowEnd = 5470;

struct Subtitle {
    std::uint32_t start, end;
    const char* text;
};
constexpr Subtitle kSubtitles[9] = {
    {700, 960, "A NEW CAREER\nBEGINS ON THIS DISC"}, {1000, 1260, "EVERY RACE\nRUNS THE SAME ON EVERY MACHINE"},
    {1400, 1660, "THE MENUS RECORD WHAT THEY DRAW"}, {1800, 2060, "AND THE LAYER PAINTS IT"},
    {2200, 2460, "FOUR COLOUR SCHEMES\nTWO NAMES"},  {2600, 2860, "ONE CAR TO START WITH"},
    {3000, 3260, "THE SCRIPT IS OUR OWN"},           {3800, 4060, "SO ARE THE PICTURES"},
    {4400, 4660, "PRESS START WHEN YOU ARE READY"},
};
constexpr std::uint32_t kSubtitleTable = 0x304498;
constexpr std::uint32_t kSubtitleTexts = 0x340600; // 48 bytes each

void putScript(SyntheticDisc& disc) {
    std::uint32_t i = 0;
    const auto entryAt = [](std::uint32_t k) { return kScriptEntries + 96 * k; };
    for (const ScriptEntry& e : kScript) {
        const std::uint32_t at = entryAt(i);
        disc.put32(kScriptTable + 4 * i, at);
        disc.put64(at, e.frame);
        disc.put64(at + 8, e.in);
        disc.put64(at + 16, e.hold);
        disc.put64(at + 24, e.out);
        disc.put64(at + 32, e.picture);
        disc.put32(at + 40, 0);
        disc.put32(at + 44, 0);
        disc.put64(at + 48, 320);
        disc.put64(at + 56, 160);
        disc.put64(at + 64, static_cast<std::uint64_t>(e.x0));
        disc.put64(at + 72, static_cast<std::uint64_t>(e.x1));
        disc.put64(at + 80, static_cast<std::uint64_t>(e.y0));
        disc.put64(at + 88, static_cast<std::uint64_t>(e.y1));
        ++i;
    }
    // The end entry: its high fade-in word is negative.
    const std::uint32_t end = entryAt(i);
    disc.put32(kScriptTable + 4 * i, end);
    disc.put64(end, kShowEnd);
    disc.put32(end + 12, 0xFFFFFFFFu);
    disc.put32(kScriptTable + 4 * (i + 1), 0);
}

void putSubtitles(SyntheticDisc& disc) {
    for (std::uint32_t i = 0; i < 9; ++i) {
        const std::uint32_t text = kSubtitleTexts + 48 * i;
        putEntrySlot(disc, text, 48, kSubtitles[i].text);
        disc.putWords(kSubtitleTable + 12 * i, {kSubtitles[i].start, kSubtitles[i].end, text});
    }
}

} // namespace

std::string nameGridRow(std::uint32_t row) { return row < 8 ? kGridRows[row] : std::string(); }

void addSyntheticEntryExe(SyntheticDisc& disc) {
    // The opening's two captions and its subtitles, and the script of its cards.
    putEntrySlot(disc, 0x32AB80, 16, "VARNEL");
    putEntrySlot(disc, 0x333C58, 32, "A CAREER OF YOUR OWN");
    putSubtitles(disc);
    putScript(disc);

    // The difficulty: its heading's size, its letters' size and the three
    // choices (labels 1..3 of their routine, choice 0 the hardest). The
    // carousel centres its word on x 350, 30 to the right of its arrows;
    // the trailing spaces, measured but not drawn, bring the letters back
    // over the arrows.
    disc.putFloat(0x333804, 1.0f);
    disc.putFloat(0x333808, 1.25f);
    putFrameLabels(disc, 0x283D90, {"HARD     ", "NORMAL     ", "EASY     "});

    // The name grid, its commands and the pages' texts; the default names
    // are the menus' tables' own (written with them).
    for (std::uint32_t r = 0; r < 8; ++r)
        for (std::uint32_t c = 0; c < 14; ++c)
            disc.put8(0x32E680 + 14 * r + c, static_cast<std::uint8_t>(kGridRows[r][c]));
    putEntrySlot(disc, 0x3341B0, 8, "%s");
    putEntrySlot(disc, 0x3341B8, 8, "ERASE");
    putEntrySlot(disc, 0x3341C0, 8, "END");
    putEntrySlot(disc, 0x3341C8, 8, "BACK");
    putEntrySlot(disc, 0x3341D0, 8, "%c");
    putEntrySlot(disc, 0x3341D8, 8, "YES");
    putEntrySlot(disc, 0x3341E0, 8, "NO");
    putEntrySlot(disc, 0x32E580, 16, "NEW ENTRY");
    putEntrySlot(disc, 0x32E590, 64, "A CAREER BEGINS");
    putEntrySlot(disc, 0x32E5D0, 24, "CHOOSE A DIFFICULTY");
    putEntrySlot(disc, 0x32E5E8, 16, "YOUR NAME");
    putEntrySlot(disc, 0x32E5F8, 24, "YOUR TEAM'S NAME");
    putEntrySlot(disc, 0x32E610, 16, "DRIVER");
    putEntrySlot(disc, 0x32E620, 16, "TEAM");
    putEntrySlot(disc, 0x32E630, 16, "DRIVER %s");
    putEntrySlot(disc, 0x32E640, 24, "CHOOSE YOUR COLOURS");
    putEntrySlot(disc, 0x32E658, 16, "TEAM %s");
    putEntrySlot(disc, 0x32E668, 24, "IS THIS RIGHT?");
    putEntrySlot(disc, 0x32E718, 32, "SAVE THE NEW CAREER?");
    disc.putFloat(0x33380C, 1.0f);
    disc.putFloat(0x333810, 1.0f);
    for (std::uint32_t b = 0; b < 12; ++b) disc.put8(0x3055F8 + 36 + b, kDarkScheme[b]);

    // The status report: the welcome card's three lines, the report page's
    // heading, name, label, count and distance, and the loading spinner.
    putEntrySlot(disc, 0x32AE80, 80, "WELCOME TO YOUR NEW CAREER");
    putEntrySlot(disc, 0x32AED0, 64, "YOUR FIRST CAR WAITS IN THE GARAGE");
    putEntrySlot(disc, 0x32AF10, 40, "PRESS DECIDE TO GO ON");
    putEntrySlot(disc, 0x32AF38, 16, "STATUS REPORT");
    putEntrySlot(disc, 0x333D10, 24, "%s");
    putEntrySlot(disc, 0x32AF48, 16, "YOUR CAREER");
    putEntrySlot(disc, 0x32AF58, 24, "COUNT %d");
    putEntrySlot(disc, 0x32AF70, 64, "%d,%03d KM");
    putEntrySlot(disc, 0x32AFB0, 24, "%d KM");
    putEntrySlot(disc, 0x32B040, 8, "%c");
    for (std::uint32_t k = 0; k < 4; ++k) disc.put8(0x333D28 + k, static_cast<std::uint8_t>("|/-\\"[k]));
}

} // namespace varnel::test::menu
