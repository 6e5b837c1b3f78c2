// The default race's tick 600 drawn through the scene drawer and the frame
// recorder on the CPU reference device (varnel-inspect --picture's code):
// the same bits for 1 and 8 device threads, and for the scene staged in
// 8 MiB steps and uploaded at once.
#include "race_picture.hpp"

#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace varnel::render {
namespace {

TEST(RacePicture, Tick600IsTheSameForOneAndEightThreadsAndTheStagedUpload) {
    varnel::test::TempDir dir;
    if (!varnel::test::writeDemoDisc(dir.path() / "disc"))
        GTEST_SKIP() << "run through ctest, which names the build folder";
    const auto disc = dir.path() / "disc";
    const auto one = tools::drawRacePicture(disc, 600, 1, false);
    ASSERT_TRUE(one.ok) << one.error;
    EXPECT_EQ(one.value.width, 640u);
    EXPECT_EQ(one.value.height, 448u);
    EXPECT_EQ(one.value.checks, "") << "the resolve inputs and the HUD target of every picture drawn";
    const auto eight = tools::drawRacePicture(disc, 600, 8, false);
    ASSERT_TRUE(eight.ok) << eight.error;
    EXPECT_EQ(eight.value.digest, one.value.digest) << "1 and 8 threads";
    const auto staged = tools::drawRacePicture(disc, 600, 1, true);
    ASSERT_TRUE(staged.ok) << staged.error;
    EXPECT_EQ(staged.value.digest, one.value.digest) << "staged in steps and uploaded at once";
    std::printf("race picture digest %016llx\n", static_cast<unsigned long long>(one.value.digest));
}

} // namespace
} // namespace varnel::render
