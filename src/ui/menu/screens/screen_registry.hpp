#pragma once
// The menus' spine: the constant registry of the game's 59 screens, the
// lookups by group and screen and by name, and the menu frame that runs the
// current screen's handler through the dispatcher. A row whose handler is
// not ported yet answers not ported with its group and screen.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace varnel::ui::menu {

// A screen handler: one frame of its screen, given its own row index.
using ScreenHandler = MenuResult (*)(kit::Kit& kit, std::size_t row);

// Kinds of rows: 0 top-level (found by group and screen), 1 a VS state (run
// by `vs_entry`), 2 a runner's sub-screen, 3 race-side or host-called, 4 an
// ending screen; the last three are called by name.
struct ScreenRow {
    std::uint8_t group = 0;
    std::uint8_t screen = 0;
    ScreenHandler handler = nullptr;
    std::uint8_t kind = 0;
    const char* name = "";
    std::uint32_t extra = 0;
};

inline constexpr std::size_t kScreenRows = 59;
inline constexpr unsigned kNoScreenRow = ~0u;

std::span<const ScreenRow, kScreenRows> screenRows();
// The first kind-0 row of (group, screen); -1 for none.
int findScreenRow(std::uint32_t group, std::uint32_t screen);
// The first row of exactly that name; all bits set for none.
unsigned findScreenRowByName(std::string_view name);
// A row of that name exists and is an ending screen.
bool isEndingScreen(std::string_view name);
// The name of the kind-0 row of (group, screen), or "?".
const char* screenNameOf(std::uint32_t group, std::uint32_t screen);

// One menu frame: empties the trace and the call counters, records the
// frame's markers around the dispatcher and answers its result.
MenuResult runMenuFrame(MenuWork& work, const kit::Pads& pads, kit::KitServices& services);
MenuResult dispatchMenuFrame(kit::Kit& kit);
// The menu boot of the first dispatched frame.
void bootMenus(kit::Kit& kit);

} // namespace varnel::ui::menu
