#pragma once
// The game as one load sees it: the opened game files and the boot
// executable, parsed once. Every reading step of a run's assembly works on
// one of these; nothing a run keeps afterwards points into it.

#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "core/outcome.hpp"
#include "load/entry_reads.hpp"
#include "replay/race_start.hpp"
#include "sim/state/race_records.hpp"

#include <filesystem>
#include <memory>
#include <span>

namespace varnel::load {

// Move-only; owned by the assembly that opened it, used by one thread at a
// time. The image is released before the game files.
struct DiscGame {
    DiscGame(std::unique_ptr<assets::GameFiles> filesIn, assets::ExecutableImage imageIn)
        : files(std::move(filesIn)), image(std::move(imageIn)) {}
    DiscGame(DiscGame&&) = default;
    DiscGame& operator=(DiscGame&&) = default;
    DiscGame(const DiscGame&) = delete;
    DiscGame& operator=(const DiscGame&) = delete;

    // The course view data of the race the words choose: camera constants,
    // draw data with the course's light, fog and reflection modes, the
    // camera path's shots and the view's scenery. A failure names the step
    // ("the light data: ...") and returns nothing of what was read.
    core::Outcome<sim::ViewData> viewData(const host::RaceStart& words) const;

    std::unique_ptr<assets::GameFiles> files;
    assets::ExecutableImage image;
};

// Opens the disc with the mod folders layered over it, reads the boot
// executable the release row names and parses it. Failures: "opening the
// disc: ", "reading the executable: " or "parsing the executable: " and the
// cause.
core::Outcome<std::unique_ptr<DiscGame>> openDiscGame(const std::filesystem::path& disc,
                                                      std::span<const std::filesystem::path> modFolders);

// Reads whole unpacked entries of the main archive by number, the archive's
// result unchanged. It keeps a reference: it must not outlive the files.
EntryReader archiveEntryReader(const assets::GameFiles& files);

} // namespace varnel::load
