#pragma once
// The new career's names, colour scheme and save question: the first and
// the second name typed on the character grid, one of four colour schemes,
// the confirmation page, and whether to save to the memory card; every way
// forward ends at the status report's welcome card.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

MenuResult newEntryNames(kit::Kit& kit, std::size_t row);
// State 0: the names as they were kept in the pool, the default names into an
// empty career.
void beginNameEntry(kit::Kit& kit, std::uint32_t* pool);
void drawNamesConfirm(kit::Kit& kit);
void saveQuestionStep(kit::Kit& kit);

// One frame of the card save on the memory card row's pool: 0 going on,
// 1 saved, 2 left without saving, -1 not ported.
struct EntryCardRun {
    std::int32_t code = 0;
    bool notPorted = false;
};
EntryCardRun runCardSaveFromEntry(kit::Kit& kit);

} // namespace varnel::ui::menu::screens
