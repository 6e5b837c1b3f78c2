/*
 * Checks a list of view-button presses against the length of a run and its opening flyover, and
 * tells for each tick whether a press holds. checkRacePresses works out the flyover's length, has
 * parseRacePresses build the texts, then turns an error into a failure and prints a warning. The
 * list need not be sorted.
 */
#include "host/race/race_presses.hpp"

#include "host/race/scripted_controls.hpp"
#include "sim/race/race_step.hpp"

#include <algorithm>
#include <cstdio>

namespace varnel::host {

// At most one text is filled, as every error returns before the warning is looked at. Ticks count
// from 0, so a press at runTicks is already too late: with 600 ticks, presses 100 and 700 give an
// error naming 700 and the range 0 to 599.
RacePressTexts parseRacePresses(std::span<const std::uint64_t> presses, std::uint64_t runTicks,
                                std::uint64_t flyoverTicks, bool twoPlayer) {
    RacePressTexts texts;
    if (presses.empty()) return texts;
    if (twoPlayer) {
        texts.error = "--race-press view@T: the two-player race has one view from the car, so "
                      "the view button changes nothing there";
        return texts;
    }
    const std::uint64_t hi = *std::max_element(presses.begin(), presses.end());
    if (hi >= runTicks) {
        texts.error = "--race-press view@" + std::to_string(hi) + " is past the run's last tick (the run steps " +
                      std::to_string(runTicks) + " ticks, 0 to " + std::to_string(runTicks == 0 ? 0 : runTicks - 1) +
                      ")";
        return texts;
    }
    // Only the earliest press is named, even when several fall in the flyover. A flyover of 0
    // ticks gives no warning.
    const std::uint64_t lo = *std::min_element(presses.begin(), presses.end());
    if (flyoverTicks != 0 && lo < flyoverTicks)
        texts.warning = "--race-press view@" + std::to_string(lo) + " is in the race-start flyover (about " +
                        std::to_string(flyoverTicks) +
                        " ticks, the game's mode 0): the view button does nothing there; press "
                        "after it";
    return texts;
}

core::Outcome<core::Done> checkRacePresses(std::span<const std::uint64_t> presses, const RaceStart& race,
                                           std::uint32_t introShotsEnd, std::uint64_t runTicks) {
    // A race set up without a replay records no intro: its flyover is the
    // one the course's camera path makes (121 ticks on the synthetic disc).
    std::uint64_t flyover = race.introTicks;
    if (flyover == 0) flyover = sim::flyoverTicks(introShotsEnd);
    // Reached when neither the recorded intro nor the course's shots give a length.
    if (flyover == 0) flyover = 720;
    auto texts = parseRacePresses(presses, runTicks, flyover, race.config.mode == 6);
    if (!texts.error.empty()) return core::Outcome<core::Done>::failure(std::move(texts.error));
    if (!texts.warning.empty()) std::printf("warning: %s\n", texts.warning.c_str());
    return core::Done{};
}

bool racePressDue(std::span<const std::uint64_t> presses, std::uint64_t tick) {
    // Presses may overlap; one that holds is enough.
    for (const std::uint64_t press : presses)
        if (pressHolds(press, tick)) return true;
    return false;
}

} // namespace varnel::host
