// The car sets of the menus' pages over the synthetic disc: the plans the
// car page, the status report's turntable and the turntable shot leave in
// their frames' call traces, a set of every menu engine and award, and the
// plans of the VS car page's carousel, each built whole from the disc; and
// the car page's view facts at a tick, pinned.
#include "host/menu_scene/menu_car_set.hpp"

#include "career/career_file.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "flow/menu_screen.hpp"
#include "flow/menu_setup.hpp"
#include "flow/results_jump.hpp"
#include "host/live/runs/turntable_shot.hpp"
#include "host/menu_scene/car_requests.hpp"
#include "host/menu_scene/menu_scene_painter.hpp"
#include "host/menu_scene/scene_constants.hpp"
#include "host/menu_scene/scene_facts.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "render/menus/menu_recorder.hpp"
#include "render/settings/settings.hpp"
#include "support/cpu_device.hpp"
#include "support/demo_disc_suite.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnel::host::live {
namespace {

// A button pressed on a tick, and the directions of it that repeat (the
// garage's cursors move on those).
struct PagePress {
    std::uint64_t tick;
    std::uint16_t button;
    std::uint16_t repeat = 0;
};

class MenuPagesOnTheDisc : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
        ::testing::internal::CaptureStderr();
        auto loaded = loadMenuAssets(disc(), 2, {});
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded.ok) << loaded.error;
        assets_ = std::move(loaded.value);
    }

    // The screen jumped to and run for ticks 0..last with the presses, or
    // only until its frame holds a request of `until` when that is not 0.
    std::unique_ptr<MenuFlowScreen> runScreen(const char* name, const career::CareerRecord& record, std::uint64_t last,
                                              const std::vector<PagePress>& presses, std::uint16_t until = 0) {
        parts_ = MenuParts{};
        parts_.tables = assets_->tables.get();
        parts_.art = assets_->art.get();
        parts_.pauseArt = assets_->pauseArt.get();
        parts_.colours = assets_->pictures.colours;
        parts_.textBank = assets_->textBank.get();
        parts_.turntableCounts = assets_->turntableCounts.get();
        parts_.serviceWords = assets_->game->release->menuFlowWords;
        parts_.record = record;
        parts_.recordFromSave = true;
        parts_.screen = name;
        MenuFlowScreen::Parts parts;
        parts.menus = &parts_;
        parts.quiet = true;
        auto screen = std::make_unique<MenuFlowScreen>(parts);
        std::uint32_t random = 5;
        for (std::uint64_t tick = 0; tick <= last; ++tick) {
            FlowTickInput input;
            for (const PagePress& p : presses) {
                if (p.tick != tick) continue;
                flow::PadWords& pad = input.padFrame[0];
                pad.now = pad.pressed = p.button;
                pad.repeat = p.repeat;
                pad.decide = p.button & 0x0840;
                pad.cancel = p.button & 0x0010;
                pad.cross = p.button & 0x0040;
            }
            flow::ScreenContext context{&random, static_cast<std::uint8_t>(tick == 0 ? 1 : 0), 500 + tick, nullptr};
            EXPECT_EQ(screen->tick(input, context), 0) << name << " tick " << tick;
            const auto& commands = screen->callTrace()->commands;
            if (until != 0 && std::any_of(commands.begin(), commands.end(),
                                          [&](const ui::menu::kit::CommandRecord& c) { return c.code == until; }))
                break;
        }
        return screen;
    }

    core::Outcome<std::unique_ptr<MenuCarSet>> build(const MenuCarPlan& plan) {
        return buildMenuCarSet(*assets_->game, assets_->exe, assets_->pictures.colours, plan, render::Settings{}, 2,
                               render::CompressionDevice{});
    }

    std::unique_ptr<MenuAssets> assets_;
    MenuParts parts_;
};

