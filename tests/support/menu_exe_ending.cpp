#include "support/menu_exe_ending.hpp"

#include "support/gs_emit.hpp"

#include <array>
#include <stdexcept>
#include <string>

namespace varnel::test::menu {
namespace {

// The block font: seven rows of five columns a letter, '#' inked.
struct BlockGlyph {
    char c;
    std::array<const char*, 7> rows;
};
constexpr BlockGlyph kBlockGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'*', {"     ", "  #  ", "# # #", " ### ", "# # #", "  #  ", "     "}},
};

const BlockGlyph* glyphOf(char c) {
    for (const BlockGlyph& g : kBlockGlyphs)
        if (g.c == c) return &g;
    if (c != ' ') throw std::logic_error(std::string("the block font has no letter ") + c);
    return nullptr;
}

// The program's own credits: its name, what it is made of and who made it.
// Each row: the line (in pixels down the roll), whether it is a heading
// (the staff roll's font 19; the lines under the headings are in its font
// 18) and its text.
struct StaffLine {
    std::int32_t line;
    bool heading;
    const char* text;
};
constexpr StaffLine kStaffLines[] = {
    {400, true, "VARNEL"},
    {424, false, "A RACING GAME RUN AS NATIVE CODE"},
    {440, false, "FROM THE PLAYER'S OWN DISC"},
    {496, true, "THE SIMULATION"},
    {512, false, "ONE TICK EVERY SIXTIETH OF A SECOND"},
    {560, true, "THE RACE AND ITS REPLAYS"},
    {576, false, "BIT FOR BIT, ON EVERY MACHINE"},
    {624, true, "THE RENDERER"},
    {640, false, "THE SCENE, THE HUD AND THE PICTURES"},
    {688, true, "THE MENUS AND THE MENU LAYER"},
    {704, false, "A CALL TRACE A FRAME, HASHED"},
    {752, true, "THE SOUND"},
    {768, false, "MIXED ON THE HOST FROM THE DISC'S BANKS"},
    {816, true, "THE READERS OF THE DISC"},
    {832, false, "EVERY ONE OF THEM FUZZED"},
    {880, true, "THE SYNTHETIC DISC"},
    {896, false, "NO BYTE OF IT COMES FROM A GAME"},
    {944, true, "THE TESTS AND THE PINS"},
    {1008, true, "THE VARNEL DEVELOPERS"},
    {1056, true, "THANK YOU FOR PLAYING"},
};

constexpr std::uint32_t kStaffRoll = 0x321550;
constexpr std::uint32_t kStaffRollRows = 209;
constexpr std::uint32_t kStaffTexts = 0x321F40;
constexpr std::uint32_t kStaffTextSlot = 48;
constexpr std::uint32_t kStaffFont = 118;        // the staff roll's font 18, in sixteenths
constexpr std::uint32_t kStaffHeadingFont = 119; // and its font 19
constexpr std::uint32_t kFadeScript = 0x2FCA50;
constexpr std::uint32_t kBrightnessScript = 0x2FCA70;
constexpr std::uint32_t kScriptEntries = kStaffTexts + kStaffTextSlot * 24;
constexpr std::uint32_t kTitleCardRows = 0x304218;
constexpr std::uint32_t kTitleWordRecords = 0x3214B8;
constexpr std::uint32_t kTitleHalfWordRecords = 0x3214F8;
constexpr std::int32_t kNever = 1000000;

std::uint32_t texelWord(std::uint32_t u, std::uint32_t v) { return (16 * u) | (16 * v) << 16; }

void putTexture(SyntheticDisc& disc, std::uint32_t address, std::uint64_t word) {
    disc.put32(address, static_cast<std::uint32_t>(word));
    disc.put32(address + 4, static_cast<std::uint32_t>(word >> 32));
}

// A title-card row: its texture and texel words, then x, y, half width and
// half height at the start and their steps (sixteenths of a pixel across,
// eighths down), in the executable's order.
void putCardRow(SyntheticDisc& disc, std::uint32_t row, const EndingCardRect& card,
                const std::array<std::int16_t, 8>& values) {
    const std::uint32_t at = kTitleCardRows + 40 * row;
    putTexture(disc, at + 8, endingRunTex0());
    disc.put32(at + 16, texelWord(card.x, card.y));
    disc.put32(at + 20, texelWord(card.x + card.w, card.y + card.h));
    // x start 24, y start 26, x step 28, y step 30, half sizes' starts 32
    // and 34, their steps 36 and 38.
    const std::uint32_t offsets[8] = {24, 26, 32, 34, 28, 30, 36, 38};
    for (std::size_t k = 0; k < 8; ++k) disc.put16(at + offsets[k], static_cast<std::uint16_t>(values[k]));
}

} // namespace

std::uint64_t endingRunTex0() { return gs::tex0(kEndingRunTbp, kEndingRunTbw, gs::kPSMT8, 9, 6, kEndingRunCbp); }

std::vector<std::uint32_t> blockLettering(std::string_view text, std::uint32_t w, std::uint32_t h, std::uint32_t scale,
                                          std::uint32_t ink) {
    std::vector<std::uint32_t> page(std::size_t{w} * h, 0);
    const std::uint32_t advance = 6 * scale;
    const std::uint32_t wide = static_cast<std::uint32_t>(text.size()) * advance - scale;
    if (wide > w || 7 * scale > h) throw std::logic_error("the words " + std::string(text) + " do not fit their page");
    const std::uint32_t left = (w - wide) / 2, top = (h - 7 * scale) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const BlockGlyph* g = glyphOf(text[i]);
        if (g == nullptr) continue;
        for (std::uint32_t r = 0; r < 7 * scale; ++r)
            for (std::uint32_t c = 0; c < 5 * scale; ++c)
                if (g->rows[r / scale][c / scale] == '#')
                    page[(top + r) * w + left + static_cast<std::uint32_t>(i) * advance + c] = ink;
    }
    return page;
}

