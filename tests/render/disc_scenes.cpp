/*
 * Writes a synthetic disc to a temporary folder and takes two races through the load steps: race
 * data, renderer assets, scene. The free run differs from the default race only in its selection
 * words.
 */
#include "render/disc_scenes.hpp"

#include "load/run_assembly.hpp"
#include "render/scene/build_scene.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace varnel::render::fixtures {

std::optional<std::vector<DiscScene>> discRaceScenes(bool textureFiltering) {
    // Declared before the steps, so the folder is removed after they are destroyed.
    varnel::test::TempDir dir;
    if (!varnel::test::writeDemoDisc(dir.path() / "disc")) return std::nullopt;
    load::DiscSteps steps;
    auto game = steps.open(dir.path() / "disc");
    EXPECT_TRUE(game.ok) << game.error;
    std::vector<DiscScene> out;
    // An empty list, unlike nullopt, means the disc was written but could not be opened.
    if (!game.ok) return out;

    host::RaceStart freeRun = varnel::test::defaultRaceWords();
    freeRun.selection.mode = 3;
    freeRun.selection.carCount = 1;
    freeRun.selection.computerCars = 0;
    const struct {
        const char* name;
        host::RaceStart words;
    } races[] = {{"the default race", varnel::test::defaultRaceWords()}, {"the free run", freeRun}};
    for (const auto& race : races) {
        auto data = steps.raceData(*game.value, race.words);
        EXPECT_TRUE(data.ok) << race.name << ": " << data.error;
        // A failed race is left out and the other still built, so the list can hold fewer than two
        // scenes.
        if (!data.ok) continue;
        auto view = steps.rendererAssets(*game.value, race.words, data.value.lineUp, 2);
        EXPECT_TRUE(view.ok) << race.name << ": " << view.error;
        if (!view.ok) continue;
        auto built = buildScene(view.value, 0, false, nullptr, textureFiltering);
        EXPECT_TRUE(built.ok) << race.name << ": " << built.error;
        if (!built.ok) continue;
        out.push_back(DiscScene{race.name, std::move(built.value.scene)});
    }
    return out;
}

} // namespace varnel::render::fixtures
