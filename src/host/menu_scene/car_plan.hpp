#pragma once
// What the menus' 3D scene must hold for one menus frame, read from the
// commands the menus left in the frame's call trace: the cars with their
// course group, paint and variants, the engines, the awards and the
// turntable. A page that shows one engine or award after another keeps the
// last few in its plan (the painter's PlanMemory), so that stepping back and
// forth does not rebuild the scene.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace varnel::ui::menu::kit {
struct CallTrace;
}

namespace varnel::host {

struct MenuTurntable {
    std::uint32_t shots = 0;  // the turntable's shot list number
    std::uint32_t engine = 0; // the turntable's engine
    bool active = false;
    bool operator==(const MenuTurntable&) const = default;
};

struct MenuCarPlan {
    std::vector<std::uint32_t> cars;
    std::uint32_t group = 0;
    std::array<std::uint8_t, 12> paint{}; // four paint words of three bytes, low byte first
    std::vector<std::uint32_t> engines;   // ascending, no repeats
    std::vector<std::uint32_t> awards;    // ascending, no repeats
    std::optional<MenuTurntable> turntable;
    std::vector<std::uint32_t> variants; // the k-th goes with the k-th car
    std::uint8_t marked = 0;             // 1 for the one-car pages of commands 0x904 and 0xB01
    bool operator==(const MenuCarPlan&) const = default;
};

enum class PlanKind : std::uint8_t { none = 0, remembered = 1, singleCar = 2, awardsOnly = 3 };

struct PlanMemory {
    MenuCarPlan plan;
    bool hasPlan = false;
    std::vector<std::uint32_t> engineMemory; // oldest first
    std::vector<std::uint32_t> awardMemory;  // oldest first
    PlanKind lastKind = PlanKind::none;
};

inline constexpr std::size_t kRememberedIds = 4;

// Updates the memory; none when the scene shows nothing this frame.
std::optional<MenuCarPlan> menuPlanFromTrace(const ui::menu::kit::CallTrace& trace, PlanMemory& memory);

// Equal in every field but the engines and the awards.
bool samePlanBase(const MenuCarPlan& a, const MenuCarPlan& b);
// The same base, and every wanted engine and award among the set's.
bool planCovers(const MenuCarPlan& set, const MenuCarPlan& wanted);
// What the painter does with its spare set.
enum class SpareAction : std::uint8_t { leave = 0, swapIn = 1, drop = 2 };
SpareAction carSetReadiness(const MenuCarPlan& spare, const MenuCarPlan* current, const MenuCarPlan& wanted);
// An active turntable to build while the current set has none.
bool turntableWaits(const MenuCarPlan& toBuild, const MenuCarPlan* current);
bool sameCarsMarked(const MenuCarPlan& a, const MenuCarPlan& b);

std::optional<MenuCarPlan> carPlanFromTrace(const ui::menu::kit::CallTrace& trace);
std::optional<MenuCarPlan> turntablePlanFromTrace(const ui::menu::kit::CallTrace& trace);
std::optional<MenuCarPlan> singleCarPlanFromTrace(const ui::menu::kit::CallTrace& trace);
std::array<std::uint8_t, 12> paintFromTrace(const ui::menu::kit::CallTrace& trace);
std::vector<std::uint32_t> engineIdsFromTrace(const ui::menu::kit::CallTrace& trace);
std::vector<std::uint32_t> awardIdsFromTrace(const ui::menu::kit::CallTrace& trace);
std::vector<std::uint32_t> rememberIds(std::vector<std::uint32_t> memory, const std::vector<std::uint32_t>& wanted,
                                       std::size_t cap);
std::vector<std::uint32_t> unionSortedIds(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

} // namespace varnel::host
