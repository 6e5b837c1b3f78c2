#include "support/menu_exe_classes.hpp"

#include "support/menu_exe_modes.hpp"
#include "support/menu_exe_slots.hpp"

#include <array>
#include <cstdint>

namespace varnel::test::menu {

namespace {

constexpr std::uint32_t kClassCaptionTexts = 0x32C3C8; // 16 bytes a class
constexpr std::uint32_t kClassLineTexts = 0x32C428;    // 16 bytes a class

} // namespace

void addSyntheticClassesExe(SyntheticDisc& disc) {
    putTextSlots(disc,
                 {
                     // The list page's title and headings.
                     {0x32C1C0, "GRAND PRIX", 0x32C1D0},
                     {0x32C1D0, "CHAMPIONSHIP", 0x32C1E0},
                     {0x32C1E0, "CHOOSE THE SEASON TO RACE", 0x32C220},
                     {0x32C220, "FOUR ROUNDS, POINTS BY PLACE", 0x32C258},
                     // The class page: the locked notice, its heading and lines.
                     {0x32C258, "LOCKED", 0x32C268},
                     {0x32C268, "ROUNDS", 0x32C278},
                     {0x32C278, "WIN A CLASS TO OPEN THE NEXT", 0x32C2B0},
                     {0x32C2B0, "THE BEST CARS SCORE MOST", 0x32C2E0},
                     {0x32C2E0, "DECIDE TO SEE THE ROUNDS", 0x32C318},
                     // The class names of the rounds page's first line.
                     {0x32C318, "OPENING", 0x32C321},
                     {0x32C321, "BRONZE", 0x32C32A},
                     {0x32C32A, "SILVER", 0x32C333},
                     {0x32C333, "GOLD", 0x32C33C},
                     {0x32C33C, "MASTERS", 0x32C345},
                     {0x32C345, "FINAL", 0x32C34E},
                     // The rounds page's class lines and the course facts.
                     {0x32C350, "CLASS %s", 0x32C360},
                     {0x32C360, "CARS %s", 0x32C370},
                     {0x32C370, "POINTS 10 8 6 4", 0x32C388},
                     {0x32C388, "LENGTH %d.%03d KM", 0x32C3A8},
                     {0x32C3A8, "%d LAPS", 0x32C3B8},
                     {0x32C3B8, "TOP %d GO ON", 0x32C3C8},
                     // The class captions, then the cars each class takes.
                     {kClassCaptionTexts + 0, "OPENING", kClassCaptionTexts + 16},
                     {kClassCaptionTexts + 16, "BRONZE", kClassCaptionTexts + 32},
                     {kClassCaptionTexts + 32, "SILVER", kClassCaptionTexts + 48},
                     {kClassCaptionTexts + 48, "GOLD", kClassCaptionTexts + 64},
                     {kClassCaptionTexts + 64, "MASTERS", kClassCaptionTexts + 80},
                     {kClassCaptionTexts + 80, "FINAL", kClassCaptionTexts + 96},
                     {kClassLineTexts + 0, "ANY", kClassLineTexts + 16},
                     {kClassLineTexts + 16, "FIRST CLASS", kClassLineTexts + 32},
                     {kClassLineTexts + 32, "SECOND CLASS", kClassLineTexts + 48},
                     {kClassLineTexts + 48, "TUNED", kClassLineTexts + 64},
                     {kClassLineTexts + 64, "WON CARS", kClassLineTexts + 80},
                     {kClassLineTexts + 80, "ANY", kClassLineTexts + 96},
                     // The entry caption, the caption's format and its suffix.
                     {0x333EB8, "SEASON", 0x333EC0},
                     {0x333EC0, "%s", 0x333EC8},
                     {0x333EC8, " CUP", 0x333ED0},
                 },
                 "class choice");

    // The class list's entries: labels 1 to 3 of a routine of their own.
    putFrameLabels(disc, 0x262558, {"OPENING CUP", "CLASS SERIES", "FINAL CUP"});

    // The class choice's pool starts with no direction and the prompt due.
    disc.put32(0x333EB0, 0);
    disc.put32(0x333EB4, 0);

    // The class rows 0..5: four rounds of (course group, time of day) each,
    // times of day the course rows allow; class 4 races one round.
    constexpr std::array<std::array<std::array<std::uint32_t, 2>, 4>, 6> kRounds = {{
        {{{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{{1, 0}, {2, 1}, {4, 2}, {5, 1}}},
        {{{2, 2}, {3, 1}, {5, 1}, {0, 0}}},
        {{{3, 1}, {4, 2}, {0, 0}, {1, 0}}},
        {{{6, 1}, {6, 1}, {6, 1}, {6, 1}}},
        {{{4, 2}, {5, 1}, {1, 0}, {2, 1}}},
    }};
    constexpr std::array<std::uint32_t, 6> kLaps = {3, 3, 3, 3, 5, 2};
    for (std::uint32_t c = 0; c < 6; ++c) {
        for (std::uint32_t r = 0; r < 4; ++r) {
            disc.put32(0x305368 + 16 * c + 4 * r, kRounds[c][r][0]);
            disc.put32(0x3053D8 + 16 * c + 4 * r, kRounds[c][r][1]);
        }
        disc.put32(0x305518 + 4 * c, kLaps[c]);
        disc.put32(0x3055A0 + 4 * c, kClassLineTexts + 16 * c);
    }
    // The captions by difficulty row (20 bytes a row, so a row's class 5
    // is the next row's class 0).
    for (std::uint32_t i = 0; i < 16; ++i) disc.put32(0x3055B8 + 4 * i, kClassCaptionTexts + 16 * (i % 5));

    // The sprite groups' scales: the settled class picture, the round rows
    // of the class page, the rounds page's caption and its round rows.
    disc.putFloat(0x3334D8, 1.0f);
    disc.putFloat(0x3334DC, 0.6f);
    disc.putFloat(0x3334E0, 1.0f);
    disc.putFloat(0x3334E4, 0.8f);
}

} // namespace varnel::test::menu
