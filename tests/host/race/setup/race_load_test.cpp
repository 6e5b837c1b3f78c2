/*
 * Checks that a progress part maps 0 to 1 linearly into its share, and that an empty callback
 * gives an empty part.
 */
#include "host/race/setup/race_load.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::host {
namespace {

TEST(RaceLoad, ProgressPartScalesIntoItsShare) {
    std::vector<float> seen;
    const auto part = progressPart([&](float x) { seen.push_back(x); }, 0.25f, 0.75f);
    for (float x : {0.0f, 0.5f, 1.0f}) part(x);
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    // A part of a part.
    seen.clear();
    // The inner part turns 1.0 into 0.5, and the outer one gives 0.25 + 0.5 * 0.5 = 0.5.
    progressPart(part, 0.0f, 0.5f)(1.0f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f}));
    EXPECT_FALSE(progressPart({}, 0.0f, 0.96f));
}

} // namespace
} // namespace varnel::host
