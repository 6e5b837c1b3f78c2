// The HUD pass: its refusals (recording nothing), capacities, the order of
// triangles among quads, the alpha test and the scale blend in pixels, the
// resolve's boxes, snapping and the layer picture's life.
#include "render/hud_pass/hud_pass.hpp"

#include "../pass_fixtures.hpp"
#include "core/hash.hpp"
#include "render/frame/hud.hpp"
#include "support/hud_art.hpp"
#include "support/pipeline_blends.hpp"
#include "support/recording_device.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace varnel::render {
namespace {

using ::testing::StartsWith;

HudQuad quad(float x, float y, float w, float h, float grey, std::uint8_t blend = kBlendOpaque) {
    HudQuad q;
    q.x = x;
    q.y = y;
    q.w = w;
    q.h = h;
    q.colour[0] = q.colour[1] = q.colour[2] = grey;
    q.blend = blend;
    return q;
}

HudTriangle triangle(float x, float grey, std::uint32_t quadsBefore) {
    HudTriangle t;
    const float corners[6] = {x, 0.0f, x + 30.0f, 0.0f, x, 20.0f};
    std::copy(corners, corners + 6, t.positions);
    for (std::size_t i = 0; i < 12; ++i) t.colours[i] = i % 4 == 3 ? 1.0f : grey;
    t.blend = kBlendOpaque;
    t.quadsBefore = quadsBefore;
    return t;
}

struct Pass {
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(2);
    std::shared_ptr<const HudSheets> sheets = makeHudSheets(*device, {});
    HudPass pass{*device, sheets, 2};
    // 4:3, so the layer fills it (at scale 2: its picture is 1280 x 896).
    std::shared_ptr<rhi::Texture> target = makeHudTarget(*device, 640, 480);

