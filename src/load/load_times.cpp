/*
 * Turns a load's nanosecond timings into one line of seconds and puts the texture crop report on a
 * second line.
 */
#include "load/load_times.hpp"

#include <cstdio>

namespace varnel::host {

std::string loadTimesText(const LoadTimes& times, std::int64_t sceneTime, unsigned threads,
                          const std::string& textureCropReport) {
    const auto seconds = [](std::int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; };
    char line[320];
    // Times are rounded to milliseconds, so 1234567890 ns prints as 1.235 s. snprintf stops at the
    // buffer's size, and the crop report is appended outside it, so its length is not limited.
    std::snprintf(line, sizeof line,
                  "load: open %.3f s, race data %.3f s, view data %.3f s, render assets %.3f s (%u threads), HUD art "
                  "%.3f s, sound tables %.3f s, sound assets %.3f s, scene %.3f s; whole load %.3f s",
                  seconds(times.open), seconds(times.raceData), seconds(times.viewData), seconds(times.renderAssets),
                  threads, seconds(times.hudArt), seconds(times.soundTables), seconds(times.soundAssets),
                  seconds(sceneTime), seconds(times.wholeAssembly + sceneTime));
    return std::string(line) + "\nscene: " + textureCropReport;
}

} // namespace varnel::host
