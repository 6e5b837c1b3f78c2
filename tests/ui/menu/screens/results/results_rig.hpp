#pragma once
// A results screen over the menu harness: the race's facts, one frame at a
// time with or without decide or a move down, and the records a test looks
// for.

#include "ui/menu/screens/results/results_steps.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnel::ui::menu::screens::results_test {

using Handler = MenuResult (*)(kit::Kit&, std::size_t);

struct ResultsRig {
    test::menu::MenuHarness h;
    Handler handler;
    std::size_t row;

    ResultsRig(Handler screen, std::size_t screenRow, std::uint32_t mode) : handler(screen), row(screenRow) {
        h.work.word(106) = mode;
        h.work.word(1) = 11;
        h.work.word(10) = 0;
        h.setEvenEaseCurve();
        h.textBank.entries.assign(100, u"prompt");
    }
    void fact(std::size_t k, std::int32_t v) { h.work.word(MenuWork::kRaceFacts + k) = static_cast<std::uint32_t>(v); }
    std::int32_t word(std::size_t w) const { return static_cast<std::int32_t>(h.work.word(w)); }

    enum Press { none, decide, down };
    MenuResult frame(Press press = none) {
        h.newFrame();
        h.pads = {};
        if (press == decide) h.pads[0].decide = 0x40;
        if (press == down) h.pads[0].repeat = 0x4000;
        const MenuResult r = handler(h.kit, row);
        for (const kit::CallRecord& e : h.gameCallsOf(0x251240)) {
            entries.push_back(e.args[1]);
            entryCalls.push_back(e);
        }
        for (const kit::CallRecord& e : h.gameCallsOf(0x273FA8)) rankings.push_back(e.args[1]);
        for (const kit::CallRecord& e : h.gameCallsOf(0x28B990)) notes.push_back(e);
        return r;
    }
    // Frames until phase 1 (at most a fade's length and two).
    void untilChoosing() {
        for (int i = 0; i < 40 && word(10) != 1; ++i) frame();
        ASSERT_EQ(word(10), 1);
    }
    // Decide, then the frames of the fade to black; the result of the last.
    MenuResult decideAndFade() {
        MenuResult r = frame(decide);
        for (int i = 0; i < 40 && word(10) == 2; ++i) r = frame();
        return r;
    }
    // The frames until the state word changes (at most n).
    void untilStateLeaves(int n) {
        const std::int32_t s = word(1);
        for (int i = 0; i < n && word(1) == s; ++i) frame();
    }
    // The career entry kinds and the race history notes of every frame so far.
    std::vector<std::int32_t> entries;
    std::vector<kit::CallRecord> notes;
    // The entries' records in full, and the points of each ranking noted.
    std::vector<kit::CallRecord> entryCalls;
    std::vector<std::int32_t> rankings;
};

} // namespace varnel::ui::menu::screens::results_test
