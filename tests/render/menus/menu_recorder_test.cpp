// The menus' recorder and the dissolve on the CPU reference device: what the
// layer binds (the trail's pictures or the figure's), the split of prepare
// and drawPrepared over the slots, clear or keep under the layer, and the
// refusals with their texts.

#include "render/menus/menu_recorder.hpp"

#include "render/pass_fixtures.hpp"

#include <gtest/gtest.h>

#include "core/png.hpp"

#include <array>
#include <cstdlib>
#include <filesystem>

namespace varnel::render {
namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 448;

HudQuad fullQuad(std::int32_t picture) {
    HudQuad q;
    q.w = 640.0f;
    q.h = 448.0f;
    q.picture = picture;
    q.blend = kBlendOpaque;
    q.filter = 1;
    return q;
}

void addSquare(TrailList& list, std::array<std::uint8_t, 4> rgba) {
    const auto c = [&](float x, float y) { return TrailCorner{x, y, 1000, rgba[0], rgba[1], rgba[2], rgba[3]}; };
    list.triangles.push_back({{c(0, 0), c(640, 0), c(0, 448)}});
    list.triangles.push_back({{c(640, 0), c(640, 448), c(0, 448)}});
}

struct Menus {
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(1);
    std::unique_ptr<MenuRecorder> recorder = makeMenuRecorder(*device, {}, 2);
    std::shared_ptr<rhi::Texture> output = makeOutput(kWidth, kHeight);

    std::shared_ptr<rhi::Texture> makeOutput(std::uint32_t w, std::uint32_t h) {
        auto t = fixtures::makeTexture(*device, rhi::Format::RGBA8, w, h,
                                       rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopyDest, "output");
        fixtures::writeTexture(*device, *t, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 60));
        return t;
    }
    std::array<int, 4> pixel(std::uint32_t x, std::uint32_t y) {
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        const auto bytes = fixtures::readBytes(*device, *output);
        const std::size_t i = (std::size_t{y} * kWidth + x) * 4;
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }
};

TEST(MenuRecorder, BindsTheTrailsPicturesOrTheFiguresPicture) {
    HudLayer layer;
    layer.quads.push_back(fullQuad(kBoundPicture0));
    // A trail with cards: list A's picture is bound first.
    {
        Menus m;
        CourseCardTrail trail;
        trail.active = true;
        addSquare(trail.a, {0, 200, 0, 128});
        const auto done = m.recorder->record(layer, &trail, nullptr, true, true, *m.output, rhi::UseShaderRead);
        ASSERT_TRUE(done.ok) << done.error;
        EXPECT_EQ(m.pixel(320, 200), (std::array<int, 4>{0, 200, 0, 255}));
        // A trail without cards still binds its latest pictures for a layer
        // that names one; a layer that is not fresh leaves the trail as it is.
        trail.active = false;
        ASSERT_TRUE(m.recorder->record(layer, &trail, nullptr, false, true, *m.output, rhi::UseShaderRead).ok);
        EXPECT_EQ(m.pixel(320, 200), (std::array<int, 4>{0, 200, 0, 255}));
        // The restart forgets the trail: opaque black.
        trail.restart = true;
        ASSERT_TRUE(m.recorder->record(layer, &trail, nullptr, true, false, *m.output, rhi::UseShaderRead).ok);
        EXPECT_EQ(m.pixel(320, 200), (std::array<int, 4>{0, 0, 0, 255}));
    }
    // The same layer with figures binds the figure's coverage first.
    {
        Menus m;
        CourseCardTrail trail;
        Silhouette figures;
        figures.triangles.push_back({{0, 0, 640, 0, 0, 448}});
        const auto done = m.recorder->record(layer, &trail, &figures, true, true, *m.output, rhi::UseShaderRead);
        ASSERT_TRUE(done.ok) << done.error;
        EXPECT_EQ(m.pixel(100, 40), (std::array<int, 4>{255, 255, 255, 255}));
        EXPECT_EQ(m.pixel(560, 400), (std::array<int, 4>{0, 0, 0, 255})) << "outside the figure: clear coverage";
        EXPECT_EQ(m.recorder->trailPass(), nullptr) << "the trail binds nothing beside figures";
    }
}

