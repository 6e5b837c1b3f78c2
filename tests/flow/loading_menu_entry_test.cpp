#include "flow/menu_entry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::host {
namespace {

LoadingData oneLetter() {
    LoadingData data;
    // Unused letters wait past every time asked for.
    for (LoadingLetter& l : data.letters) l.delay = 1000;
    data.letters[0] = {32, 48, 64, 32, 32, 16, 32768 + 160, 32784 + 320, 0};
    data.letters[1] = {0, 0, 16, 16, 8, 8, 32768, 32784, 55};
    data.keys[0] = {2.0f, 2.0f, 1.0f, 0.0f};
    data.keys[1] = {1.0f, 1.0f, 10.0f, 10.0f};
    data.keys[2] = {1.0f, 1.0f, 10.0f, 20.0f};
    data.keys[3] = {1.0f, 1.0f, 10.0f, 30.0f};
    data.scaleStep = 0.0f;
    data.scaleBase = 1.0f;
    data.echoStep = 0.0f;
    return data;
}

TEST(LoadingPicture, LetterQuadsAndTheEchoLayer) {
    view::LoadingFrame frame;
    LoadingPicture::layout(frame, oneLetter(), 30);
    ASSERT_EQ(frame.layers.size(), 1u);
    EXPECT_EQ(frame.layers[0].alpha, 64);
    ASSERT_EQ(frame.layers[0].quads.size(), 2u);
    // Full size at time 60: the corner and far side around the pivot.
    EXPECT_EQ(frame.layers[0].quads[0], (view::LetterQuad{2.0f, 3.0f, 6.0f, 5.0f, 328.0f, 264.0f, 332.0f, 268.0f}));
    // Five ticks after its delay the second letter is halfway from key 0's
    // size 2 to key 1's size 1: 1.5 times its 16 x 16 around the pivot at
    // the screen's centre (320, 112 x 2).
    EXPECT_EQ(frame.layers[0].quads[1], (view::LetterQuad{0.0f, 0.0f, 1.0f, 1.0f, 319.25f, 224.5f, 320.75f, 227.5f}));
    // The echo shows on pictures 60 to 99 of each 60-picture cycle, fading out.
    std::vector<std::uint32_t> withEcho;
    for (std::uint32_t n = 1; n <= 180; ++n) {
        LoadingPicture::layout(frame, oneLetter(), n);
        if (frame.layers.size() == 2) withEcho.push_back(n);
        if (n == 60) {
            EXPECT_EQ(frame.layers[1].alpha, 125);
        }
        if (n == 99) {
            EXPECT_EQ(frame.layers[1].alpha, 0);
        }
    }
    ASSERT_EQ(withEcho.size(), 40u + 40u + 1u);
    EXPECT_EQ(withEcho.front(), 60u);
    EXPECT_EQ(withEcho[39], 99u);
    EXPECT_EQ(withEcho[40], 120u);
    EXPECT_EQ(withEcho[80], 180u);
}

TEST(LoadingPicture, StartLimitAndEndings) {
    struct Case {
        std::uint32_t length, startLimit;
        bool endEarly;
        std::uint32_t pressAt; // 0: no press
        std::uint32_t doneAt;  // the step that ends the wait
        std::uint8_t done;
    };
    const Case cases[] = {
        {20, 10, false, 10, 10, 3}, // start within the limit cuts the wait short
        {20, 10, false, 11, 21, 1}, // past it start does nothing: over after the last picture
        {20, 20, false, 20, 21, 1}, // never on the last picture
        {19, 0, true, 0, 19, 2},    // ends on its last picture
        {19, 0, true, 5, 19, 2},    // a limit of 0 takes no start
    };
    for (const Case& c : cases) {
        LoadingPicture picture(oneLetter(), c.length, c.startLimit, c.endEarly);
        view::LoadingFrame frame;
        std::uint32_t step = 0;
        do {
            ++step;
            picture.step(c.pressAt != 0 && step >= c.pressAt, frame);
        } while (frame.done == 0 && step < 100);
        EXPECT_EQ(step, c.doneAt) << c.length << " " << c.pressAt;
        EXPECT_EQ(frame.done, c.done) << c.length << " " << c.pressAt;
        EXPECT_EQ(frame.shown, c.done == 1 ? 0 : 1);
        EXPECT_EQ(frame.pictureCount, step - 1);
        EXPECT_EQ(picture.count(), 0u);
    }
}

struct FakeArrival final : MenuArrival {
    void begin() override { ++begun; }
    core::Outcome<const MenuParts*> poll() override {
        ++polls;
        if (!failText.empty()) return core::Outcome<const MenuParts*>::failure(std::string(failText));
        return polls > arriveAfterPolls ? &parts : nullptr;
    }
    core::Outcome<const MenuParts*> wait() override {
        ++waits;
        return &parts;
    }
    int begun = 0, polls = 0, waits = 0, arriveAfterPolls = 0;
    std::string failText;
    MenuParts parts;
};

struct Menus final : flow::Screen, ScreenPictureSource {
    std::uint8_t tick(const FlowTickInput&, flow::ScreenContext&) override {
        ++ticks;
        return 1;
    }
    std::uint8_t exitWord() override { return 9; }
    ScreenPicture picture(const LeadIn&) override { return {this, flow::kMenuScenePicture}; }
    int ticks = 0;
};

// What the menus maker hands back.
enum class Made { both, nothing, screenOnly, picturesOnly };

struct Entry {
    explicit Entry(bool poll, bool withLoading = true, Made made = Made::both) {
        menus = std::make_shared<Menus>();
        screen = std::make_unique<MenuEntryFlowScreen>(
            arrival,
            [this, made](const MenuParts&) -> core::Outcome<MenuEntryFlowScreen::Menus> {
                switch (made) {
                    case Made::nothing:
                        return MenuEntryFlowScreen::Menus{};
                    case Made::screenOnly:
                        return MenuEntryFlowScreen::Menus{menus, nullptr};
                    case Made::picturesOnly:
                        return MenuEntryFlowScreen::Menus{nullptr, menus.get()};
                    case Made::both:
                        break;
                }
                return MenuEntryFlowScreen::Menus{menus, menus.get()};
            },
            withLoading ? std::optional<LoadingData>(oneLetter()) : std::nullopt, nullptr, poll, &failure);
    }
    // Ticks on from `flowTick` until the menus take a tick; the ticks taken.
    int run(std::uint64_t& flowTick, std::uint8_t lastExitWord, int limit = 300) {
        for (int n = 1; n <= limit; ++n) {
            flow::ScreenContext context{&random, lastExitWord, flowTick++, nullptr};
            const int before = menus->ticks;
            screen->tick({}, context);
            pictures.push_back(screen->frame().tick);
            shown = screen->picture(leadIn);
            if (menus->ticks != before) return n;
        }
        return -1;
    }
    FakeArrival arrival;
    std::shared_ptr<Menus> menus;
    std::unique_ptr<MenuEntryFlowScreen> screen;
    std::string failure;
    std::uint32_t random = 0;
    std::vector<std::uint32_t> pictures;
    LeadIn leadIn;
    ScreenPicture shown; // the last tick's picture
};

TEST(MenuEntryFlowScreen, WaitsNinetyTwoPicturesAndTwoEmptyOnes) {
    // Polled, the menus arriving on the third poll: pictures 93 and 94 go on.
    Entry polled(true);
    polled.arrival.arriveAfterPolls = 2;
    std::uint64_t tick = 500;
    EXPECT_EQ(polled.run(tick, 1), 92 + 2 + 2 + 1);
    // The wait showed its own loading picture; the menus' tick shows theirs.
    EXPECT_EQ(polled.shown.variant, flow::kMenuScenePicture);
    EXPECT_EQ(polled.shown.picture, polled.menus.get());
    EXPECT_EQ(polled.pictures[91], 92u);
    EXPECT_EQ(polled.pictures[92], 93u);
    EXPECT_EQ(polled.pictures[93], 94u);
    EXPECT_EQ(polled.pictures[94], 0u);
    EXPECT_EQ(polled.pictures[95], 0u);
    EXPECT_EQ(polled.arrival.begun, 1);
    EXPECT_EQ(polled.arrival.polls, 3);
    // The random state was set on the 32nd tick of the wait.
    EXPECT_EQ(polled.random, 500u + 31u + 28u);
    EXPECT_EQ(polled.screen->exitWord(), 9);
    // Blocking: the 93rd tick waits for the menus.
    Entry blocking(false);
    tick = 0;
    EXPECT_EQ(blocking.run(tick, 0), 92 + 2 + 1);
    EXPECT_EQ(blocking.arrival.waits, 1);
    // Back from the title by start: the whole wait again, the random state
    // set again; from anywhere else the menus take the first tick.
    tick += 10;
    EXPECT_EQ(polled.run(tick, 1), 92 + 2 + 1);
    EXPECT_EQ(polled.random, static_cast<std::uint32_t>(tick - 95 + 31 + 28));
    tick += 10;
    EXPECT_EQ(polled.run(tick, 4), 1);
    EXPECT_EQ(polled.arrival.begun, 1);
    // Without a loading screen the wait keeps its length with empty frames.
    Entry plain(true, false);
    tick = 0;
    EXPECT_EQ(plain.run(tick, 0), 92 + 2 + 1);
    EXPECT_TRUE(plain.screen->frame().layers.empty());
}

TEST(MenuEntryFlowScreen, AFailedLoadStopsTheFlowOnAnEmptyFrame) {
    Entry failing(true);
    failing.arrival.failText = "the menus' pack is cut short";
    std::uint64_t tick = 0;
    EXPECT_EQ(failing.run(tick, 0, 150), -1);
    EXPECT_EQ(failing.failure, "the menus cannot be loaded: the menus' pack is cut short");
    EXPECT_EQ(failing.arrival.polls, 1);
    EXPECT_EQ(failing.pictures.back(), 0u);
    EXPECT_EQ(failing.shown.variant, flow::kLoadingPicture);
    EXPECT_EQ(failing.shown.picture, &failing.screen->frame());
    // A maker that leaves out either half of the pair made no screen.
    for (const Made made : {Made::nothing, Made::screenOnly, Made::picturesOnly}) {
        SCOPED_TRACE(static_cast<int>(made));
        Entry noScreen(true, true, made);
        tick = 0;
        EXPECT_EQ(noScreen.run(tick, 0, 150), -1);
        EXPECT_EQ(noScreen.failure, "the menus cannot be loaded: the menus' screen was not made");
        EXPECT_FALSE(noScreen.screen->menusHeld());
        EXPECT_EQ(noScreen.menus->ticks, 0);
    }
}

} // namespace
} // namespace varnel::host
