#include "support/menu_exe_options.hpp"

#include "support/menu_exe_modes.hpp"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::test::menu {

namespace {

void putOptionSlots(SyntheticDisc& disc, std::uint32_t first, std::uint32_t size,
                    const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].size() + 1 > size) throw std::logic_error("the options' text '" + texts[i] + "' is too long");
        disc.putString(first + size * static_cast<std::uint32_t>(i), texts[i]);
    }
}

} // namespace

void addSyntheticOptionsExe(SyntheticDisc& disc) {
    // The list: its title, its seven entries and the busy mark's format and
    // its four steps.
    putOptionSlots(disc, 0x3342F8, 16, {"OPTIONS"});
    putOptionSlots(disc, 0x30C1E8, 16, {"PAD ONE", "PAD TWO", "SOUND", "SCREEN", "BRIGHTNESS", "MUSIC PLAYER", "EXIT"});
    putOptionSlots(disc, 0x32F090, 16, {"LOADING %d"});
    const std::uint8_t steps[4] = {1, 2, 3, 4};
    disc.putBytes(0x334308, steps);

    // The sound set-up: the three rows' labels of its routine, the
    // highlight's format, the output row and its two choices, the note.
    putFrameLabels(disc, 0x2918F0, {"MUSIC", "EFFECTS", "VOICES"});
    putOptionSlots(disc, 0x334310, 8, {"%s", "OUTPUT", "STEREO", "MONO"});
    putOptionSlots(disc, 0x334330, 16, {"MAX"});

    // The brightness pattern's four greys, darkest first.
    for (std::uint32_t k = 0; k < 4; ++k) disc.put32(0x32F0E8 + 4 * k, 0x80000000u | 0x202020u * (k + 1));

    // The music player: its three entries, its title and the letters' size.
    putOptionSlots(disc, 0x32F0F8, 12, {"IN ORDER", "SHUFFLE", "REPEAT ONE"});
    putOptionSlots(disc, 0x32F120, 16, {"MUSIC PLAYER"});
    disc.putFloat(0x333840, 1.0f);

    // The music room's 18 tracks: music k + 1, announcement k, ten seconds
    // from the music's start to its end, one loop of effects.
    for (std::uint32_t k = 0; k < 18; ++k) {
        const std::uint32_t at = 0x312508 + 20 * k;
        disc.put32(at, k + 1);
        disc.put32(at + 4, k);
        disc.put32(at + 8, 600);
        disc.put32(at + 12, 1);
    }
    // The title table's entries (their texts are the pause's) name tracks 1 to 20.
    for (std::uint32_t j = 0; j < 20; ++j) disc.put32(0x3126F4 + 248 * j, j + 1);
    // The six light strips (red, green, blue, alpha), the backdrop's colour
    // and the curtain's quad.
    for (std::uint32_t i = 0; i < 6; ++i) {
        const std::uint32_t at = 0x312670 + 16 * i;
        disc.put32(at, 0x40 + 0x18 * i);
        disc.put32(at + 4, 0x30 + 0x10 * i);
        disc.put32(at + 8, 0xA0 - 0x10 * i);
        disc.put32(at + 12, 0x60);
    }
    disc.put32(0x3126D0, 0x50);
    disc.put32(0x3126D4, 0x60);
    disc.put32(0x3126D8, 0x80);
    const std::uint32_t curtain[4] = {0, 0, 640, 448};
    for (std::uint32_t k = 0; k < 4; ++k) disc.put32(0x3126E0 + 4 * k, curtain[k]);
    // The room's 30 start words: stopped, no track; its word 22 holds the
    // panel's title format.
    for (std::uint32_t k = 0; k < 30; ++k)
        if (k != 22) disc.put32(0x3343E8 + 4 * k, k == 1 ? 0xFFFFFFFFu : 0u);
    disc.putString(0x334440, "%s");
    // The panel's and the banner's texts.
    putOptionSlots(disc, 0x32F480, 16, {"THE SECOND"});
    putOptionSlots(disc, 0x32F490, 24, {"TRACK OF THE DISC"});
    putOptionSlots(disc, 0x32F4A8, 16, {"TRACK %d"});
    putOptionSlots(disc, 0x32F4B8, 24, {"PRESS LEFT OR RIGHT"});
    putOptionSlots(disc, 0x32F4D0, 16, {"ROOM"});
    putOptionSlots(disc, 0x32F4E0, 16, {"TO PLAY"});
    putOptionSlots(disc, 0x32F4F0, 16, {"REPEAT"});
    putOptionSlots(disc, 0x32F528, 16, {"SOUND"});
    putOptionSlots(disc, 0x32F538, 24, {"SOUND ROOM"});
    putOptionSlots(disc, 0x32F550, 16, {"OF"});
    putOptionSlots(disc, 0x32F560, 16, {"OF THE DISC"});
    putFrameLabels(disc, 0x2A5748, {"MUSIC ROOM"});

    // The controller set-up: the list entries' texts beside the pad picture,
    // the five pad kinds' captions (x, y, text; above the typed prompt's
    // line, which begins at y 374), the leader lines of the
    // first pad kind's presets (one two-segment line each, ended by -1) with
    // their labels, the level pages' end labels and the switch's texts.
    constexpr std::uint32_t kPadTexts = 0x316A00;
    const std::vector<std::string> padTexts = {"TYPE A",     "TYPE B", "TYPE C", "TYPE D",  "TYPE E",
                                               "TYPE F",     "TYPE G", "TYPE H", "DIGITAL", "ANALOG",
                                               "ANALOG PRO", "WHEEL",  "PADDLE"};
    putOptionSlots(disc, kPadTexts, 16, padTexts);
    for (std::uint32_t c = 0; c < 8; ++c) disc.put32(0x316970 + 4 * c, kPadTexts + 16 * c);
    for (std::uint32_t k = 0; k < 5; ++k) {
        disc.put32(0x316990 + 12 * k, 40);
        disc.put32(0x316994 + 12 * k, 340);
        disc.put32(0x316998 + 12 * k, kPadTexts + 16 * (8 + k));
    }
    constexpr std::uint32_t kLines = 0x314B00;
    for (std::uint32_t c = 0; c < 6; ++c) {
        const std::uint32_t r = kLines + 48 * c;
        disc.put32(0x314A14 + 4 * c, r - 0x314970);
        const std::uint16_t y = static_cast<std::uint16_t>(150 + 30 * c);
        const std::uint16_t record[12] = {3, 16, 330, 200, 330, y, 470, y, 0, 0, static_cast<std::uint16_t>(c), 400};
        for (std::uint32_t i = 0; i < 12; ++i) disc.put16(r + 2 * i, record[i]);
        disc.put16(r + 24, 0xFFFF);
        disc.put32(0x316950 + 4 * c, kPadTexts + 16 * c);
    }
    // The presets of the pad kinds' source rows (8 bytes a row): row 0 of
    // each table is the default set-up's row of its kind (the analogue
    // kinds share one table in the analogue-pro numbering, which the
    // analogue kind moves down by 21), and row r turns the accelerator,
    // brake and two shift sources r places.
    struct PresetTable {
        std::uint32_t address;
        std::uint32_t rows;
        std::array<std::uint8_t, 8> first;
    };
    const PresetTable presets[4] = {
        {0x2E2698, 6, {0x06, 0x0D, 0x0E, 0x0A, 0x09, 0x0B, 0x07, 0x08}},
        {0x2E26C8, 18, {0x11, 0x22, 0x23, 0x0A, 0x09, 0x0B, 0x07, 0x08}},
        {0x2E2758, 6, {0x13, 0x14, 0x15, 0x05, 0x03, 0x0B, 0x09, 0x0A}},
        {0x2E2788, 8, {0x17, 0x0A, 0x09, 0x05, 0x03, 0x0B, 0x07, 0x08}},
    };
    for (const PresetTable& table : presets)
        for (std::uint32_t r = 0; r < table.rows; ++r)
            for (std::uint32_t i = 0; i < 8; ++i) {
                const std::uint32_t from = i >= 1 && i <= 4 ? 1 + (i - 1 + r) % 4 : i;
                disc.put8(table.address + 8 * r + i, table.first[from]);
            }
    putOptionSlots(disc, 0x334968, 8, {"SOFT", "HARD", "LOW", "HIGH"});
    putOptionSlots(disc, 0x3302D0, 16, {"VIBRATION"});
    putOptionSlots(disc, 0x334988, 8, {"OFF", "ON"});
    disc.putFloat(0x333A84, 1.0f);
    disc.putFloat(0x333A88, 1.25f);
}

} // namespace varnel::test::menu
