#pragma once
// The loader's small operations on one disc game, each one or two reader
// calls with the step's failure text: the logo, the title, the loading
// screen, the race's HUD art and the race's sound tables.

#include "assets/hud/logo.hpp"
#include "assets/hud/race_hud.hpp"
#include "assets/hud/screens.hpp"
#include "core/outcome.hpp"
#include "load/disc_game.hpp"
#include "replay/race_start.hpp"
#include "sim/sound/sound_tables.hpp"

#include <cstdint>
#include <vector>

namespace varnel::load {

struct LogoData {
    assets::LogoFile file;
    assets::LogoConstants words;
    assets::LogoScene scene;
};

struct TitleData {
    assets::TitleSprites words;
    std::vector<assets::TransferPicture> pictures;
};

using LoadingScreenData = assets::LoadingScreen;

// Failures: "the logo's file: ", "the logo's words: " or "the logo's scene
// words: " and the cause.
core::Outcome<LogoData> logo(DiscGame& game);
// Failure: "the title's words: " and the cause; the pictures' own text
// passes up unchanged.
core::Outcome<TitleData> title(const DiscGame& game);
// The loading screen reader's result unchanged.
core::Outcome<LoadingScreenData> loadingScreen(const DiscGame& game);
// The race HUD of the kind for the race's group and rank (menu round + 4 x
// menu class). A negative group fails before anything is read; otherwise
// the reader's result passes up unchanged.
core::Outcome<assets::RaceHud> hudArt(DiscGame& game, const host::RaceStart& words, std::int32_t kind);
// The race's sound tables; the reader's result unchanged.
core::Outcome<sim::SoundTables> soundTables(const DiscGame& game, const sim::RaceSoundRequest& query);

} // namespace varnel::load
