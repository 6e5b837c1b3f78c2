// The menus' car plan read from a frame's commands, and the memory of the
// engines and awards a page showed one after another.
#include "host/menu_scene/car_plan.hpp"

#include "scene_commands.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace varnel::host {
namespace {

using ui::menu::kit::CallTrace;

using scene_test::traceOf;

using Ids = std::vector<std::uint32_t>;

// Each case starts with an empty PlanMemory, so the plan must follow from its one trace. The plans
// compare as a whole, so a field that a command should not touch has to keep its default.
TEST(CarPlan, FromOneTrace) {
    struct Case {
        const char* name;
        CallTrace trace;
        std::optional<MenuCarPlan> plan;
    };
    MenuCarPlan sixCars;
    // The 0x704 command carries a count, a group and then the car ids. Its count of 9 is cut to
    // six cars.
    sixCars.cars = {1, 2, 3, 4, 5, 6};
    sixCars.group = 4;
    // The first 0x708 gives 7 and 2, the second 5, 7 and 2; their union in ascending order is 2,
    // 5, 7.
    sixCars.variants = {2, 5, 7};
    MenuCarPlan noCars;
    noCars.group = 4;
    // Each paint word gives three bytes, lowest first: 0x44332211 yields 0x11, 0x22, 0x33 and its
    // top byte is dropped. The words that are absent leave zeros.
    noCars.paint = {0x11, 0x22, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    MenuCarPlan painted;
    painted.cars = {9};
    painted.paint = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    painted.variants = {3};
    // The mark is expected for cars named by 0x904 or 0xB01, and not for those of 0x704 or 0x301.
    painted.marked = 1;
    MenuCarPlan vsCar;
    vsCar.cars = {8};
    vsCar.variants = {0};
    vsCar.marked = 1;
    MenuCarPlan vsVariant = vsCar;
    // The third number of 0xB00 decides whether the variant from 0xB01 counts: 0 leaves variant 0,
    // while 1 takes the 2. An earlier 0xB00 with 0 does not stop a later one with 1.
    vsVariant.variants = {2};
    MenuCarPlan single;
    single.cars = {5};
    // Of 0x301's numbers the first is the car, and the next two fill the turntable.
    single.turntable = MenuTurntable{3, 12, true};
    MenuCarPlan awards;
    // A 0x902 that begins with 18 names an award in its third number. The one beginning with 17
    // adds nothing to the plan, so 9 is absent.
    awards.awards = {4, 6};

    Case cases[] = {
        {"a count of 9 takes six cars; the 0x708s' numbers, each its count's, ascending without repeats",
         traceOf({{0x708, {2, 7, 2}}, {0x704, {9, 4, 1, 2, 3, 4, 5, 6}}, {0x708, {3, 5, 7, 2}}}), sixCars},
        {"a count of 0 still has its group and paint", traceOf({{0x704, {0, 4}}, {0x707, {0x44332211}}}), noCars},
        {"the second paint wins",
         traceOf({{0x707, {-1, -1, -1, -1}}, {0x904, {9, 3}}, {0x707, {0x030201, 0x060504, 0x090807, 0x0C0B0A}}}),
         painted},
        {"the VS car page's car without its variant", traceOf({{0xB01, {8, 2}}, {0xB00, {0, 0, 0}}}), vsCar},
        {"the VS car page's car with its variant", traceOf({{0xB00, {0, 0, 0}}, {0xB01, {8, 2}}, {0xB00, {0, 0, 1}}}),
         vsVariant},
        {"0x301 alone: the single car", traceOf({{0x301, {5, 3, 12, 7}}}), single},
        {"awards alone: an empty car plan", traceOf({{0x802, {6}}, {0x902, {18, 0, 4}}, {0x902, {17, 0, 9}}}), awards},
        {"neither cars nor awards, nothing remembered", traceOf({{0x705, {0, 0, 0, 3}}}), std::nullopt},
        {"no commands", CallTrace{}, std::nullopt},
    };
    for (Case& c : cases) {
        PlanMemory memory;
        EXPECT_EQ(menuPlanFromTrace(c.trace, memory), c.plan) << c.name;
    }
}

TEST(CarPlan, EnginesShownOneAfterAnother) {
    PlanMemory memory;
    std::optional<MenuCarPlan> plan;
    // The car stays the same in all five frames, so the engines pile up. With room for four, the
    // fifth engine pushes out 3, the oldest.
    for (std::int32_t engine : {3, 5, 7, 9, 11})
        plan = menuPlanFromTrace(traceOf({{0x704, {1, 0, 2}}, {0x705, {0, 0, 0, engine}}}), memory);
    ASSERT_TRUE(plan);
    EXPECT_EQ(memory.engineMemory, (Ids{5, 7, 9, 11}));
    EXPECT_EQ(plan->engines, (Ids{5, 7, 9, 11}));

    // A page that wants six at once keeps all six.
    plan = menuPlanFromTrace(traceOf({{0x704, {1, 0, 2}},
                                      {0x705, {0, 0, 0, 1}},
                                      {0x705, {0, 0, 0, 2}},
                                      {0x902, {16, 0, 4}},
                                      {0x705, {0, 0, 0, 3}},
                                      {0x705, {0, 0, 0, 5}},
                                      {0x705, {0, 0, 0, 6}}}),
                             memory);
    ASSERT_TRUE(plan);
    // Engine 4 comes from the 0x902 that begins with 16, so both commands feed the same list. The
    // limit of four applies to what is remembered, not to what one frame asks for.
    EXPECT_EQ(plan->engines, (Ids{1, 2, 3, 4, 5, 6}));

    // A frame without car commands keeps the remembered plan, and of its
    // engines the newest four once none is wanted.
    plan = menuPlanFromTrace(traceOf({{0x100, {}}}), memory);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->cars, (Ids{2}));
    EXPECT_EQ(plan->engines, (Ids{3, 4, 5, 6}));

    // Another car empties the memories.
    plan = menuPlanFromTrace(traceOf({{0x704, {1, 0, 3}}, {0x705, {0, 0, 0, 8}}}), memory);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->engines, (Ids{8}));
}

