// The logo, the title and the menus on the menus' sound loaded from the
// synthetic disc, as the windowed run gives it to them: the banks they load
// are given, the ported driver takes every call, and their sounds are mixed
// at their levels.
#include "flow/logo_title_screens.hpp"
#include "flow/menu_screen.hpp"
#include "flow/menu_screens.hpp"
#include "host/menu_sound/menu_sound_loading.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace varnel::host::screen_sound_test {

class ScreenSoundOnTheDisc : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
        auto loaded = loadMenuSound(dir_->path() / "disc");
        ASSERT_TRUE(loaded.ok) << loaded.error;
        sound_ = std::move(loaded.value);
        sound_->redirectOutput(&mixed_);
    }

    // Whether any value of the ticks [first, last) was not zero.
    bool heard(std::size_t first, std::size_t last) const {
        const auto begin = mixed_.begin() + static_cast<std::ptrdiff_t>(first * audio::kTickValues);
        const auto end = mixed_.begin() + static_cast<std::ptrdiff_t>(last * audio::kTickValues);
        return std::any_of(begin, end, [](std::int16_t v) { return v != 0; });
    }

    // The largest magnitude and the root mean square of one side (0 left,
    // 1 right) over the ticks [first, last).
    struct Level {
        int peak = 0;
        double rms = 0;
    };
    Level level(std::size_t side, std::size_t first, std::size_t last) const {
        Level out;
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t k = first * audio::kTickValues + side; k < last * audio::kTickValues; k += 2, ++n) {
            out.peak = std::max(out.peak, std::abs(static_cast<int>(mixed_[k])));
            sum += static_cast<double>(mixed_[k]) * mixed_[k];
        }
        out.rms = n == 0 ? 0 : std::sqrt(sum / static_cast<double>(n));
        return out;
    }

    std::unique_ptr<MenuSound> sound_;
    std::vector<std::int16_t> mixed_;
};

TEST_F(ScreenSoundOnTheDisc, TheLogosVoicePairSoundsOnceItStarts) {
    LogoConstants constants;
    constants.expansion = 2.0f;
    LogoFlowScreen logo({{1, 100, 50, 2}}, constants, sound_.get(), nullptr);
    flow::ScreenContext context{};
    int ticks = 0;
    while (logo.tick({}, context) == 0) ASSERT_LT(++ticks, 400);
    EXPECT_EQ(sound_->firstFailure(), "");
    ASSERT_EQ(mixed_.size(), 333u * audio::kTickValues) << "one tick mixed each logo tick";
    EXPECT_FALSE(heard(0, 3)) << "before the pair starts (state 2)";
    EXPECT_TRUE(heard(3, 60));
}

TEST_F(ScreenSoundOnTheDisc, TheTitlesStartCueSounds) {
    TitleData data;
    data.delays = {0, 10, 20, 30};
    TitleFlowScreen title(data, sound_.get(), std::nullopt);
    flow::ScreenContext context{};
    int ticks = 0;
    while (title.tick(FlowTickInput{ticks >= 20}, context) == 0) ASSERT_LT(++ticks, 100);
    EXPECT_EQ(sound_->firstFailure(), "");
    ASSERT_EQ(mixed_.size(), static_cast<std::size_t>(ticks + 1) * audio::kTickValues);
    EXPECT_FALSE(heard(0, 20)) << "nothing plays before start";
    EXPECT_TRUE(heard(20, static_cast<std::size_t>(ticks + 1))) << "start's cue";
}

// The main menu starts its music (track 4, the disc's entry 3: a wave whose
// peak is 6 x 4096 = 24576) on ramp 2 at the options' step 13: the pair's
// level is the track's 52070 >> 2 = 13017, times the ramp's 18382 >> 16 =
// 3651 of 16383, so the wave peaks at 24576 x 3651 / 16383 = 5476 before the
// output filter, on both sides, from its first ticks to the end.
TEST_F(ScreenSoundOnTheDisc, TheMainMenusMusicPlaysAtItsLevel) {
    ::testing::internal::CaptureStderr();
    auto setup = loadMenusCareer(RaceOptions{}, disc(), std::string(), {});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(setup.ok) << setup.error;
    const MenuParts parts = menuPartsOf(*setup.value, RaceOptions{}, sound_.get(), nullptr);
    MenuFlowScreen::Parts screenParts;
    screenParts.menus = &parts;
    screenParts.quiet = true;
    MenuScreens screens(screenParts, 0);
    for (int i = 0; i < 360; ++i) ASSERT_FALSE(screens.step(std::nullopt)) << i;
    sound_->waitTick();
    EXPECT_EQ(sound_->firstFailure(), "");
    EXPECT_EQ(sound_->musicQuery(), 4);
    ASSERT_EQ(mixed_.size(), 360u * audio::kTickValues);
    for (std::size_t side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const Level heard = level(side, 60, 360);
        EXPECT_LE(heard.peak, 5476);
        EXPECT_GE(heard.peak, 5300);
        EXPECT_GT(heard.rms, 2800.0) << "a triangle wave's is its peak over the root of 3";
    }
}

// The main menu's cue: group 0 at level 65535 on ramp 3, at the centre pan
// 64. The disc's pan weights 33279 and 32767 (the first read as a signed
// 16-bit level: -32258), the group's level 100 of 128 and ramp 3's 16383 of
// 65536 give the levels -6301 and 6399; the group's sample starts at -1792,
// so the cue peaks at 1792 x 6301 / 16383 = 689 on the left and 1792 x 6399
// / 16383 = 699 on the right before the output filter.
TEST_F(ScreenSoundOnTheDisc, AMenuCueSoundsAtItsLevel) {
    sound_->setUp();
    sound_->cue(0, 65535, 3);
    for (int i = 0; i < 4; ++i) {
        sound_->flushTick();
        sound_->endTick();
    }
    sound_->waitTick();
    ASSERT_EQ(sound_->firstFailure(), "");
    EXPECT_EQ(sound_->state().ramps[3].level, 16383);
    const sim::VoiceRecord& voice = sound_->state().voices[0];
    EXPECT_EQ(voice.group, 0);
    EXPECT_EQ(voice.levelLeft, -6301);
    EXPECT_EQ(voice.levelRight, 6399);
    const Level left = level(0, 0, 4), right = level(1, 0, 4);
    EXPECT_LE(left.peak, 689);
    EXPECT_GE(left.peak, 650);
    EXPECT_LE(right.peak, 699);
    EXPECT_GE(right.peak, 660);
}

} // namespace varnel::host::screen_sound_test
