// The logo and the title on the menus' sound loaded from the synthetic disc,
// as the windowed run gives it to them: the banks they load are given, the
// ported driver takes every call, and their sounds are mixed.
#include "flow/logo_title_screens.hpp"
#include "host/menu_sound/menu_sound_loading.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace varnel::host::screen_sound_test
