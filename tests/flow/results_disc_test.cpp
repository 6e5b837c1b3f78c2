// The results screens over the synthetic disc: the grand prix's board, the
// duel's, the eat-it race's and the two players' run on the disc's menu
// tables, name only texts the disc's executable carries, and those texts
// read as mkdisc wrote them.

#include "flow/menu_setup.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "loaded_menus_suite.hpp"
#include "support/menu_harness.hpp"
#include "ui/menu/screens/results_dispatch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace varnel::host {
namespace results_disc_test {

using ui::menu::kit::CallRecord;
using ui::menu::kit::CallTrace;

class ResultsOnTheDisc : public test_suites::LoadedMenusSuite {};

// Each case runs one mode's results for 80 frames on fresh work and gathers the texts drawn in all
// of them, so an expected text may appear in any one frame.
TEST_F(ResultsOnTheDisc, TheBoardsNameOnlyTextsTheDiscCarries) {
    MenuTables& tables = *assets_->tables;

    struct Case {
        std::uint32_t mode;
        std::uint32_t place;
        std::uint32_t shownOf2; // two players: the shown player
        std::vector<std::string> texts;
    };
    // With shown player 1 the two-player board must read PLAYER 2 WINS, so that fact counts from
    // zero.
    const Case cases[] = {
        {0, 1, 0, {"NEXT ROUND", "REPLAY", "QUIT", "ROUND 1  ", "LAP 1  0:41.250  ", "LEAVE THE SERIES?"}},
        {1, 2, 0, {"RETRY", "BACK", "RIVAL ONE"}},
        {5, 1, 0, {"TOTAL  2:03.750  ", "LAP 3  0:41.250  "}},
        {6, 0, 1, {"RETRY", "REPLAY", "PLAYER 2 WINS", "TWO PLAYERS"}},
    };
    for (const Case& c : cases) {
        ui::menu::MenuWork work;
        ui::menu::kit::Pads pads{};
        CallTrace trace;
        ui::menu::CallCounters counters;
        career::CareerRecord career{};
        test::menu::FakeMenuServices services;
        ui::menu::kit::KitServices kitServices{&trace, &services, &tables.kit(), &counters, &career};
        ui::menu::kit::Kit kit{&work, &pads, &kitServices, 0};
        work.word(106) = c.mode;
        work.word(1) = 11;
        work.word(10) = 0;
        const auto fact = [&](std::size_t k, std::uint32_t v) { work.word(ui::menu::MenuWork::kRaceFacts + k) = v; };
        fact(0, 3);
        fact(6, 4);
        fact(77, 4);
        fact(78, c.shownOf2);
        fact(7, 5);
        fact(8, c.place);
        // Times are in milliseconds: the total of 123750 is three laps of 41250, which the boards
        // print as 2:03.750 and 0:41.250.
        fact(5, 123750);
        for (std::size_t k = 9; k < 12; ++k) fact(k, 41250);
        std::vector<std::string> texts;
        for (int i = 0; i < 80; ++i) {
            trace.calls.clear();
            trace.commands.clear();
            trace.text.clear();
            tables.setFrameText(&trace.text);
            const ui::menu::MenuResult r = ui::menu::screens::resultsDispatch(kit, 48);
            ASSERT_NE(r.kind, 3) << c.mode << " at " << i;
            // Texts become strings within their own frame, because the next pass clears the frame
            // text they may be resolved from.
            for (const CallRecord& rec : trace.calls)
                if (rec.kind == ui::menu::kit::kinds::drawText)
                    texts.push_back(tables.resolveText(static_cast<std::uint32_t>(rec.args[3]), trace.text));
            // The trace ends with its case while the tables live on, so they must not keep a
            // pointer into it.
            tables.setFrameText(nullptr);
        }
        EXPECT_EQ(tables.firstUnansweredRead(), "") << c.mode;
        for (const std::string& s : c.texts) {
            // An expected text ending in a space matches as a prefix, since the drawn line may go
            // on after it: "ROUND 1  " accepts what follows the number, while "QUIT" must match
            // whole.
            const bool shown = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return t == s || (s.back() == ' ' && t.starts_with(s));
            });
            EXPECT_TRUE(shown) << c.mode << ": " << s;
        }
    }
}

} // namespace results_disc_test
} // namespace varnel::host
