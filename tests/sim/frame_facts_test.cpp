#include "sim/frame_facts.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>

namespace varnel::sim {
namespace {

TEST(FrameFacts, DefaultsAreTheRendererDefaults) {
    const auto frame = std::make_unique<FrameFacts>();
    EXPECT_EQ(frame->viewCount, 1);
    for (const ViewFacts& view : frame->views) {
        EXPECT_EQ(view.camera.matrix, kIdentityMatrix);
        EXPECT_EQ(view.startSignal.sign, -1);
        EXPECT_EQ(view.startSignal.message, -1);
        EXPECT_EQ(view.startSignal.fadeIn, 0);
        EXPECT_EQ(view.hud.event2Words, (std::array<std::int32_t, 7>{0, -1, 0, 0, 0, 0, 0}));
        EXPECT_EQ(view.hud.event4Words, (std::array<std::int32_t, 3>{-1, 0, 0}));
        EXPECT_EQ(view.hud.event6Word, -1);
        EXPECT_EQ(view.hud.lastEventCounter, -1);
        EXPECT_EQ(view.viewport, (std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}));
        EXPECT_EQ(view.drawsScene, 0);
        EXPECT_EQ(view.light.kind, 0);
        for (const CarFacts& car : view.cars) {
            EXPECT_EQ(car.defaultOne, 1);
            EXPECT_EQ(car.statusEffect.mode, 1);
            EXPECT_EQ(car.statusEffect.kind, 0);
            EXPECT_EQ(car.drawn, 0);
        }
    }
}

// A default car entry is zero but for its two bytes that default to 1; a
// default object entry is zero throughout.
TEST(FrameFacts, EntryInitialisersGiveTheDefaultEntries) {
    auto view = std::make_unique<ViewFacts>();
    std::memset(static_cast<void*>(view->cars.data()), 0x5A, sizeof(view->cars));
    std::memset(static_cast<void*>(view->objects.data()), 0x5A, sizeof(view->objects));
    initCarFacts(view->cars.data(), view->cars.size());
    initObjectFacts(view->objects.data(), view->objects.size());

    std::array<std::uint8_t, sizeof(CarFacts)> expected{};
    expected[offsetof(CarFacts, defaultOne)] = 1;
    expected[offsetof(CarFacts, statusEffect) + offsetof(StatusEffectFacts, mode)] = 1;
    for (const CarFacts& car : view->cars) EXPECT_EQ(std::memcmp(&car, expected.data(), sizeof(CarFacts)), 0);
    const std::array<std::uint8_t, sizeof(ObjectFacts)> zero{};
    for (const ObjectFacts& object : view->objects)
        EXPECT_EQ(std::memcmp(&object, zero.data(), sizeof(ObjectFacts)), 0);
}

TEST(FrameFacts, LightFromTwoMatrices) {
    Mat4 a{};
    Mat4 b{};
    for (std::size_t i = 0; i < 16; ++i) {
        a[i] = static_cast<float>(i + 1);
        b[i] = static_cast<float>(100 + i);
    }
    LightFacts light;
    light.spare = {7, 8, 9};
    light.words[2] = 55;
    initViewFacts(light, a, b);
    EXPECT_EQ(light.kind, 3);
    EXPECT_EQ(light.spare, (std::array<std::uint8_t, 3>{7, 8, 9})) << "the caller's bytes stay";
    // Directions are a's columns (its last row and column unused); colours
    // b's rows, the ambient colour b's last row.
    EXPECT_EQ(light.lights[0].direction, (Vec4{1.0f, 5.0f, 9.0f, 0.0f}));
    EXPECT_EQ(light.lights[1].direction, (Vec4{2.0f, 6.0f, 10.0f, 0.0f}));
    EXPECT_EQ(light.lights[2].direction, (Vec4{3.0f, 7.0f, 11.0f, 0.0f}));
    EXPECT_EQ(light.lights[0].colour, (std::array<float, 3>{100.0f, 101.0f, 102.0f}));
    EXPECT_EQ(light.lights[2].colour, (std::array<float, 3>{108.0f, 109.0f, 110.0f}));
    EXPECT_EQ(light.ambient, (std::array<float, 3>{112.0f, 113.0f, 114.0f}));
    EXPECT_EQ(light.words, (std::array<std::uint32_t, 7>{}));
}

TEST(FrameFacts, FramesCompareByTheirBytes) {
    auto a = std::make_unique<FrameFacts>();
    auto b = std::make_unique<FrameFacts>();
    EXPECT_EQ(*a, *b);
    b->views[1].cars[13].trails.fades[7][2] = 1;
    EXPECT_FALSE(*a == *b);
    b->views[1].cars[13].trails.fades[7][2] = 0;
    a->views[0].fog.limit = std::bit_cast<float>(0x7FC00001u);
    b->views[0].fog.limit = std::bit_cast<float>(0x7FC00001u);
    EXPECT_EQ(*a, *b) << "the same NaN compares equal byte for byte";
}

} // namespace
} // namespace varnel::sim
