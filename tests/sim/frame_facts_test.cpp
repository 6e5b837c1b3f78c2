/*
 * Checks the frame facts from their default values up to the helpers that fill them: entry
 * initialisers, lights from matrices, reflection modes, viewport rectangles and packed tint words.
 * Frames compare by their bytes, so the initialisers have to set every byte of an entry, and the
 * tests look at raw memory as well as at fields. The conversion tests concentrate on rounding,
 * clamping and refused input.
 */
#include "sim/frame_facts.hpp"

#include "core/maths.hpp"
#include "sim/car_draw_frames.hpp"
#include "sim/events/events.hpp"
#include "sim/reflection_lookups.hpp"
#include "sim/sim_fault.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

TEST(FrameFacts, DefaultsAreTheRendererDefaults) {
    const auto frame = std::make_unique<FrameFacts>();
    EXPECT_EQ(frame->viewCount, 1);
    // All views are checked, including those past the default viewCount of 1.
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
    // Filling the entries with 0x5A first means that a byte the initialiser skips, padding
    // included, fails the memcmp below. On fresh, already zeroed memory such a gap would go
    // unnoticed.
    std::memset(static_cast<void*>(view->cars.data()), 0x5A, sizeof(view->cars));
    std::memset(static_cast<void*>(view->objects.data()), 0x5A, sizeof(view->objects));
    initCarFacts(view->cars.data(), view->cars.size());
    initObjectFacts(view->objects.data(), view->objects.size());

    std::array<std::uint8_t, sizeof(CarFacts)> expected{};
    expected[offsetof(CarFacts, defaultOne)] = 1;
    // The mode sits inside a nested struct, so its place in the car entry is the sum of the two
    // offsets.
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
        // Each value gives away its index: a direction of 5 is a[4], the second row of column 0,
        // and a colour of 109 is b[9], in row 2.
        a[i] = static_cast<float>(i + 1);
        b[i] = static_cast<float>(100 + i);
    }
    LightFacts light;
    // Values set beforehand show which fields the call writes: the spare bytes survive it, while
    // the words are cleared to zero.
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
    // One byte deep inside view 1 is enough to make the frames differ, even though viewCount is 1:
    // the comparison does not stop at the views in use.
    b->views[1].cars[13].trails.fades[7][2] = 1;
    EXPECT_FALSE(*a == *b);
    b->views[1].cars[13].trails.fades[7][2] = 0;
    // Compared as floats, a NaN is unequal even to itself, and two identical frames would seem to
    // differ.
    a->views[0].fog.limit = std::bit_cast<float>(0x7FC00001u);
    b->views[0].fog.limit = std::bit_cast<float>(0x7FC00001u);
    EXPECT_EQ(*a, *b) << "the same NaN compares equal byte for byte";
}

// ---- Building a frame ------------------------------------------------------

TEST(ViewFacts, ReflectionModesMapToTheRenderers) {
    // Mode 3 becomes 5, so the number cannot simply be passed through.
    const std::pair<std::uint32_t, std::uint8_t> modes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}};
    for (const auto& [mode, mapped] : modes) {
        CarReflection reflection;
        reflection.mode = mode;
        const auto facts = reflectionFacts(reflection);
        ASSERT_TRUE(facts.ok);
        EXPECT_EQ(facts.value.mode, mapped);
    }
    // 5 is a mapped result but not a valid input. 0xFFFFFFFF would be -1 if read as signed and
    // slip under an upper bound of 3.
    for (const std::uint32_t mode : {4u, 5u, 0xFFFFFFFFu}) {
        CarReflection reflection;
        reflection.mode = mode;
        const auto facts = reflectionFacts(reflection);
        ASSERT_FALSE(facts.ok);
        EXPECT_EQ(facts.error,
                  "a car's reflection mode " + std::to_string(mode) + " is not one of the table's (0 to 3)");
    }
}

// ---- Viewports and tint words --------------------------------------------------

