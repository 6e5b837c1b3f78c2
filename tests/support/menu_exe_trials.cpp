#include "support/menu_exe_trials.hpp"

#include "support/menu_exe_slots.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::test::menu {

void addSyntheticTrialsExe(SyntheticDisc& disc) {
    putTextSlots(disc,
                 {
                     // The time attack's menu lines: the summary's, then the records pages'.
                     {0x32C900, "SUMMARY", 0x32C90A},
                     {0x32C90A, "COMPARE", 0x32C914},
                     {0x32C914, "REPLAY", 0x32C91E},
                     {0x32C91E, "RECORDS", 0x32C928},
                     {0x32C928, "RETRY", 0x32C932},
                     {0x32C932, "BACK", 0x32C93C},
                     {0x32C93C, "-", 0x32C946},
                     {0x32C946, "GO ON", 0x32C950},
                     // Speeds, empty times and the summary's rows.
                     {0x32C950, "%.1f MPH", 0x32C960},
                     {0x32C960, "-:--.---", 0x32C970},
                     {0x32C970, "---.- MPH", 0x32C980},
                     {0x32C980, "LAP %d", 0x32C990},
                     // The comparison page.
                     {0x32C990, "AGAINST THE RECORD", 0x32C9A8},
                     {0x32C9A8, "THIS RUN", 0x32C9B8},
                     {0x32C9B8, "LAP 1", 0x32C9C8},
                     {0x32C9C8, "LAP %d", 0x32C9D8},
                     // The name entry and the 99 trial's page around it.
                     {0x32C9D8, "YOUR RUN", 0x32C9F0},
                     {0x32C9F0, "A NEW RECORD", 0x32CA18},
                     {0x32CA18, "TYPE YOUR NAME", 0x32CA28},
                     // The records pages, the password's caption.
                     {0x32CA28, "BEST RACES", 0x32CA40},
                     {0x32CA40, "BEST LAPS", 0x32CA68},
                     {0x32CA68, "PASSWORD", 0x32CA78},
                     // The free run's menu lines and its distance.
                     {0x32CA78, "RETRY", 0x32CA82},
                     {0x32CA82, "BACK", 0x32CA8C},
                     {0x32CA8C, "-", 0x32CA96},
                     {0x32CA96, "GO ON", 0x32CAA0},
                     {0x32CAA0, "%d.%02d KM", 0x32CAB0},
                     // The 99 trial's summary and records.
                     {0x32CAF0, "TIME AND SPEED", 0x32CB00},
                     {0x32CB00, "-:--:--.---", 0x32CB18},
                     {0x32CB18, "---.- MPH", 0x32CB28},
                     {0x32CB28, "%d:%02d:%02d.%03d", 0x32CB48},
                     {0x32CB48, "%.1f MPH", 0x32CB58},
                     {0x32CB58, "BEST LAP", 0x32CB68},
                     {0x32CB68, "%d LAPS", 0x32CB78},
                     {0x32CB78, "TRIAL RECORDS", 0x32CB90},
                     {0x32CB90, "%d MPH", 0x32CBA0},
                     // The 99 trial's menu line going on from its records.
                     {0x32C8D6, "GO ON", 0x32C8E0},
                     // The left-out line's dash, whose end is the empty line.
                     {0x333F58, "-", 0x333F60},
                     {0x333F60, "RETRY", 0x333F68},
                     {0x333F70, "RESULT", 0x333F78},
                     {0x333FB8, "END", 0x333FC0},
                     {0x333FC0, "REPLAY", 0x333FD0},
                     {0x333FD0, "REVERSE", 0x333FD8},
                     {0x333FD8, "TOTAL", 0x333FE0},
                     {0x333FE0, "RECORD", 0x333FE8},
                     {0x333FE8, "BEST LAP", 0x333FF8},
                     // The places' formats, third, others, second and first.
                     {0x333FF8, "%dRD", 0x334000},
                     {0x334000, "%dTH", 0x334008},
                     {0x334008, "%dND", 0x334010},
                     {0x334010, "%dST", 0x334018},
                     {0x334018, "%s", 0x334020},
                     {0x334020, "%d", 0x334028},
                     {0x334028, "LEFT  RIGHT", 0x334038},
                     {0x334038, "%s", 0x334040},
                     {0x334040, "GO ON", 0x334048},
                     {0x334048, "%d", 0x334050},
                     {0x334050, "%d", 0x334058},
                 },
                 "results'");

    // Speeds in miles an hour from metres and milliseconds: a race of three
    // laps, a lap, and the two records pages; the free run's distance in
    // metres shown and in hundreds of metres kept; the 99 trial's average
    // (from kilometres an hour) and its records' speeds (as the champion
    // page works them out).
    constexpr float kMetresPerMillisecondToFeetPerHour = 3.28084f * 3600000.0f;
    disc.putFloat(0x333690, kMetresPerMillisecondToFeetPerHour);
    disc.putFloat(0x333694, kMetresPerMillisecondToFeetPerHour);
    disc.putFloat(0x3336A0, 3.0f * kMetresPerMillisecondToFeetPerHour);
    disc.putFloat(0x3336A4, kMetresPerMillisecondToFeetPerHour);
    disc.putFloat(0x3336A8, 10.0f);
    disc.putFloat(0x3336AC, 0.1f);
    disc.putFloat(0x3336B0, 1.609344f);
    // The full trial's banner: its x, scroll speed and divisor, scroll limit
    // and wrap step, and size. The scroll is the banner's turn in radians,
    // kept within half a turn either way (the turn's sine and cosine hold
    // only there).
    const float banner[6] = {0.0f, 1.0f, 60.0f, 3.1415927f, 6.2831855f, 1.0f};
    for (std::uint32_t i = 0; i < 6; ++i) disc.putFloat(0x3336B4 + 4 * i, banner[i]);
    disc.putFloat(0x3336D4, 681.0f);

    // The record password's 32 characters (no letters that read alike) and
    // its eleven offsets.
    const std::string alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    disc.putString(0x30C1B0, alphabet);
    const std::uint8_t offsets[11] = {3, 17, 8, 29, 12, 5, 22, 14, 1, 26, 9};
    for (std::uint32_t i = 0; i < 11; ++i) disc.put8(0x30C1D8 + i, offsets[i]);
}

} // namespace varnel::test::menu
