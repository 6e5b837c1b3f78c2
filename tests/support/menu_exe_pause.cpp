#include "support/menu_exe_pause.hpp"

#include "support/menu_builders.hpp"
#include "support/menu_exe_modes.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::test::menu {

namespace {

// The text in a slot of `size` bytes, refused when it does not fit.
void putSlot(SyntheticDisc& disc, std::uint32_t address, std::uint32_t size, const std::string& text) {
    if (text.size() + 1 > size) throw std::logic_error("the pause's text '" + text + "' is longer than its slot");
    disc.putString(address, text);
}

struct EntryRow {
    std::uint16_t action;
    std::int16_t y;
    const char* text;
};

// The menu's rows: the title, continue, the sound page, retire, and the
// grand prix's retries row. The items stand 40 apart from y 170, as the
// time attack's stand 30 apart from 170: the marker (centred 6 below a
// row's top) and the bar under the cursor's row (20 below it) step by 40.
// The retries row, no item, stands below the frame's lower rule (y 296).
constexpr EntryRow kEntryRows[5] = {
    {0, 130, "PAUSE"}, {1, 170, "CONTINUE"}, {2, 210, "SOUND"}, {3, 250, "RETIRE"}, {0, 310, "RETRIES"},
};

// The two help lines of each action 1..5.
constexpr const char* kHelpLines[5][2] = {
    {"BACK TO THE RACE", "THE CLOCK RUNS AGAIN"},       {"CHOOSE THE MUSIC", "AND SET THE SOUND LEVELS"},
    {"LEAVE THIS RACE", "RETRY IT OR QUIT THE SERIES"}, {"START THE RACE AGAIN", "FROM THE GRID"},
    {"LEAVE THIS RACE", "ON TO ITS RESULTS"},
};

constexpr const char* kLevelHelp[3][2] = {
    {"THE MUSIC'S LEVEL", "LEFT AND RIGHT CHANGE IT"},
    {"THE EFFECTS' LEVEL", "LEFT AND RIGHT CHANGE IT"},
    {"THE VOICES' LEVEL", "LEFT AND RIGHT CHANGE IT"},
};
constexpr const char* kOutputHelp[2][2] = {
    {"SOUND FROM TWO SPEAKERS", "LEFT AND RIGHT CHANGE IT"},
    {"SOUND FROM ONE SPEAKER", "LEFT AND RIGHT CHANGE IT"},
};

// A glyph's width in the ticker's table: space, digits, letters, the rest.
std::uint32_t glyphWidth(std::uint32_t glyph) {
    if (glyph == 0) return 6;
    if (glyph <= 10) return 8;
    if (glyph <= 36) return 9;
    return 6;
}

} // namespace

