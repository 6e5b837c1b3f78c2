#pragma once
// The career's factory: a menu of up to four entries read from the
// executable (their ids, count and target states), and the working states
// they open: the team's two names typed on the name grid, the colour scheme,
// the two-digit number on its drums, and the car customisation where an
// owned car's variant, colour set, scheme and part colours are chosen with
// the palette or adjusted component by component. Every change is made in
// the career record; the customisation can throw its changes away.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// The entries shown: their ids by position and their count (at most 4 read
// from the executable, whatever it says).
struct FactoryEntries {
    std::array<std::int32_t, 4> ids{};
    std::int32_t count = 0;
};
FactoryEntries factoryEntryList(kit::Kit& kit);
// The id at the selected position: position 0 for a selection of 5 or more.
std::int32_t factorySelectedId(const kit::Kit& kit, const FactoryEntries& entries);

MenuResult factory(kit::Kit& kit, std::size_t row);
// The answer of a state not ported: group 3, screen 22, the state in the detail word.
MenuResult factoryNotPorted(std::uint32_t state);

// ---- the menu and the three small working states
void drawFactoryMenu(kit::Kit& kit, const FactoryEntries& entries);
MenuResult factoryNameStep(kit::Kit& kit, std::size_t row);
MenuResult factoryChoiceStep(kit::Kit& kit);
// The dimmed bands over the tiled backdrop, at the state's own sites.
void drawFactoryBackdrop(kit::Kit& kit, std::uint32_t site);
MenuResult factoryNumberStep(kit::Kit& kit, std::size_t row);

// The number's record in the factory's pool: its stage (0 set-up, 1 running,
// 2 left), a spare word, its step (0 fade-in, 1 input, 2 fade-out), the
// cursor (0 none, 1 tens, 2 units) and the value; then the animators of the
// bar, the two box highlights and the two drum rolls.
struct NumberRecord {
    std::int32_t stage = 0;
    std::int32_t spare = 0;
    std::int32_t step = 0;
    std::int32_t cursor = 0;
    std::int32_t value = 0;
    std::array<kit::Animator, 5> animators{};
};
// The number's input: true when it was decided or cancelled.
bool numberInput(kit::Kit& kit, NumberRecord& record);
void drawNumberPage(kit::Kit& kit, const NumberRecord& record);
// One glyph of the letter meshes: the glyph routine's record, then its command.
void drawMeshGlyph(kit::Kit& kit, std::uint32_t site, std::int32_t glyph, std::uint32_t colour, float x, float y,
                   float scale, float offset, float depth);

// ---- the car customisation
struct OwnedCars {
    std::array<std::int32_t, 18> cars{};
    std::array<std::int32_t, 18> codes{};
    std::int32_t count = 0;
};
// The cars 0..17 the career owns (ownership byte above 1, not the third of
// a triple), in order, with their car codes (0 without the car table).
OwnedCars ownedCarList(const kit::Kit& kit);
struct OwnedCar {
    std::int32_t car = 0;
    bool found = false;
};
OwnedCar ownedCarAt(const kit::Kit& kit, std::int32_t position);

// The customisation's record in the factory's pool.
struct CustomisePage {
    std::int32_t type = 0; // 0 the main menu, 1..6 its sub-pages
    std::int32_t savedPart = 0;
    std::int32_t part = 0; // 0..3, 100 while no part is chosen
    std::int32_t column = 0;
    std::int32_t row = 0; // the palette's row, or the adjusted component
    std::array<std::uint8_t, 76> snapshot{};
    std::uint8_t savedVariant = 0;
    std::uint8_t savedSecondVariant = 0;
    std::uint8_t savedSet = 0;
    std::uint8_t savedScheme = 0;
    std::array<std::array<std::array<std::uint8_t, 3>, 4>, 3> savedSets{};
};
MenuResult factoryCustomiseStep(kit::Kit& kit, std::size_t row);
void showChosenCar(kit::Kit& kit);
// The save image's bytes 104..179 (the cars, the number, the variants, the
// colour sets) into the page, and back into the career.
void takeCustomiseSnapshot(kit::Kit& kit, CustomisePage& page);
void revertCustomisation(kit::Kit& kit, const CustomisePage& page);
void saveColourSet(kit::Kit& kit, CustomisePage& page);
void customiseSubPage(kit::Kit& kit, CustomisePage& page);

// ---- the customisation's drawing
void drawCustomiseHeader(kit::Kit& kit, std::int32_t carCode);
void drawCustomisePage(kit::Kit& kit, std::int32_t type);
void turntableCommands(kit::Kit& kit);
void drawPartList(kit::Kit& kit, std::uint32_t site, std::int32_t part, std::int32_t t);
void drawPaletteGrid(kit::Kit& kit, std::uint32_t site, std::int32_t column, std::int32_t row);
void drawAdjustPanel(kit::Kit& kit, std::int32_t part, std::int32_t component);
void drawColourSets(kit::Kit& kit);
void fadePanelWords(kit::Kit& kit, std::uint32_t site);
// A component byte as the panel shows it: 0 at 20, 100 at 200.
std::int32_t componentPercent(std::int32_t byte);

} // namespace varnel::ui::menu::screens
