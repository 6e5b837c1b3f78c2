#include "support/menu_exe_garage.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace varnel::test::menu {

namespace {

// Texts in slots of `size` bytes from `first` on; a text must leave its slot's NUL.
void putGarageSlots(SyntheticDisc& disc, std::uint32_t first, std::uint32_t size,
                    const std::vector<const char*>& texts) {
    for (std::uint32_t i = 0; i < texts.size(); ++i) {
        if (std::string(texts[i]).size() + 1 > size)
            throw std::logic_error(std::string("the garage text '") + texts[i] + "' is longer than its slot");
        disc.putString(first + size * i, texts[i]);
    }
}

} // namespace

void addSyntheticGarageExe(SyntheticDisc& disc) {
    // The menu: five entries of ten bytes, their descriptions and the title.
    putGarageSlots(disc, 0x30C030, 10, {"BY KIND", "ALL CARS", "TROPHIES", "RIBBONS", "BACK"});
    putGarageSlots(disc, 0x32DC80, 32,
                   {"YOUR CARS ONE KIND AT A TIME", "EVERY CAR YOU HAVE WON", "THE TROPHIES ON THE SHELF",
                    "THE RIBBONS ON THE WALL", "BACK TO THE CAREER"});
    putGarageSlots(disc, 0x334118, 8, {"%s"});
    putGarageSlots(disc, 0x32DD20, 16, {"GARAGE"});
    // The viewers' headings and their second line.
    putGarageSlots(disc, 0x32DD30, 16, {"ALL CARS"});
    putGarageSlots(disc, 0x32DD40, 24, {"START MAKES IT YOURS"});
    putGarageSlots(disc, 0x32DD58, 16, {"TROPHIES"});
    putGarageSlots(disc, 0x32DD68, 16, {"RIBBONS"});
    putGarageSlots(disc, 0x32DD78, 16, {"CARS BY KIND"});
    // The three kinds' names (nine bytes each).
    putGarageSlots(disc, 0x32E1E0, 9, {"COUPES", "SALOONS", "SPECIALS"});
    // The loading mark: its format and its four steps.
    putGarageSlots(disc, 0x32DBE0, 16, {"LOADING %d"});
    const std::uint8_t steps[4] = {1, 2, 3, 4};
    disc.putBytes(0x334110, steps);

    // The turns (rate, limit and period, in radians): the shown item, the
    // item leaving to the left and to the right, then the three car slots;
    // the slots' heights.
    struct Turn {
        std::uint32_t rate, limit, period;
    };
    for (const Turn t :
         {Turn{0x333750, 0x333754, 0x333758}, Turn{0x33375C, 0x333760, 0x333764}, Turn{0x333768, 0x33376C, 0x333770},
          Turn{0x333778, 0x33377C, 0x333780}, Turn{0x333784, 0x33378C, 0x333790}, Turn{0x333794, 0x33379C, 0x3337A0}}) {
        disc.putFloat(t.rate, 0.02f);
        disc.putFloat(t.limit, 3.14159274f);
        disc.putFloat(t.period, 6.28318548f);
    }
    for (const std::uint32_t height : {0x333774u, 0x333788u, 0x333798u}) disc.putFloat(height, 0.0f);
    // The camera's steps (with a stick, then with the buttons) and its two
    // base distances, the kind viewer's and the other viewers'. The camera
    // turns about the shown item's place (2000 deep) and looks along its
    // forward row; the base distance with the player's zoom added is where
    // it stands along that row from the place: negative, so the camera
    // stands before the item and faces it, 130 off for a car and 90 for
    // an engine or an award.
    const std::vector<std::pair<std::uint32_t, float>> camera = {
        {0x3337A4, 0.25f}, {0x3337A8, 0.25f}, {0x3337AC, 0.02f}, {0x3337B0, 0.02f},   {0x3337B4, 0.25f},
        {0x3337B8, 0.25f}, {0x3337BC, 0.02f}, {0x3337C0, 0.02f}, {0x3337C4, -130.0f}, {0x3337C8, -90.0f},
    };
    for (const auto& [address, value] : camera) disc.putFloat(address, value);
}

} // namespace varnel::test::menu