constexpr std::uint16_t kConfirm = 0x0040;
constexpr std::uint16_t kDown = 0x4000;
// The cars career's Time Attack: its course, then the car page from tick 620 on.
const std::vector<PagePress> kToTheCarPage = {{60, kDown}, {70, kConfirm}, {140, kConfirm}, {210, kConfirm}};
constexpr std::uint64_t kCarPageTick = 640;
// The classes career's grand prix: the class list's second entry, its class
// page with the wheel moved once, the rounds page, then its car page, whose
// cars are second-class cars of model numbers 6 and up.
const std::vector<PagePress> kToTheGrandPrixCarPage = {{61, kDown, kDown},  {70, kConfirm},  {90, kConfirm},
                                                       {190, kDown, kDown}, {300, kConfirm}, {500, kConfirm},
                                                       {700, kConfirm}};
constexpr std::uint64_t kGrandPrixCarPageTick = 1000;

// The greatest model number the frame's 0x708 commands name (0 without one).
std::uint32_t greatestListedModel(const ui::menu::kit::CallTrace& trace) {
    std::uint32_t greatest = 0;
    for (const ui::menu::kit::CommandRecord& c : trace.commands) {
        if (c.code != 0x708) continue;
        const std::int32_t n = std::min(c.words[0], 6);
        for (std::int32_t i = 0; i < n; ++i)
            greatest = std::max(greatest, static_cast<std::uint32_t>(c.words[static_cast<std::size_t>(1 + i)]));
    }
    return greatest;
}

TEST_F(MenuPagesOnTheDisc, EveryPagesPlanBuilds) {
    const career::CareerRecord cars = presetCareer("cars");
    // A career whose car won: the status report shows it on its turntable.
    career::CareerRecord won = cars;
    won.carWon = 1;
    // mkdisc's own such career: a fresh one whose last car was just won.
    const career::CareerRecord wonPreset = presetCareer("won");
    EXPECT_EQ(wonPreset.carWon, 1);
    ASSERT_LT(wonPreset.lastCar, wonPreset.carState.size());
    EXPECT_EQ(wonPreset.carState[wonPreset.lastCar], 2) << "the won car is owned";
    struct Page {
        const char* screen;
        const career::CareerRecord* record;
        std::vector<PagePress> presses;
        std::uint64_t tick;
        std::uint16_t until;
    };
    const Page pages[] = {
        {"runner_time_attack", &cars, kToTheCarPage, kCarPageTick, 0},
        {"status_report", &won, {}, 300, 0x301},
        {"status_report", &wonPreset, {}, 300, 0x301},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.screen);
        auto screen = runScreen(page.screen, *page.record, page.tick, page.presses, page.until);
        PlanMemory memory;
        const std::optional<MenuCarPlan> plan = menuPlanFromTrace(*screen->callTrace(), memory);
        ASSERT_TRUE(plan.has_value()) << "the page shows its scene";
        EXPECT_FALSE(plan->cars.empty());
        auto set = build(*plan);
        ASSERT_TRUE(set.ok) << set.error;
        EXPECT_EQ(set.value->bodies.size(), plan->cars.size());
        EXPECT_EQ(set.value->hasTurntable, plan->turntable.has_value());
        EXPECT_EQ(set.value->engines, plan->engines);
    }

    // Every menu engine and award of the disc in one set: the engine pages
    // and the results' banners ask for some of them.
    MenuCarPlan all;
    for (std::uint32_t v = 0; v < 44; ++v) all.engines.push_back(v);
    for (std::uint32_t d = 0; d < 17; ++d) all.awards.push_back(d);
    auto every = build(all);
    ASSERT_TRUE(every.ok) << every.error;
    EXPECT_EQ(every.value->firstAwardModel, 44u);
    ASSERT_NE(every.value->drawer, nullptr);
    EXPECT_EQ(every.value->drawer->scene.menuModels.size(), 44u + 17u);

    // The turntable shot's frame: car 0 with its turntable of shot list 0 and engine 0.
    for (const TurntableKind kind : {TurntableKind::car, TurntableKind::engine}) {
        TurntableTrace trace(kind);
        trace.setFrame(30);
        PlanMemory memory;
        const std::optional<MenuCarPlan> plan = menuPlanFromTrace(trace.trace(), memory);
        ASSERT_TRUE(plan.has_value());
        auto set = build(*plan);
        ASSERT_TRUE(set.ok) << set.error;
        EXPECT_TRUE(set.value->hasTurntable);
        EXPECT_GT(set.value->turntableShots.shots.size(), 0u);
        EXPECT_GT(set.value->turntableEngineShots.shots.size(), 0u);
    }
}

