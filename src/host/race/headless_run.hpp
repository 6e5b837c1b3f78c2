#pragma once
// The race run with no window (--race --headless): the command line's race
// loaded from the disc, ticked to its end or its tick count, and reported:
// the load, the ticks and replay hash, the view facts and command streams,
// the time per tick and the sound; the replay hash compared with --expect.

#include "config/race_options.hpp"
#include "host/race/headless_ticks.hpp"
#include "host/race/race_stage.hpp"

#include <cstdint>
#include <string>

namespace varnel::host {

// How a run ended, as the end of every race run judges it.
struct RunEnd {
    std::string stopText; // empty unless the run stopped early
    std::uint8_t stoppedByUser = 0;
    std::uint64_t ticks = 0;
    std::uint64_t replayHash = 0;
};

// The messages of a run's end on standard error, and its exit code: 1 for
// an early stop, an early end with an expected hash, or a hash other than
// the expected one (compared as the command line wrote it, 16 lower-case
// digits); else 0.
std::int32_t reportRunEnd(const RunEnd& end, const std::string& expected);

// The load report: the steps' times and the whole load, then "scene: " and
// the scene's texture crop report (two lines, no final line break).
std::string printLoadTimes(const PreparedRace& race, unsigned threads);

// The three report lines of a headless run (each ending in a line break).
std::string headlessReportText(const HeadlessResult& result, bool replay, const RaceOptions& options);
void printHeadlessReport(const HeadlessResult& result, bool replay, const RaceOptions& options);

// The run itself; its exit code: 0, 1 or 2.
std::int32_t headlessRun(const RaceOptions& options);

} // namespace varnel::host
