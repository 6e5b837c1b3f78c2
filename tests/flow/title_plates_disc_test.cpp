// The mode title plates over the synthetic disc: every mode's results and
// the race's retire page draw their title plate call with the plate of
// their mode, a picture of its own for each of the 24 plates.

#include "flow/menu_setup.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "loaded_menus_suite.hpp"
#include "render/menu/menu_art_set.hpp"
#include "render/menu/panel_renderers.hpp"
#include "support/menu_harness.hpp"
#include "ui/menu/screens/pause_menu.hpp"
#include "ui/menu/screens/results_dispatch.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace varnel::host {
namespace title_plates_disc_test {

using ui::menu::kit::CallRecord;

class TitlePlatesOnTheDisc : public test_suites::LoadedMenusSuite {
protected:
    // The plate calls of a frame: the box routine with a plate number in
    // its extra word.
    static std::vector<CallRecord> plateCalls(const ui::menu::kit::CallTrace& trace) {
        std::vector<CallRecord> out;
        for (const CallRecord& c : trace.calls)
            if (c.kind == ui::menu::kit::kinds::gameCall && c.args[0] == 0x252CC0 && c.args[16] != 0) out.push_back(c);
        return out;
    }
    // Every plate call drawn from the art, each with the picture of plate
    // `plate`; returns how many there were.
    static std::size_t expectPlatesDrawn(const std::vector<CallRecord>& calls, const MenuArt& art,
                                         std::uint32_t plate) {
        for (const CallRecord& c : calls) {
            EXPECT_EQ(c.args[16], static_cast<std::int32_t>(plate + 1));
            render::menu::LayerPiece piece;
            EXPECT_TRUE(render::menu::panelRoutine(c, art, 0, "", piece))
                << "the plate call (" << c.args[1] << ", " << c.args[2] << ", " << c.args[3] << ") is not drawn";
            if (piece.quads.size() != 1 || plate >= art.hud.references.size()) continue;
            EXPECT_EQ(piece.quads[0].picture, art.hud.references[plate]);
            EXPECT_EQ(piece.quads[0].w, 398.0f);
            EXPECT_EQ(piece.quads[0].h, 24.0f);
        }
        return calls.size();
    }
};

// The results of each mode, run from their first frame over the disc's
// tables with a three-lap race's facts, as the results over a race run them.
TEST_F(TitlePlatesOnTheDisc, EveryModesResultsDrawTheirOwnPlate) {
    struct Case {
        const char* what;
        std::uint32_t mode;
        std::int32_t difficulty;
        std::uint16_t value; // the class, or the two players' second kind
        std::uint32_t plate;
    };
    const Case cases[] = {
        {"grand prix, class 1", 0, 0, 0, 0},
        {"grand prix, class 5, third difficulty", 0, 2, 4, 14},
        {"duel", 1, 0, 0, 16},
        {"time attack", 2, 0, 0, 17},
        {"free run", 3, 0, 0, 20},
        {"99 trial", 4, 0, 0, 19},
        {"eat it", 5, 0, 0, 21},
        {"two players", 6, 0, 0, 22},
        {"two players, the second kind", 6, 0, 1, 23},
    };
    MenuTables& tables = *assets_->tables;
    const std::size_t row = ui::menu::findScreenRowByName("results_dispatch");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::menu::MenuHarness h;
        h.kitServices.tables = &tables.kit();
        h.career.difficulty = c.difficulty;
        const std::size_t n = std::min<std::size_t>(assets_->pictures.colours.size(), 256);
        for (std::size_t i = 0; i < n; ++i) h.work.word(138 + i) = assets_->pictures.colours[i];
        h.work.word(1) = 11;
        h.work.word(10) = 0;
        h.work.word(106) = c.mode;
        h.kit.writeHalfAt(0x1E2D14A, c.value);
        const auto fact = [&](std::size_t k, std::uint32_t v) { h.work.word(ui::menu::MenuWork::kRaceFacts + k) = v; };
        fact(0, 3);
        fact(4, 2);
        fact(5, 123750);
        fact(6, 4);
        fact(7, 5);
        fact(8, 1);
        fact(77, 4);
        for (std::size_t k = 9; k < 12; ++k) fact(k, 41250);
        std::size_t drawn = 0;
        for (int f = 0; f < 120; ++f) {
            h.newFrame();
            tables.setFrameText(&h.trace.text);
            h.work.word(64) = 0x20002;
            h.work.word(107) = 0;
            h.work.word(108) = 0;
            h.work.word(109) = 1;
            const ui::menu::MenuResult r = ui::menu::screens::resultsDispatch(h.kit, row);
            tables.setFrameText(nullptr);
            ASSERT_EQ(r.kind, 0) << f;
            drawn += expectPlatesDrawn(plateCalls(h.trace), assets_->art->art(), c.plate);
        }
        EXPECT_GT(drawn, 0u) << "the results never called their plate";
    }
}

