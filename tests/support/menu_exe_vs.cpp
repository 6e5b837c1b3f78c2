#include "support/menu_exe_vs.hpp"

#include "support/menu_exe_slots.hpp"

#include <array>
#include <cstdint>

namespace varnel::test::menu {

namespace {

// Texts the tables' words point at, in a block of their own.
constexpr std::uint32_t kVsTopEntryTexts = 0x32FF80; // 16 bytes an entry
constexpr std::uint32_t kVsVariantNames = 0x32FFB0;  // 16 bytes a variant
constexpr std::uint32_t kVsRowLabels = 0x32FFE0;     // 16 bytes a row label
constexpr std::uint32_t kVsLevelNames = 0x330020;    // 16 bytes a level
constexpr std::uint32_t kVsOptionNames = 0x330050;   // 16 bytes an option
constexpr std::uint32_t kVsGearboxLabels = 0x330070; // 8 bytes a gearbox
constexpr std::uint32_t kVsTextsEnd = 0x330080;

void putVsWords(SyntheticDisc& disc, std::uint32_t at, std::uint32_t first, std::uint32_t stride, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) disc.put32(at + 4 * i, first + stride * i);
}

} // namespace

void addSyntheticVsExe(SyntheticDisc& disc) {
    // The pages' captions (each page's first and second caption), the
    // entry page's panel and choices, the car pages' texts and formats.
    putTextSlots(disc,
                 {
                     // The card flow's player line and caption.
                     {0x32FD20, "PLAYER %d", 0x32FD30},
                     {0x32FD30, "PLAYER", 0x32FD40},
                     {0x32FDA0, "", 0x32FDA8},
                     {0x32FEA8, "FIRST CLASS", 0x32FEB8},
                     {0x32FEB8, "GT CLASS", 0x32FEC8},
                     {0x32FEC8, "R CLASS", 0x32FED8},
                     {0x32FED8, "OTHERS", 0x32FEE8},
                     {0x32FEF8, "NO.%d %s", 0x32FF08},
                     {0x32FF48, "COLOUR", 0x32FF58},
                     {0x32FF60, "ONE", 0x32FF68},
                     {0x32FF70, "NO.%d", 0x32FF78},
                     {0x334638, "VS", 0x334640},
                     {0x334640, "MEMORY CARD", 0x334660},
                     {0x334660, " GT", 0x334668},
                     {0x334668, " R", 0x334670},
                     {0x334670, " X", 0x334678},
                     {0x334678, "%s%s", 0x334680},
                     {0x3346A0, "VS", 0x3346A8},
                     {0x3346A8, "MENU", 0x3346B0},
                     {0x3346D8, "VS", 0x3346E0},
                     {0x3346E0, "COURSE", 0x3346E8},
                     {0x3346E8, "REVERSE", 0x3346F0},
                     {0x334730, "RACE SETTINGS", 0x334758},
                     {0x334760, "%s", 0x334768},
                     {0x334768, "%d LAPS", 0x334770},
                     {0x334778, "PLAYER", 0x334780},
                     {0x334780, "TAKE", 0x334788},
                     {0x334788, "CARD", 0x334790},
                     {0x334790, "PRESET", 0x334798},
                     {0x334798, "VS", 0x3347A0},
                     {0x3347A0, "ENTRY", 0x3347A8},
                     {0x3347C8, "VS", 0x3347D0},
                     {0x3347D0, "CAR", 0x3347D4},
                     {0x3347D8, "COLOUR", 0x3347E0},
                     {0x3347E8, "VS", 0x3347F0},
                     {0x3347F0, "VARIANT", 0x3347F8},
                     {0x3347F8, "VERSION", 0x334800},
                     {0x334818, "V1", 0x33481C},
                     {0x33481C, "V2", 0x334820},
                     {0x334820, "SINGLE", 0x334828},
                     {0x334838, "VS", 0x334840},
                     {0x334840, "GEARBOX", 0x334858},
                     // The texts the words below point at.
                     {kVsTopEntryTexts + 0, "RACE", kVsTopEntryTexts + 16},
                     {kVsTopEntryTexts + 16, "BATTLE", kVsTopEntryTexts + 32},
                     {kVsTopEntryTexts + 32, "EXIT", kVsTopEntryTexts + 48},
                     {kVsVariantNames + 0, "DAY", kVsVariantNames + 16},
                     {kVsVariantNames + 16, "EVENING", kVsVariantNames + 32},
                     {kVsVariantNames + 32, "NIGHT", kVsVariantNames + 48},
                     {kVsRowLabels + 0, "LAPS", kVsRowLabels + 16},
                     {kVsRowLabels + 16, "HANDICAP", kVsRowLabels + 32},
                     {kVsRowLabels + 32, "START", kVsRowLabels + 48},
                     {kVsRowLabels + 48, "LEVEL", kVsRowLabels + 64},
                     {kVsLevelNames + 0, "EASY", kVsLevelNames + 16},
                     {kVsLevelNames + 16, "NORMAL", kVsLevelNames + 32},
                     {kVsLevelNames + 32, "HARD", kVsLevelNames + 48},
                     {kVsOptionNames + 0, "OFF", kVsOptionNames + 16},
                     {kVsOptionNames + 16, "ON", kVsOptionNames + 32},
                     {kVsGearboxLabels + 0, "AT", kVsGearboxLabels + 8},
                     {kVsGearboxLabels + 8, "MT", kVsTextsEnd},
                 },
                 "VS menu");

    // The top menu's three entries (race, race with computer cars, leave).
    putVsWords(disc, 0x3142C0, kVsTopEntryTexts, 16, 3);
    // Each course's three variants, 1 where the course has it: the disc's
    // courses 0 to 5 by day and evening, course 6 only by night.
    for (std::uint32_t course = 0; course < 7; ++course)
        for (std::uint32_t v = 0; v < 3; ++v)
            disc.put8(0x3142D0 + 3 * course + v, course == 6 ? (v == 2 ? 1 : 0) : (v < 2 ? 1 : 0));
    // The courses a race with computer cars may take: all but 3 and 5.
    for (std::uint32_t course = 0; course < 7; ++course)
        disc.put8(0x3142E8 + course, course == 3 || course == 5 ? 0 : 1);
    // The variants' names, then the reversed courses' caption widths.
    putVsWords(disc, 0x3142F0, kVsVariantNames, 16, 3);
    for (std::uint32_t code = 7; code < 14; ++code) disc.put16(0x3142F2 + 2 * code, 120);
    // The levels' names, the options rows' labels (laps, handicap, start;
    // the level in place of the laps), the two options' names.
    putVsWords(disc, 0x314310, kVsLevelNames, 16, 3);
    putVsWords(disc, 0x314320, kVsRowLabels, 16, 3);
    disc.put32(0x31432C, kVsRowLabels + 48);
    putVsWords(disc, 0x334708, kVsOptionNames, 16, 2);
    disc.put32(0x334758, 112);
    disc.put32(0x33475C, 146);
    // The numbers under each car's two versions.
    for (std::uint32_t car = 0; car < 28; ++car) disc.put16(0x314630 + 2 * car, static_cast<std::uint16_t>(10 + car));
    // The count lines' sign, a character of a half-word.
    disc.put16(0x2B3E1C, 'x');
    // The variant page's two versions' x, the gearbox page's two labels' x
    // and their texts.
    disc.put32(0x334800, 230);
    disc.put32(0x334804, 410);
    disc.put32(0x334830, 230);
    disc.put32(0x334834, 410);
    putVsWords(disc, 0x334858, kVsGearboxLabels, 8, 2);

    // The letters' sizes: the card flow's player digit and its shadow's x,
    // the top menu's entry, the variant's name, the player digit and its
    // shadow's x, the versions' and the gearboxes'
    // labels; the turntable's start angle, its limit and the step back.
    disc.putFloat(0x3339EC, 2.0f);
    disc.putFloat(0x3339F0, 514.0f);
    disc.putFloat(0x333A2C, 1.5f);
    disc.putFloat(0x333A30, 1.0f);
    disc.putFloat(0x333A34, 2.0f);
    disc.putFloat(0x333A38, 514.0f);
    disc.putFloat(0x333A3C, 0.0f);
    disc.putFloat(0x333A40, 6.2831855f);
    disc.putFloat(0x333A44, 6.2831855f);
    disc.putFloat(0x333A48, 1.0f);
    disc.putFloat(0x333A4C, 1.25f);
}

} // namespace varnel::test::menu
