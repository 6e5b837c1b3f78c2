// The checks of the read-back resolve inputs and HUD target, as tables.
#include "render/targets/target_checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace varnel::render {
namespace {

constexpr std::uint16_t kOne = 0x3C00, kNaN = 0x7E00, kInf = 0x7C00, kMinusZero = 0x8000;

struct Targets {
    std::uint32_t w, h;
    std::vector<std::uint16_t> colour, motion;
    std::vector<std::uint8_t> reactive;
    std::vector<std::uint8_t> colourBytes, motionBytes;
    // Faults of the read-back rather than of the values.
    bool depthSound = true;
    std::size_t colourShort = 0;
    bool noMotion = false;
    bool zeroHeight = false;

    Targets(std::uint32_t width, std::uint32_t height)
        : w(width), h(height), colour(std::size_t{width} * height * 4, 0), motion(std::size_t{width} * height * 2, 0),
          reactive(std::size_t{width} * height, 0) {
        for (std::size_t p = 0; p < colour.size() / 4; ++p) colour[p * 4 + 3] = kOne;
    }
    UpscalerCheckInputs inputs() {
        colourBytes.resize(colour.size() * 2);
        std::memcpy(colourBytes.data(), colour.data(), colourBytes.size());
        motionBytes.resize(motion.size() * 2);
        std::memcpy(motionBytes.data(), motion.data(), motionBytes.size());
        UpscalerCheckInputs in;
        in.width = w;
        in.height = zeroHeight ? 0 : h;
        in.colour = std::span<const std::uint8_t>(colourBytes).first(colourBytes.size() - colourShort);
        if (!noMotion) in.motion = motionBytes;
        in.reactive = reactive;
        in.depthSound = depthSound;
        return in;
    }
};

std::string verdict(const core::Outcome<core::Done>& o) { return o.ok ? "ok" : o.error; }

TEST(UpscalerInputs, ChecksInOrder) {
    struct Case {
        const char* what;
        void (*change)(Targets&);
        std::string expected;
    };
    const Case cases[] = {
        {"one lit pixel of 100 passes the black test", [](Targets& t) { t.colour[0] = kOne; }, "ok"},
        {"none lit", [](Targets&) {}, "the colour is black: under 1 % of its pixels have any light"},
        {"a negative red is light", [](Targets& t) { t.colour[7 * 4] = 0xBC00; }, "ok"},
        {"alpha is no light", [](Targets& t) { t.colour[3] = 0x3800; },
         "the colour is black: under 1 % of its pixels have any light"},
        {"NaN alpha of pixel 3", [](Targets& t) { t.colour[3 * 4 + 3] = kNaN; },
         "the colour has a texel that is infinite or not a number (pixel 3)"},
        {"infinite green of pixel 40", [](Targets& t) { t.colour[40 * 4 + 1] = kInf | 0x8000; },
         "the colour has a texel that is infinite or not a number (pixel 40)"},
        {"one byte short of colour", [](Targets& t) { t.colourShort = 1; },
         "the colour has 799 bytes, not 800: the target is missing or of another size"},
        {"no motion vectors", [](Targets& t) { t.noMotion = true; },
         "the motion vectors has 0 bytes, not 400: the target is missing or of another size"},
        {"reactive mask too long", [](Targets& t) { t.reactive.push_back(0); },
         "the reactive mask has 101 bytes, not 100: the target is missing or of another size"},
        {"depth unsound", [](Targets& t) { t.depthSound = false; },
         "the depth target is missing, or not the size and format the passes need"},
        {"zero size", [](Targets& t) { t.zeroHeight = true; }, "the render size is zero"},
        {"an infinite second component",
         [](Targets& t) {
             t.colour[0] = kOne;
             t.motion[1] = kInf;
         },
         "the motion vectors have a value that is infinite or not a number (component 1)"},
        {"negative zero motion is finite",
         [](Targets& t) {
             t.colour[0] = kOne;
             t.motion[5] = kMinusZero;
         },
         "ok"},
    };
    for (const Case& c : cases) {
        Targets t(10, 10);
        t.colour[98 * 4 + 3] = 0x3800; // not a single value
        c.change(t);
        EXPECT_EQ(verdict(checkUpscalerInputs(t.inputs())), c.expected) << c.what;
    }
    Targets t(101, 1); // 1 lit of 101 is under 1 %
    t.colour[0] = kOne;
    EXPECT_EQ(verdict(checkUpscalerInputs(t.inputs())), "the colour is black: under 1 % of its pixels have any light");
}

TEST(UpscalerInputs, SingleValueAndJitter) {
    Targets t(2, 2);
    for (std::size_t p = 0; p < 4; ++p) t.colour[p * 4] = kOne;
    EXPECT_EQ(verdict(checkUpscalerInputs(t.inputs())), "the colour is a single value over the whole picture");
    t.colour[2 * 4 + 3] = 0x3800; // one alpha differs
    EXPECT_EQ(verdict(checkUpscalerInputs(t.inputs())), "ok");

    // Under a screen fade of alpha 1 a single value is right; the other
    // colour tests still hold.
    struct Faded {
        const char* what;
        std::uint16_t red;
        std::uint16_t alpha;
        const char* expected;
    };
    const Faded faded[] = {
        {"one lit value", kOne, kOne, "ok"},
        {"one black value", 0, kOne, "the colour is black: under 1 % of its pixels have any light"},
        {"a NaN alpha", kOne, kNaN, "the colour has a texel that is infinite or not a number (pixel 0)"},
    };
    for (const Faded& f : faded) {
        Targets one(2, 2);
        for (std::size_t p = 0; p < 4; ++p) {
            one.colour[p * 4] = f.red;
            one.colour[p * 4 + 3] = f.alpha;
        }
        UpscalerCheckInputs in = one.inputs();
        in.opaqueFade = true;
        EXPECT_EQ(verdict(checkUpscalerInputs(in)), f.expected) << f.what;
    }

    struct Jitter {
        bool check;
        float x, y;
        const char* expected;
    };
    const Jitter cases[] = {
        {false, 0.0f, 0.0f, "ok"},
        {true, 0.0f, 0.0f, "the projection is not jittered: the offset of this frame is zero"},
        {true, 0.5f, -0.5f, "ok"}, // exactly half a pixel of a 2 x 2 target
        {true, 0.0f, 0.5001f, "the jitter is beyond half a pixel"},
        {true, -0.51f, 0.1f, "the jitter is beyond half a pixel"},
        {true, std::nanf(""), 0.1f, "the jitter is beyond half a pixel"},
    };
    for (const Jitter& j : cases) {
        UpscalerCheckInputs in = t.inputs();
        in.checkJitter = j.check;
        in.jitterX = j.x;
        in.jitterY = j.y;
        EXPECT_EQ(verdict(checkUpscalerInputs(in)), j.expected) << j.x << ", " << j.y;
    }
}

// The scans go several pixels to a step: a fault in every place of a 3 x 3
// picture (steps and the tail) is named where it is, the first of two first.
TEST(UpscalerInputs, EveryPlaceOfAFaultIsNamed) {
    for (std::size_t at = 0; at < 9; ++at) {
        Targets t(3, 3);
        t.colour[0] = kOne;
        t.colour[4 * 4 + 1] = 0x3800;
        t.colour[at * 4 + at % 4] = at % 2 == 0 ? kNaN : kInf;
        if (at + 2 < 9) t.colour[(at + 2) * 4] = kNaN;
        EXPECT_EQ(verdict(checkUpscalerInputs(t.inputs())),
                  "the colour has a texel that is infinite or not a number (pixel " + std::to_string(at) + ")");
    }
    for (std::size_t at = 0; at < 18; ++at) {
        Targets t(3, 3);
        t.colour[0] = kOne;
        t.colour[4 * 4 + 1] = 0x3800;
        t.motion[at] = at % 2 == 0 ? kInf : kNaN;
        if (at + 1 < 18) t.motion[at + 1] = kNaN;
        EXPECT_EQ(verdict(checkUpscalerInputs(t.inputs())),
                  "the motion vectors have a value that is infinite or not a number (component " + std::to_string(at) +
                      ")");
    }
}

// The coverage of a 13 x 5 target (halves of 6 and 7 pixels, not whole
// steps) against a count made pixel by pixel.
TEST(HudTarget, CoverageOfAnOddWidthMatchesAPlainCount) {
    const std::uint32_t w = 13, h = 5;
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4, 0);
    HudCoverage expected{w, h, 0, 0, w, h, 0, 0, 0, 0};
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t k = (x * 7 + y * 11) % 9;
            const std::uint8_t a = y == 2 || k > 5 ? 0 : k == 0 ? 255 : static_cast<std::uint8_t>(k * 40);
            px[(std::size_t{y} * w + x) * 4 + 3] = a;
            px[(std::size_t{y} * w + x) * 4] = 255; // colour does not count
            if (a == 0) continue;
            ++expected.covered;
            expected.opaque += a == 255 ? 1 : 0;
            ++(x < w / 2 ? expected.coveredLeft : expected.coveredRight);
            expected.minX = std::min(expected.minX, x);
            expected.minY = std::min(expected.minY, y);
            expected.maxX = std::max(expected.maxX, x);
            expected.maxY = std::max(expected.maxY, y);
        }
    const HudCoverage c = hudCoverage(px, w, h);
    EXPECT_EQ(c.covered, expected.covered);
    EXPECT_EQ(c.opaque, expected.opaque);
    EXPECT_EQ(c.coveredLeft, expected.coveredLeft);
    EXPECT_EQ(c.coveredRight, expected.coveredRight);
    EXPECT_EQ(std::vector<std::uint32_t>({c.minX, c.minY, c.maxX, c.maxY}),
              std::vector<std::uint32_t>({expected.minX, expected.minY, expected.maxX, expected.maxY}));
    EXPECT_GT(expected.opaque, 0u);
}

