#include "flow/music_player.hpp"

#include "menu_fakes.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnel::host {
namespace {

// A demo source the music player must not touch while the menus are missing.
class UntouchedDemo final : public DemoSource {
public:
    void close() override { std::abort(); }
    const DemoRaceSpec* nextChoice() override { std::abort(); }
    bool ready() override { std::abort(); }
    core::Outcome<core::Done> takeLoaded() override { std::abort(); }
    void setWord(std::int32_t) override { std::abort(); }
    const DemoRaceSpec* current() override { std::abort(); }
    RaceSession& session() override { std::abort(); }
    render::SceneDrawer& stageData() override { std::abort(); }
    audio::TickMixer* mixer() override { std::abort(); }
    bool alwaysTrue() override { return true; }
    void setVolumeSteps(const std::array<std::uint8_t, 3>&) override { std::abort(); }
    bool choose(std::int32_t, std::int32_t) override { std::abort(); }
    void cancel() override { std::abort(); }
};

TEST(GameMusicPlayer, WithoutTheMenusOrTheirMusicRoomItGoesBackAtOnce) {
    struct Case {
        const char* name;
        bool attached;
        bool art;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"not attached", false, true, {"music_room"}},
        {"no art set", true, false, {"music_room"}},
        {"no row", true, true, {"pause_game"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UntouchedDemo demo;
        testing::FakeMenus menus(c.rows);
        menus.sound = true;
        MenuArtSet art;
        GameMusicPlayer player(demo, false);
        if (c.attached) player.attach(menus, c.art ? &art : nullptr);
        EXPECT_EQ(player.hasSound(), c.attached);
        std::uint32_t random = 3;
        flow::ScreenContext context{&random, 12, 40, nullptr};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(player.tick(FlowTickInput{}, context), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "varnel: the music player: the menus are not there; back to them\n"
                  "varnel: the music player: over after 0 ticks; back to the options\n");
        EXPECT_EQ(player.exitWord(), 0);
        EXPECT_EQ(random, 3u);
        EXPECT_TRUE(menus.steps.empty());
        const LeadIn leadIn;
        const RacePicture picture = player.picture(leadIn);
        EXPECT_EQ(picture.later, nullptr);
        EXPECT_EQ(picture.overlay, nullptr);
    }
}

} // namespace
} // namespace varnel::host