// The car page of the cars career's Time Attack at tick 640 (three cars of
// group 0, the camera request 0x700, the platforms' cars 0x703 of cars 0
// and 2, the floor's tiles), over the set built from its plan, with cut tag
// 0. The view facts are pinned.
TEST_F(MenuPagesOnTheDisc, TheCarPagesViewFactsArePinned) {
    auto screen = runScreen("runner_time_attack", presetCareer("cars"), kCarPageTick, kToTheCarPage);
    const ui::menu::kit::CallTrace& trace = *screen->callTrace();
    PlanMemory memory;
    const std::optional<MenuCarPlan> plan = menuPlanFromTrace(trace, memory);
    ASSERT_TRUE(plan.has_value());
    auto set = build(*plan);
    ASSERT_TRUE(set.ok) << set.error;
    auto constants = menuSceneConstants(assets_->exe, *assets_->game->release);
    ASSERT_TRUE(constants.ok) << constants.error;

    sim::ViewFacts facts;
    ASSERT_TRUE(vsCarPageFacts(trace, constants.value, set.value->bodies, 0, facts));
    const std::size_t cars = std::min<std::size_t>(set.value->bodies.size(), 14);
    ASSERT_EQ(facts.carCount, cars);
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < cars; ++i) {
        EXPECT_EQ(facts.cars[i].model, set.value->bodies[i].model) << i;
        drawn += facts.cars[i].drawn;
    }
    EXPECT_GE(drawn, 1u) << "the car under the cursor stands on its platform";
    // Cars 0 and 2 of the three on their platforms at z -1800 and -1400,
    // turned by 0.3 about their scaled centres and raised by their rear
    // value (car 2 beside the cursor's), car 1 not drawn; the camera of the
    // page's request.
    EXPECT_EQ(facts.cars[0].drawn + facts.cars[2].drawn, 2) << "cars 0 and 2";
    EXPECT_EQ(facts.cars[2].beside, 1);
    // The camera stands above the car under the cursor (y grows downwards)
    // and looks down at it: the car lies ahead of its forward row, near the
    // middle of the view.
    const auto& m = facts.camera.matrix;
    const auto& body = facts.cars[0].body;
    const std::array<float, 3> toCar = {body[12] - m[12], body[13] - m[13], body[14] - m[14]};
    const float ahead = toCar[0] * m[8] + toCar[1] * m[9] + toCar[2] * m[10];
    const float across = toCar[0] * m[0] + toCar[1] * m[1] + toCar[2] * m[2];
    EXPECT_GT(ahead, 0.0f) << "the car is in front of the camera";
    EXPECT_LT(std::abs(across), 0.25f * ahead) << "the car is near the middle of the view";
    EXPECT_LT(m[13], body[13]) << "the camera is above the car";
    EXPECT_GT(m[9], 0.0f) << "the camera looks down";
    EXPECT_EQ(render::hashViewFacts(facts), 0x8FE1B5A077BE6BA1ull);
}

// The same page's cars, 0, 3 and 6, in the body variants its 0x708 lists
// (the model numbers 0, 1 and 2 of its second list, ascending): the k-th
// with the k-th car; the set builds a body for each.
TEST_F(MenuPagesOnTheDisc, TheCarPagesCarsStandInTheVariantsOfItsNumbers) {
    auto screen = runScreen("runner_time_attack", presetCareer("cars"), kCarPageTick, kToTheCarPage);
    PlanMemory memory;
    const std::optional<MenuCarPlan> plan = menuPlanFromTrace(*screen->callTrace(), memory);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->cars, (std::vector<std::uint32_t>{0, 3, 6}));
    EXPECT_EQ(plan->variants, (std::vector<std::uint32_t>{0, 1, 2}));
    const auto requests = menuCarRequests(*plan, assets_->exe, *assets_->game->release);
    ASSERT_TRUE(requests.ok) << requests.error;
    ASSERT_EQ(requests.value.size(), 3u);
    for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(requests.value[k].variant, k) << k;
    auto set = build(*plan);
    ASSERT_TRUE(set.ok) << set.error;
    EXPECT_EQ(set.value->bodies.size(), 3u);
}