// A 100 x 10 HUD target with `count` pixels of alpha `a` from the start,
// row by row, plus one in the right half when `both`.
std::vector<std::uint8_t> hud(std::uint32_t count, std::uint8_t a, bool both) {
    std::vector<std::uint8_t> px(100 * 10 * 4, 0);
    for (std::uint32_t i = 0; i < count; ++i) px[(std::size_t{i % 10} * 100 + i / 10) * 4 + 3] = a;
    if (both) px[(5 * 100 + 90) * 4 + 3] = 255;
    return px;
}

TEST(HudTarget, CoverageAndItsChecks) {
    const auto pixels = hud(30, 255, true);
    const HudCoverage c = hudCoverage(pixels, 100, 10);
    EXPECT_EQ(c.covered, 31u);
    EXPECT_EQ(c.opaque, 31u);
    EXPECT_EQ(c.coveredLeft, 30u);
    EXPECT_EQ(c.coveredRight, 1u);
    EXPECT_EQ(c.minX, 0u);
    EXPECT_EQ(c.minY, 0u);
    EXPECT_EQ(c.maxX, 90u);
    EXPECT_EQ(c.maxY, 9u);
    const HudCoverage none = hudCoverage(hud(0, 0, false), 100, 10);
    EXPECT_EQ(none.minX + none.minY + none.maxX + none.maxY, 0u);

    struct Case {
        std::vector<std::uint8_t> pixels;
        const char* expected;
    };
    std::vector<std::uint8_t> shortBuffer = hud(30, 255, true);
    shortBuffer.pop_back();
    const Case cases[] = {
        {hud(1, 255, true), "ok"},   // 2 of 1000 pixels: exactly 2 per mille
        {hud(399, 255, true), "ok"}, // exactly 400 per mille
        {hud(400, 255, true), "the HUD covers 401 of 1000 pixels, over 400 per mille (a blend that went wrong)"},
        {hud(0, 0, true), "the HUD covers 1 of 1000 pixels, under 2 per mille"},
        {hud(0, 0, false),
         "the HUD target is empty: no pixel has any alpha (the pass did not draw, or the target was not the one "
         "drawn into)"},
        {hud(100, 255, false), "the HUD covers only one half of the picture (the race HUD has panels on both sides)"},
        {shortBuffer, "the HUD target's bytes do not match its size"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(verdict(checkHudTarget(hudCoverage(k.pixels, 100, 10))), k.expected) << k.expected;
    auto dim = hud(100, 254, false);
    dim[(5 * 100 + 90) * 4 + 3] = 200;
    EXPECT_EQ(verdict(checkHudTarget(hudCoverage(dim, 100, 10))),
              "the HUD has no fully opaque pixel (the digits are opaque)");
}

} // namespace
} // namespace varnel::render
