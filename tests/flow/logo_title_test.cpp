#include "flow/logo_title_screens.hpp"

#include "flow_fakes.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace varnel::host {
namespace {

using testing::FakeCinematic;

// Writes every sound call down as a line.
class SoundLog final : public ScreenSound {
public:
    void setUp() override { calls.push_back("setUp"); }
    void loadBank(std::int32_t bank) override { calls.push_back("loadBank " + std::to_string(bank)); }
    void releaseBank(std::int32_t bank) override { calls.push_back("releaseBank " + std::to_string(bank)); }
    void flushTick() override { ++flushes; }
    void endTick() override { ++ends; }
    void cue(std::int32_t group, std::int32_t level, std::int32_t ramp) override {
        calls.push_back("cue " + std::to_string(group) + " " + std::to_string(level) + " " + std::to_string(ramp));
    }
    void startVoicePair(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e) override {
        calls.push_back("startVoicePair " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) +
                        " " + std::to_string(d) + " " + std::to_string(e));
    }
    void stopVoicePair() override { calls.push_back("stopVoicePair"); }
    void setReverbDepth(std::int32_t core, std::int32_t right, std::int32_t left, std::int32_t mode) override {
        calls.push_back("reverb " + std::to_string(core) + " " + std::to_string(right) + " " + std::to_string(left) +
                        " " + std::to_string(mode));
    }
    std::vector<std::string> calls;
    int flushes = 0;
    int ends = 0;
};

// A demo source of which the title only closes the demo.
class ClosingDemo final : public DemoSource {
public:
    void close() override { ++closes; }
    const DemoRaceSpec* nextChoice() override { return nullptr; }
    bool ready() override { return false; }
    core::Outcome<core::Done> takeLoaded() override { return core::Outcome<core::Done>::failure("no demo"); }
    void setWord(std::int32_t) override {}
    const DemoRaceSpec* current() override { return nullptr; }
    RaceSession& session() override { std::abort(); }
    render::SceneDrawer& stageData() override { std::abort(); }
    audio::TickMixer* mixer() override { return nullptr; }
    bool alwaysTrue() override { return true; }
    void setVolumeSteps(const std::array<std::uint8_t, 3>&) override {}
    bool choose(std::int32_t, std::int32_t) override { return false; }
    void cancel() override {}
    int closes = 0;
};

LogoConstants logoConstants() {
    LogoConstants c;
    c.pivotY = 31000.0f;
    c.expansion = 2.0f;
    c.liftStart = 12.0f;
    c.liftScale = 24.0f;
    c.letterX = {100, 140, 180, 220, 260};
    c.letterY = 200;
    return c;
}

flow::ScreenContext context() { return flow::ScreenContext{}; }

TEST(LogoFlowScreen, EndsOnTick333WithItsSoundAndTheOverlayFadingIn) {
    SoundLog sound;
    LogoFlowScreen logo({{1, 100, 50, 2}}, logoConstants(), &sound, nullptr);
    auto ctx = context();
    int tick = 0;
    std::vector<std::uint8_t> overlay;
    std::vector<int> landed(5, 0);
    std::vector<float> lastDrop(5, 0.0f);
    while (true) {
        ++tick;
        const std::uint8_t done = logo.tick({}, ctx);
        const view::LogoFrame& f = logo.frame();
        if (f.kind == 1 && f.overlayShown) overlay.push_back(static_cast<std::uint8_t>(f.overlay.colour >> 24));
        for (int i = 0; i < 5; ++i) {
            if (f.kind == 1 && f.letters[i].mode == 1) lastDrop[i] = f.letters[i].drop;
            if (f.kind == 1 && f.letters[i].spriteCount == 3 && landed[i] == 0) landed[i] = tick - 5;
        }
        if (tick == 67) {
            // The first streak frame after the middle letter landed: scale 1 and 1.2.
            ASSERT_EQ(f.streaks.size(), 1u);
            EXPECT_EQ(f.streaks[0].x0, 6.25f);
            EXPECT_EQ(f.streaks[0].y0, 19.25f);
            EXPECT_EQ(f.streaks[0].x1, -56.5f);
            EXPECT_EQ(f.streaks[0].y1, 22.5f);
        }
        if (done) break;
        ASSERT_LT(tick, 400);
    }
    EXPECT_EQ(tick, 333);
    EXPECT_EQ(logo.exitWord(), 0);
    EXPECT_TRUE(logo.refusal().empty());
    EXPECT_EQ(overlay, (std::vector<std::uint8_t>{0, 13, 26, 39, 52, 64, 77, 90, 103, 116, 128}));
    // The middle letter lands on the 61st step of the letters, 1 and 3 four
    // steps later, 0 and 4 eight; each fell to a drop of 0 in its last
    // falling frame (the landing step takes it to 0.5, no longer drawn).
    EXPECT_EQ(landed, (std::vector<int>{69, 65, 61, 65, 69}));
    EXPECT_EQ(lastDrop, std::vector<float>(5, 0.0f));
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"setUp", "loadBank 931", "startVoicePair 98 99 65535 65535 0",
                                                     "stopVoicePair", "releaseBank 931"}));
    EXPECT_EQ(sound.flushes, 333);
    EXPECT_EQ(sound.ends, 333);
}