// The grand prix's car page of the classes career at tick 1000: its frame
// lists the model numbers of its cars (6 and up) in 0x708; the set of its
// plan builds with a body for each car, and the car under the cursor stands
// on its platform.
TEST_F(MenuPagesOnTheDisc, TheGrandPrixsCarPageBuildsAndDrawsItsCars) {
    auto screen =
        runScreen("runner_grand_prix", presetCareer("classes"), kGrandPrixCarPageTick, kToTheGrandPrixCarPage);
    const ui::menu::kit::CallTrace& trace = *screen->callTrace();
    ASSERT_GT(greatestListedModel(trace), 2u) << "the page lists models that no body variant numbers";
    PlanMemory memory;
    const std::optional<MenuCarPlan> plan = menuPlanFromTrace(trace, memory);
    ASSERT_TRUE(plan.has_value());
    ASSERT_FALSE(plan->cars.empty());
    auto set = build(*plan);
    ASSERT_TRUE(set.ok) << set.error;
    EXPECT_EQ(set.value->bodies.size(), plan->cars.size());
    auto constants = menuSceneConstants(assets_->exe, *assets_->game->release);
    ASSERT_TRUE(constants.ok) << constants.error;
    sim::ViewFacts facts;
    ASSERT_TRUE(vsCarPageFacts(trace, constants.value, set.value->bodies, 0, facts));
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < facts.carCount; ++i) drawn += facts.cars[i].drawn;
    EXPECT_GE(drawn, 1u) << "the car under the cursor stands on its platform";
}

// The garage's viewers and the factory's car page of the cars career, their
// cameras settled: what each shows (the kind viewer's first car, the
// all-cars viewer's first engine, the item viewers' first award, the
// factory's car) lies in front of the camera near the middle of the view,
// within the distance its camera keeps; the kind viewer's camera also
// after the player has turned it down to its limit, from above the car.
TEST_F(MenuPagesOnTheDisc, TheGaragesAndTheFactorysCamerasFaceWhatTheyShow) {
    enum class Shown { car, model };
    struct Viewer {
        const char* name;
        const char* screen;
        std::vector<PagePress> presses;
        std::uint32_t state;
        Shown shown;
    };
    std::vector<PagePress> tilted = {{40, kConfirm}, {110, kConfirm}};
    constexpr std::uint16_t kTiltDown = 0x0008; // held, it lowers the camera's second angle
    for (std::uint64_t tick = 150; tick <= 300; ++tick) tilted.push_back({tick, kTiltDown});
    const std::vector<Viewer> viewers = {
        {"kind", "garage", {{40, kConfirm}, {110, kConfirm}}, 17, Shown::car},
        {"kind, turned down", "garage", tilted, 17, Shown::car},
        {"all", "garage", {{40, kDown, kDown}, {50, kConfirm}}, 16, Shown::model},
        {"first items", "garage", {{40, kDown, kDown}, {50, kDown, kDown}, {60, kConfirm}}, 18, Shown::model},
        {"second items",
         "garage",
         {{40, kDown, kDown}, {50, kDown, kDown}, {60, kDown, kDown}, {70, kConfirm}},
         19,
         Shown::model},
        {"factory", "factory", {{40, kDown, kDown}, {50, kConfirm}}, 6, Shown::car},
    };
    auto constants = menuSceneConstants(assets_->exe, *assets_->game->release);
    ASSERT_TRUE(constants.ok) << constants.error;
    for (const Viewer& v : viewers) {
        SCOPED_TRACE(v.name);
        auto screen = runScreen(v.screen, presetCareer("cars"), 300, v.presses);
        ASSERT_EQ(screen->work().word(1), v.state);
        const ui::menu::kit::CallTrace& trace = *screen->callTrace();
        PlanMemory memory;
        const std::optional<MenuCarPlan> plan = menuPlanFromTrace(trace, memory);
        ASSERT_TRUE(plan.has_value());
        auto set = build(*plan);
        ASSERT_TRUE(set.ok) << set.error;
        sim::ViewFacts facts;
        ASSERT_TRUE(vsCarPageFacts(trace, constants.value, set.value->bodies, 0, facts));
        std::array<float, 3> place{};
        if (v.shown == Shown::car) {
            ASSERT_GE(facts.carCount, 1u);
            ASSERT_EQ(facts.cars[0].drawn, 1u);
            place = {facts.cars[0].body[12], facts.cars[0].body[13], facts.cars[0].body[14]};
        } else {
            MenuSceneDraws draws;
            addEngineDraws(trace, constants.value, set.value->engines, draws);
            addAwardDraws(trace, constants.value, set.value->awards, set.value->firstAwardModel, draws);
            ASSERT_FALSE(draws.models.empty());
            place = {draws.models[0].transform[3][0], draws.models[0].transform[3][1], draws.models[0].transform[3][2]};
        }
        const auto& m = facts.camera.matrix;
        const std::array<float, 3> to = {place[0] - m[12], place[1] - m[13], place[2] - m[14]};
        const float ahead = to[0] * m[8] + to[1] * m[9] + to[2] * m[10];
        const float across = to[0] * m[0] + to[1] * m[1] + to[2] * m[2];
        const float up = to[0] * m[4] + to[1] * m[5] + to[2] * m[6];
        EXPECT_GT(ahead, 40.0f) << "in front of the camera, past its near side";
        EXPECT_LT(ahead, 400.0f) << "near enough to be seen whole";
        EXPECT_LT(std::abs(across), 0.5f * ahead) << "near the middle across";
        EXPECT_LT(std::abs(up), 0.5f * ahead) << "near the middle up and down";
        if (&v == &viewers[1]) {
            EXPECT_LT(std::bit_cast<float>(screen->work().word(19)), -0.99f) << "turned down to its limit";
            EXPECT_LT(m[13], place[1] - 0.5f * ahead) << "the camera stands well above the car";
        }
    }
}

