#include "render/compress/texture_encoder.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace varnel::render {
namespace {

// Levels with sizes only: the runs read nothing else.
std::vector<const SceneTextureLevel*> pointers(const std::vector<SceneTextureLevel>& levels) {
    std::vector<const SceneTextureLevel*> out;
    for (const SceneTextureLevel& l : levels) out.push_back(&l);
    return out;
}

TEST(EncoderRuns, LevelsGatherUpToTheRunsBlocks) {
    // 17 levels of 4,096 blocks: 16 fill one run, the 17th starts the next.
    const std::vector<SceneTextureLevel> levels(17, SceneTextureLevel{256, 256, {}, {}, {}});
    EXPECT_EQ(encoderRuns(pointers(levels)), (std::vector<EncoderRun>{{0, 16, 65536}, {16, 17, 4096}}));
    // A level larger than a run takes one of its own; small levels follow it in the next.
    const std::vector<SceneTextureLevel> mixed = {
        {4, 4, {}, {}, {}}, {4096, 4096, {}, {}, {}}, {2, 1, {}, {}, {}}, {3, 3, {}, {}, {}}};
    EXPECT_EQ(encoderRuns(pointers(mixed)), (std::vector<EncoderRun>{{0, 1, 1}, {1, 2, 1048576}, {2, 4, 2}}));
    EXPECT_TRUE(encoderRuns({}).empty());
    EXPECT_EQ(kMaxLevelBlocks, 4194240u);
}

TEST(EncoderRuns, ALevelPastOneDispatchIsRefused) {
    const std::vector<SceneTextureLevel> levels = {{8192, 8192, {}, {}, {}}};
    try {
        encoderRuns(pointers(levels));
        ADD_FAILURE() << "no refusal";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "a texture level too large for one dispatch of the BC7 encoder (kMaxLevelBlocks)");
    }
}

} // namespace
} // namespace varnel::render
