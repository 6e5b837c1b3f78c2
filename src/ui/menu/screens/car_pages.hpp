#pragma once
// The car selection's pages and the menus' 3D scene beneath them: the page
// of the car, version and gearbox steps with its intro caption, info panels
// and neighbour labels; the camera orbiting the turntable and following the
// cursor; the turntable's slots and the floor grid; the confirmation page;
// and the commands naming the cars the scene shows. State lives in the
// select_car pool (`car_pool`) and in work words.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// Words of the select_car pool.
namespace car_pool {
inline constexpr std::size_t setUp = 0;
inline constexpr std::size_t type = 1;
inline constexpr std::size_t course = 2;
inline constexpr std::size_t second = 3;
inline constexpr std::size_t loadStep = 4;
inline constexpr std::size_t pollCounter = 5;
inline constexpr std::size_t pollRequest = 6;
inline constexpr std::size_t modelSubStep = 7;
inline constexpr std::size_t modelsLoaded = 8;
inline constexpr std::size_t listPosition = 9;
inline constexpr std::size_t firstRequests = 10;
inline constexpr std::size_t secondRequests = 18;
inline constexpr std::size_t fourthRequests = 26;
inline constexpr std::size_t cameraX = 34;
inline constexpr std::size_t followX = 35;
inline constexpr std::size_t cameraTurn = 36;
inline constexpr std::size_t chosenPosition = 37;
inline constexpr std::size_t chosenVersion = 38;
inline constexpr std::size_t flashLevel = 39;
inline constexpr std::size_t flashDirection = 40;
inline constexpr std::size_t gearboxBlend = 41;
inline constexpr std::size_t colourKind = 42;
inline constexpr std::size_t versionValue = 43;
inline constexpr std::size_t gearbox = 44;
inline constexpr std::size_t careerA = 46;
inline constexpr std::size_t careerB = 47;
inline constexpr std::size_t careerColours = 48;
inline constexpr std::size_t colours = 54;
inline constexpr std::size_t used = 70;
} // namespace car_pool

// The cars the selection shows (list A) and those whose models must be
// ready (list B, second versions included).
struct CarLists {
    std::array<std::int32_t, 27> a{};
    std::array<std::int32_t, 27> b{};
    std::int32_t countA = 0;
    std::int32_t countB = 0;
};

// The page's form: the car, its version, or its gearbox.
enum class CarPageForm : std::int32_t { car = 1, version = 2, gearbox = 3 };

// The executable's car table (12-byte rows), its per-group rows (24 bytes)
// and per-model rows (46 bytes).
inline constexpr std::uint32_t kCarTable = 0x304A48;
inline constexpr std::uint32_t kCarGroupRows = 0x304B90;
inline constexpr std::uint32_t kCarModelRows = 0x304D89;
inline std::uint32_t carGroupRow(std::int32_t g) { return kCarGroupRows + 24u * static_cast<std::uint32_t>(g); }
inline std::uint32_t carModelRow(std::int32_t m) { return kCarModelRows + 46u * static_cast<std::uint32_t>(m); }

// One frame of the page of steps 7..9: sprite offset a, b the model group
// (car form) or the list position, c the model number, count the choices.
void carPageStep(kit::Kit& kit, std::uint32_t* pool, const CarLists& lists, std::int32_t a, std::int32_t b,
                 std::int32_t c, std::int32_t count, CarPageForm form);
// The orbit camera: true (and command 0x700) from t = 90 on.
bool selectionCameraStep(kit::Kit& kit, std::uint32_t* pool, std::int32_t t, std::int32_t b, CarPageForm form,
                         std::int32_t cursor);
// The turntable's slots, the flash of its opening and the floor grid.
void selectionTurntable(kit::Kit& kit, std::uint32_t* pool, const CarLists& lists, std::int32_t b, std::int32_t c,
                        std::int32_t count, CarPageForm form, std::int32_t cursor);
void drawCarInfoPanel(kit::Kit& kit, std::uint32_t colour, std::int32_t t, std::int32_t g, std::int32_t m);
void drawModelInfoPanel(kit::Kit& kit, std::int32_t t, std::int32_t m, std::int32_t count);
void drawNeighbourLabel(kit::Kit& kit, std::int32_t row, std::uint32_t text);
void drawSelectionGrid(kit::Kit& kit, const std::uint32_t* pool);
void drawGearboxLetters(kit::Kit& kit, std::uint32_t* pool);
// One frame of the full-screen flash: true when it is back at 0.
bool selectionFlashStep(kit::Kit& kit, std::uint32_t& level, std::uint32_t& direction);
void drawCarConfirmation(kit::Kit& kit, std::uint32_t* pool, std::int32_t cursor, std::int32_t g, std::int32_t m,
                         std::int32_t gearbox);
// Commands 0x704, the car colours' 0x707 and 0x708.
void carListCommands(kit::Kit& kit, const std::uint32_t* pool, const CarLists& lists,
                     const std::array<std::int32_t, 27>& modelsB);
// The game's panel drawn over the whole screen at the alpha.
void drawGamePanel(kit::Kit& kit, std::int32_t alpha);

} // namespace varnel::ui::menu::screens
