// The race side's drawings over the synthetic disc: the car panel's pages,
// the quit notice, the lap board, the replay's overlay and the results'
// frame, run on the disc's menu tables, name only texts the disc's
// executable carries, and those texts read as mkdisc wrote them.

#include "flow/menu_setup.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "loaded_menus_suite.hpp"
#include "support/menu_harness.hpp"
#include "ui/menu/screens/car_panels.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace varnel::host {
namespace race_side_disc_test {

using ui::menu::kit::CallRecord;
using ui::menu::kit::CallTrace;

class RaceSideOnTheDisc : public test_suites::LoadedMenusSuite {};

TEST_F(RaceSideOnTheDisc, TheDrawingsNameOnlyTextsTheDiscCarries) {
    MenuTables& tables = *assets_->tables;

    ui::menu::MenuWork work;
    ui::menu::kit::Pads pads{};
    CallTrace trace;
    ui::menu::CallCounters counters;
    career::CareerRecord career{};
    test::menu::FakeMenuServices services;
    ui::menu::kit::KitServices kitServices{&trace, &services, &tables.kit(), &counters, &career};
    ui::menu::kit::Kit kit{&work, &pads, &kitServices, 0};
    tables.setFrameText(&trace.text);

    // A race of three laps with one lap time, the board's animator done.
    work.word(ui::menu::MenuWork::kRaceFacts + 0) = 3;
    work.word(ui::menu::MenuWork::kRaceFacts + 1) = 2;
    work.word(ui::menu::MenuWork::kRaceFacts + 9) = 83456;
    work.word(21059) = 2;
    work.word(21060) = 2;
    work.word(21068) = 83456;
    ui::menu::kit::Animator board{
        ui::menu::kit::Animator::kArmed | ui::menu::kit::Animator::kFinished, 500, 0, 1, 0, 1000};
    ui::menu::screens::drawCarPanelA(kit);
    ui::menu::screens::drawCarPanelB(kit);
    ui::menu::screens::drawQuitNotice(kit, 0x25C800, 300, 1, 0x1FFFB00);
    ui::menu::screens::drawLapBoard(kit, board);
    const unsigned offer = ui::menu::findScreenRowByName("replay_offer");
    work.pool(static_cast<int>(offer), 0) = 80;
    ui::menu::screenRows()[offer].handler(kit, offer);
    tables.setFrameText(nullptr);

    std::vector<std::string> texts;
    for (const CallRecord& r : trace.calls)
        if (r.kind == ui::menu::kit::kinds::drawText)
            texts.push_back(tables.resolveText(static_cast<std::uint32_t>(r.args[3]), trace.text));
    EXPECT_EQ(tables.firstUnansweredRead(), "");
    const auto shown = [&](const std::string& s) { return std::find(texts.begin(), texts.end(), s) != texts.end(); };
    // Both pages of the first car (class D, rating LOW, no turbo), the
    // notice's heading and captions, the board's two laps and the overlay's
    // lap 2 of 2, its title, place and first choice.
    for (const char* s : {"CLASS D",
                          "RATING ",
                          "LOW",
                          "NATURAL AIR",
                          "POWER",
                          ":",
                          "180",
                          "START: NEXT PAGE",
                          "LIGHT AND QUICK",
                          "WEIGHT",
                          "980 KG",
                          "FOUR SPEED",
                          "FRONT DRIVE",
                          "THE SERIES ENDS HERE",
                          "THANK YOU FOR DRIVING",
                          "SEE YOU ON THE ROAD",
                          "LAP 1  1:23.456",
                          "LAP 2",
                          "NOW",
                          "LAP",
                          "2",
                          "REPLAY OF THE LAST RACE",
                          "POS",
                          "1",
                          "[",
                          "START",
                          "END REPLAY",
                          "]"})
        EXPECT_TRUE(shown(s)) << s;
    // The quit notice's closing text, typed in the game's letters.
    std::string typed;
    for (const CallRecord& r : trace.calls)
        if (r.kind == ui::menu::kit::kinds::gameCall && r.args[0] == 0x258CD8 && r.site == 0x25CBB4)
            typed.push_back(static_cast<char>(r.args[2] + 33));
    EXPECT_EQ(typed, "THEEND");
}

} // namespace race_side_disc_test
} // namespace varnel::host