// The retire page over a race, from the pause's main page: retire in the
// grand prix, exit in the time attack; drawn from the pause's art.
TEST_F(TitlePlatesOnTheDisc, TheRetirePageDrawsItsModesPlate) {
    struct Case {
        const char* what;
        std::uint32_t mode;
        std::uint16_t value;
        std::uint32_t plate;
        std::vector<int> downs; // frames of a press of down
        int decide;
    };
    const Case cases[] = {
        {"grand prix, class 3", 0, 2, 2, {110, 112}, 120},
        {"time attack", 2, 0, 17, {130, 140, 150}, 170},
    };
    MenuTables& tables = *assets_->tables;
    const std::size_t row = ui::menu::findScreenRowByName("pause_game");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::menu::MenuHarness h;
        h.kitServices.tables = &tables.kit();
        const std::size_t n = std::min<std::size_t>(assets_->pictures.colours.size(), 256);
        for (std::size_t i = 0; i < n; ++i) h.work.word(138 + i) = assets_->pictures.colours[i];
        h.work.word(88) = 3;
        h.work.word(106) = c.mode;
        h.work.word(107) = 0;
        h.work.word(109) = 1;
        h.kit.writeHalfAt(0x1E2D14A, c.value);
        h.work.pool(static_cast<int>(row), ui::menu::screens::pause_pool::music) = static_cast<std::uint32_t>(-1);
        std::size_t drawn = 0;
        for (int f = 0; f < 500; ++f) {
            h.newFrame();
            tables.setFrameText(&h.trace.text);
            h.pads[0] = {};
            if (std::find(c.downs.begin(), c.downs.end(), f) != c.downs.end()) h.pads[0].repeat = 0x4000;
            if (f == c.decide) h.pads[0].decide = 0x40;
            const ui::menu::MenuResult r = ui::menu::screens::pauseGame(h.kit, row);
            tables.setFrameText(nullptr);
            if (r.kind != 0) break;
            drawn += expectPlatesDrawn(plateCalls(h.trace), assets_->pauseArt->art(), c.plate);
        }
        EXPECT_GT(drawn, 0u) << "the retire page never called its plate";
    }
}

// The disc's 24 plates are 24 pictures of the box row's cell, no two alike.
TEST_F(TitlePlatesOnTheDisc, EveryPlateIsAPictureOfItsOwn) {
    const std::vector<std::int32_t>& plates = assets_->pictures.titlePlatePictures;
    ASSERT_EQ(plates.size(), 24u);
    std::set<std::vector<std::uint8_t>> seen;
    for (std::size_t k = 0; k < plates.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_GE(plates[k], 0);
        const auto& picture = assets_->pictures.pictures.at(static_cast<std::size_t>(plates[k]));
        EXPECT_EQ(picture.width, 398u);
        EXPECT_EQ(picture.height, 24u);
        EXPECT_TRUE(seen.insert(picture.rgba).second) << "the same picture as an earlier plate";
    }
}

} // namespace title_plates_disc_test
} // namespace varnel::host
