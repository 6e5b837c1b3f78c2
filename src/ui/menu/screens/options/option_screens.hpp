#pragma once
// The game's options: the list of the seven entries, and the screens it opens
// without resetting the work words: sound set-up, screen position, brightness
// and the music player's choice. Each screen keeps the options header on
// screen with its own entry raised into the title row and hands control back
// to the list (state 2, phase 1, the cursor on its entry) when it fades out.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// The options list; it goes back to the main menu when work word 26 is 2,
// else to the mode carousel.
MenuResult optionsMenu(kit::Kit& kit, std::size_t row);
// The three sound levels (0..14) and the output choice of the career record,
// applied at once; cancel restores the four bytes kept on arrival.
MenuResult soundSetup(kit::Kit& kit, std::size_t row);
// The picture's offsets (-16..16 in steps of 2), kept in the row's pool and
// written into the career record on decide.
MenuResult screenPosition(kit::Kit& kit, std::size_t row);
// A test pattern; decide or cancel leaves and nothing changes.
MenuResult brightness(kit::Kit& kit, std::size_t row);
// One of three entries; the choice leaves the menus with exit code 2 and the
// choice in the word after it, for the host's music player.
MenuResult musicPlayer(kit::Kit& kit, std::size_t row);

// Whether the player's pad can be set up: it is there (presence word at least
// 1) and its set-up word is 110.
bool optionPadPresent(const kit::Kit& kit, std::size_t player);
// Back to the options list with the cursor on the entry.
void backToOptions(kit::Kit& kit, std::uint32_t site, std::int32_t entry);

} // namespace varnel::ui::menu::screens
