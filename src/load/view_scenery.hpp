#pragma once
// The view's moving scenery of a course group: the scenery types its events
// use, and the objects, skeletons, animations, wing beats, motion constants,
// beacons and positional sound read from the scenery pack and the executable.
// Every failure of the view's scenery begins "scenery data: ".

#include "assets/course/scenery_entries.hpp"
#include "assets/course/scenery_events.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"
#include "sim/state/view_records.hpp"
#include "sim/view/scenery_types.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel::load {

// A scenery type a course group's events use, as the renderer takes it.
struct SceneryTypeEntry {
    std::int32_t type = 0;
    std::int32_t firstPart = 0;
    std::int32_t partCount = 0;
    std::int32_t typeWord = 0;
    std::uint8_t typeFlag = 0;
    bool operator==(const SceneryTypeEntry&) const = default;
};

// The distinct types of the group's events in ascending order; a type the
// game's start function has no case for fails, naming the first such type.
core::Outcome<std::vector<SceneryTypeEntry>> sceneryTypesOfGroup(const assets::ExecutableImage& image,
                                                                 const assets::ReleaseRow& row, std::uint32_t group,
                                                                 bool reversed, bool demo);

// What the view's scenery reader is told of the race.
struct SceneryFacts {
    std::int32_t group = 0;
    std::int32_t courseSub = 0;
    std::uint8_t reverse = 0;
    std::uint8_t demo = 0;
    std::uint32_t lightNodes = 0; // the course light's node count
};

core::Outcome<sim::ViewScenery> readViewScenery(const assets::ReleaseRow& row, const assets::ExecutableImage& image,
                                                std::span<const std::uint8_t> pack, const SceneryFacts& facts);

// The steps of the reader, each failing with its whole text. `context` names
// the event ("event 2 of group 4").
core::Outcome<core::Done> typeSkeleton(const sim::SceneryTypeRow& type, std::vector<assets::SceneryBone>& skeleton,
                                       const assets::SceneryPackEntries& entries, const std::string& context);
core::Outcome<core::Done> checkLightNode(const assets::SceneryEvent& event, const SceneryFacts& facts,
                                         const std::string& context);
// The index in `animations` of entry a's animation, read once per entry.
core::Outcome<std::int32_t> animationIndexOf(std::int32_t a, std::vector<std::int32_t>& entriesRead,
                                             std::vector<assets::SceneryAnimation>& animations,
                                             const assets::SceneryPackEntries& entries, const std::string& context);
// Bird slots of -1 read no wing beats.
core::Outcome<core::Done> readWingBeats(const assets::SceneryPackEntries& entries,
                                        std::array<std::int32_t, 2> birdSlots, sim::ViewScenery& scenery);
// pi, 2 pi and three floats below the global pointer; the failure is
// unprefixed.
core::Outcome<std::array<float, 5>> motionConstants(const assets::ExecutableImage& image,
                                                    const assets::ReleaseRow& row);
core::Outcome<core::Done> readBeacons(const assets::ExecutableImage& image, const assets::ReleaseRow& row,
                                      const SceneryFacts& facts, sim::ViewScenery& scenery);
core::Outcome<core::Done> readPositionalSound(const assets::ExecutableImage& image, const assets::ReleaseRow& row,
                                              sim::ViewScenery& scenery);

} // namespace varnel::load
