#pragma once
// The menus' sound from the disc: their sound tables out of the boot
// executable, the group records of the banks the screens load, the music
// player's banks and DJ clips (optional: a failure leaves them out and is
// kept as the MenuSound's music player notice), and the samples of them all.

#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "core/outcome.hpp"
#include "host/menu_sound/menu_sound.hpp"

#include <filesystem>
#include <memory>

namespace varnel::host {

// Opens the game from the disc path itself (no mod folders); its failures
// begin "the menus' sound: ".
core::Outcome<std::unique_ptr<MenuSound>> loadMenuSound(const std::filesystem::path& disc);

// Everything after the opening, for a game already open.
core::Outcome<std::unique_ptr<MenuSound>> loadMenuSoundTables(const assets::GameFiles& game,
                                                              const assets::ExecutableImage& executable);

} // namespace varnel::host
