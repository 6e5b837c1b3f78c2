/*
 * Fixes the exact text of the load report, from times in nanoseconds to rounded thousandths of a
 * second.
 */
#include "load/load_times.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

TEST(LoadTimes, TwoLinesWithTheWholeLoadIncludingTheScene) {
    LoadTimes times;
    times.open = 1234567; // printed as 0.001 s
    times.raceData = 2000000000;
    times.viewData = 500000000;
    times.renderAssets = 250000000;
    times.hudArt = 125000000;
    times.soundTables = 1;
    times.soundAssets = 999999999;
    times.screens = 777000000000; // not printed
    // The whole load is this plus the scene, 4.000 + 1.500 = 5.500 s, not the sum of the steps,
    // which come to 3.876 s before the scene.
    times.wholeAssembly = 4000000000;
    EXPECT_EQ(loadTimesText(times, 1500000000, 8, "kept 12 textures"),
              "load: open 0.001 s, race data 2.000 s, view data 0.500 s, render assets 0.250 s (8 threads), HUD art "
              "0.125 s, sound tables 0.000 s, sound assets 1.000 s, scene 1.500 s; whole load 5.500 s\n"
              "scene: kept 12 textures");
}

} // namespace
} // namespace varnel::host
