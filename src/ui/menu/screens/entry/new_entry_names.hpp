#pragma once
// The new career's names, colour scheme and save question: the first and
// the second name typed on the character grid, one of four colour schemes,
// the confirmation page, and whether to save to the memory card; every way
// forward ends at the status report's welcome card.

#include "ui/menu/kit/kit.hpp"
#include "ui/menu/screens/card/card_save.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

MenuResult newEntryNames(kit::Kit& kit, std::size_t row);
// State 0: the names as they were kept in the pool, the default names into an
// empty career.
void beginNameEntry(kit::Kit& kit, std::uint32_t* pool);
void drawNamesConfirm(kit::Kit& kit);
void saveQuestionStep(kit::Kit& kit);

// The new entry's own backdrop behind the card's pages.
inline constexpr std::int32_t kEntryCardBackdrop = 0x1FFFE40;
// One frame of the card's save flow on the memory card row's pool, with the
// new entry's backdrop; not ported when the registry has no such row. The
// memory card screen's own ways out (its screen changes and message) are not
// taken: the new entry goes on to the status report itself.
CardRunResult runCardSaveFromEntry(kit::Kit& kit);

} // namespace varnel::ui::menu::screens
