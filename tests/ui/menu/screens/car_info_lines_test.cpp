// The car choice's pages: the car page's info line that counts the model's
// gears, by the model row's small index; the version step's notes of the
// car in the career record; the confirmation page's closing mark.

#include "ui/menu/screens/car_pages.hpp"
#include "ui/menu/screens/car_selection.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace varnel::ui::menu::screens {
namespace car_info_lines_test {

using test::menu::MenuHarness;

// Class 2 of the free run with cars 18 and 19 won, car 18 (model 8) at the
// cursor; the step and its page counter as given.
struct InfoRig {
    MenuHarness h;
    std::size_t row = findScreenRowByName("select_car");

    InfoRig(std::uint32_t step, std::uint8_t modelIndex) {
        h.kit.writeHalfAt(0x1E2D14C, 2);
        h.career.carState[18] = 2;
        h.career.carState[19] = 2;
        h.exe.setByte(kCarTable + 12 * 18 + 2, 8);
        h.exe.setByte(carModelRow(8) + 35, modelIndex);
        h.kit.setUpCarChoice(row, {3, 0, 0});
        h.work.word(2) = step;
        h.work.word(7) = 300;
        h.work.word(10) = 1;
    }
    void frame() {
        h.newFrame();
        selectCar(h.kit, row);
    }
};

// The third line is format 0x32C510 with entry i of {4, 5, 6, 7, 3, 1, 2},
// i the model row's byte at +35; a byte outside 0..6 reads entry 0.
TEST(CarInfoLines, TheGearsLineTakesItsEntryByTheModelsIndex) {
    for (const auto& [index, gears] : {std::pair{0, 4u}, std::pair{1, 5u}, std::pair{3, 7u}, std::pair{4, 3u},
                                       std::pair{6, 2u}, std::pair{7, 4u}, std::pair{200, 4u}}) {
        InfoRig rig(7, static_cast<std::uint8_t>(index));
        rig.frame();
        std::vector<std::vector<std::uint32_t>> lines;
        for (const kit::CallRecord& r : rig.h.recordsOf(kit::kinds::drawText)) {
            const auto f = rig.h.formatOf(static_cast<std::uint32_t>(r.args[3]));
            if (f && f->format == 0x32C510) {
                EXPECT_EQ((std::vector<std::int32_t>{r.args[0], r.args[1], r.args[2]}),
                          (std::vector<std::int32_t>{5, 194, 80}));
                lines.push_back(f->values);
            }
        }
        EXPECT_EQ(lines, (std::vector<std::vector<std::uint32_t>>{{gears}})) << "index " << index;
    }
}

// The version step writes the car of the cursor and its version into the
// career's 16-bit value at byte 130, and byte 128 := 0xFF when the list-A
// car at that place is won (status 2 or more), else 0. The grand prix's
// class 1 takes the cars whose status is 1 or more (car 1 here, one
// version), so an open car that is not won is chosen too.
TEST(CarInfoLines, TheVersionStepNotesTheCarAndWhetherItIsWon) {
    for (const std::uint8_t status : {std::uint8_t{1}, std::uint8_t{2}}) {
        MenuHarness h;
        const std::size_t row = findScreenRowByName("select_car");
        h.kit.writeHalfAt(0x1E2D14C, 1);
        h.career.carState[1] = status;
        h.career.carWon = 0x55;
        h.kit.setUpCarChoice(row, {0, 0, 0});
        h.work.word(2) = 8;
        h.work.word(7) = 300;
        h.work.word(10) = 1;
        h.newFrame();
        selectCar(h.kit, row);
        EXPECT_EQ(h.work.word(473), 12u) << "one version";
        EXPECT_EQ(h.career.lastCar, 1u);
        EXPECT_EQ(h.career.carWon, status == 2 ? 0xFFu : 0u) << "status " << int{status};
    }
}

// The confirmation page ends with its mark: format 0x333F30 alone in letter
// meshes, flags 0xB000, at (480.0, 126.0), size 1.25.
TEST(CarInfoLines, TheConfirmationPageEndsWithItsMark) {
    InfoRig rig(10, 0);
    rig.frame();
    std::vector<kit::CallRecord> marks;
    for (const kit::CallRecord& r : rig.h.recordsOf(kit::kinds::drawLetters)) {
        const auto f = rig.h.formatOf(static_cast<std::uint32_t>(r.args[0]));
        if (f && f->format == 0x333F30) marks.push_back(r);
    }
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(rig.h.formatOf(static_cast<std::uint32_t>(marks[0].args[0]))->values.empty());
    EXPECT_EQ(marks[0].args[1], 0xB000);
    EXPECT_EQ(std::bit_cast<float>(marks[0].args[16]), 480.0f);
    EXPECT_EQ(std::bit_cast<float>(marks[0].args[17]), 126.0f);
    EXPECT_EQ(std::bit_cast<float>(marks[0].args[18]), 1.25f);
}

} // namespace car_info_lines_test
} // namespace varnel::ui::menu::screens