TEST(LogoFlowScreen, HoldsItsLastFrameForALateCinematic) {
    SoundLog sound;
    FakeCinematic cinematic;
    cinematic.readyAfter = 340;
    cinematic.failText = "the city pack is cut short";
    LogoFlowScreen logo({}, logoConstants(), &sound, &cinematic, true);
    auto ctx = context();
    int tick = 0;
    while (logo.tick({}, ctx) == 0) ASSERT_LT(++tick, 400);
    ++tick;
    EXPECT_EQ(tick, 341);
    // Asked every tick, with wait from the end on; the last frame stayed.
    EXPECT_FALSE(cinematic.asks[331]);
    EXPECT_TRUE(cinematic.asks[332]);
    EXPECT_EQ(logo.frame().frameNumber, 332u);
    EXPECT_EQ(logo.picture(LeadIn{}).picture, &logo.frame());
    EXPECT_EQ(logo.picture(LeadIn{}).variant, flow::kLogoPicture);
    EXPECT_EQ(sound.calls.size(), 5u);
    EXPECT_EQ(sound.flushes, 341);
    EXPECT_EQ(sound.ends, 341);
    EXPECT_EQ(cinematic.finished, 1);
    // A cinematic that cannot be loaded is no failure of the flow: the
    // title follows (exit word 1) with the reason on standard error.
    EXPECT_EQ(logo.refusal(), "varnel: the cinematic cannot be loaded, the title follows: the city pack is cut short");
    EXPECT_EQ(logo.exitWord(), 1);
    // A load that finishes keeps the cinematic next (exit word 0).
    FakeCinematic loads;
    loads.readyAfter = 0;
    LogoFlowScreen again({}, logoConstants(), nullptr, &loads);
    while (again.tick({}, ctx) == 0) {}
    EXPECT_EQ(loads.finished, 1);
    EXPECT_TRUE(again.refusal().empty());
    EXPECT_EQ(again.exitWord(), 0);
}

TitleData titleData() {
    TitleData data;
    data.delays = {0, 10, 20, 30};
    // Corner A: U 16, V 32, X 1728 + 10, Y 1936 + 5 (in sixteenths).
    const auto corner = [](std::uint64_t u, std::uint64_t v, std::uint64_t x, std::uint64_t y) {
        return (u * 16) | (v * 16) << 16 | (x * 16) << 32 | (y * 16) << 48;
    };
    for (std::uint64_t i = 0; i < 4; ++i)
        data.sprites[i] = {0xAB00 + i, corner(16, 32, 1738, 1941), corner(48, 64, 1800, 2000)};
    return data;
}

// Ticks the title until it exits; the ticks taken.
int runTitle(TitleFlowScreen& title, int pressAt, int limit = 2000) {
    auto ctx = context();
    for (int tick = 1; tick <= limit; ++tick) {
        const bool start = pressAt > 0 && tick >= pressAt;
        if (title.tick(FlowTickInput{start}, ctx) != 0) return tick;
    }
    return -1;
}

