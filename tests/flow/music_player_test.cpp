#include "flow/music_player.hpp"

#include "flow_fakes.hpp"
#include "host/race/race_session.hpp"
#include "menu_fakes.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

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
        MenuArtSet art(nullptr, nullptr);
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

// The flow draws the music player's picture as soon as it enters it, before
// its first tick: the preview race the menus chose, at its start, with no
// layer over it yet; once a frame of the room ran, the room's layer.
TEST(GameMusicPlayer, ItsPictureIsThePreviewFromTheEntryOn) {
    testing::FakeDemo demo;
    testing::FakeMenus menus({"music_room"});
    MenuArtSet art(nullptr, nullptr);
    GameMusicPlayer player(demo, true);
    player.attach(menus, &art);
    const LeadIn leadIn;
    RacePicture picture = player.picture(leadIn);
    EXPECT_EQ(picture.earlier, &demo.race->previousFrame());
    EXPECT_EQ(picture.later, &demo.race->currentFrame());
    EXPECT_EQ(picture.drawer, demo.drawer.get());
    EXPECT_EQ(picture.ownCamera, 1);
    EXPECT_EQ(picture.overlay, nullptr);
    std::uint32_t random = 5;
    flow::ScreenContext context{&random, 12, 7, nullptr};
    ASSERT_EQ(player.tick(FlowTickInput{}, context), 0);
    picture = player.picture(leadIn);
    EXPECT_EQ(picture.later, &demo.race->currentFrame());
    ASSERT_NE(picture.overlay, nullptr);
    EXPECT_EQ(picture.overlay->trace, menus.callTrace());
}

// A demo source holding one synthetic preview race; its mixer is never asked for.
class PreviewDemo final : public DemoSource {
public:
    PreviewDemo() : race(testing::demoSession()) { spec = {3, 1, 5, 6, 0, 0, 0, 0, 0, 4000, 1}; }
    void close() override { std::abort(); }
    const DemoRaceSpec* nextChoice() override { std::abort(); }
    bool ready() override { std::abort(); }
    core::Outcome<core::Done> takeLoaded() override { std::abort(); }
    void setWord(std::int32_t) override { std::abort(); }
    const DemoRaceSpec* current() override { return &spec; }
    RaceSession& session() override { return *race; }
    render::SceneDrawer& stageData() override { std::abort(); }
    audio::TickMixer* mixer() override { std::abort(); }
    bool alwaysTrue() override { return true; }
    void setVolumeSteps(const std::array<std::uint8_t, 3>&) override { std::abort(); }
    bool choose(std::int32_t, std::int32_t) override { std::abort(); }
    void cancel() override { std::abort(); }

    std::unique_ptr<RaceSession> race;
    DemoRaceSpec spec{};
};

// The music room asks for the fade-out on its third frame and draws a number
// from the game's random word on every frame.
class MusicRoom final : public MenuSteps {
public:
    ui::menu::MenuResult stepHandler(int, const Pads&, std::uint32_t, flow::ScreenContext&) override { return {}; }
    ui::menu::MenuResult stepMusicRoom(int row, const Pads&, bool fading, flow::ScreenContext& context) override {
        rows.push_back(row);
        fadings.push_back(fading);
        *context.randomState = *context.randomState * 1103515245u + 12345u;
        drawn = *context.randomState;
        return {0, {rows.size() == 3 ? static_cast<std::uint32_t>(-99) : 0u}};
    }
    ui::menu::MenuResult stepRaceSide(int, const Pads&, std::uint32_t, const ui::menu::RaceFacts&, flow::ScreenContext&,
                                      std::uint8_t) override {
        return {};
    }
    void enterRaceSide() override {}
    void leaveRaceSide() override {}
    const ui::menu::KitTables& tables() const override { return tables_; }
    const ui::menu::kit::CallTrace* callTrace() const override { return &trace_; }
    const career::CareerRecord* career() const override { return nullptr; }
    ui::menu::MenuWork& work() override { return work_; }
    HostMenuServices& services() override { return services_; }
    bool hasSound() const override { return true; }

    std::vector<int> rows;
    std::vector<bool> fadings;
    std::uint32_t drawn = 0;

private:
    ui::menu::KitTables tables_{{{"pause_game", {}}, {"music_room", {}}}, nullptr};
    ui::menu::kit::CallTrace trace_;
    ui::menu::MenuWork work_;
    HostMenuServices services_;
};

// The preview plays silently (the demo's mixer is never asked for), the
// game's random word runs through the race and the room, the room's -99
// fades the preview out, the room hears of the fade once, and the end of
// the preview goes back to the options.
TEST(GameMusicPlayer, PlaysTheSilentPreviewUnderTheRoomUntilItsFadeEnds) {
    PreviewDemo demo;
    MusicRoom room;
    MenuArtSet art(nullptr, nullptr);
    GameMusicPlayer player(demo, false);
    player.attach(room, &art);
    std::uint32_t random = 0x1234;
    std::uint64_t tick = 0;
    ::testing::internal::CaptureStderr();
    std::uint8_t done = 0;
    while (done == 0 && tick < 600) {
        flow::ScreenContext context{&random, 12, tick++, nullptr};
        done = player.tick(FlowTickInput{}, context);
        if (done == 0) {
            EXPECT_EQ(demo.race->state().libraryRandom, room.drawn) << tick;
            EXPECT_EQ(random, room.drawn);
        }
        if (tick == 3) {
            EXPECT_EQ(demo.race->view().fade.kind, 2);
        }
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(done, 1);
    EXPECT_EQ(player.exitWord(), 0);
    EXPECT_EQ(player.previewTicks(), 0u);
    EXPECT_EQ(err, "varnel: the music player: the preview of course group 3 at time 1 with 6 cars\n"
                   "varnel: the music player: over after " +
                       std::to_string(tick) + " ticks; back to the options\n");
    EXPECT_EQ(room.rows, std::vector<int>(room.rows.size(), 1));
    EXPECT_EQ(std::count(room.fadings.begin(), room.fadings.end(), true), 1);
    EXPECT_GT(tick, 120u);
}

// The preview takes the flow's carried camera state before its first tick
// and gives the race's back after every tick.
TEST(GameMusicPlayer, ThePreviewCarriesTheRaceCamerasStateLikeTheDemo) {
    PreviewDemo demo;
    MusicRoom room;
    MenuArtSet art(nullptr, nullptr);
    GameMusicPlayer player(demo, false);
    player.attach(room, &art);
    std::uint32_t random = 0x1234;
    const CarriedCamera given{8, 7, 6, 5, 4, 3, 2, 1};
    const CarriedCamera moved{0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}; // 1.0 and 2.0
    CarriedCamera carry = given;
    ::testing::internal::CaptureStderr();
    flow::ScreenContext first{&random, 12, 0, &carry};
    EXPECT_EQ(player.tick(FlowTickInput{}, first), 0);
    EXPECT_EQ(demo.race->carriedCamera(), given);
    demo.race->setCarriedCamera(moved);
    carry = CarriedCamera{};
    flow::ScreenContext second{&random, 12, 1, &carry};
    EXPECT_EQ(player.tick(FlowTickInput{}, second), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(carry, moved);
    EXPECT_EQ(demo.race->carriedCamera(), moved);
}

} // namespace
} // namespace varnel::host
