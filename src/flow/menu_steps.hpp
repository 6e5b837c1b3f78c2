#pragma once
// What the game's screens outside the menus' own flow (the pause, the replay
// offer, the results, the ending and the music player) use of the menus
// besides the kit's records: the screen registry's rows, the art set that
// builds a 2D layer from the call trace, the host's menu services, and the
// steps of the menus' flow screen.
//
// The rows are the screen registry's: the menus' flow screen lists every
// registry row by name, so a row's index here is its registry index.

#include "assets/menu/race_facts.hpp"
#include "flow/host_menu_services.hpp"
#include "flow/screen.hpp"
#include "render/menu/menu_art_set.hpp"
#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::ui::menu {

// One host-called row as the race-side screens run it: it fills the result
// from one frame of the row.
using HostRowHandler = std::function<void(MenuResult& result, kit::Kit& kit, int row)>;
struct HostRow {
    std::string name;
    HostRowHandler handler;
};

// The rows the race-side screens, the ending and the music player call by
// name, and the trace the frame being run
// draws into (null between frames).
struct KitTables {
    std::vector<HostRow> rows;
    kit::CallTrace* trace = nullptr;
};

// The row's index, or -1 when the registry has no such row.
int findScreenRowByName(const KitTables& tables, std::string_view name);

// Every row of the screen registry at its registry index, each running its
// registry handler.
void addRegistryRows(KitTables& tables);

} // namespace varnel::ui::menu

namespace varnel::host {

// The pause's work words when the player quits: words 1, 10 and 28.
struct QuitLeave {
    std::uint32_t word1 = 0;
    std::uint32_t word10 = 0;
    std::uint32_t word28 = 0;
};

// The steps of the menus' flow screen that the race-side screens, the ending
// and the music player run, and the parts of it they read. The menus' flow
// screen implements it.
class MenuSteps {
public:
    using Pads = std::array<flow::PadWords, 2>;
    virtual ~MenuSteps() = default;
    // One frame of a host-called registry row.
    virtual ui::menu::MenuResult stepHandler(int row, const Pads& pads, std::uint32_t word,
                                             flow::ScreenContext& context) = 0;
    // One frame of the music room, told whether the preview's fade-out has
    // its counter at 10 (the music is stopped first then).
    virtual ui::menu::MenuResult stepMusicRoom(int row, const Pads& pads, bool fading,
                                               flow::ScreenContext& context) = 0;
    // One frame of a race-side row with the race-side facts; `raceSideSound`
    // 1 runs it without the menus' sound.
    virtual ui::menu::MenuResult stepRaceSide(int row, const Pads& pads, std::uint32_t word,
                                              const ui::menu::RaceFacts& facts, flow::ScreenContext& context,
                                              std::uint8_t raceSideSound) = 0;
    virtual void enterRaceSide() = 0;
    virtual void leaveRaceSide() = 0;
    // The registry the menus run.
    virtual const ui::menu::KitTables& tables() const = 0;
    virtual const ui::menu::kit::CallTrace* callTrace() const = 0;
    // The career the menus hold; null without one.
    virtual const career::CareerRecord* career() const = 0;
    virtual ui::menu::MenuWork& work() = 0;
    virtual HostMenuServices& services() = 0;
    // Whether the menus have a sound.
    virtual bool hasSound() const = 0;
};

// Keeps the flow's first failure: moves `incoming` into `kept` when `kept`
// is empty; `incoming` is emptied either way.
void keepFirstError(std::string& kept, std::string& incoming);

} // namespace varnel::host