void addSyntheticEndingExe(SyntheticDisc& disc) {
    // The staff roll: the credits' lines in the staff roll's fonts, about
    // centred (font 18's letters are about 6 pixels apart, font 19's 8);
    // the other rows lie far below the roll and never show.
    for (std::uint32_t k = 0; k < kStaffRollRows; ++k) disc.put32(kStaffRoll + 12 * k + 4, kNever);
    for (std::uint32_t k = 0; k < std::size(kStaffLines); ++k) {
        const std::string text = kStaffLines[k].text;
        if (text.size() >= kStaffTextSlot) throw std::logic_error("the staff roll's line " + text + " is too long");
        const std::uint32_t row = kStaffRoll + 12 * k;
        const bool heading = kStaffLines[k].heading;
        const auto x = static_cast<std::int32_t>(320 - (heading ? 4 : 3) * text.size() - 58);
        disc.put32(row, static_cast<std::uint32_t>(x) << 16 | (heading ? kStaffHeadingFont : kStaffFont));
        disc.put32(row + 4, static_cast<std::uint32_t>(kStaffLines[k].line));
        const std::uint32_t at = kStaffTexts + kStaffTextSlot * k;
        disc.putString(at, text);
        disc.put32(row + 8, 0x40000000u | at);
    }

    // The scripts: the global fade lets the picture layers show while the
    // roll scrolls; the brightness ramp grows them from 0.6 to 1.0 (the
    // layers' scale); each ends with an entry that never starts.
    std::uint32_t entry = kScriptEntries;
    const auto script = [&](std::uint32_t table, std::uint32_t position, std::int32_t start,
                            const std::array<std::int32_t, 3>& words) {
        disc.put32(table + 4 * position, entry);
        disc.put32(entry, static_cast<std::uint32_t>(start));
        for (std::uint32_t k = 0; k < 3; ++k) disc.put32(entry + 8 + 8 * k, static_cast<std::uint32_t>(words[k]));
        entry += 32;
    };
    script(kFadeScript, 0, kEndingScrollFirst, {120, 1800, 120});
    script(kFadeScript, 1, kNever, {-1, 0, 0});
    script(kBrightnessScript, 0, kEndingScrollFirst, {240, 60, 100});
    script(kBrightnessScript, 1, kNever, {-1, 0, 0});

    // The scene table's frames (the title-card rows' first eight bytes):
    // one scene of the framed box between the title and the rising
    // sprites; the others never start.
    for (std::uint32_t k = 0; k < 15; ++k) {
        disc.put32(kTitleCardRows + 40 * k, static_cast<std::uint32_t>(k == 0 ? 1620 : kNever));
        disc.put32(kTitleCardRows + 40 * k + 4, k == 0 ? 160 : 0);
    }
    // Row 0, the scene's box: a frame growing from 200 x 120 to 320 x 160
    // about the middle; row 15, the rising sprites' box: from 80 x 48 to 480 x 208.
    putCardRow(disc, 0, kEndingFrameCard, {0, 0, 1600, 480, 0, 0, 960, 160});
    putCardRow(disc, 15, kEndingFrameCard, {0, 0, 640, 192, 0, 0, 3200, 640});

    // The two titles: the name across the top of the middle, the second
    // below it zooming in about its top middle.
    const auto titleRecord = [&](std::uint32_t k, const EndingCardRect& card,
                                 const std::array<std::int32_t, 4>& words) {
        const std::uint32_t at = kTitleWordRecords + 32 * k;
        putTexture(disc, at, endingRunTex0());
        disc.put32(at + 8, texelWord(card.x, card.y));
        disc.put32(at + 12, texelWord(card.x + card.w, card.y + card.h));
        for (std::uint32_t i = 0; i < 4; ++i) disc.put32(at + 16 + 4 * i, static_cast<std::uint32_t>(words[i]));
    };
    titleRecord(0, kEndingTitleCard, {16 * 352, 8 * 40, 0, 0});
    titleRecord(1, kEndingEndCard, {16 * 192, 8 * 40, 16 * 96, -8 * 24});

    // The rising sprites: the name and two frames drifting up the screen.
    const auto sprite = [&](std::uint32_t k, const EndingCardRect& card, const std::array<std::int16_t, 6>& halves) {
        const std::uint32_t at = kTitleHalfWordRecords + 20 * k;
        disc.put32(at, texelWord(card.x, card.y));
        disc.put32(at + 4, texelWord(card.x + card.w, card.y + card.h));
        for (std::uint32_t i = 0; i < 6; ++i) disc.put16(at + 8 + 2 * i, static_cast<std::uint16_t>(halves[i]));
    };
    sprite(0, kEndingTitleCard, {16 * 60, 8 * 420, 16 * 80, -8 * 320, 16 * 128, 8 * 32});
    sprite(1, kEndingFrameCard, {16 * 420, 8 * 440, -16 * 40, -8 * 360, 16 * 48, 8 * 48});
    sprite(2, kEndingFrameCard, {16 * 300, 8 * 460, 0, -8 * 380, 16 * 32, 8 * 32});
}

} // namespace varnel::test::menu
