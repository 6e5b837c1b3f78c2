/*
 * Loads the race the options ask for, runs its ticks without a window, prints the figures and
 * turns the outcome into an exit code. headlessRun drives it all: load, check the presses, move
 * the race into a stage, tick, close, report. A refused load, press check or tick leaves through
 * failed with code 2, while a loop that returned a result is judged by reportRunEnd with 0 or 1.
 * Figures go to standard output, complaints to standard error.
 */
#include "host/race/headless_run.hpp"

#include "config/disc_location.hpp"
#include "core/clock.hpp"
#include "core/number_text.hpp"
#include "host/race/data_at_fault.hpp"
#include "host/race/race_presses.hpp"
#include "host/race/setup/race_openers.hpp"
#include "load/load_times.hpp"
#include "render/frame/scene_drawer.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

namespace varnel::host {

namespace {

std::int32_t failed(const std::string& text) {
    std::fprintf(stderr, "varnel: %s\n", text.c_str());
    return 2;
}

// Turns nanoseconds into seconds, then into milliseconds per tick: 3,000,000,000 ns over 1,500
// ticks is 3.0 * (1000 / 1500) = 2.0 ms. A run of no ticks gives 0 instead of a division by zero.
double perTick(std::int64_t nanoseconds, std::uint64_t ticks) {
    if (ticks == 0) return 0.0;
    return (static_cast<double>(nanoseconds) / 1e9) * (1000.0 / static_cast<double>(ticks));
}

} // namespace

// The order of the tests decides the code: a stop text gives 1 before the user's stop or the hash
// is looked at, and a user's stop gives 0 only when no hash was expected, because the hash of a
// shortened run covers fewer ticks.
std::int32_t reportRunEnd(const RunEnd& end, const std::string& expected) {
    if (!end.stopText.empty()) {
        std::fprintf(stderr, "varnel: the race stopped early: %s\n", end.stopText.c_str());
        return 1;
    }
    if (end.stoppedByUser != 0) {
        std::fprintf(stderr, "varnel: stopped by the user after %llu ticks\n",
                     static_cast<unsigned long long>(end.ticks));
        if (expected.empty()) return 0;
        std::fprintf(stderr,
                     "varnel: the replay hash of a run that was ended early cannot be compared with the expected %s\n",
                     expected.c_str());
        return 1;
    }
    if (!expected.empty()) {
        const std::string actual = core::hex16(end.replayHash);
        if (actual != expected) {
            std::fprintf(stderr, "varnel: the replay hash is %s, not the expected %s\n", actual.c_str(),
                         expected.c_str());
            return 1;
        }
    }
    return 0;
}

std::string printLoadTimes(const PreparedRace& race, unsigned threads) {
    return loadTimesText(race.loadTimes, race.sceneTime, threads, race.drawer->crop.describe());
}

std::string headlessReportText(const HeadlessResult& result, bool replay, const RaceOptions& options) {
    char line[512];
    std::string text;
    std::snprintf(line, sizeof line, "%llu ticks run from the disc and %s; replay hash %s\n",
                  static_cast<unsigned long long>(result.ticks),
                  replay ? "the replay" : "the designed default race with idle pads",
                  core::hex16(result.replayHash).c_str());
    text += line;
    std::snprintf(line, sizeof line,
                  "view facts hash %s, %u frames built at %ux%u (alpha 1; %u ticks with no camera, the intro's), "
                  "command stream hash %s\n",
                  core::hex16(result.viewFactsHash).c_str(), result.framesBuilt, options.width, options.height,
                  result.noCameraTicks, core::hex16(result.commandStreamHash).c_str());
    text += line;
    std::snprintf(line, sizeof line, "time per tick: simulation and facts %.3f ms, frame %.3f ms\n",
                  perTick(result.simulationTime, result.ticks), perTick(result.frameTime, result.ticks));
    text += line;
    return text;
}

void printHeadlessReport(const HeadlessResult& result, bool replay, const RaceOptions& options) {
    std::fputs(headlessReportText(result, replay, options).c_str(), stdout);
}

std::int32_t headlessRun(const RaceOptions& options) {
    SteadyClock clock;
    auto loaded = loadCommandLineRace(options, discLocation(options), clock, {});
    if (!loaded.ok) return failed(loaded.error);
    PreparedRace& race = loaded.value;
    std::printf("%s\n", printLoadTimes(race, options.threads).c_str());

    // Presses are checked against the smaller of the two tick counts: with 5000 ticks asked for
    // and 3600 in the set-up, the check gets 3600.
    const std::uint64_t runTicks = std::min(options.ticks, race.setUp.tickCount);
    const auto presses =
        checkRacePresses(race.setUp.racePresses, race.setUp.start, race.session->simData().introShotsEnd, runTicks);
    if (!presses.ok) return failed(presses.error);

    // Both values are taken before `race` is moved into the stage; the copy of the start is still
    // needed after the run to name the data behind a refused tick.
    const bool replay = race.setUp.replay != nullptr;
    const RaceStart start = race.setUp.start;
    RaceStage stage(std::move(race), false);
    auto ran = runHeadlessTicks(stage.session(), *stage.drawer(), stage, options.ticks, clock, stage.mixer());
    // Closing before the result is looked at means that a failed run closes its stage too.
    stage.close();
    if (!ran.ok) return failed(withDataAtFault(ran.error, start));
    const HeadlessResult& result = ran.value;
    printHeadlessReport(result, replay, options);
    if (stage.mixer() != nullptr) std::printf("%s\n", stage.mixer()->runLine().c_str());
    // Flushed first so that the buffered report comes out ahead of the messages reportRunEnd
    // writes to standard error.
    std::fflush(stdout);
    return reportRunEnd(RunEnd{result.stopText, 0, result.ticks, result.replayHash}, options.expect);
}

} // namespace varnel::host
