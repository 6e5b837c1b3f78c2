// The VS car, variant and gearbox pages: the carousel's stops, the career
// number held while the car page runs, the turning car's commands, the
// variant kinds and the gearbox choice.

#include "ui/menu/screens/vs/vs_car_pages.hpp"
#include "ui/menu/screens/vs_pool.hpp"

#include "support/menu_harness.hpp"
#include "vs_pads.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>

namespace varnel::ui::menu::screens {
namespace vs_car_pages_test {

using test::menu::MenuHarness;

using namespace vs_pads;

// State 2 marks a car as owned. The pool is passed by value, yet the writes reach the caller's
// pool, since the copy refers to the same work image.
void own(VsBytes pool, std::int32_t p, std::initializer_list<std::size_t> cars) {
    for (const std::size_t car : cars) pool.setBlock(p, vs_block::cars + car, 2);
}

using Page = std::int32_t (*)(kit::Kit&, VsBytes, std::int32_t);

// Holds the buttons for exactly one frame of the page and then lets go, so the next call doesn't
// see the same press again. The answer is the page's own: 1 once it has been left.
std::int32_t frame(MenuHarness& h, Page page, VsBytes pool, std::int32_t p, std::uint16_t buttons = 0) {
    press(h, p, buttons);
    h.newFrame();
    const std::int32_t answer = page(h.kit, pool, p);
    press(h, p, 0);
    return answer;
}

// From car 0 the search passes car 1, which is not owned, and car 2, which is owned but a second
// version, and stops on 3. The starting car is itself a candidate at the end of the round, so an
// entry with one car gets that car back.
TEST(VsCarousel, StopsOnOwnedCarsButNeverOnSecondVersions) {
    MenuHarness h;
    VsBytes pool{vsPool(h.work)};
    own(pool, 1, {0, 2, 3, 20});
    EXPECT_EQ(nextCarouselCar(pool, 1, 0), 3) << "car 2 is the second version of car 1";
    EXPECT_EQ(nextCarouselCar(pool, 1, 3), 20);
    EXPECT_EQ(nextCarouselCar(pool, 1, 20), 0) << "wraps from 26 to 0";
    EXPECT_EQ(previousCarouselCar(pool, 1, 0), 20) << "wraps from 0 to 26";
    own(pool, 0, {20});
    EXPECT_EQ(nextCarouselCar(pool, 0, 20), 20) << "player 1's own single car, after 26 tries";
}

// All three owned cars are second versions, so a search for the next stop would go round without
// end. The page must stop with a message instead.
TEST(VsCarouselDeathTest, AnEntryOwningOnlySecondVersionsStops) {
    MenuHarness h;
    VsBytes pool{vsPool(h.work)};
    own(pool, 0, {2, 5, 17});
    EXPECT_DEATH(nextCarouselCar(pool, 0, 0), "owns no car the carousel stops on");
    // The car table has rows 0 to 26, so 27 is the first number outside it. The death check above
    // ran in a child process and left this pool as it was.
    pool.setBlock(0, vs_block::car, 27);
    EXPECT_DEATH(vsVariantPage(h.kit, pool, 0), "a car outside the car table's 27 rows");
}

// The page lends the entry's number to the career while it runs: 7 is replaced by 42 on the first
// frame and must be back after either way out. The two ways differ in what reaches the block, as
// only cross stores the car and the colour set.
TEST(VsCarPage, HoldsTheEntrysNumberInTheCareerUntilItIsLeft) {
    for (const std::uint16_t leave : {kCross, kTriangle}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        own(pool, 1, {4, 9});
        // Car 5 is not among the owned cars 4 and 9. The search goes forward from 5, so it finds 9
        // and not 4.
        pool.setBlock(1, vs_block::car, 5);
        pool.setBlock(1, vs_block::number, 42);
        pool.setBlock(1, vs_block::colourSet, 1);
        h.career.countdown = 7;
        frame(h, vsCarPage, pool, 1);
        EXPECT_EQ(pool.word(229), 9u) << "an unowned car shows the next owned one";
        EXPECT_EQ(h.career.countdown, 42) << "the career shows the entry's number";
        // The limit of 40 frames makes a page that doesn't reach its input fail at the check below
        // instead of hanging the run.
        for (int i = 0; i < 40 && pool.byte(vs_at::subState) != 3; ++i) frame(h, vsCarPage, pool, 1);
        ASSERT_EQ(pool.byte(vs_at::subState), 3);
        frame(h, vsCarPage, pool, 1, kDown);
        // Word 230 is the page's working copy. The block still holds set 1 until cross writes the
        // 2 into it.
        EXPECT_EQ(pool.word(230), 2u) << "down steps the colour set";
        EXPECT_EQ(frame(h, vsCarPage, pool, 1, leave), 1);
        EXPECT_EQ(h.career.countdown, 7) << "leaving puts the career's own number back";
        if (leave == kCross) {
            EXPECT_EQ(pool.byte(vs_at::nextState), 10);
            EXPECT_EQ(pool.block(1, vs_block::car), 9);
            EXPECT_EQ(pool.block(1, vs_block::colourSet), 2);
        } else {
            EXPECT_EQ(pool.byte(vs_at::nextState), 8);
            EXPECT_EQ(pool.block(1, vs_block::car), 5) << "cancel keeps the block's car";
        }
    }
}

// The angle goes from 1.0 to 1.01, and the next step to 1.02 passes the limit of 1.015, so 0.5 is
// taken off and it stands near 0.52. Car 3 lies below 18 and has colours to choose; car 21 does
// not, and gets neither the colour command nor the up and down arrows.
TEST(VsCarPage, TheTurningCarWrapsItsAngleAndOnlyPaintedCarsGetColours) {
    for (const std::uint32_t car : {3u, 21u}) {
        MenuHarness h;
        h.exe.setFloat(0x333A3C, 1.0f);
        h.exe.setFloat(0x333A40, 1.015f);
        h.exe.setFloat(0x333A44, 0.5f);
        VsBytes pool{vsPool(h.work)};
        own(pool, 0, {car});
        pool.setBlock(0, vs_block::car, car);
        frame(h, vsCarPage, pool, 0);
        // The page is put straight into its input phase with the counter at 80 and the scene's
        // answer already in word 232, which saves running the frames before it.
        pool.setByte(vs_at::subState, 3);
        pool.setI16(vs_at::pageCounter, 80);
        pool.word(232) = 1;
        frame(h, vsCarPage, pool, 0);
        EXPECT_EQ(std::bit_cast<float>(pool.word(236)), 1.0f) << "the scene answered: the angle starts again";
        frame(h, vsCarPage, pool, 0);
        const float first = std::bit_cast<float>(pool.word(236));
        // The sum is made in double and then rounded to float. The comparison is exact, so adding
        // 0.01f in float could differ in the last bit.
        EXPECT_EQ(first, static_cast<float>(1.0 + 0.01));
        frame(h, vsCarPage, pool, 0);
        EXPECT_EQ(std::bit_cast<float>(pool.word(236)), static_cast<float>(static_cast<double>(first) + 0.01) - 0.5f)
            << "past the limit the step back is taken once";
        EXPECT_EQ(h.commandsOf(0xB00).size(), 1u);
        EXPECT_EQ(h.commandsOf(0x707).size(), car < 18 ? 1u : 0u) << car;
        std::size_t upDown = 0;
        // Directions 0 and 1 are up and down. The left and right arrows for changing the car are
        // left out of the count.
        for (const auto& arrow : h.recordsOf(kit::kinds::drawArrow))
            if (arrow.args[3] == 0 || arrow.args[3] == 1) ++upDown;
        EXPECT_EQ(upDown, car < 18 ? 2u : 0u) << car;
    }
}

// Car 3 has kind 0 and car 22 kind 2, and neither offers a choice: their stored variants 2 and 1
// both end as 0. Car 4 has kind 1 and can be switched between variants 0 and 2.
TEST(VsVariantPage, OffersAChoiceOnlyBetweenTheTwoVersionsOfACar) {
    struct Case {
        std::uint32_t car;
        std::uint32_t stored;
        std::uint32_t kind;
        std::uint32_t afterLeftRight;
    };
    for (const Case c : {Case{3, 2, 0, 0}, Case{4, 0, 1, 2}, Case{22, 1, 2, 0}}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        pool.setBlock(0, vs_block::car, c.car);
        pool.setBlock(0, vs_block::variant, c.stored);
        for (int i = 0; i < 40 && pool.byte(vs_at::subState) != 2; ++i) frame(h, vsVariantPage, pool, 0);
        ASSERT_EQ(pool.byte(vs_at::subState), 2);
        EXPECT_EQ(pool.word(239), c.kind) << c.car;
        // Two presses each way show that the choice stops at its ends. If it wrapped, four presses
        // between two versions would bring car 4 back to 0 instead of leaving it on 2.
        frame(h, vsVariantPage, pool, 0, kLeft);
        frame(h, vsVariantPage, pool, 0, kLeft);
        frame(h, vsVariantPage, pool, 0, kRight);
        frame(h, vsVariantPage, pool, 0, kRight);
        EXPECT_EQ(frame(h, vsVariantPage, pool, 0, kCross), 1);
        EXPECT_EQ(pool.block(0, vs_block::variant), c.afterLeftRight) << c.car;
        EXPECT_EQ(pool.byte(vs_at::nextState), 7);
    }
}

// The choice is held in word 240 and reaches the block only on cross. Left moves it from 1 to 0,
// and the prompt depends on both the car and the gearbox.
TEST(VsGearboxPage, LeftIsAtRightIsMtAndCancelGoesBack) {
    MenuHarness h;
    VsBytes pool{vsPool(h.work)};
    pool.setBlock(1, vs_block::car, 25);
    pool.setBlock(1, vs_block::gearbox, 1);
    for (int i = 0; i < 40 && pool.byte(vs_at::subState) != 2; ++i) frame(h, vsGearboxPage, pool, 1);
    ASSERT_EQ(pool.word(240), 1u);
    frame(h, vsGearboxPage, pool, 1, kLeft);
    EXPECT_EQ(pool.word(240), 0u);
    // The counter is set by hand so that the prompt can be read without running the frames that
    // lead up to it.
    pool.setI16(vs_at::pageCounter, 95);
    frame(h, vsGearboxPage, pool, 1);
    EXPECT_EQ(pool.byte(vs_at::prompt), 59) << "car 25's AT prompt";
    EXPECT_EQ(frame(h, vsGearboxPage, pool, 1, kCross), 1);
    EXPECT_EQ(pool.block(1, vs_block::gearbox), 0);
    EXPECT_EQ(pool.byte(vs_at::nextState), 12);
    // The helper would press the pad of the page's own player, so the pad of player 1 is pressed
    // directly here while the page runs for player 2.
    press(h, 0, kTriangle);
    h.newFrame();
    EXPECT_EQ(vsGearboxPage(h.kit, pool, 1), 1) << "player 1's pad backs player 2 out";
    EXPECT_EQ(pool.byte(vs_at::nextState), 10);
}

// A stored gearbox of 2 is refused in sub-state 0, before it can become the page's choice. The
// message is matched as a pattern, hence the escaped brackets.
TEST(VsGearboxPageDeathTest, AGearboxOtherThanAtOrMtStops) {
    MenuHarness h;
    VsBytes pool{vsPool(h.work)};
    pool.setBlock(0, vs_block::gearbox, 2);
    pool.setByte(vs_at::subState, 0);
    h.newFrame();
    EXPECT_DEATH(vsGearboxPage(h.kit, pool, 0), "a gearbox other than AT \\(0\\) or MT \\(1\\)");
}

} // namespace vs_car_pages_test
} // namespace varnel::ui::menu::screens