TEST(TitleFlowScreen, StartAndTimeOuts) {
    SoundLog sound;
    FakeCinematic cinematic;
    ClosingDemo demo;
    TitleFlowScreen title(titleData(), &sound, Attraction{&demo, &cinematic});
    // Start held through the 8 waiting ticks does nothing; the first shown
    // tick takes it, and the title ends 32 ticks later.
    EXPECT_EQ(runTitle(title, 1), 9 + 31);
    EXPECT_EQ(title.exitWord(), 1);
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"setUp", "loadBank 909", "reverb 0 16383 16383 -1",
                                                     "reverb 1 16383 16383 -1", "cue 2 65535 3", "releaseBank 909"}));
    // The first tick released the cinematic (the demo was next); start closed both.
    EXPECT_EQ(cinematic.released, 2);
    EXPECT_EQ(demo.closes, 1);
    // Time-outs: 8 waiting ticks, 900 shown, 32 of blink; 2 first, then 3.
    // A press during the blink changes nothing.
    sound.calls.clear();
    EXPECT_EQ(runTitle(title, 920), 8 + 900 + 32);
    EXPECT_EQ(title.exitWord(), 2);
    EXPECT_EQ(sound.calls[4], "cue 97 65535 3");
    EXPECT_EQ(runTitle(title, 0), 940);
    EXPECT_EQ(title.exitWord(), 3);
    // The visit after exit 2 freed the demo on its first tick (the cinematic was next).
    EXPECT_EQ(demo.closes, 2);
    EXPECT_EQ(runTitle(title, 0), 940);
    EXPECT_EQ(title.exitWord(), 2);
}

TEST(TitleFlowScreen, PictureFields) {
    TitleFlowScreen title(titleData(), nullptr, std::nullopt);
    auto ctx = context();
    std::vector<view::TitleFrame> frames;
    for (int tick = 1; tick <= 8 + 150; ++tick) {
        ASSERT_EQ(title.tick({}, ctx), 0);
        frames.push_back(title.frame());
    }
    EXPECT_EQ(frames[7].shown, 0);
    EXPECT_EQ(title.picture(LeadIn{}).picture, &title.frame());
    EXPECT_EQ(title.picture(LeadIn{}).variant, flow::kTitlePicture);
    const view::TitleFrame& first = frames[8];
    EXPECT_EQ(first.shown, 1);
    EXPECT_EQ(first.titleTick, 1u);
    EXPECT_EQ(first.visible, 0);
    EXPECT_EQ(first.fade, 128);
    const view::TitleFrame& at30 = frames[8 + 29];
    EXPECT_EQ(at30.titleTick, 30u);
    EXPECT_EQ(at30.visible, 1);
    EXPECT_EQ(at30.fade, 128);
    EXPECT_EQ(at30.cycle, 570);
    EXPECT_EQ(at30.scroll, 6720);
    EXPECT_EQ(at30.shade, 191);
    EXPECT_TRUE(at30.sprites.empty());
    const view::TitleFrame& at31 = frames[8 + 30];
    ASSERT_EQ(at31.sprites.size(), 1u);
    EXPECT_EQ(at31.sprites[0].alpha, 4);
    EXPECT_EQ(at31.sprites[0].word, 0xAB00u);
    EXPECT_EQ(at31.sprites[0].uA, 16.0f);
    EXPECT_EQ(at31.sprites[0].vB, 64.0f);
    EXPECT_EQ(at31.sprites[0].xA, 10.0f);
    EXPECT_EQ(at31.sprites[0].yA, 10.0f);
    EXPECT_EQ(at31.sprites[0].xB, 72.0f);
    EXPECT_EQ(at31.sprites[0].yB, 128.0f);
    // Sprite 3 rises and falls on a cycle of 80 ticks.
    const view::TitleFrame& at130 = frames[8 + 129]; // b = 100, r = 70: 80 - 70
    ASSERT_EQ(at130.sprites.size(), 4u);
    EXPECT_EQ(at130.sprites[3].alpha, 10 * 128 / 30);
    EXPECT_EQ(at130.sprites[0].alpha, 128);
    EXPECT_EQ(at130.fade, 128 - 100 * 128 / 180);
}

TEST(TitleStandIns, WaitAndBlink) {
    ui::TitleStandIns s;
    int waits = 1;
    while (!s.waitOver()) ++waits;
    EXPECT_EQ(waits, 8);
    int blinks = 1;
    while (!s.blinkStep()) ++blinks;
    EXPECT_EQ(blinks, 32);
    EXPECT_EQ(s.blinkPhase, 0);
    EXPECT_EQ(s.blinkValue, 128);
}

} // namespace
} // namespace varnel::host
