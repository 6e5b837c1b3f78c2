// The cars a menus' car set asks the car models' reader for.
#include "host/menu_scene/car_requests.hpp"

#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::host::live {
namespace {

TEST(CarRequests, ModelsVariantsAndPaint) {
    test::SyntheticDisc disc;
    const std::uint32_t table = carTableAddress(disc.row());
    // Rows are 12 bytes long and begin with a 16-bit model number, so car id 3 names model 13.
    for (std::uint32_t id = 0; id < 4; ++id) disc.put16(table + 12 * id, static_cast<std::uint16_t>(10 + id));
    const assets::ExecutableImage image = disc.executableImage();

    struct Case {
        const char* name;
        std::vector<std::uint32_t> cars, variants, models, wantVariants;
    };
    const Case cases[] = {
        {"extra variants are ignored", {3, 1}, {2, 1, 0}, {13, 11}, {2, 1}},
        {"a number above 2 names no body variant: the car stands in its first",
         {3, 1, 2},
         {2, 3, 1},
         {13, 11, 12},
         {2, 0, 1}},
        {"missing variants are 0", {0, 2, 3}, {2}, {10, 12, 13}, {2, 0, 0}},
        {"no cars", {}, {1}, {}, {}},
    };
    for (const Case& c : cases) {
        MenuCarPlan plan;
        plan.cars = c.cars;
        plan.variants = c.variants;
        plan.paint = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        const auto requests = menuCarRequests(plan, image, disc.row());
        ASSERT_TRUE(requests.ok) << c.name << ": " << requests.error;
        ASSERT_EQ(requests.value.size(), c.cars.size()) << c.name;
        // Requests keep the plan's order, and variants pair with cars by position, not by id.
        for (std::size_t k = 0; k < c.cars.size(); ++k) {
            const CarRequest& r = requests.value[k];
            EXPECT_EQ(r.model, c.models[k]) << c.name << k;
            EXPECT_EQ(r.variant, c.wantVariants[k]) << c.name << k;
            // The request carries the plan's paint together with a colour of -1, for every car
            // alike.
            EXPECT_EQ(r.colour, -1);
            EXPECT_EQ(r.paint, plan.paint);
            EXPECT_EQ(r.flag, 1);
        }
    }
    const assets::LineUpEntry entry = lineUpEntryOf({12, 1, -1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, 1});
    EXPECT_EQ(entry.model, 12);
    EXPECT_EQ(entry.variant, 1);
    EXPECT_EQ(entry.colour, -1);
    // The twelve paint bytes split into triples, so triple 3 holds bytes 9 to 11, which are 10, 11
    // and 12.
    EXPECT_EQ(entry.ownColours.colours[3], (std::array<std::uint8_t, 3>{10, 11, 12}));
}

TEST(CarRequests, ARowOutsideTheExecutableFailsAfterEveryCar) {
    test::SyntheticDisc disc;
    const std::uint32_t table = carTableAddress(disc.row());
    disc.put16(table, 10);
    const assets::ExecutableImage image = disc.executableImage();
    MenuCarPlan plan;
    // The middle id puts its row 12 * 0x10000000 = 0xC0000000 bytes past the table's start. Car 0
    // on either side has a good row, which shows that one bad row fails the whole request, not
    // just its own car.
    plan.cars = {0, 0x10000000u, 0};
    const auto requests = menuCarRequests(plan, image, disc.row());
    ASSERT_FALSE(requests.ok);
    // Only the start is compared, since the rest is the lower layer's text.
    EXPECT_EQ(requests.error.rfind("the car table: ", 0), 0u) << requests.error;
}

} // namespace
} // namespace varnel::host::live
