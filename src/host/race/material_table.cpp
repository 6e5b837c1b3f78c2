/*
 * Builds a race's material table in two steps: the disc is opened just long enough to look up the
 * course's number, then the signals drawn from the scene are combined with the course and that
 * number into the texture keys.
 */
#include "host/race/material_table.hpp"

#include "load/disc_game.hpp"
#include "render/rtdata/material_signals.hpp"

#include <filesystem>
#include <span>

namespace varnel::host {

core::Outcome<render::MaterialTable> materialTable(const std::string& disc, const RaceStart& start,
                                                   const render::Scene& scene, const assets::CourseView& course) {
    using Result = core::Outcome<render::MaterialTable>;
    // Declared outside the block to outlive the disc game. A failed lookup returns early, so this
    // 0 is not passed on in its place.
    std::uint64_t courseNumber = 0;
    {
        auto game = load::openDiscGame(std::filesystem::path(disc), std::span<const std::filesystem::path>{});
        if (!game.ok) return Result::passOn(game);
        const auto entry = assets::courseEntryOf(*game.value->files->release, static_cast<int>(start.selection.group),
                                                 static_cast<int>(start.selection.courseSub));
        if (!entry.ok) return Result::wrap("the material table's course", entry);
        courseNumber = entry.value;
    } // the disc game is closed before the table is made
    const auto signals = render::materialSignals(scene);
    return render::materialTextureKeys(scene, signals, course, courseNumber);
}

} // namespace varnel::host