TEST(MenuRecorder, ACardsTrailFadesTickByTickTowardsItsTint) {
    Menus m;
    HudLayer layer;
    layer.quads.push_back(fullQuad(kBoundPicture0));
    HudQuad b = fullQuad(kBoundPicture1);
    b.y = 300.0f;
    b.h = 148.0f;
    b.vTop = 300.0f / 448.0f;
    layer.quads.push_back(b);
    CourseCardTrail trail;
    trail.active = true;
    trail.restart = true;
    trail.a.tint = 0x20400000u; // blue 64, alpha 32: a quarter of the way each tick
    trail.b.tint = 0x40000000u; // black, alpha 64: half of the way each tick
    for (std::uint32_t tick = 0; tick < 8; ++tick) {
        const float x = 20.0f + 75.0f * static_cast<float>(tick);
        const auto c = [&](float px, float py) { return TrailCorner{px, py, 1000, 255, 255, 255, 128}; };
        trail.a.triangles = {{{c(x, 100), c(x + 50, 100), c(x, 150)}}, {{c(x + 50, 100), c(x + 50, 150), c(x, 150)}}};
        const auto d = [&](float px, float py) { return TrailCorner{px, py, 1000, 255, 160, 0, 128}; };
        trail.b.triangles = {{{d(x, 330), d(x + 60, 360), d(x, 390)}}};
        const auto done = m.recorder->record(layer, &trail, nullptr, true, true, *m.output, rhi::UseShaderRead);
        ASSERT_TRUE(done.ok) << done.error;
        trail.restart = false;
    }
    // The newest square is white, the one before a quarter of the way to
    // the tint (255 - 64 in red), and each older one further.
    const auto bytes = fixtures::readBytes(*m.device, *m.output);
    int previous = 256;
    for (std::uint32_t age = 0; age < 8; ++age) {
        // The 4:3 layer is centred on the wider output, 448 x 4 / 3 pixels wide.
        const float layerX = 45.0f + 75.0f * static_cast<float>(7 - age);
        const auto x = static_cast<std::uint32_t>((640.0f - 597.33f) / 2.0f + layerX * 597.33f / 640.0f);
        const int red = bytes[(std::size_t{125} * kWidth + x) * 4];
        if (age == 0) {
            EXPECT_EQ(red, 255);
        }
        if (age == 1) {
            EXPECT_EQ(red, 191);
        }
        EXPECT_LT(red, previous) << age;
        previous = red;
    }
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        EXPECT_TRUE(core::writePng(std::filesystem::path(keep) / "menu-trail.png", kWidth, kHeight, bytes).ok);
    }
}

TEST(MenuRecorder, ClearGivesBlackUnderTheLayerAndKeepLeavesTheOutput) {
    HudLayer layer;
    HudQuad q = fullQuad(kNoPicture);
    q.w = 320.0f;
    q.colour[0] = 1.0f;
    q.colour[1] = q.colour[2] = 0.0f;
    layer.quads.push_back(q);
    for (const bool clear : {true, false}) {
        Menus m;
        ASSERT_TRUE(m.recorder->record(layer, clear, *m.output, rhi::UseShaderRead).ok);
        EXPECT_EQ(m.pixel(100, 100), (std::array<int, 4>{255, 0, 0, clear ? 255 : 60}));
        EXPECT_EQ(m.pixel(500, 100), clear ? (std::array<int, 4>{0, 0, 0, 255}) : (std::array<int, 4>{60, 60, 60, 60}));
    }
}

// A layer laid straight over the output gives the bits of the same layer
// drawn into the recorder's target and laid over from there: translucent
// and added quads whose colours round in RGBA8, a turned one, and most of
// the output out of the layer's reach, over a picture of varied texels, kept
// and cleared, at sizes where the resolve filters.
TEST(MenuRecorder, LayingOverInOnePassGivesTheBitsOfLayingOverFromTheTarget) {
    HudLayer layer;
    HudQuad a = fullQuad(kNoPicture);
    a.x = 40.0f;
    a.y = 30.0f;
    a.w = 200.5f;
    a.h = 90.25f;
    a.blend = kBlendAlpha;
    a.colour[0] = 0.7f;
    a.colour[1] = 0.33f;
    a.colour[2] = 0.1f;
    a.colour[3] = 0.45f;
    layer.quads.push_back(a);
    HudQuad b = a;
    b.x = 150.0f;
    b.y = 70.0f;
    b.blend = kBlendAdd;
    b.colour[0] = 0.2f;
    b.colour[3] = 0.8f;
    layer.quads.push_back(b);
    HudQuad c = a;
    c.x = 300.0f;
    c.y = 250.0f;
    c.w = 120.0f;
    c.h = 60.0f;
    c.angle = 0.4f;
    c.pivotX = 360.0f;
    c.pivotY = 280.0f;
    c.colour[3] = 0.3f;
    layer.quads.push_back(c);
    struct Case {
        std::uint32_t w, h;
        float layerWidth;
    };
    for (const Case size : {Case{640, 448, 640.0f}, Case{1000, 700, 640.0f}, Case{640, 448, 853.0f}}) {
        layer.width = size.layerWidth;
        for (const bool clear : {false, true}) {
            SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " layer " +
                         std::to_string(size.layerWidth) + (clear ? " cleared" : " kept"));
            Menus m;
            std::vector<std::uint8_t> under(std::size_t{size.w} * size.h * 4);
            for (std::size_t i = 0; i < under.size(); ++i) under[i] = static_cast<std::uint8_t>((i * 37u) ^ (i >> 7));
            auto direct = m.makeOutput(size.w, size.h), through = m.makeOutput(size.w, size.h);
            fixtures::writeTexture(*m.device, *direct, under);
            fixtures::writeTexture(*m.device, *through, under);
            ASSERT_TRUE(m.recorder->record(layer, clear, *direct, rhi::UseShaderRead).ok);
            ASSERT_TRUE(m.recorder->prepare(layer, nullptr, nullptr, true, size.w, size.h).ok);
            ASSERT_TRUE(m.recorder->drawPrepared(clear, *through, rhi::UseShaderRead).ok);
            EXPECT_EQ(fixtures::deviceErrors(*m.device), "");
            const auto got = fixtures::readBytes(*m.device, *direct), want = fixtures::readBytes(*m.device, *through);
            ASSERT_EQ(got.size(), want.size());
            std::size_t differ = 0, changed = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                differ += got[i] != want[i] ? 1u : 0u;
                changed += want[i] != under[i] ? 1u : 0u;
            }
            EXPECT_EQ(differ, 0u);
            EXPECT_GT(changed, 0u) << "the layer shows";
            // The far corner lies beyond every quad: kept, or cleared black.
            const std::size_t corner = (std::size_t{size.h - 1} * size.w + size.w - 1) * 4;
            EXPECT_EQ(got[corner], clear ? 0 : under[corner]);
        }
    }
}

