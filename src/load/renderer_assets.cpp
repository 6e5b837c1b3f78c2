/*
 * Turns a race's start words and line-up into the course view the renderer draws from.
 * rendererAssets checks the words, finds the course entry, then gathers the car paints and scenery
 * types and passes both to courseView. courseView reads the view and afterwards holds the
 * reflection modes against what was read. The first failure at any point ends the work and is
 * returned.
 */
#include "load/renderer_assets.hpp"

#include "load/race_words_check.hpp"
#include "load/view_reads.hpp"

#include <string>

namespace varnel::load {

using core::Outcome;

Outcome<std::vector<assets::LineUpEntry>> carPaints(const host::RaceStart& words, const LineUp& lineUp) {
    using Result = Outcome<std::vector<assets::LineUpEntry>>;
    std::vector<assets::LineUpEntry> paints;
    // Read as signed, so a word above the signed range gives a negative count and an empty list.
    // The loop also stops at the line-up's end, which keeps the index valid if the count is
    // larger.
    const auto carCount = static_cast<std::int32_t>(words.selection.carCount);
    const auto players = static_cast<std::int32_t>(words.selection.playerCount);
    for (std::int32_t i = 0; i < carCount && i < static_cast<std::int32_t>(lineUp.size()); ++i) {
        const LineUpEntry& e = lineUp[static_cast<std::size_t>(i)];
        assets::LineUpEntry paint;
        paint.model = e.model;
        paint.variant = e.bodyVariant;
        paint.colour = e.colour;
        // A negative number means the car has none: hasNumber is left as it was constructed, so
        // readers should test it before using the number.
        if (e.number >= 0) {
            paint.number = static_cast<std::uint32_t>(e.number);
            paint.hasNumber = true;
        }
        // A negative colour selects the player's own colours, which exist only for the first cars
        // of the line-up. With one player, car 0 may have colour -1, but car 1 with -1 fails.
        // paint.colour keeps the negative value.
        if (e.colour < 0) {
            if (i >= players || i >= static_cast<std::int32_t>(words.players.size()))
                return Result::failure("car " + std::to_string(i) + " is a computer car with no colour entry");
            const auto& own = words.players[static_cast<std::size_t>(i)].ownColours;
            for (std::size_t c = 0; c < 4; ++c) {
                for (std::size_t k = 0; k < 3; ++k) {
                    const std::uint32_t value = own[c][k];
                    // The start words hold each channel as a 32-bit word. It must be tested before
                    // the cast to a byte, which would quietly turn 256 into 0. The message shows
                    // the word as signed, so 0xFFFFFFFF reads as -1.
                    if (value >= 256) {
                        return Result::failure("player " + std::to_string(i) + "'s own colour " + std::to_string(c) +
                                               " has the channel " + std::to_string(k) + " at " +
                                               std::to_string(static_cast<std::int32_t>(value)) + ", not a byte");
                    }
                    paint.ownColours.colours[c][k] = static_cast<std::uint8_t>(value);
                }
            }
        }
        paints.push_back(paint);
    }
    return paints;
}

Outcome<assets::CourseView> courseView(DiscGame& game, std::uint64_t course, std::int32_t group,
                                       std::span<const assets::LineUpEntry> paints, int threads,
                                       std::span<const SceneryTypeEntry> sceneryTypes) {
    using Result = Outcome<assets::CourseView>;
    // Read before the course so that a failure here ends the call without reading the course view.
    auto modes = readReflectionModes(game.image, *game.files->release);
    if (!modes.ok) return Result::wrap("the reflection modes", modes);
    std::vector<assets::SceneryTypeSpec> specs;
    specs.reserve(sceneryTypes.size());
    for (const SceneryTypeEntry& t : sceneryTypes) {
        // The order of these values must match the member order of SceneryTypeSpec, since nothing
        // names them. Four are cast to unsigned and the flag is passed as it is.
        specs.push_back({static_cast<std::uint32_t>(t.type), static_cast<std::uint32_t>(t.firstPart),
                         static_cast<std::uint32_t>(t.partCount), static_cast<std::uint32_t>(t.typeWord), t.typeFlag});
    }
    auto view = assets::readCourseView(*game.files, game.image, course, group, paints, threads, specs);
    if (!view.ok) return view;
    // This check needs mode3StripsWritten, which is known only once the view has been read, so it
    // cannot move up beside the reading of the modes.
    auto checked = checkModeThreeRows(modes.value, static_cast<std::uint32_t>(group), view.value.mode3StripsWritten);
    if (!checked.ok) return Result::passOn(checked);
    return view;
}

Outcome<assets::CourseView> rendererAssets(DiscGame& game, const host::RaceStart& words, const LineUp& lineUp,
                                           int threads) {
    using Result = Outcome<assets::CourseView>;
    // The words are checked again here, as this function can be called without loadRaceData. The
    // casts and the paint loop below rely on it.
    auto checked = checkRaceWords(words);
    if (!checked.ok) return Result::passOn(checked);
    const auto group = static_cast<std::int32_t>(words.selection.group);
    const auto sub = static_cast<std::int32_t>(words.selection.courseSub);
    auto course = assets::courseEntryOf(*game.files->release, group, sub);
    if (!course.ok) return Result::passOn(course);
    auto paints = carPaints(words, lineUp);
    if (!paints.ok) return Result::passOn(paints);
    // The last argument is true only in mode 8, so the scenery types can depend on the mode as
    // well as on group and direction.
    auto types = sceneryTypesOfGroup(game.image, *game.files->release, words.selection.group, words.selection.reverse,
                                     words.selection.mode == 8);
    if (!types.ok) return Result::passOn(types);
    return courseView(game, course.value, group, paints.value, threads, types.value);
}

} // namespace varnel::load
