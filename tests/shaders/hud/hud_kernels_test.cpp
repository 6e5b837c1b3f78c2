// The HUD kernels in pixels through the HUD pass: colours that are not grey
// keep their channels, and each of the five blend kinds, for quads and for
// triangles, over a clear layer and over an opaque colour (the target's
// bytes after the resolve; a quad's or triangle's inside resolves to its
// layer texel).
#include "render/hud_pass/hud_pass.hpp"

#include "render/pass_fixtures.hpp"
#include "rhi/cpu/lanes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

namespace varnel::render {
namespace {

using HudBytes = std::array<int, 4>;

// The drawn colour (0.2, 0.4, 0.6) with alpha 0.6, the opaque background
// (0.4, 0.2, 0.8): bytes 51, 102, 153 and 102, 51, 204.
constexpr float kDrawn[4] = {0.2f, 0.4f, 0.6f, 0.6f};
constexpr float kUnder[4] = {0.4f, 0.2f, 0.8f, 1.0f};

HudQuad colouredQuad(float x, float y, const float (&colour)[4], std::uint8_t blend) {
    HudQuad q;
    q.x = x;
    q.y = y;
    q.w = 16;
    q.h = 16;
    for (int c = 0; c < 4; ++c) q.colour[c] = colour[c];
    q.blend = blend;
    return q;
}

HudTriangle colouredTriangle(float x, float y, const float (&colour)[4], std::uint8_t blend) {
    HudTriangle t;
    const float corners[6] = {x, y, x + 16.0f, y, x, y + 16.0f};
    std::copy(corners, corners + 6, t.positions);
    for (std::size_t i = 0; i < 12; ++i) t.colours[i] = colour[i % 4];
    t.blend = blend;
    t.quadsBefore = kAfterAllQuads;
    return t;
}

TEST(HudKernels, EachBlendKindOfQuadsAndTrianglesOverClearAndOverColour) {
    // Over (d, da) the layer gets, with the kernel's output (s, sa):
    // opaque (s, 1); alpha s sa + d (1 - sa), sa + da (1 - sa); alpha-add
    // s sa + d, da; scale 2 sa d, da (the kernel gives (sa, sa, sa, 0)); add
    // s + d, da. Bytes of 0.12, 0.24, 0.36 are 30.6, 61.2 and 91.8.
    const struct {
        const char* what;
        std::uint8_t blend;
        HudBytes clear, over;
    } cases[] = {
        {"opaque", kBlendOpaque, {51, 102, 153, 255}, {51, 102, 153, 255}},
        // 0.12 + 0.4 x 0.4 = 0.28 (71.4), 0.24 + 0.08 = 0.32 (81.6), 0.36 + 0.32 = 0.68 (173.4).
        {"alpha", kBlendAlpha, {31, 61, 92, 153}, {71, 82, 173, 255}},
        // 0.12 + 0.4 = 0.52 (132.6), 0.24 + 0.2 = 0.44 (112.2), 0.36 + 0.8 past 1.
        {"alpha-add", kBlendAlphaAdd, {31, 61, 92, 0}, {133, 112, 255, 255}},
        // 1.2 x (0.4, 0.2, 0.8) = 0.48 (122.4), 0.24 (61.2), 0.96 (244.8).
        {"scale", kBlendScale, {0, 0, 0, 0}, {122, 61, 245, 255}},
        // 0.6 (153), 0.6, 1.4 past 1.
        {"add", kBlendAdd, {51, 102, 153, 0}, {153, 153, 255, 255}},
    };
    // Case i's quads in the column at 20 i (y 0 over clear, y 40 over the
    // background), its triangles at y 100 and 140.
    HudLayer layer;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const float x = 20.0f * static_cast<float>(i);
        layer.quads.push_back(colouredQuad(x, 40, kUnder, kBlendOpaque));
        layer.quads.push_back(colouredQuad(x, 140, kUnder, kBlendOpaque));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const float x = 20.0f * static_cast<float>(i);
        layer.quads.push_back(colouredQuad(x, 0, kDrawn, cases[i].blend));
        layer.quads.push_back(colouredQuad(x, 40, kDrawn, cases[i].blend));
        layer.triangles.push_back(colouredTriangle(x, 100, kDrawn, cases[i].blend));
        layer.triangles.push_back(colouredTriangle(x, 140, kDrawn, cases[i].blend));
    }
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(2);
    std::shared_ptr<const HudSheets> sheets = makeHudSheets(*device, {});
    HudPass pass(*device, sheets, 2);
    // 4:3, so the layer fills it: a unit is a column and 480 / 448 rows.
    std::shared_ptr<rhi::Texture> target = makeHudTarget(*device, 640, 480);
    rhi::CommandList* list = device->createCommandList();
    const auto done = pass.record(*list, *target, layer, 0);
    ASSERT_TRUE(done.ok) << done.error;
    device->waitIdle(device->submit(list));
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    const std::vector<std::uint8_t> drawn = fixtures::readBytes(*device, *target);
    const auto at = [&](std::uint32_t x, float unitsDown) {
        const auto y = static_cast<std::uint32_t>(unitsDown * 480.0f / 448.0f);
        const std::size_t i = (std::size_t{y} * 640 + x) * 4;
        return HudBytes{drawn[i], drawn[i + 1], drawn[i + 2], drawn[i + 3]};
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto x = static_cast<std::uint32_t>(20 * i);
        EXPECT_EQ(at(x + 8, 8), cases[i].clear) << "quad, " << cases[i].what << " over clear";
        EXPECT_EQ(at(x + 8, 48), cases[i].over) << "quad, " << cases[i].what << " over colour";
        EXPECT_EQ(at(x + 4, 104), cases[i].clear) << "triangle, " << cases[i].what << " over clear";
        EXPECT_EQ(at(x + 4, 144), cases[i].over) << "triangle, " << cases[i].what << " over colour";
    }
    // The clear layer beside the cells.
    EXPECT_EQ(at(110, 48), (HudBytes{0, 0, 0, 0}));
}

// The target's and the layer picture's bytes after one record of `layer`
// onto 640 x 480 (the layer picture at twice the units).
struct HudPictures {
    std::vector<std::uint8_t> target, layer;
};

HudPictures drawHud(const HudLayer& layer, std::span<const assets::RgbaSheet> art) {
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(2);
    std::shared_ptr<const HudSheets> sheets = makeHudSheets(*device, art);
    HudPass pass(*device, sheets, 2);
    std::shared_ptr<rhi::Texture> target = makeHudTarget(*device, 640, 480);
    rhi::CommandList* list = device->createCommandList();
    const auto done = pass.record(*list, *target, layer, 0);
    EXPECT_TRUE(done.ok) << done.error;
    device->waitIdle(device->submit(list));
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    HudPictures out;
    out.target = fixtures::readBytes(*device, *target);
    out.layer = fixtures::readBytes(*device, const_cast<rhi::Texture&>(*pass.layerPicture(0)));
    return out;
}

TEST(HudKernels, EightLanesGiveTheScalarBitsOnRandomAndEdgeColours) {
    if (!rhi::cpu::lanes::processorHasAvx2()) GTEST_SKIP() << "no AVX2 here";
    // A sheet of random texels, a quarter of them clear and some with
    // alpha 255, so a quad's pixels differ lane by lane.
    std::mt19937 random(89);
    assets::RgbaSheet sheet;
    sheet.width = 37;
    sheet.height = 23;
    sheet.rgba.resize(std::size_t{sheet.width} * sheet.height * 4);
    for (std::size_t i = 0; i < sheet.rgba.size(); i += 4) {
        for (std::size_t c = 0; c < 4; ++c) sheet.rgba[i + c] = static_cast<std::uint8_t>(random() & 0xFF);
        if (random() % 4 == 0) sheet.rgba[i + 3] = 0;
        if (random() % 8 == 0) sheet.rgba[i + 3] = 255;
    }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float edges[] = {0.0f, -0.0f, 1.0f,  -1.0f, 0.5f, 1e-40f, -1e-40f, inf, -inf,
                           nan,  3.5f,  1e30f, 0.25f, 2.0f, 0.75f,  1.0f,    0.0f};
    const auto value = [&] {
        return random() % 3 == 0 ? edges[random() % std::size(edges)]
                                 : std::uniform_real_distribution<float>(-0.25f, 1.5f)(random);
    };
    HudLayer layer;
    // Widths of 1 to 29 units: runs shorter than four, eight and sixteen
    // pixels and longer ones, at every blend, textured or plain, nearest or
    // bilinear, with and without the alpha test.
    for (int i = 0; i < 150; ++i) {
        HudQuad q;
        q.x = static_cast<float>(random() % 600);
        q.y = static_cast<float>(random() % 430);
        q.w = static_cast<float>(1 + random() % 29);
        q.h = static_cast<float>(1 + random() % 12);
        for (float& c : q.colour) c = value();
        if (i % 5 == 0) q.colour[3] = i % 10 == 0 ? 0.0f : -0.5f;
        q.blend = static_cast<std::uint8_t>(i % 5);
        if (i % 3 != 0) {
            q.picture = sheetPicture(0);
            q.filter = static_cast<std::uint8_t>(i % 2);
            q.uRight = 0.3f + 0.7f * static_cast<float>(random() % 8) / 8.0f;
        }
        if (i % 4 == 1) {
            q.alphaTest = 1;
            q.alphaReference = static_cast<std::uint8_t>(random() % 129);
        }
        layer.quads.push_back(q);
    }
    for (int i = 0; i < 40; ++i) {
        HudTriangle t;
        const float x = static_cast<float>(random() % 600), y = static_cast<float>(random() % 430);
        const float corners[6] = {x, y, x + 24.0f, y + 3.0f, x + 5.0f, y + 17.0f};
        std::copy(corners, corners + 6, t.positions);
        for (float& c : t.colours) c = value();
        const float uvs[6] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
        std::copy(uvs, uvs + 6, t.uvs);
        t.blend = static_cast<std::uint8_t>(i % 5);
        if (i % 2 == 0) t.picture = sheetPicture(0);
        t.filter = static_cast<std::uint8_t>(i % 3 == 0);
        t.quadsBefore = static_cast<std::uint32_t>(i * 3);
        layer.triangles.push_back(t);
    }
    const assets::RgbaSheet art[] = {sheet};
    rhi::cpu::lanes::setProcessorAvx2(false);
    const HudPictures scalar = drawHud(layer, art);
    rhi::cpu::lanes::setProcessorAvx2(true);
    const HudPictures lanes = drawHud(layer, art);
    ASSERT_EQ(lanes.layer.size(), scalar.layer.size());
    std::size_t differ = 0, drawn = 0;
    for (std::size_t i = 0; i < scalar.layer.size(); ++i) {
        differ += lanes.layer[i] != scalar.layer[i];
        drawn += scalar.layer[i] != 0;
    }
    EXPECT_EQ(differ, 0u) << "of " << scalar.layer.size() << " layer bytes";
    EXPECT_GT(drawn, scalar.layer.size() / 50);
    EXPECT_TRUE(lanes.target == scalar.target);
}

TEST(HudKernels, AnAlphaQuadOfNoAlphaLeavesItsTexelsAsTheyWere) {
    // Over the opaque background (bytes 102, 51, 204, 255) and over clear,
    // quads of alpha +0, -0 and -0.5 with a bright colour and with an
    // infinite one (the blend's clamp makes it 1, times 0), and a NaN
    // colour at alpha 0 (the clamp makes it 0).
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float colours[][4] = {{0.9f, 0.8f, 0.1f, 0.0f},
                                {0.9f, 0.8f, 0.1f, -0.0f},
                                {0.9f, 0.8f, 0.1f, -0.5f},
                                {inf, 0.5f, 3.0f, 0.0f},
                                {nan, 0.5f, 0.5f, 0.0f}};
    for (const std::uint8_t blend : {kBlendAlpha, kBlendAlphaAdd}) {
        HudLayer layer;
        for (std::size_t i = 0; i < std::size(colours); ++i) {
            const float x = 20.0f * static_cast<float>(i);
            layer.quads.push_back(colouredQuad(x, 40, kUnder, kBlendOpaque));
            layer.quads.push_back(colouredQuad(x, 0, colours[i], blend));
            layer.quads.push_back(colouredQuad(x, 40, colours[i], blend));
        }
        const std::vector<std::uint8_t> drawn = drawHud(layer, {}).target;
        const auto at = [&](std::uint32_t x, float unitsDown) {
            const auto y = static_cast<std::uint32_t>(unitsDown * 480.0f / 448.0f);
            const std::size_t i = (std::size_t{y} * 640 + x) * 4;
            return HudBytes{drawn[i], drawn[i + 1], drawn[i + 2], drawn[i + 3]};
        };
        for (std::size_t i = 0; i < std::size(colours); ++i) {
            const auto x = static_cast<std::uint32_t>(20 * i);
            EXPECT_EQ(at(x + 8, 8), (HudBytes{0, 0, 0, 0})) << "blend " << int{blend} << ", colour " << i;
            EXPECT_EQ(at(x + 8, 48), (HudBytes{102, 51, 204, 255})) << "blend " << int{blend} << ", colour " << i;
        }
    }
}

} // namespace
} // namespace varnel::render
