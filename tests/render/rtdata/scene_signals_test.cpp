// The material signals counted over a hand-made scene: each source of
// evidence in the scene reaches its texture, and animation variants signal
// as their base.
#include "render/rtdata/material_signals.hpp"

#include <gtest/gtest.h>

namespace varnel::render {
namespace {

std::uint32_t addState(Scene& scene, std::uint32_t texture, void (*change)(DrawState&) = nullptr) {
    DrawState s;
    s.texture = texture;
    if (change) change(s);
    scene.drawStates.push_back(s);
    return static_cast<std::uint32_t>(scene.drawStates.size() - 1);
}

PassDraw signalDraw(std::uint32_t state, std::uint32_t first = 0, std::uint32_t count = 3, bool glass = false) {
    PassDraw d;
    d.drawState = state;
    d.firstIndex = first;
    d.indexCount = count;
    d.windowGlass = glass ? 1 : 0;
    return d;
}

SceneTexture opaque(std::uint32_t alpha = 255) {
    SceneTexture t;
    t.levels.push_back(SceneTextureLevel{1, 2, {alpha << 24, 0xFF000000u}, {}, {}});
    return t;
}

TEST(SceneSignals, EachSourceReachesItsTexture) {
    Scene scene;
    for (int i = 0; i < 9; ++i) scene.pictures.push_back(opaque());
    scene.pictures[4] = opaque(0); // a cut-out
    const std::uint32_t plain0 = addState(scene, 0);
    const std::uint32_t glare1 = addState(scene, 1);
    const std::uint32_t glass1 = addState(scene, 1);
    const std::uint32_t strip2 = addState(scene, 2);
    const std::uint32_t glare2 = addState(scene, 2);
    const std::uint32_t body3 = addState(scene, 3);
    const std::uint32_t env = addState(scene, 8, [](DrawState& s) { s.environmentLowType = 1; });
    const std::uint32_t cut4 = addState(scene, 4, [](DrawState& s) { s.alphaTest = 1; });
    const std::uint32_t add5 = addState(scene, 5, [](DrawState& s) {
        s.blend = 1;
        s.blendB = 2;
        s.blendD = 1;
    });
    const std::uint32_t base6 = addState(scene, 6);
    const std::uint32_t variant7 = addState(scene, 7);
    addState(scene, kNone);

    // Texture 0: once by the sky, once by a plain course signalDraw: 0.95 x 0.6.
    scene.blockPasses.push_back({CoursePass{0, {signalDraw(plain0), signalDraw(glass1, 0, 3, true), signalDraw(cut4)}},
                                 CoursePass{0, {signalDraw(base6), signalDraw(variant7)}}});
    scene.skyPasses.push_back(CoursePass{0, {signalDraw(plain0), signalDraw(base6)}});
    scene.propParts.push_back(CoursePass{0, {signalDraw(add5), signalDraw(add5)}});
    BlockLamps lamps;
    lamps.glares.push_back(CourseGlare{glare1});
    lamps.glares.push_back(CourseGlare{glare2});
    lamps.glares.push_back(CourseGlare{variant7});
    lamps.blinkingStrips.push_back(BlinkingStrip{strip2, {}, {}, {}});
    scene.blockLamps.push_back(lamps);
    // Texture 3: a car body under its environment pass, with more plain
    // draws than overlapped ones.
    CarSet car;
    CarDraw body;
    body.pass.draws = {signalDraw(body3, 0, 6), signalDraw(body3, 6, 3), signalDraw(body3, 9, 3)};
    body.environment.draws = {signalDraw(env, 3, 3)};
    car.levels[0].push_back(body);
    scene.carSets.push_back(car);
    scene.animation.chains.push_back(AnimationChain{base6, false, 0});
    scene.animation.variants = std::vector<std::uint32_t>(8, variant7);

    const std::vector<MaterialSignal> signals = materialSignals(scene);
    ASSERT_EQ(signals.size(), 9u);
    const struct {
        std::uint8_t materialClass, kind;
        float confidence;
    } expected[] = {
        {13, 1, 0.95f * 0.6f}, // sky and a plain course signalDraw
        {14, 11, 0.3f},        // a window-glass redraw and a glare
        {12, 5, 0.9f},         // a glare and a blinking strip
        {3, 7, 0.7f},          // under the environment pass
        {14, 10, 0.4f},        // a cut-out under the alpha test
        {12, 9, 0.5f},         // additive props
        {13, 1, 0.95f * 0.6f}, // the animation's base: the sky and a plain signalDraw
        {13, 1, 0.95f * 0.6f}, // its variant, also a glare, takes the base's counts
        {14, 0, 0.0f},         // an environment pass's own texture is not counted
    };
    for (std::size_t t = 0; t < signals.size(); ++t) {
        EXPECT_EQ(signals[t].materialClass, expected[t].materialClass) << t;
        EXPECT_EQ(signals[t].kind, expected[t].kind) << t;
        EXPECT_FLOAT_EQ(signals[t].confidence, expected[t].confidence) << t;
    }
}

TEST(SceneSignalsDeathTest, ATextureOutsideTheTableBreaksTheContract) {
    Scene scene;
    scene.pictures.push_back(opaque());
    addState(scene, 3);
    scene.skyPasses.push_back(CoursePass{0, {signalDraw(0)}});
    EXPECT_DEATH(materialSignals(scene), "material_signals: a material names a texture outside the scene's table");
}

} // namespace
} // namespace varnel::render
