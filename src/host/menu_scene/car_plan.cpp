/*
 * Turns the commands of one menus frame into a plan of the cars, engines and awards to show, and
 * compares such plans. menuPlanFromTrace leads: it tries the car commands first, then the single
 * car, and falls back on the plan held in PlanMemory or on awards alone. The caller must pass the
 * same PlanMemory every frame, since recent engine and award ids gather there. The comparing
 * functions rely on the sorted id lists this produces to decide whether a built set can serve a
 * wanted plan.
 */
#include "host/menu_scene/car_plan.hpp"

#include "host/menu_scene/trace_commands.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <algorithm>

namespace varnel::host {

using ui::menu::kit::CallTrace;
using ui::menu::kit::CommandRecord;

namespace {

std::uint32_t word(const CommandRecord& c, std::size_t i) { return static_cast<std::uint32_t>(c.words[i]); }

// The first min(count, 6) words from `first` on.
void appendCounted(const CommandRecord& c, std::size_t first, std::vector<std::uint32_t>& out) {
    // Word 0 is the count; the clamp bounds the read to six words whatever the command claims.
    const std::uint32_t count = std::min<std::uint32_t>(word(c, 0), 6);
    for (std::uint32_t i = 0; i < count; ++i) out.push_back(word(c, first + i));
}

// The sort must come first, because std::unique removes only neighbouring repeats.
void sortUnique(std::vector<std::uint32_t>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

bool containsId(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Every id of `wanted` (ascending) in `have` (ascending): one merge walk.
bool coversSorted(const std::vector<std::uint32_t>& have, const std::vector<std::uint32_t>& wanted) {
    // h never moves back, which is why both lists must ascend. With have {3, 7, 9} and wanted {7,
    // 8}, 7 matches, then 8 stops at 9 and fails. An empty wanted list is covered.
    auto h = have.begin();
    for (std::uint32_t id : wanted) {
        while (h != have.end() && *h < id) ++h;
        if (h == have.end() || *h != id) return false;
    }
    return true;
}

} // namespace

// A later 0x707 overwrites an earlier one, and without any the paint stays all zero. A word of
// 0x00332211 gives the bytes 0x11, 0x22, 0x33.
std::array<std::uint8_t, 12> paintFromTrace(const CallTrace& trace) {
    std::array<std::uint8_t, 12> paint{};
    for (const CommandRecord& c : trace.commands) {
        if (c.code != 0x707) continue;
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 3; ++j) paint[3 * i + j] = static_cast<std::uint8_t>(word(c, i) >> (8 * j));
    }
    return paint;
}

// The first 0xB01 names the car; its variant counts only when the last 0xB00 has a nonzero word 2,
// and is 0 otherwise.
std::optional<MenuCarPlan> turntablePlanFromTrace(const CallTrace& trace) {
    const CommandRecord* car = firstCommand(trace, 0xB01);
    if (car == nullptr) return std::nullopt;
    const CommandRecord* row = lastCommand(trace, 0xB00);
    const bool variant = row != nullptr && row->words[2] != 0;
    MenuCarPlan plan;
    plan.cars = {word(*car, 0)};
    plan.variants = {variant ? word(*car, 1) : 0u};
    plan.paint = paintFromTrace(trace);
    plan.marked = 1;
    return plan;
}

// The order sets the priority when a trace holds several of these commands: 0xB01, then 0x904,
// then the list of 0x704.
std::optional<MenuCarPlan> carPlanFromTrace(const CallTrace& trace) {
    if (auto plan = turntablePlanFromTrace(trace)) return plan;
    if (const CommandRecord* one = firstCommand(trace, 0x904)) {
        MenuCarPlan plan;
        plan.cars = {word(*one, 0)};
        plan.variants = {word(*one, 1)};
        plan.paint = paintFromTrace(trace);
        plan.marked = 1;
        return plan;
    }
    if (const CommandRecord* list = firstCommand(trace, 0x704)) {
        MenuCarPlan plan;
        plan.group = word(*list, 1);
        appendCounted(*list, 2, plan.cars);
        plan.paint = paintFromTrace(trace);
        // The numbers of every 0x708, in trace order, ascending without
        // repeats: the k-th goes with the k-th car.
        for (const CommandRecord& c : trace.commands)
            if (c.code == 0x708) appendCounted(c, 1, plan.variants);
        sortUnique(plan.variants);
        return plan;
    }
    return std::nullopt;
}

// The only source of a plan with a turntable. Variants stay empty, which menuCarRequests reads as
// variant 0.
std::optional<MenuCarPlan> singleCarPlanFromTrace(const CallTrace& trace) {
    const CommandRecord* c = firstCommand(trace, 0x301);
    if (c == nullptr) return std::nullopt;
    MenuCarPlan plan;
    plan.cars = {word(*c, 0)};
    plan.turntable = MenuTurntable{word(*c, 1), word(*c, 2), c->words[3] != 0};
    plan.paint = paintFromTrace(trace);
    return plan;
}

// Engine ids come from two commands; 0x902 is shared with the awards, and its word 0 tells them
// apart: 16 here, 18 or 19 in awardIdsFromTrace.
std::vector<std::uint32_t> engineIdsFromTrace(const CallTrace& trace) {
    std::vector<std::uint32_t> ids;
    for (const CommandRecord& c : trace.commands) {
        if (c.code == 0x705) ids.push_back(word(c, 3));
        if (c.code == 0x902 && c.words[0] == 16) ids.push_back(word(c, 2));
    }
    sortUnique(ids);
    return ids;
}

std::vector<std::uint32_t> awardIdsFromTrace(const CallTrace& trace) {
    std::vector<std::uint32_t> ids;
    for (const CommandRecord& c : trace.commands) {
        if (c.code == 0x802) ids.push_back(word(c, 0));
        if (c.code == 0x902 && (c.words[0] == 18 || c.words[0] == 19)) ids.push_back(word(c, 2));
    }
    sortUnique(ids);
    return ids;
}

// Wanted ids move to the newest end, then the oldest others go until the cap is met: {1, 2, 3, 4}
// with {2, 5} and cap 4 becomes {3, 4, 2, 5}. Wanted ids are never dropped, so more of them than
// the cap leaves the result over it.
std::vector<std::uint32_t> rememberIds(std::vector<std::uint32_t> memory, const std::vector<std::uint32_t>& wanted,
                                       std::size_t cap) {
    std::erase_if(memory, [&](std::uint32_t id) { return containsId(wanted, id); });
    memory.insert(memory.end(), wanted.begin(), wanted.end());
    for (std::size_t i = 0; i < memory.size() && memory.size() > cap;) {
        if (containsId(wanted, memory[i]))
            ++i;
        else
            memory.erase(memory.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return memory;
}

std::vector<std::uint32_t> unionSortedIds(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::vector<std::uint32_t> ids = a;
    ids.insert(ids.end(), b.begin(), b.end());
    sortUnique(ids);
    return ids;
}

bool samePlanBase(const MenuCarPlan& a, const MenuCarPlan& b) {
    return a.cars == b.cars && a.group == b.group && a.paint == b.paint && a.turntable == b.turntable &&
           a.variants == b.variants && a.marked == b.marked;
}

// Not symmetric: the set may hold engines and awards beyond those wanted.
bool planCovers(const MenuCarPlan& set, const MenuCarPlan& wanted) {
    return samePlanBase(set, wanted) && coversSorted(set.engines, wanted.engines) &&
           coversSorted(set.awards, wanted.awards);
}

// An active turntable leaves the spare alone. Otherwise the spare is swapped in only if it covers
// the wanted plan and the current set does not; a null current counts as not covering.
SpareAction carSetReadiness(const MenuCarPlan& spare, const MenuCarPlan* current, const MenuCarPlan& wanted) {
    if (wanted.turntable && wanted.turntable->active) return SpareAction::leave;
    if (!planCovers(spare, wanted) || (current != nullptr && planCovers(*current, wanted))) return SpareAction::drop;
    return SpareAction::swapIn;
}

bool turntableWaits(const MenuCarPlan& toBuild, const MenuCarPlan* current) {
    return toBuild.turntable && toBuild.turntable->active && current != nullptr && !current->turntable;
}

// Paint and variants may still differ between the two.
bool sameCarsMarked(const MenuCarPlan& a, const MenuCarPlan& b) {
    return a.marked != 0 && b.marked != 0 && a.cars == b.cars;
}

std::optional<MenuCarPlan> menuPlanFromTrace(const CallTrace& trace, PlanMemory& memory) {
    if (trace.commands.empty()) return std::nullopt;
    const std::optional<MenuCarPlan> car = carPlanFromTrace(trace);
    if (car) {
        // Ids gathered for other cars or another paint must not carry over into this plan.
        if (!memory.hasPlan || !samePlanBase(memory.plan, *car)) {
            memory.engineMemory.clear();
            memory.awardMemory.clear();
        }
        memory.plan = *car;
        memory.hasPlan = true;
    }
    const std::vector<std::uint32_t> wantedAwards = awardIdsFromTrace(trace);
    const std::optional<MenuCarPlan> single = car ? std::nullopt : singleCarPlanFromTrace(trace);

    // Awards alone make a plan only when no car command is present. A trace with neither cars nor
    // awards, such as one that only names an engine, keeps the remembered cars if there are any.
    PlanKind kind = PlanKind::awardsOnly;
    if (single)
        kind = PlanKind::singleCar;
    else if (car || wantedAwards.empty())
        kind = memory.hasPlan ? PlanKind::remembered : PlanKind::none;
    // A change of kind starts both id memories afresh; PlanKind::none is recorded too, so a frame
    // showing nothing also breaks the run.
    if (kind != memory.lastKind) {
        memory.engineMemory.clear();
        memory.awardMemory.clear();
        memory.lastKind = kind;
    }

    MenuCarPlan plan;
    switch (kind) {
        case PlanKind::none:
            return std::nullopt;
        case PlanKind::remembered:
            plan = memory.plan;
            memory.engineMemory =
                rememberIds(std::move(memory.engineMemory), engineIdsFromTrace(trace), kRememberedIds);
            // The memory is ordered by age, so the union also gives the ascending order
            // coversSorted needs.
            plan.engines = unionSortedIds(memory.plan.engines, memory.engineMemory);
            break;
        case PlanKind::singleCar:
            plan = *single;
            break;
        case PlanKind::awardsOnly:
            break;
    }
    memory.awardMemory = rememberIds(std::move(memory.awardMemory), wantedAwards, kRememberedIds);
    plan.awards = memory.awardMemory;
    // Only the copy is sorted; sorting awardMemory itself would lose which id is oldest.
    std::sort(plan.awards.begin(), plan.awards.end());
    return plan;
}

} // namespace varnel::host