    std::vector<std::uint8_t> draw(const HudLayer& layer) {
        rhi::CommandList* list = device->createCommandList();
        const auto done = pass.record(*list, *target, layer, 0);
        EXPECT_TRUE(done.ok) << done.error;
        device->waitIdle(device->submit(list));
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        return fixtures::readBytes(*device, *target);
    }
};

std::array<int, 4> pixel(const std::vector<std::uint8_t>& p, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * 640 + x) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

TEST(HudPass, TrianglesAreDrawnAmongTheQuadsByQuadsBefore) {
    // quadsBefore 0, 0, 2, -1 with three quads: T0, T1, Q0, Q1, T2, Q2, T3.
    // The element of rank p covers x from 10 p to at least 10 p + 15 and has
    // the grey 30 (p + 1); where two overlap, the later one shows.
    HudLayer layer;
    const auto grey = [](int rank) { return static_cast<float>(30 * (rank + 1)) / 255.0f; };
    layer.triangles = {triangle(0, grey(0), 0), triangle(10, grey(1), 0), triangle(40, grey(4), 2),
                       triangle(60, grey(6), kAfterAllQuads)};
    layer.quads = {quad(20, 0, 15, 10, grey(2)), quad(30, 0, 15, 10, grey(3)), quad(50, 0, 15, 10, grey(5))};
    Pass p;
    const auto drawn = p.draw(layer);
    for (int rank = 0; rank < 7; ++rank) {
        const auto x = static_cast<std::uint32_t>(rank * 10);
        EXPECT_EQ(pixel(drawn, x + 5, 5)[0], 30 * (rank + 1)) << "rank " << rank;
        if (rank < 6) {
            EXPECT_EQ(pixel(drawn, x + 12, 5)[0], 30 * (rank + 2)) << "after rank " << rank;
        }
        EXPECT_EQ(pixel(drawn, x + 5, 5)[3], 255);
    }
    EXPECT_EQ(pixel(drawn, 200, 200), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(HudPass, AlphaTestAndScaleBlendInPixels) {
    HudLayer layer;
    // The alpha test against 64 on the 0..128 scale: 0.5 (64) passes, 0.51 (65.28 -> 65) is dropped.
    layer.quads.push_back(quad(0, 0, 10, 10, 1.0f));
    layer.quads.back().colour[3] = 0.5f;
    layer.quads.push_back(quad(10, 0, 10, 10, 1.0f));
    layer.quads.back().colour[3] = 0.51f;
    for (HudQuad& q : layer.quads) {
        q.alphaTest = 1;
        q.alphaReference = 64;
    }
    layer.quads.push_back(quad(20, 0, 10, 10, 1.0f)); // no test
    layer.quads.back().colour[3] = 0.9f;
    // Scale over an opaque grey 0.4: 2 x 0.4 x alpha.
    const float alphas[3] = {0.5f, 1.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        layer.quads.push_back(quad(40.0f + 10.0f * static_cast<float>(i), 0, 10, 10, 0.4f));
        layer.quads.push_back(quad(40.0f + 10.0f * static_cast<float>(i), 0, 10, 10, 0.0f, kBlendScale));
        layer.quads.back().colour[3] = alphas[i];
    }
    Pass p;
    const auto drawn = p.draw(layer);
    EXPECT_EQ(pixel(drawn, 5, 5), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(drawn, 15, 5), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(drawn, 25, 5)[3], 255);
    EXPECT_EQ(pixel(drawn, 45, 5), (std::array<int, 4>{102, 102, 102, 255}));
    EXPECT_EQ(pixel(drawn, 55, 5), (std::array<int, 4>{204, 204, 204, 255}));
    EXPECT_EQ(pixel(drawn, 65, 5), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST(HudPass, RefusalsRecordNothing) {
    ::varnel::test::RecordingDevice device;
    const assets::RgbaSheet sheet{2, 2, std::vector<std::uint8_t>(16, 255)};
    std::shared_ptr<const HudSheets> sheets = makeHudSheets(device, {&sheet, 1});
    HudPass pass(device, sheets, 2);
    auto target = makeHudTarget(device, 640, 448);
    auto floats = fixtures::makeTexture(device, rhi::Format::RGBA16F, 640, 448, rhi::UseRenderTarget, "floats");
    rhi::CommandList* list = device.createCommandList();
    const std::uint32_t three[3] = {1, 2, 3}, one[1] = {sheets->set->baseIndex() + 7};
    struct Case {
        const char* what;
        HudLayer layer;
        std::span<const std::uint32_t> bound;
        std::string expected;
        rhi::Texture* on = nullptr;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"three bound pictures", HudLayer{}, three, "hud pass: more bound pictures than the layer can name"});
    HudLayer many;
    many.quads.resize(8193);
    cases.push_back({"8193 quads",
                     std::move(many),
                     {},
                     "hud pass: 8193 quads and 0 triangles are more than the 8192 and 16384 the buffers hold"});
    cases.push_back({"a float target", HudLayer{}, {}, "hud pass: the target is not RGBA8", floats.get()});
    HudLayer back;
    back.quads.resize(3);
    back.triangles = {triangle(0, 1, kAfterAllQuads), triangle(0, 1, 2)};
    cases.push_back({"-1 then 2",
                     back,
                     {},
                     "hud pass: the layer's triangles are out of order among its quads (a quadsBefore that goes "
                     "back or names quads the layer lacks)"});
    back.triangles = {triangle(0, 1, 4)};
    cases.push_back({"4 of 3 quads", back, {}, cases.back().expected});
    HudLayer named;
    named.quads = {quad(0, 0, 1, 1, 1)};
    named.quads[0].picture = 5;
    cases.push_back({"picture 5", named, {}, "hud pass: quad 0 names a texture the pass does not hold"});
    named.quads[0].picture = kBoundPicture1;
    cases.push_back({"bound 1 of one", named, one, "hud pass: quad 0 names a texture the pass does not hold"});
    named.quads[0].picture = sheetPicture(0);
    named.triangles = {triangle(0, 1, kAfterAllQuads)};
    named.triangles[0].picture = sheetPicture(1);
    cases.push_back({"sheet 1 of one", named, {}, "hud pass: triangle 0 names a texture the pass does not hold"});
    HudLayer narrow;
    narrow.width = 639.5f;
    cases.push_back({"639.5 units", narrow, {}, "hud pass: the layer's width 639.500000 is outside 640 to 3200"});
    narrow.width = NAN;
    cases.push_back({"NaN units", narrow, {}, "hud pass: the layer's width nan is outside 640 to 3200"});
    for (const Case& c : cases) {
        device.log.clear();
        const auto done = pass.record(*list, c.on != nullptr ? *c.on : *target, c.layer, 0, c.bound);
        EXPECT_EQ(done.error, c.expected) << c.what;
        EXPECT_TRUE(device.log.empty()) << c.what;
    }
    // A 3200-unit layer on 15360 x 8640 would need a picture 19200 wide.
    HudLayer wide;
    wide.width = 3200.0f;
    auto huge = makeHudTarget(device, 15360, 8640);
    device.log.clear();
    EXPECT_EQ(pass.record(*list, *huge, wide, 1).error,
              "hud pass: the layer's picture would be 19200 wide, over 16384");
    EXPECT_TRUE(device.log.empty());

    // What records: the capacities exactly, a bound picture 0 of one, the widths' ends.
    HudLayer full;
    full.quads.resize(8192);
    full.triangles.resize(16384);
    EXPECT_TRUE(pass.record(*list, *target, full, 0).ok);
    named.quads[0].picture = kBoundPicture0;
    named.triangles[0].picture = sheetPicture(0);
    EXPECT_TRUE(pass.record(*list, *target, named, 0, one).ok);
    for (const float w : {640.0f, 3200.0f}) {
        wide.width = w;
        EXPECT_TRUE(pass.record(*list, *target, wide, 0).ok) << w;
    }
    EXPECT_EQ(device.calls("list.draw 6 0 8192 0").size(), 1u);
    try {
        HudPass none(device, sheets, 0);
        ADD_FAILURE() << "no slots";
    } catch (const rhi::Error& e) {
        EXPECT_THAT(e.what(), StartsWith("hud pass: no frame in flight"));
    }
}

TEST(HudPass, TheLayerPictureLivesWhileItsScaleAndWidthHold) {
    ::varnel::test::RecordingDevice device;
    std::shared_ptr<const HudSheets> sheets = makeHudSheets(device, {});
    HudPass pass(device, sheets, 2);
    auto small = makeHudTarget(device, 640, 448), large = makeHudTarget(device, 1920, 1080);
    rhi::CommandList* list = device.createCommandList();
    HudLayer layer;
    device.log.clear();
    // Whether a picture is made again shows in the device's calls (a new
    // picture may take the address of the one it replaces).
    ASSERT_TRUE(pass.record(*list, *small, layer, 0).ok);
    EXPECT_EQ(device.calls("createTexture").size(), 1u);
    ASSERT_TRUE(pass.record(*list, *small, layer, 2).ok); // slot 2 of 2 is slot 0
    EXPECT_EQ(device.calls("createTexture").size(), 1u);
    EXPECT_TRUE(device.calls("retire").empty());
    EXPECT_EQ(pass.layerPicture(0)->desc().width, 640u);
    ASSERT_TRUE(pass.record(*list, *large, layer, 0).ok); // scale 3: 1920 x 1344
    EXPECT_EQ(device.calls("createTexture").size(), 2u);
    EXPECT_EQ(pass.layerPicture(0)->desc().width, 1920u);
    EXPECT_EQ(pass.layerPicture(0)->desc().height, 1344u);
    EXPECT_EQ(device.calls("retire").size(), 2u); // the old picture and its set
    pass.releaseLayers();
    EXPECT_EQ(pass.layerPicture(0), nullptr);
}

TEST(HudPass, SnapsQuadsAndPlansResolveBoxes) {
    struct Snap {
        float x, w, x2, w2;
    };
    const Snap snaps[] = {{10.6f, 0.2f, 11, 1}, {10.7f, -0.1f, 11, -1}, {10.5f, 3, 10, 3}, {4, 0, 4, 0}};
    for (const Snap& s : snaps) {
        float x = s.x, w = s.w;
        snapQuadRect(x, w);
        EXPECT_EQ(x, s.x2) << s.x;
        EXPECT_EQ(w, s.w2) << s.x;
    }
    // On 1920 x 1080 a 640-unit layer is 1440 columns from column 240: a
    // unit is 2.25 columns and 1080 / 448 rows.
    const ResolveBox box = layerBox(100, 100, 120, 120, 1920, 1080, 640);
    EXPECT_EQ(box.y0, static_cast<std::uint32_t>(std::floor(98.0f * 1080.0f / 448.0f) - 2.0f));
    EXPECT_EQ(box.y1, static_cast<std::uint32_t>(std::ceil(122.0f * 1080.0f / 448.0f) + 2.0f));
    EXPECT_EQ(box.x0, 448u); // 98 x 2.25 + 240 = 460.5, less 2 and out to a multiple of 16
    EXPECT_EQ(box.x1, 528u); // 122 x 2.25 + 240 = 514.5, plus 2
    const ResolveBox edge = layerBox(630, 440, 900, 500, 1920, 1080, 640);
    EXPECT_EQ(edge.x1, 1920u);
    EXPECT_EQ(edge.y1, 1080u);
    const ResolveBox off = layerBox(-200, 10, -150, 20, 1920, 1080, 640); // past the bar at the left
    EXPECT_EQ(off.x1, off.x0);

    const auto overlap = [](const ResolveBox& a, const ResolveBox& b) {
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    };
    // Every box's columns whole batches, inside the target, none overlapping.
    const auto sound = [&](const ResolveBoxes& plan, std::uint32_t w, std::uint32_t h) {
        for (std::uint32_t i = 0; i < plan.count; ++i) {
            const ResolveBox& b = plan.boxes[i];
            EXPECT_EQ(b.x0 % 16, 0u);
            EXPECT_TRUE(b.x1 % 16 == 0 || b.x1 == w);
            EXPECT_TRUE(b.x0 < b.x1 && b.x1 <= w && b.y0 < b.y1 && b.y1 <= h);
            for (std::uint32_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(b, plan.boxes[j])) << i << " and " << j;
        }
    };
    const auto holds = [](const ResolveBoxes& plan, const ResolveBox& inner) {
        // Each row of `inner` lies in the boxes.
        for (std::uint32_t y = inner.y0; y < inner.y1; ++y) {
            std::uint32_t covered = 0;
            for (std::uint32_t i = 0; i < plan.count; ++i) {
                const ResolveBox& b = plan.boxes[i];
                if (y >= b.y0 && y < b.y1)
                    covered += std::min(b.x1, inner.x1) > std::max(b.x0, inner.x0)
                                   ? std::min(b.x1, inner.x1) - std::max(b.x0, inner.x0)
                                   : 0u;
            }
            if (covered != inner.x1 - inner.x0) return false;
        }
        return true;
    };
    HudLayer layer;
    auto plan = planResolveBoxes(layer, 640, 448);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->count, 0u);
    // Two quads far apart, a triangle and a rotated quad.
    layer.quads = {quad(100, 0, 50, 20, 1), quad(500, 300, -20, 40, 1)};
    layer.triangles = {triangle(300, 1, kAfterAllQuads)};
    layer.quads.push_back(quad(200, 200, 40, 10, 1));
    layer.quads.back().angle = 0.5f;
    layer.quads.back().pivotX = 220;
    layer.quads.back().pivotY = 205;
    plan = planResolveBoxes(layer, 640, 448);
    ASSERT_TRUE(plan);
    EXPECT_GE(plan->count, 4u);
    sound(*plan, 640, 448);
    EXPECT_TRUE(holds(*plan, layerBox(100, 0, 150, 20, 640, 448, 640)));
    EXPECT_TRUE(holds(*plan, layerBox(480, 300, 500, 340, 640, 448, 640)));
    EXPECT_TRUE(holds(*plan, layerBox(300, 0, 330, 20, 640, 448, 640)));
    // The rotated quad's corners reach 200.05 to 239.95 across and 191.02 to 218.98 down.
    EXPECT_TRUE(holds(*plan, layerBox(200.1f, 191.1f, 239.9f, 218.9f, 640, 448, 640)));
    EXPECT_FALSE(holds(*plan, layerBox(0, 100, 640, 110, 640, 448, 640)));
    // A NaN corner leaves the whole target to resolve; so do more boxes than the plan holds.
    layer.triangles[0].positions[3] = NAN;
    EXPECT_FALSE(planResolveBoxes(layer, 640, 448));
    HudLayer scattered;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x)
            scattered.quads.push_back(quad(static_cast<float>(x * 64), static_cast<float>(y * 64), 2, 2, 1));
    EXPECT_FALSE(planResolveBoxes(scattered, 640, 448));
    scattered.quads.resize(32);
    plan = planResolveBoxes(scattered, 640, 448);
    ASSERT_TRUE(plan);
    sound(*plan, 640, 448);
}

// The resolve over the plan's boxes gives the target the whole target's
// resolve gives it: a quad at NaN draws nothing and leaves no plan. Layers
// with edges near the boxes' (the layer's ends, a sub-unit quad widened by
// its snap, slants, a rotation), on targets with bars at the sides and at
// the top and bottom.
TEST(HudPass, ResolvesBoxesAsTheWholeTarget) {
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(2);
    std::shared_ptr<const HudSheets> sheets = makeHudSheets(*device, {});
    HudPass pass(*device, sheets, 2);
    struct Case {
        const char* what;
        HudLayer layer;
    };
    std::vector<Case> cases;
    HudLayer ends;
    ends.quads = {quad(620, 430, 20, 18, 0.8f), quad(0, 0, 3, 448, 0.5f, kBlendAlpha)};
    ends.quads.back().colour[3] = 0.7f;
    cases.push_back({"the layer's ends", ends});
    HudLayer small;
    small.quads = {quad(300.4f, 200.6f, 0.2f, 0.2f, 1.0f), quad(100.49f, 50.51f, 1.02f, 0.98f, 0.6f)};
    cases.push_back({"sub-unit quads", small});
    HudLayer slants;
    slants.triangles = {triangle(17.3f, 0.9f, kAfterAllQuads), triangle(603.7f, 0.3f, kAfterAllQuads)};
    const float thin[6] = {10.5f, 100.25f, 630.75f, 101.0f, 10.5f, 101.5f};
    slants.triangles.push_back(triangle(0, 0.7f, kAfterAllQuads));
    std::copy(thin, thin + 6, slants.triangles.back().positions);
    cases.push_back({"slants", slants});
    HudLayer turned;
    turned.quads = {quad(400, 300, 90, 6, 1.0f)};
    turned.quads[0].angle = 2.2f;
    turned.quads[0].pivotX = 400;
    turned.quads[0].pivotY = 303;
    cases.push_back({"a rotated quad", turned});
    for (const auto& [w, h] : {std::pair{853u, 480u}, std::pair{640u, 400u}, std::pair{641u, 479u}}) {
        std::shared_ptr<rhi::Texture> target = makeHudTarget(*device, w, h);
        const auto draw = [&](const HudLayer& layer) {
            rhi::CommandList* list = device->createCommandList();
            EXPECT_TRUE(pass.record(*list, *target, layer, 0).ok);
            device->waitIdle(device->submit(list));
            return fixtures::readBytes(*device, *target);
        };
        for (const Case& c : cases) {
            ASSERT_TRUE(planResolveBoxes(c.layer, w, h)) << c.what;
            const std::vector<std::uint8_t> boxed = draw(c.layer);
            HudLayer whole = c.layer;
            whole.quads.push_back(quad(NAN, 0, 1, 1, 1));
            ASSERT_FALSE(planResolveBoxes(whole, w, h));
            EXPECT_EQ(boxed, draw(whole)) << c.what << " on " << w << " x " << h;
            EXPECT_TRUE(std::any_of(boxed.begin(), boxed.end(), [](std::uint8_t b) { return b != 0; })) << c.what;
        }
    }
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
}

// The race HUD in its countdown on two odd 16:9 sizes (scales 1 and 2): the
// pictures keep the bits the pass gave when each pixel found its own
// columns (the hash of both, taken then).
TEST(HudPass, KeepsItsBitsOnTheRaceHud) {
    const assets::RaceHud art = ::varnel::test::hudArtFixture(0);
    sim::HudFacts facts = ::varnel::test::hudFactsFixture(0);
    facts.startCount = 180;
    facts.lastEventCounter = 12;
    HudLayer layer;
    HudCallList calls;
    ASSERT_TRUE(buildHud(layer, calls, facts, 3, art, 16.0f / 9.0f).ok);
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(2);
    std::shared_ptr<const HudSheets> sheets = makeHudSheets(*device, art.pictures);
    HudPass pass(*device, sheets, 2);
    std::uint64_t hash = core::kFnv1a64Basis;
    for (const auto& [w, h] : {std::pair{853u, 480u}, std::pair{1283u, 722u}}) {
        std::shared_ptr<rhi::Texture> target = makeHudTarget(*device, w, h);
        rhi::CommandList* list = device->createCommandList();
        ASSERT_TRUE(pass.record(*list, *target, layer, 0).ok);
        device->waitIdle(device->submit(list));
        const std::vector<std::uint8_t> bytes = fixtures::readBytes(*device, *target);
        hash = core::fnv1a64(bytes.data(), bytes.size(), hash);
    }
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    EXPECT_EQ(hash, 0x527036cff47f0cd5ull);
}

TEST(HudPass, PipelinesBlendAsEachKindSays) {
    ::varnel::test::RecordingDevice device;
    std::shared_ptr<const HudSheets> sheets = makeHudSheets(device, {});
    HudPass pass(device, sheets, 1);
    using F = rhi::BlendFactor;
    constexpr auto add = rhi::BlendOp::Add;
    const auto kinds = [&](const char* vs, const char* opaque, const char* alpha, const char* scale,
                           const char* added) {
        return ::varnel::test::blendMismatches(
            device, {
                        ::varnel::test::blendOff(vs, opaque),
                        // Alpha, then AlphaAdd: the same shader, made in that order.
                        {vs, alpha, 1, F::SrcAlpha, F::InvSrcAlpha, F::One, F::InvSrcAlpha, add, 0xF},
                        {vs, alpha, 1, F::SrcAlpha, F::One, F::Zero, F::One, add, 0xF},
                        {vs, scale, 1, F::DstColour, F::SrcColour, F::Zero, F::One, add, 0xF},
                        {vs, added, 1, F::One, F::One, F::Zero, F::One, add, 0xF},
                    });
    };
    EXPECT_EQ(kinds("hud-vs", "hud-ps-opaque", "hud-ps", "hud-ps-scale", "hud-ps-add"), "");
    EXPECT_EQ(kinds("hud-vs-triangle", "hud-ps-triangle-opaque", "hud-ps-triangle", "hud-ps-triangle-scale",
                    "hud-ps-triangle-add"),
              "");
    EXPECT_EQ(
        ::varnel::test::blendMismatches(device, {::varnel::test::blendOff("hud-vs-resolve", "hud-ps-resolve-lean")}),
        "");
    for (const auto& d : device.pipelines) {
        EXPECT_EQ(d.colourFormats[0], rhi::Format::RGBA8) << d.ps.name;
        EXPECT_EQ(d.depthFormat, rhi::Format::None) << d.ps.name;
        EXPECT_EQ(d.cull, rhi::CullMode::None) << d.ps.name;
    }
}

// Colours whose four channels all differ, so that a channel read in the
// place of another shows, for quads and triangles and each kind that keeps
// the colour.
TEST(HudPass, ColoursKeepEachChannelInItsPlace) {
    HudLayer layer;
    struct Case {
        std::uint8_t blend;
        float colour[4];
        std::array<int, 4> pixel; // over the cleared (0, 0, 0, 0) target
    };
    const Case cases[] = {
        {kBlendOpaque, {0.2f, 0.4f, 0.6f, 0.8f}, {51, 102, 153, 255}},
        // Colour x its alpha; alpha x 1 + 0.
        {kBlendAlpha, {0.8f, 0.2f, 0.6f, 0.6f}, {122, 31, 92, 153}},
        // Colour x its alpha added; the target's alpha (0) kept.
        {kBlendAlphaAdd, {1.0f, 0.2f, 0.6f, 0.6f}, {153, 31, 92, 0}},
        {kBlendAdd, {0.6f, 0.2f, 0.4f, 0.8f}, {153, 51, 102, 0}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        HudQuad q = quad(40.0f * static_cast<float>(i), 100, 20, 20, 0.0f, cases[i].blend);
        std::copy(cases[i].colour, cases[i].colour + 4, q.colour);
        layer.quads.push_back(q);
        HudTriangle t = triangle(40.0f * static_cast<float>(i), 0.0f, ~0u);
        t.positions[1] = t.positions[3] = 200.0f;
        t.positions[5] = 240.0f;
        t.blend = cases[i].blend;
        for (std::size_t c = 0; c < 12; ++c) t.colours[c] = cases[i].colour[c % 4];
        layer.triangles.push_back(t);
    }
    Pass p;
    const auto drawn = p.draw(layer);
    // The layer is 640 x 448 units on a 640 x 480 target: y units x 480 / 448.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto x = static_cast<std::uint32_t>(40 * i + 8);
        for (const std::uint32_t y : {118u, 218u}) {
            const auto got = pixel(drawn, x, y);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(got[c], cases[i].pixel[c], 1)
                    << "blend " << int{cases[i].blend} << " at y " << y << " channel " << c;
        }
    }
}

// One quad buffer and one triangle buffer for each frame slot, no more.
TEST(HudPass, MakesOneQuadAndOneTriangleBufferPerFrameSlot) {
    for (const std::uint32_t slots : {1u, 3u}) {
        ::varnel::test::RecordingDevice device;
        std::shared_ptr<const HudSheets> sheets = makeHudSheets(device, {});
        device.log.clear();
        HudPass pass(device, sheets, slots);
        std::size_t quads = 0, triangles = 0;
        for (const std::string& line : device.calls("createBuffer")) {
            quads += line.find("hud quads") != std::string::npos ? 1 : 0;
            triangles += line.find("hud triangles") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(quads, slots);
        EXPECT_EQ(triangles, slots);
    }
}

// A sheet of a black and a white texel, stretched 40 units wide: a quad with
// filter 1 takes the nearest texel, any other filter mixes the two; a
// triangle reads its own texture coordinates, with the same filters.
TEST(HudPass, TheFilterPicksNearestOrMixedTexelsAndTrianglesTakeTheirCoordinates) {
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(2);
    // Sheet 0: black and white side by side; sheet 1: black above white.
    const assets::RgbaSheet sheetArray[2] = {{2, 1, {0, 0, 0, 255, 255, 255, 255, 255}},
                                             {1, 2, {0, 0, 0, 255, 255, 255, 255, 255}}};
    std::shared_ptr<const HudSheets> sheets = makeHudSheets(*device, sheetArray);
    HudPass pass(*device, sheets, 1);
    std::shared_ptr<rhi::Texture> target = makeHudTarget(*device, 640, 480);
    HudLayer layer;
    for (const std::uint8_t filter : {1, 0}) {
        HudQuad q = quad(100.0f, 40.0f + 40.0f * filter, 40, 20, 1.0f);
        q.picture = sheetPicture(0);
        q.filter = filter;
        layer.quads.push_back(q);
        HudTriangle t = triangle(300.0f, 1.0f, ~0u);
        t.positions[1] = t.positions[3] = 40.0f + 40.0f * filter;
        t.positions[5] = t.positions[1] + 20.0f;
        t.picture = sheetPicture(0);
        t.filter = filter;
        for (std::size_t c = 0; c < 3; ++c) {
            t.uvs[2 * c] = 0.375f; // texel x 0.75: between the two, nearer the black one
            t.uvs[2 * c + 1] = 0.5f;
        }
        layer.triangles.push_back(t);
    }
    // Every corner of this one reads the white lower texel of sheet 1, the
    // third corner's coordinates too.
    HudTriangle lower = triangle(400.0f, 1.0f, ~0u);
    lower.positions[1] = lower.positions[3] = 80.0f;
    lower.positions[5] = 100.0f;
    lower.picture = sheetPicture(1);
    lower.filter = 1;
    for (std::size_t c = 0; c < 3; ++c) {
        lower.uvs[2 * c] = 0.5f;
        lower.uvs[2 * c + 1] = 0.75f;
    }
    layer.triangles.push_back(lower);
    rhi::CommandList* list = device->createCommandList();
    ASSERT_TRUE(pass.record(*list, *target, layer, 0).ok);
    device->waitIdle(device->submit(list));
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    const auto drawn = fixtures::readBytes(*device, *target);
    // Column 115 is u = 15.5 / 40, texel x 0.775: nearest the black texel,
    // mixed 0.275 of the way to white.
    const std::uint32_t nearestRow = 95, mixedRow = 52; // units 88.7 and 48.5
    EXPECT_EQ(pixel(drawn, 115, nearestRow)[0], 0);
    EXPECT_NEAR(pixel(drawn, 115, mixedRow)[0], 70, 3);
    EXPECT_EQ(pixel(drawn, 135, nearestRow)[0], 255) << "u 0.8875: the white texel";
    EXPECT_EQ(pixel(drawn, 303, nearestRow)[0], 0);
    EXPECT_NEAR(pixel(drawn, 303, mixedRow)[0], 64, 3) << "texel x 0.75: a quarter white";
    EXPECT_EQ(pixel(drawn, 401, 104)[0], 255) << "near the third corner (unit 97)";
}

// A layer laid straight over an output: where a quad reaches, its colour in
// each of the three channels; the output's alpha and everything the layer
// does not reach stay as they were.
TEST(HudPass, ALayerLaidOverKeepsTheOutputsAlphaAndTheRest) {
    Pass p;
    std::vector<std::uint8_t> before(640 * 480 * 4);
    for (std::size_t i = 0; i < before.size(); i += 4) {
        before[i] = 10;
        before[i + 1] = 20;
        before[i + 2] = 30;
        before[i + 3] = 77;
    }
    fixtures::writeTexture(*p.device, *p.target, before);
    HudLayer layer;
    HudQuad q = quad(100, 100, 40, 40, 0.0f);
    q.colour[0] = 0.2f;
    q.colour[1] = 0.4f;
    q.colour[2] = 0.6f;
    layer.quads.push_back(q);
    rhi::CommandList* list = p.device->createCommandList();
    ASSERT_TRUE(p.pass.recordOver(*list, *p.target, layer, 0, false).ok);
    p.device->waitIdle(p.device->submit(list));
    EXPECT_EQ(fixtures::deviceErrors(*p.device), "");
    const auto drawn = fixtures::readBytes(*p.device, *p.target);
    const auto inside = pixel(drawn, 120, 128);
    EXPECT_NEAR(inside[0], 51, 1);
    EXPECT_NEAR(inside[1], 102, 1);
    EXPECT_NEAR(inside[2], 153, 1);
    EXPECT_EQ(inside[3], 77);
    EXPECT_EQ(pixel(drawn, 300, 300), (std::array<int, 4>{10, 20, 30, 77}));
}

// What a box of the last layer leaves out of this one's: on a small grid,
// each pixel is in exactly one piece when the last box held it and this
// layer's does not, in none otherwise; too many pieces give nothing.
TEST(HudPass, BoxesLeftOutCoverWhatTheLastLayerHadAndThisOneLacks) {
    constexpr std::uint32_t kW = 48, kH = 40;
    std::mt19937 engine(89);
    const auto random = [&] { return static_cast<std::uint32_t>(engine()); };
    const auto boxes = [&](std::uint32_t tries) {
        ResolveBoxes out;
        for (std::uint32_t t = 0; t < tries && out.count < kResolveBoxLimit; ++t) {
            const std::uint32_t x0 = random() % kW, y0 = random() % kH;
            const ResolveBox b{x0, y0, x0 + 1 + random() % (kW - x0), y0 + 1 + random() % (kH - y0)};
            const bool overlaps =
                std::any_of(out.boxes.begin(), out.boxes.begin() + out.count, [&](const ResolveBox& o) {
                    return b.x0 < o.x1 && o.x0 < b.x1 && b.y0 < o.y1 && o.y0 < b.y1;
                });
            if (!overlaps) out.boxes[out.count++] = b;
        }
        return out;
    };
    const auto inside = [](const ResolveBoxes& in, std::uint32_t x, std::uint32_t y) {
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < in.count; ++i)
            n += x >= in.boxes[i].x0 && x < in.boxes[i].x1 && y >= in.boxes[i].y0 && y < in.boxes[i].y1 ? 1 : 0;
        return n;
    };
    ResolveBoxes whole;
    whole.boxes[whole.count++] = {0, 0, kW, kH};
    for (int round = 0; round < 300; ++round) {
        const ResolveBoxes previous = round == 0 ? whole : boxes(1 + random() % 12);
        const ResolveBoxes current = round == 1 ? previous : boxes(random() % 12);
        const std::optional<ResolveBoxes> left = boxesLeftOut(previous, current);
        if (!left) continue;
        for (std::uint32_t y = 0; y < kH; ++y)
            for (std::uint32_t x = 0; x < kW; ++x) {
                const std::uint32_t want = inside(previous, x, y) != 0 && inside(current, x, y) == 0 ? 1 : 0;
                ASSERT_EQ(inside(*left, x, y), want) << "round " << round << " at " << x << "," << y;
            }
    }
    // The same boxes again leave nothing; one box cut by a chequer of small
    // ones leaves more pieces than the limit.
    const ResolveBoxes some = boxes(8);
    ASSERT_TRUE(boxesLeftOut(some, some));
    EXPECT_EQ(boxesLeftOut(some, some)->count, 0u);
    ResolveBoxes chequer;
    for (std::uint32_t i = 0; i < kResolveBoxLimit; ++i)
        chequer.boxes[chequer.count++] = {i % 8 * 6 + 1, i / 8 * 5 + 1, i % 8 * 6 + 3, i / 8 * 5 + 3};
    EXPECT_FALSE(boxesLeftOut(whole, chequer));
}

// A target whose zeros are known is not cleared whole: picture after
// picture it holds the bytes of a cleared target resolved afresh, whatever
// the last layer drew (boxes at the picture's edges, a HUD that moves, an
// empty one, one the resolve takes whole, one whose left-out parts are too
// many), and what it holds is known again after each.
TEST(HudPass, AKnownTargetGetsTheBitsOfAClearedOne) {
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(2);
    std::shared_ptr<const HudSheets> sheets = makeHudSheets(*device, {});
    HudPass pass(*device, sheets, 2);
    HudLayer edges;
    edges.quads = {quad(620, 430, 20, 18, 0.8f), quad(0, 0, 3, 448, 0.5f, kBlendAlpha), quad(-40, 200, 60, 30, 0.3f)};
    edges.quads[1].colour[3] = 0.7f;
    HudLayer moved;
    moved.quads = {quad(300, 200, 40, 30, 0.9f), quad(610, 0, 30, 10, 0.6f)};
    moved.triangles = {triangle(100.5f, 0.4f, kAfterAllQuads)};
    HudLayer big;
    big.quads = {quad(0, 0, 640, 448, 0.2f, kBlendAlpha)};
    big.quads[0].colour[3] = 0.5f;
    HudLayer scattered;
    for (int i = 0; i < 40; ++i)
        scattered.quads.push_back(quad(8.0f + 80.0f * (i % 8), 10.0f + 90.0f * (i / 8), 2, 2, 1));
    HudLayer whole = moved;
    whole.quads.push_back(quad(NAN, 0, 1, 1, 1));
    const HudLayer empty;
    struct Step {
        const char* what;
        const HudLayer* layer;
        bool known;
    };
    const Step steps[] = {{"the edges", &edges, true},       {"moved", &moved, true},
                          {"empty", &empty, true},           {"the edges again", &edges, true},
                          {"taken whole", &whole, false},    {"moved after the whole", &moved, true},
                          {"one big quad", &big, true},      {"scattered under it", &scattered, true},
                          {"empty after many", &empty, true}};
    for (const auto& [w, h] : {std::pair{853u, 480u}, std::pair{641u, 479u}}) {
        std::shared_ptr<rhi::Texture> kept = makeHudTarget(*device, w, h), fresh = makeHudTarget(*device, w, h);
        HudTargetState state;
        for (const Step& step : steps) {
            rhi::CommandList* list = device->createCommandList();
            ASSERT_TRUE(pass.record(*list, *kept, *step.layer, 0, state).ok) << step.what;
            ASSERT_TRUE(pass.record(*list, *fresh, *step.layer, 1).ok) << step.what;
            device->waitIdle(device->submit(list));
            EXPECT_EQ(fixtures::readBytes(*device, *kept), fixtures::readBytes(*device, *fresh))
                << step.what << " on " << w << " x " << h;
            EXPECT_EQ(state.known, step.known) << step.what;
            if (step.layer == &empty) {
                EXPECT_EQ(state.boxes.count, 0u) << step.what;
            }
        }
    }
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
}

} // namespace
} // namespace varnel::render
