/*
 * Gathers what the logo, the title, the loading screen, the HUD and the race's sound need from one
 * opened disc game. The functions share no state beyond that game and can be called in any order;
 * each hands the image, the files or the release to the readers and returns at the first failure.
 */
#include "load/game_operations.hpp"

#include "audio/sound_tables_reader.hpp"

#include <string>

namespace varnel::load {

using core::Outcome;

Outcome<LogoData> logo(DiscGame& game) {
    using Result = Outcome<LogoData>;
    auto file = assets::readLogoFile(*game.files);
    if (!file.ok) return Result::wrap("the logo's file", file);
    auto words = assets::readLogoConstants(game.image, *game.files->release);
    if (!words.ok) return Result::wrap("the logo's words", words);
    auto scene = assets::readLogoScene(game.image, *game.files->release);
    if (!scene.ok) return Result::wrap("the logo's scene words", scene);
    // Reached only when all three reads have succeeded, so a returned LogoData is complete.
    return LogoData{std::move(file.value), words.value, scene.value};
}

Outcome<TitleData> title(const DiscGame& game) {
    using Result = Outcome<TitleData>;
    auto words = assets::readTitleSpriteDelays(game.image, *game.files->release);
    if (!words.ok) return Result::wrap("the title's words", words);
    auto pictures = assets::readTitlePictures(game.image, *game.files->release);
    if (!pictures.ok) return Result::failure(std::move(pictures.error));
    return TitleData{words.value, std::move(pictures.value)};
}

Outcome<LoadingScreenData> loadingScreen(const DiscGame& game) {
    return assets::readLoadingScreen(game.image, *game.files->release);
}

Outcome<assets::RaceHud> hudArt(DiscGame& game, const host::RaceStart& words, std::int32_t kind) {
    const auto group = static_cast<std::int32_t>(words.selection.group);
    if (group < 0) return Outcome<assets::RaceHud>::failure("the race's group is " + std::to_string(group));
    // Four ranks to a menu class: round 2 of class 3 gives 2 + 12 = 14.
    const auto rank = static_cast<std::int32_t>(words.selection.menuRound + 4 * words.selection.menuClass);
    return assets::readRaceHud(*game.files, game.image, kind, group, rank);
}

Outcome<sim::SoundTables> soundTables(const DiscGame& game, const sim::RaceSoundRequest& query) {
    // The reader only borrows the game's files; it is local to this call, and the game outlives
    // it.
    const audio::SoundEntryReader reader = archiveEntryReader(*game.files);
    return audio::readRaceSoundTables(game.image, query, reader);
}

} // namespace varnel::load
