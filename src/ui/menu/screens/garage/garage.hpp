#pragma once
// The garage: what the current career owns, shown on the menus' 3D scene.
// A menu of five entries leads through loading states (pictures, picture
// sets, car models) to viewers in which the player turns between the cars
// of one kind, all owned cars, or the two sets of owned items; Start in a
// car viewer makes the shown car the career's current car and plays its
// career panel before going back to the viewer. Also the loading mark and
// the picture-set request the factory shares.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// What the career owns, rebuilt from the record every frame.
struct GarageList {
    std::array<std::uint32_t, 27> kindCars{}; // owned cars of the chosen kind, in order
    std::uint32_t kindCount = 0;
    std::array<std::uint32_t, 27> ownedCars{};
    std::uint32_t ownedCount = 0;
    std::uint32_t kindsWithCars = 0;        // of the three kinds
    std::array<std::int32_t, 3> carKinds{}; // the kinds with cars, in order
    std::array<std::uint32_t, 8> firstItems{};
    std::uint32_t firstCount = 0;
    std::array<std::uint32_t, 8> secondItems{};
    std::uint32_t secondCount = 0;
};

// The kind of car j: 0 and 1 for the cars below 18 by j mod 3 (2 is no
// kind, -1), 2 for the cars from 18 on.
std::int32_t garageCarKind(std::uint32_t j);
// The list of the career record for the kind (any other kind lists no kind
// cars): a car is owned when its status byte is above 1 (signed), an item
// when its flag is 1.
GarageList buildGarageList(const career::CareerRecord& record, std::int32_t kind);

// The first eight words of the garage row's pool.
struct GaragePool {
    std::uint32_t progress = 0;   // items of a load done
    std::uint32_t loaded = 0;     // items the viewer turns between
    std::uint32_t subStep = 0;    // of a load
    std::uint32_t viewerOpen = 0; // cleared when a viewer closes
    float rowX = 0.0f;            // the 3D row's eased x
    std::uint32_t pictureStep = 0;
    std::array<std::uint32_t, 2> panelSteps{};
};

MenuResult garage(kit::Kit& kit, std::size_t row);

// ---- the routines
// The menu (state 0), the kind choice (state 1), a viewer (16..19) and the
// career panel states (20..27).
void garageMenuStep(kit::Kit& kit, const GarageList& list, GaragePool& pool);
// The kind choice lists the kinds the career has cars of: entry i is the
// i-th of them (an entry past them names itself).
std::int32_t garageKindOfEntry(const GarageList& list, std::int32_t entry);
void garageCategoryStep(kit::Kit& kit, const GarageList& list);
void drawGarageCategories(kit::Kit& kit, const GarageList& list);
void garageViewStep(kit::Kit& kit, const GarageList& list, GaragePool& pool);
void garageShowStep(kit::Kit& kit, GaragePool& pool);
void garageMusic(kit::Kit& kit);

// The picture sets of the car view, asked for in two steps: 1 when both
// are in, else 0.
std::int32_t loadCarViewPictures(kit::Kit& kit, std::uint32_t& step);
// The loading mark: the format with the mark character the frame counter
// picks out of four, at (428, 317).
void drawBusyMark(kit::Kit& kit, std::uint32_t format, std::uint32_t characters, std::uint32_t site);

void drawGarage(kit::Kit& kit, GaragePool& pool, const GarageList& list, std::uint32_t loaded);
void drawGarageMenu(kit::Kit& kit);
void drawGarageItems(kit::Kit& kit, const GarageList& list, std::uint32_t loaded);
// The camera angles turned with the pad in the viewers, the row's x eased
// toward the cursor, and in the viewers the camera command.
void garageCamera(kit::Kit& kit, GaragePool& pool, std::int32_t step);
// Command 0x704 with at most six of the kind's cars, then the colours.
void garageListCommand(kit::Kit& kit, const GarageList& list, std::uint32_t count);
void garageCarCommands(kit::Kit& kit, const GarageList& list, std::int32_t a, std::int32_t slot,
                       const std::array<std::uint32_t, 2>& sites);
void garageMarkCommand(kit::Kit& kit, std::uint32_t site, std::int32_t index);
void garageItemCommand(kit::Kit& kit, std::uint32_t site, std::int32_t state, std::int32_t index, std::int32_t value,
                       float x, float y, float angle);
// rate x frame counter x 0.5, less whole periods while above the limit
// (the three floats at the executable's addresses).
float turnAngle(kit::Kit& kit, std::uint32_t rate, std::uint32_t limit, std::uint32_t period);
// angle less whole periods while above the limit; the garage's viewers and
// the factory's turntable wrap their angles with it.
float wrapTurnAngle(float angle, float limit, float period);
std::int32_t garageItemValue(const kit::Kit& kit, std::int32_t state, const GarageList& list, std::uint32_t index);

} // namespace varnel::ui::menu::screens