TEST(MenuRecorder, PrepareAndDrawPreparedUseOneSlotAndCountOneFrame) {
    Menus m;
    HudLayer layer;
    layer.quads.push_back(fullQuad(kNoPicture));
    EXPECT_EQ(m.recorder->drawPrepared(true, *m.output, rhi::UseShaderRead).error,
              "menu recorder: no layer was prepared for this output");
    const auto prepared = m.recorder->prepare(layer, nullptr, nullptr, true, kWidth, kHeight);
    ASSERT_TRUE(prepared.ok) << prepared.error;
    EXPECT_TRUE(m.recorder->prepared());
    EXPECT_EQ(m.recorder->frameCount(), 0u);
    auto other = m.makeOutput(kWidth / 2, kHeight);
    EXPECT_EQ(m.recorder->drawPrepared(true, *other, rhi::UseShaderRead).error,
              "menu recorder: no layer was prepared for this output");
    const auto drawn = m.recorder->drawPrepared(true, *m.output, rhi::UseShaderRead);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_EQ(m.recorder->frameCount(), 1u);
    EXPECT_FALSE(m.recorder->prepared());
    EXPECT_EQ(m.recorder->slotFence(0), drawn.value);
    EXPECT_EQ(m.recorder->slotFence(1), 0u);
    EXPECT_EQ(m.pixel(100, 100), (std::array<int, 4>{255, 255, 255, 255}));
    // Once laid over, nothing is prepared any more.
    EXPECT_FALSE(m.recorder->drawPrepared(true, *m.output, rhi::UseShaderRead).ok);
    // Released objects are made again on the next draw; the sheets stay.
    m.recorder->releaseGpuObjects();
    EXPECT_EQ(m.recorder->target(), nullptr);
    EXPECT_TRUE(m.recorder->record(layer, true, *m.output, rhi::UseShaderRead).ok);
    EXPECT_EQ(m.recorder->frameCount(), 2u);
}

TEST(MenuRecorder, ATrailWithCardsAndASilhouetteInOneLayerAreRefused) {
    Menus m;
    HudLayer layer;
    CourseCardTrail trail;
    trail.active = true;
    Silhouette figures;
    figures.triangles.resize(1);
    const auto done = m.recorder->record(layer, &trail, &figures, true, true, *m.output, rhi::UseShaderRead);
    EXPECT_EQ(done.error, "menu recorder: a course card trail and a silhouette in one layer");
    EXPECT_EQ(m.recorder->frameCount(), 0u);
    EXPECT_NE(m.recorder->slotFence(0), 0u) << "the begun list is submitted";
    EXPECT_EQ(m.recorder->trailPass(), nullptr);
    EXPECT_EQ(m.recorder->figurePass(), nullptr);
    EXPECT_EQ(m.pixel(10, 10), (std::array<int, 4>{60, 60, 60, 60})) << "nothing drawn";
}

TEST(Dissolve, LaysTheScratchPictureOverWithItsAlpha) {
    auto device = fixtures::cpuDevice(1);
    auto dissolve = makeDissolve(*device);
    auto output = fixtures::makeTexture(*device, rhi::Format::RGBA8, 64, 32,
                                        rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopyDest, "output");
    fixtures::writeTexture(*device, *output, std::vector<std::uint8_t>(64 * 32 * 4, 0));
    EXPECT_EQ(dissolve->record(*output, 0.5f, rhi::UseShaderRead).error,
              "dissolve: no picture was drawn into the scratch target");
    rhi::Texture& scratch = dissolve->scratchTarget(64, 32);
    EXPECT_EQ(&dissolve->scratchTarget(64, 32), &scratch) << "the same size keeps the texture";
    fixtures::writeTexture(*device, scratch, std::vector<std::uint8_t>(64 * 32 * 4, 200));
    const auto done = dissolve->record(*output, 0.5f, rhi::UseShaderRead);
    ASSERT_TRUE(done.ok) << done.error;
    EXPECT_EQ(dissolve->fence(), done.value);
    const auto bytes = fixtures::readBytes(*device, *output);
    EXPECT_EQ(bytes[0], 100);
    EXPECT_EQ(dissolve->scratchTarget(32, 32).desc().width, 32u);
}

} // namespace
} // namespace varnel::render