TEST(CarPlan, KindChangesEmptyTheMemories) {
    PlanMemory memory;
    auto plan = menuPlanFromTrace(traceOf({{0x704, {1, 0, 2}}, {0x802, {4}}, {0x705, {0, 0, 0, 3}}}), memory);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->awards, (Ids{4}));
    // A page with 0x704 cars is of the remembered kind, even when it shows engines and awards as
    // well.
    EXPECT_EQ(memory.lastKind, PlanKind::remembered);

    plan = menuPlanFromTrace(traceOf({{0x301, {5, 1, 2, 0}}}), memory);
    ASSERT_TRUE(plan);
    EXPECT_EQ(memory.lastKind, PlanKind::singleCar);
    EXPECT_EQ(plan->cars, (Ids{5}));
    EXPECT_TRUE(memory.engineMemory.empty());

    plan = menuPlanFromTrace(traceOf({{0x704, {1, 0, 2}}}), memory);
    ASSERT_TRUE(plan);
    EXPECT_EQ(memory.lastKind, PlanKind::remembered);
    // Car 2 is the car of the first frame again, yet engine 3 and award 4 do not return, because
    // the single car page in between emptied both memories.
    EXPECT_TRUE(plan->engines.empty());
    EXPECT_TRUE(plan->awards.empty());
    EXPECT_TRUE(memory.engineMemory.empty());
    EXPECT_TRUE(memory.awardMemory.empty());
}

TEST(CarPlan, RememberedIds) {
    struct Case {
        Ids memory, wanted, out;
    };
    // Wanted ids move to the end as the newest, and the oldest others go until four are left: {9,
    // 1, 2, 3} with {1, 9} wanted gives {2, 3, 1, 9}. Wanted ids are not cut, so five of them all
    // stay and push out everything older.
    for (const Case& c : {Case{{}, {4}, {4}}, Case{{1, 2, 3, 4}, {5}, {2, 3, 4, 5}}, Case{{1, 2, 3}, {2}, {1, 3, 2}},
                          Case{{1, 2}, {3, 4, 5, 6, 7}, {3, 4, 5, 6, 7}}, Case{{9, 1, 2, 3}, {1, 9}, {2, 3, 1, 9}}}) {
        EXPECT_EQ(rememberIds(c.memory, c.wanted, kRememberedIds), c.out);
    }
    // The inputs need not be sorted, and an id found in both appears once.
    EXPECT_EQ(unionSortedIds({5, 1}, {1, 3}), (Ids{1, 3, 5}));
}

TEST(CarPlan, SetsServingAPlan) {
    MenuCarPlan set;
    set.cars = {1};
    set.engines = {2, 4, 6};
    set.awards = {1};
    MenuCarPlan wanted = set;
    wanted.engines = {4, 6};
    // A set may hold more engines than the plan wants, but each wanted one must be there.
    EXPECT_TRUE(planCovers(set, wanted));
    wanted.engines = {3};
    EXPECT_FALSE(planCovers(set, wanted));
    wanted.engines = {};
    // No engine is wanted here, so the paint alone makes the set unfit.
    wanted.paint[0] = 1;
    EXPECT_FALSE(planCovers(set, wanted));

    MenuCarPlan other = set;
    other.cars = {2};
    // The first plan is swapped in if it covers the third and the second is null or does not cover
    // it. It is dropped if the second already covers the third.
    EXPECT_EQ(carSetReadiness(set, nullptr, set), SpareAction::swapIn);
    EXPECT_EQ(carSetReadiness(set, &other, set), SpareAction::swapIn);
    EXPECT_EQ(carSetReadiness(set, &set, set), SpareAction::drop);
    EXPECT_EQ(carSetReadiness(other, nullptr, set), SpareAction::drop);
    MenuCarPlan turning = set;
    turning.turntable = MenuTurntable{1, 2, true};
    // This is the same mismatch as in the line before the turntable was added, but a wanted
    // turntable leaves the set in place instead of dropping it.
    EXPECT_EQ(carSetReadiness(other, nullptr, turning), SpareAction::leave);

    // Waiting needs a second plan that lacks the wanted turntable; with no second plan, or one
    // that has it, there is nothing to wait for.
    EXPECT_TRUE(turntableWaits(turning, &set));
    EXPECT_FALSE(turntableWaits(turning, nullptr));
    EXPECT_FALSE(turntableWaits(turning, &turning));
    MenuCarPlan marked = set;
    marked.marked = 1;
    EXPECT_TRUE(sameCarsMarked(marked, marked));
    EXPECT_FALSE(sameCarsMarked(marked, set));
}

} // namespace
} // namespace varnel::host