void addSyntheticPauseExe(SyntheticDisc& disc) {
    // The entry rows: action, y, the item's text and its length.
    for (std::uint32_t i = 0; i < 5; ++i) {
        const std::uint32_t at = 0x32BCF0 + 28 * i;
        const std::string text = kEntryRows[i].text;
        disc.put16(at, kEntryRows[i].action);
        disc.put16(at + 2, static_cast<std::uint16_t>(kEntryRows[i].y));
        putSlot(disc, at + 4, 16, text);
        disc.put32(at + 20, static_cast<std::uint32_t>(text.size()));
    }
    // Time attack's retry and the retire of time attack and free run.
    putSlot(disc, 0x333E10, 8, "RESTART");
    putSlot(disc, 0x333E18, 8, "EXIT");
    for (std::uint32_t a = 1; a <= 5; ++a) {
        putSlot(disc, 0x32BD30 + 80 * a, 40, kHelpLines[a - 1][0]);
        putSlot(disc, 0x32BD58 + 80 * a, 40, kHelpLines[a - 1][1]);
    }
    // The spinning letters' sizes and their turns in radians a degree, the
    // marker's circle and its sparks.
    const float radian = 0.017453292f;
    disc.putFloat(0x333460, 3.0f);
    disc.putFloat(0x333464, radian);
    disc.putFloat(0x333468, 3.0f);
    disc.putFloat(0x33346C, radian);
    disc.putFloat(0x333470, radian);
    disc.putFloat(0x333474, 2.0f * radian);
    disc.putFloat(0x333478, 2.0f * radian);

    // The sound page: its choices, help lines, the settings' captions.
    putSlot(disc, 0x32BAD0, 16, "CHOOSE A TRACK");
    // The settings' button (sprite 17) stands at x 345 in the gap after the words.
    putSlot(disc, 0x32BAE0, 16, "SETTINGS:      ");
    putSlot(disc, 0x32BB00, 16, "NO MUSIC");
    putSlot(disc, 0x32BB10, 16, "RANDOM");
    for (std::uint32_t r = 0; r < 3; ++r) {
        putSlot(disc, 0x32BB20 + 80 * r, 40, kLevelHelp[r][0]);
        putSlot(disc, 0x32BB48 + 80 * r, 40, kLevelHelp[r][1]);
    }
    for (std::uint32_t o = 0; o < 2; ++o) {
        putSlot(disc, 0x32BC10 + 80 * o, 40, kOutputHelp[o][0]);
        putSlot(disc, 0x32BC38 + 80 * o, 40, kOutputHelp[o][1]);
    }
    putSlot(disc, 0x333DB0, 8, "%s");
    putSlot(disc, 0x333DC0, 8, "MUSIC");
    putSlot(disc, 0x333DC8, 8, "EFFECTS");
    putSlot(disc, 0x333DD0, 8, "VOICES");
    putSlot(disc, 0x333DD8, 8, "MAX");
    putSlot(disc, 0x333DE0, 8, "OUTPUT");
    putSlot(disc, 0x333DE8, 8, "STEREO");
    putSlot(disc, 0x333DF0, 8, "MONO");
    // The ticker's glyph widths.
    for (std::uint32_t g = 0; g < 68; ++g) disc.put32(0x309D88 + 4 * g, glyphWidth(g));
    // The track table's rows 1..20 keep their ids and names; the pause reads
    // a title and a second line of each.
    const std::vector<std::string>& names = syntheticTrackNames();
    for (std::uint32_t j = 0; j < 20; ++j) {
        const std::uint32_t row = 0x3126F0 + 248 * j;
        putSlot(disc, row + 0x58, 80, names[j]);
        putSlot(disc, row + 0xA8, 80, "TRACK " + std::to_string(j + 1) + " OF THE DISC");
    }

    // The retire pages: the question, its answers, the quit note, the
    // retries line and the twinkle's three triangles.
    putSlot(disc, 0x333E20, 8, "RETIRE");
    putSlot(disc, 0x333E28, 8, "RETRY");
    putSlot(disc, 0x333E30, 8, "QUIT");
    putSlot(disc, 0x333E38, 8, "LEAVE");
    putSlot(disc, 0x32BCB0, 24, "THE SERIES ENDS HERE");
    putSlot(disc, 0x32BF58, 40, "%d RETRY LEFT");
    putSlot(disc, 0x32BF80, 40, "%d RETRIES LEFT");
    const std::int32_t twinkle[16] = {0, -8, -6, 4, 6, 4, -4, -4, 4, -4, 0, 6, -3, 0, 3, 0};
    for (std::uint32_t k = 0; k < 16; ++k) disc.put32(0x32BF10 + 4 * k, static_cast<std::uint32_t>(twinkle[k]));

    // The music player's three picture sets: each writes the music rows'
    // texture with its own texels.
    const SyntheticMenusLayout layout = syntheticMenusLayout();
    for (std::uint32_t k = 0; k < 3; ++k) {
        IndexedTexture set = layout.plate;
        set.seed = 40 + k;
        if (disc.archiveRow(521 + k).storedSize != 0)
            throw std::logic_error("the music player's picture set " + std::to_string(521 + k) + " is already set");
        disc.setEntry(521 + k, wholeChain(set));
    }
}

} // namespace varnel::test::menu
