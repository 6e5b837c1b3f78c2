// The test scene: the same picture bits for any thread count and run, the
// sink's bytes equal to a read-back, no validation messages.

#include "scene.hpp"

#include <gtest/gtest.h>

namespace varnel::tools {
namespace {

TEST(RhiScene, SameBitsForOneTwoAndEightThreads) {
    const ScenePicture one = drawScene(1);
    ASSERT_EQ(one.pixels.size(), std::size_t{kSceneWidth} * kSceneHeight * 4);
    EXPECT_EQ(one.pixels, one.readBack);
    for (const auto& m : one.messages) ADD_FAILURE() << m.text;
    EXPECT_EQ(one.hash, 0xba94569af43b2cd7ull);
    for (unsigned threads : {1u, 2u, 8u}) {
        const ScenePicture again = drawScene(threads);
        EXPECT_EQ(again.hash, one.hash) << threads;
        EXPECT_EQ(again.pixels, one.pixels) << threads;
    }
}

} // namespace
} // namespace varnel::tools
