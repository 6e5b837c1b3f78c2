#include "support/menu_exe_results.hpp"

#include "support/menu_exe_slots.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::test::menu {

void addSyntheticResultsExe(SyntheticDisc& disc) {
    putTextSlots(disc,
                 {
                     // The closing question and its answers.
                     {0x32C6A0, "RACE ONCE MORE?", 0x32C6B8},
                     {0x333F48, "YES", 0x333F50},
                     {0x333F50, "NO", 0x333F58},
                     // The grand prix's menu lines, then its quit question's.
                     {0x32C718, "GO ON", 0x32C722},
                     {0x32C722, "-", 0x32C72C},
                     {0x32C72C, "REPLAY", 0x32C736},
                     {0x32C736, "QUIT", 0x32C740},
                     {0x32C740, "QUIT", 0x32C74A},
                     {0x32C74A, "STAY", 0x32C754},
                     {0x32C754, "-", 0x32C75E},
                     {0x32C75E, "-", 0x32C768},
                     {0x32C768, "NEXT ROUND", 0x32C778},
                     // Its board: the saving mark, the round line, the lap rows and
                     // the total, and the quit question's caption.
                     {0x32C778, "SAVING %c", 0x32C790},
                     {0x32C790, "ROUND %d  %s", 0x32C7A0},
                     {0x32C7A0, "LAP %d  %d:%02d.%03d  %.1f MPH", 0x32C7D0},
                     {0x32C7D0, "LAP %d  -:--.---", 0x32C7F8},
                     {0x32C7F8, "TOTAL  %d:%02d.%03d  %.1f MPH", 0x32C820},
                     {0x32C820, "TOTAL  -:--.---", 0x32C848},
                     {0x32C848, "LEAVE THE SERIES?", 0x32C868},
                     // The place: its letters when fixed, the number and the
                     // ordinals of the third, the others, the second and the first.
                     {0x333F78, "--", 0x333F80},
                     {0x333F80, "%d", 0x333F88},
                     {0x333F88, "RD", 0x333F90},
                     {0x333F90, "TH", 0x333F98},
                     {0x333F98, "ND", 0x333FA0},
                     {0x333FA0, "ST", 0x333FA8},
                     // The duel's menu lines (the fourth is the trials' "go on").
                     {0x32C8B8, "RETRY", 0x32C8C2},
                     {0x32C8C2, "BACK", 0x32C8CC},
                     {0x32C8CC, "-", 0x32C8D6},
                     // The eat-it race's total and lap rows, its last line and its header.
                     {0x32CC00, "TOTAL  %d:%02d.%03d  %.1f MPH", 0x32CC30},
                     {0x32CC30, "TOTAL  -:--.---", 0x32CC58},
                     {0x32CC58, "LAP %d  %d:%02d.%03d  %.1f MPH", 0x32CC88},
                     {0x32CC88, "LAP %d  -:--.---", 0x32CCA8},
                     {0x334060, "END", 0x334068},
                     {0x334068, "ALL", 0x334070},
                     {0x334070, "EATEN", 0x334078},
                     {0x334078, "LEFT", 0x334080},
                     // The two players' menu lines and board.
                     {0x32CCC8, "RETRY", 0x32CCD2},
                     {0x32CCD2, "BACK", 0x32CCDC},
                     {0x32CCDC, "REPLAY", 0x32CCE6},
                     {0x32CCE6, "QUIT", 0x32CCF0},
                     {0x32CCF0, "PLAYER %d WINS", 0x32CD00},
                     {0x32CD00, "NO WINNER", 0x32CD10},
                     {0x32CD10, "THE RACE WAS NOT FINISHED", 0x32CD70},
                 },
                 "results'");
    // The saving mark's four turning characters.
    const char dots[4] = {'.', 'o', 'O', 'o'};
    for (std::uint32_t i = 0; i < 4; ++i) disc.put8(0x333F68 + i, static_cast<std::uint8_t>(dots[i]));

    // The grand prix's item ids: go on, a line never chosen, replay, quit;
    // its quit question's: yes and no.
    const std::int32_t menuIds[4] = {0, -1, 1, 2};
    const std::int32_t questionIds[4] = {0, 1, -1, -1};
    for (std::uint32_t i = 0; i < 4; ++i) {
        disc.put32(0x32C6F8 + 4 * i, static_cast<std::uint32_t>(menuIds[i]));
        disc.put32(0x32C708 + 4 * i, static_cast<std::uint32_t>(questionIds[i]));
    }
    // The places that pass each round of the six classes: three, the last
    // round of each class only the first; class 1's first round every place
    // of its fourteen cars, so that a car held at full throttle and full
    // lock, last of them, goes on to the next round (a round is passed by
    // its place alone, so class 2's round run out by a car left on the grid
    // stays not passed).
    for (std::uint32_t c = 0; c < 6; ++c)
        for (std::uint32_t r = 0; r < 4; ++r)
            disc.put32(0x3054B8 + 16 * c + 4 * r, c == 1 && r == 0 ? 14 : r == 3 ? 1 : 3);

    // The place's letters: sizes and the numbers' and ordinals' steps by the
    // width of the first digit; the eat-it header's the same way.
    const float place[5] = {1.25f, 0.5f, 1.5f, 1.5f, 0.75f};
    for (std::uint32_t i = 0; i < 5; ++i) disc.putFloat(0x33365C + 4 * i, place[i]);
    const float header[5] = {1.25f, 0.0f, 1.5f, 2.5f, 1.25f};
    for (std::uint32_t i = 0; i < 5; ++i) disc.putFloat(0x3336D8 + 4 * i, header[i]);
    // The letters' widths by character: digits and capitals.
    for (std::uint32_t c = '0'; c <= 'Z'; ++c) disc.putFloat(0x3090B0 + 4 * c, c <= '9' ? 18.0f : 20.0f);

    // Speeds in miles an hour from metres and milliseconds: the eat-it
    // race's total and lap, and the grand prix's lap and total (the last is
    // also the eat-it banner's x, which sits it off the scene's left).
    constexpr float kMetresPerMillisecondToFeetPerHour = 3.28084f * 3600000.0f;
    disc.putFloat(0x3336EC, kMetresPerMillisecondToFeetPerHour);
    disc.putFloat(0x3336F0, kMetresPerMillisecondToFeetPerHour);
    disc.putFloat(0x3336F4, kMetresPerMillisecondToFeetPerHour);
    // The banners: the class's, the duel's and the eat-it race's x, scroll
    // speed and divisor, scroll limit and wrap step, and size. The scroll is
    // the banner's turn in radians, kept within half a turn either way (the
    // turn's sine and cosine hold only there): a turn every 6.3 seconds.
    const float banner[6] = {0.0f, 1.0f, 60.0f, 3.1415927f, 6.2831855f, 1.0f};
    for (std::uint32_t i = 0; i < 6; ++i) {
        disc.putFloat(0x333644 + 4 * i, banner[i]);
        disc.putFloat(0x333678 + 4 * i, banner[i]);
        if (i > 0) disc.putFloat(0x3336F4 + 4 * i, banner[i]);
    }
}

} // namespace varnel::test::menu