// The VS car page's carousel: car c of the car table alone, marked, in its
// version. One car of each model group is enough: the cars of a group share
// their body. Every car names one of the release's 18 car models.
TEST_F(MenuPagesOnTheDisc, TheVsCarPagesCarsBuildOneByOne) {
    const std::uint32_t table = carTableAddress(*assets_->game->release);
    std::vector<bool> seen(32, false);
    for (std::uint32_t car = 0; car < 27; ++car) {
        SCOPED_TRACE(car);
        assets::ExeCursor cursor(assets_->exe);
        const auto model = static_cast<std::uint32_t>(cursor.readUnsigned(table + kCarTableRowBytes * car, 2));
        ASSERT_TRUE(cursor.outcome().ok);
        ASSERT_LT(model, seen.size());
        if (seen[model]) continue;
        seen[model] = true;
        MenuCarPlan plan;
        plan.cars = {car};
        plan.variants = {car < 18 ? car % 3 : 0};
        plan.marked = 1;
        ASSERT_LT(model, assets_->game->release->carModelCount);
        auto set = build(plan);
        ASSERT_TRUE(set.ok) << set.error;
        ASSERT_EQ(set.value->bodies.size(), 1u);
        EXPECT_EQ(set.value->bodies[0].model, model);
    }
}

