#pragma once
// A scripted stand-in for the menus' flow screen: each step answers the next
// queued result (nothing once the queue is empty) and notes what it was run with.

#include "flow/menu_steps.hpp"

#include <deque>
#include <string>
#include <vector>

namespace varnel::host::testing {

struct MenuStep {
    std::string kind; // "handler", "music", "raceSide"
    int row = 0;
    std::uint32_t word = 0;
    ui::menu::RaceFacts facts;
    std::uint8_t raceSideSound = 0;
    bool fading = false;
    std::uint16_t pressed = 0; // player 0's pressed word
};

class FakeMenus final : public MenuSteps {
public:
    explicit FakeMenus(std::vector<std::string> rows = {}) {
        for (auto& name : rows) tables_.rows.push_back({std::move(name), {}});
    }
    ui::menu::MenuResult stepHandler(int row, const Pads& pads, std::uint32_t word, flow::ScreenContext&) override {
        steps.push_back({"handler", row, word, {}, 0, false, pads[0].pressed});
        // The credits as the game ends them: on Start.
        if (row == endOnStartRow && (pads[0].pressed & 0x0800) != 0) return menuResultOf(2, 0x50001);
        return next();
    }
    ui::menu::MenuResult stepMusicRoom(int row, const Pads&, bool fading, flow::ScreenContext&) override {
        steps.push_back({"music", row, 0, {}, 0, fading});
        return next();
    }
    ui::menu::MenuResult stepRaceSide(int row, const Pads&, std::uint32_t word, const ui::menu::RaceFacts& facts,
                                      flow::ScreenContext&, std::uint8_t raceSideSound) override {
        steps.push_back({"raceSide", row, word, facts, raceSideSound, false});
        return next();
    }
    void enterRaceSide() override { ++entered; }
    void leaveRaceSide() override { ++left; }
    const ui::menu::KitTables& tables() const override { return tables_; }
    const ui::menu::kit::CallTrace* callTrace() const override { return &trace_; }
    const career::CareerRecord* career() const override { return nullptr; }
    ui::menu::MenuWork& work() override { return work_; }
    HostMenuServices& services() override { return services_; }
    bool hasSound() const override { return sound; }

    std::deque<ui::menu::MenuResult> results;
    std::vector<MenuStep> steps;
    int entered = 0;
    int left = 0;
    bool sound = false;
    int endOnStartRow = -1;

private:
    static ui::menu::MenuResult menuResultOf(std::uint8_t kind, std::uint32_t code) {
        ui::menu::MenuResult r;
        r.kind = kind;
        r.word(1) = code;
        return r;
    }
    ui::menu::MenuResult next() {
        if (results.empty()) return {};
        const ui::menu::MenuResult result = results.front();
        results.pop_front();
        return result;
    }

    ui::menu::KitTables tables_;
    ui::menu::kit::CallTrace trace_;
    ui::menu::MenuWork work_;
    HostMenuServices services_;
};

// A result of kind `kind` with `code` in word 1, and the race side's
// reason and state of a kind 3 in words 3 and 4.
inline ui::menu::MenuResult menuResult(std::uint8_t kind, std::int32_t code = 0, std::uint32_t reason = 0,
                                       std::uint32_t state = 0) {
    ui::menu::MenuResult result{kind, {}};
    result.word(1) = static_cast<std::uint32_t>(code);
    result.word(3) = reason;
    result.word(4) = state;
    return result;
}

} // namespace varnel::host::testing
