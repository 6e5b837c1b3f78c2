#pragma once
// The load report every run prints after a race load.

#include <cstdint>
#include <string>

namespace varnel::host {

// Nanoseconds of the race assembly's steps.
struct LoadTimes {
    std::int64_t open = 0;
    std::int64_t raceData = 0;
    std::int64_t viewData = 0;
    std::int64_t renderAssets = 0;
    std::int64_t hudArt = 0;
    std::int64_t soundTables = 0;
    std::int64_t soundAssets = 0;
    std::int64_t screens = 0;
    std::int64_t wholeAssembly = 0;
};

// The two report lines (joined by "\n", no final line break): the steps'
// times, the reader threads and the whole load (the assembly's whole time
// plus the scene's), then "scene: " and the scene's texture crop report.
// The prepared race's printLoadTimes hands its timings and its drawer's
// crop report to this.
std::string loadTimesText(const LoadTimes& times, std::int64_t sceneTime, unsigned threads,
                          const std::string& textureCropReport);

} // namespace varnel::host