// The duel won, as the results jump shows it with no race, at its tick 150:
// the banner's slide has ended (its camera request at the banner's place),
// and its award request names the banner of the duel's class. The scene's
// painter builds a set of that award alone from the disc and draws it once,
// at the request's place, under the camera of the request.
TEST_F(MenuPagesOnTheDisc, TheDuelsBannerIsDrawnByTheScene) {
    parts_ = MenuParts{};
    parts_.tables = assets_->tables.get();
    parts_.colours = assets_->pictures.colours;
    parts_.textBank = assets_->textBank.get();
    parts_.serviceWords = assets_->game->release->menuFlowWords;
    parts_.screen = "runner_grand_prix";
    MenuFlowScreen::Parts screenParts;
    screenParts.menus = &parts_;
    screenParts.quiet = true;
    MenuFlowScreen screen(screenParts);
    std::uint32_t flowWords = 1;
    flow::ScreenContext first{&flowWords, 1, 0, nullptr};
    screen.tick(FlowTickInput{}, first);
    auto jump = makeResultsJump(screen, assets_->art.get(), 1);
    ASSERT_TRUE(jump.ok) << jump.error;
    for (std::uint64_t tick = 0; tick <= 150; ++tick) {
        flow::ScreenContext context{&flowWords, 1, tick + 1, nullptr};
        ASSERT_EQ(jump.value->step(std::nullopt, context).kind, 0) << tick;
    }
    ASSERT_EQ(screen.work().word(1), 12u) << "the banner's state";
    const ui::menu::kit::CallTrace& trace = *screen.callTrace();
    const auto last = [&](std::uint16_t code) {
        const ui::menu::kit::CommandRecord* found = nullptr;
        for (const auto& c : trace.commands)
            if (c.code == code) found = &c;
        return found;
    };
    const ui::menu::kit::CommandRecord* banner = last(0x802);
    const ui::menu::kit::CommandRecord* camera = last(0x700);
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(camera, nullptr);
    const auto award = static_cast<std::uint32_t>(banner->words[0]);
    EXPECT_GE(award, 3u) << "the duel's classes' banners are awards 3 to 7";
    EXPECT_LE(award, 7u);

    PlanMemory memory;
    const std::optional<MenuCarPlan> plan = menuPlanFromTrace(trace, memory);
    ASSERT_TRUE(plan.has_value());
    EXPECT_TRUE(plan->cars.empty());
    EXPECT_EQ(plan->awards, (std::vector<std::uint32_t>{award}));

    std::unique_ptr<rhi::Device> device = test::cpuDevice({}, 1);
    const std::unique_ptr<render::MenuRecorder> recorder = render::makeMenuRecorder(*device, {}, 1);
    core::CounterClock clock;
    auto painter = makeMenuScenePainter(*device, *assets_, recorder, clock, 2, 0, true, 64, 48);
    ASSERT_TRUE(painter.ok) << painter.error;
    MenuScenePainter& p = *painter.value;
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = 64;
    d.height = 48;
    d.usage = rhi::UseRenderTarget | rhi::UseCopySource;
    d.initialUse = rhi::UseRenderTarget;
    d.name = "banner output";
    const auto out = device->createTexture(d);
    render::menu::MenuLayerResult layer;
    layer.reset(640.0f);
    MenuScenePicture picture;
    picture.trace = &trace;
    const auto drawn = p.draw(picture, layer, *out, rhi::UseCopySource, true);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    ASSERT_NE(p.carSet(), nullptr);
    EXPECT_EQ(p.carSet()->awards, (std::vector<std::uint32_t>{award}));
    EXPECT_TRUE(p.lastFrameValid()) << "the scene was drawn beneath the layer";
    ASSERT_EQ(p.draws().models.size(), 1u);
    const MenuModelDraw& model = p.draws().models[0];
    EXPECT_EQ(model.model, p.carSet()->firstAwardModel);
    EXPECT_EQ(model.flag, 1);
    EXPECT_EQ(model.transform[3], (std::array<float, 4>{0.0f, -36.0f, -2000.0f, 1.0f})) << "the banner's place";
    // The banner's turn is a rotation of its size: a scroll outside the
    // half turn either way that the turn's sine and cosine hold would
    // stretch the ring out of sight.
    for (std::size_t r = 0; r < 3; ++r) {
        const auto& row = model.transform[r];
        EXPECT_NEAR(std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]), 1.0f, 1e-3f) << "row " << r;
    }
    const auto& view = p.viewFacts().camera.matrix;
    EXPECT_EQ(view[12], 0.0f);
    EXPECT_EQ(view[13], -18.0f);
    EXPECT_EQ(view[14], std::bit_cast<float>(camera->words[4])) << "the camera of the request";
}

} // namespace
} // namespace varnel::host::live