TEST(ViewportPixels, EdgesRoundAndStayInsideTheOutput) {
    struct Case {
        std::array<float, 4> fractions;
        std::uint32_t width;
        std::uint32_t height;
        render::PixelRect rect;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The edges are rounded, and the size is the difference between them. At a width of 641 the
    // left edge 320.5 becomes 321 and the right edge is 641, which leaves 320; rounding the width
    // by itself would give 321 and run one pixel past the output. Edges are also clamped: -0.5 +
    // 3.0 = 2.5 ends at 640. A negative size gives 0, and a NaN edge counts as 0.
    const Case cases[] = {
        {{0.5f, 0.0f, 0.5f, 1.0f}, 641, 448, {321, 0, 320, 448}}, // 320.5 + 0.5 is 321
        {{0.0f, 0.0f, 1.0f, 1.0f}, 640, 448, {0, 0, 640, 448}},
        {{-0.5f, -1.0f, 3.0f, 3.0f}, 640, 448, {0, 0, 640, 448}},
        {{0.0f, 0.0f, 0.0001f, 1.0f}, 640, 448, {0, 0, 0, 448}}, // an empty viewport
        {{0.75f, 0.5f, -0.5f, 0.25f}, 640, 448, {480, 224, 0, 112}},
        {{nan, 0.0f, 0.5f, 0.5f}, 640, 448, {0, 0, 0, 224}},
        {{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            render::viewportPixels(c.fractions[0], c.fractions[1], c.fractions[2], c.fractions[3], c.width, c.height),
            c.rect)
            << c.fractions[0] << " " << c.fractions[1] << " " << c.fractions[2] << " " << c.fractions[3];
    }
}

TEST(TwoPlayerViewports, UpperAndLowerHalvesInTheTwoPlayerRaceOnly) {
    const render::PixelRect untouched{1, 2, 3, 4};
    // Any other mode returns 0 and must not write to the rectangles, so a caller has to go by the
    // returned count. -6 shows that the sign matters.
    for (const std::int32_t mode : {0, 1, 5, 8, -6}) {
        std::array<render::PixelRect, 2> rects{untouched, untouched};
        EXPECT_EQ(twoPlayerViewports(mode, 640, 448, rects), 0u) << mode;
        EXPECT_EQ(rects[0], untouched);
        EXPECT_EQ(rects[1], untouched);
    }
    std::array<render::PixelRect, 2> rects{};
    ASSERT_EQ(twoPlayerViewports(6, 640, 448, rects), 2u);
    EXPECT_EQ(rects[0], (render::PixelRect{0, 0, 640, 224}));
    EXPECT_EQ(rects[1], (render::PixelRect{0, 224, 640, 224}));
    // With an odd height the lower half starts where the upper one ends and takes what is left,
    // 1081 - 541 = 540, so no row is lost or drawn twice.
    ASSERT_EQ(twoPlayerViewports(6, 1921, 1081, rects), 2u);
    EXPECT_EQ(rects[0], (render::PixelRect{0, 0, 1921, 541})) << "540.5 + 0.5";
    EXPECT_EQ(rects[1], (render::PixelRect{0, 541, 1921, 540}));
    ASSERT_EQ(twoPlayerViewports(6, -640, 448, rects), 2u);
    EXPECT_EQ(rects[0], (render::PixelRect{0, 0, 0, 224})) << "a negative width is no picture";
}

TEST(TintWords, SevenTriplesInTheTintWordsByteOrder) {
    std::array<TintTriple, 7> triples{};
    for (std::size_t k = 0; k < 7; ++k)
        triples[k] = {static_cast<std::uint8_t>(0x10 + k), static_cast<std::uint8_t>(0x20 + k),
                      static_cast<std::uint16_t>(0x8030 + k)};
    // All bits set shows that the three fields fill the word exactly, 8 + 8 + 16 bits, with none
    // lost between them.
    triples[6] = {255, 255, 0xFFFF};
    const std::array<std::uint32_t, 7> words = packSevenWords(triples);
    EXPECT_EQ(words[0], 0x80302010u); // red, green, blue, alpha from the low byte up
    EXPECT_EQ(words[5], 0x80352515u);
    EXPECT_EQ(words[6], 0xFFFFFFFFu);
}

} // namespace
} // namespace varnel::sim
