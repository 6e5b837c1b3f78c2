/*
 * Fills one SimData for a race by running a fixed chain of steps over the executable image and the
 * disc's entries. loadRaceData owns the chain: it checks the start words, allocates the SimData,
 * and hands the same object to step after step until one fails. Some steps feed later ones: the
 * class table's bytes go into the line-up, and the line-up decides which car bodies are read.
 * loadPadData wraps the chain for an opened disc game and adds the pad tables last.
 */
#include "load/race_data.hpp"

#include "assets/course/course_pack.hpp"
#include "audio/sound_constants.hpp"
#include "load/camera_shots.hpp"
#include "load/car_bodies.hpp"
#include "load/car_specs.hpp"
#include "load/class_table.hpp"
#include "load/course_ring.hpp"
#include "load/pad_data.hpp"
#include "load/race_constants.hpp"
#include "load/race_words_check.hpp"
#include "load/rules_row.hpp"

#include <algorithm>
#include <utility>

namespace varnel::load {

using core::Done;
using core::Outcome;

namespace {

// A failed step of the load: its text, always of kind 0.
template <class U> Outcome<RaceLoad> failedLoad(const Outcome<U>& step) {
    return Outcome<RaceLoad>::failure(std::string(step.error), core::kPlainFailure);
}

} // namespace

// The block locates the values through the release row's gp and scenery fields, and both constant
// readers share it. Each result is stored as soon as its read succeeds, so a failure part way
// leaves the earlier fields written; loadRaceData then drops the whole SimData.
Outcome<Done> loadConstants(const assets::ExecutableImage& image, const assets::ReleaseRow& row,
                            sim::SimData& simData) {
    const ConstantsBlock block{row.gp, row.sceneryDataGpOffset, row.sceneryDataScale};
    auto constants = readRaceConstants(image, block);
    if (!constants.ok) return prefixFailure("constants", constants.error);
    simData.constants = constants.value;
    const auto neighbours = readStepNeighbours(image, block);
    if (!neighbours.ok) return prefixFailure("constants", neighbours.error);
    simData.keyScale = neighbours.value.keyScale;
    simData.stepConstant = neighbours.value.stepConstant;
    auto arctangent = audio::readArctangentTable(image);
    if (!arctangent.ok) return prefixFailure("the arctangent table", arctangent.error);
    simData.arctangent = std::move(arctangent.value);
    const auto weights = audio::readPanWeights(image);
    if (!weights.ok) return prefixFailure("the pan weights", weights.error);
    simData.sound.panWeights = weights.value;
    return Done{};
}

Outcome<Done> loadCourse(const assets::ExecutableImage& image, const assets::ReleaseRow& row,
                         const host::RaceStart& words, const EntryReader& reader, sim::SimData& simData) {
    const std::uint32_t group = words.selection.group;
    // The course packs lie one after another, one per group: group 3 is read from the first entry
    // plus 3. Nothing here bounds the group, so it must have passed checkRaceWords.
    auto bytes = readNamedEntry(reader, row.coursePackFirstEntry + group, "the course pack");
    if (!bytes.ok) return Outcome<Done>::passOn(bytes);
    const auto pack = assets::readCoursePack(bytes.value, static_cast<int>(group));
    if (!pack.ok) return prefixFailure("the course pack", pack.error);
    auto course = buildCourse(pack.value, static_cast<std::int32_t>(group), words.selection.reverse ? 1 : 0, image);
    if (!course.ok) return prefixFailure("the course", course.error);
    simData.startLine = course.value.startLine;
    // Both sides are cast to the CourseRing base, so only that part of the built course is moved.
    // Anything simData.course holds beyond the ring keeps its value, and the start line is stored
    // separately above.
    static_cast<sim::CourseRing&>(simData.course) = std::move(static_cast<sim::CourseRing&>(course.value));
    auto rules = rulesRowData(pack.value, words, image);
    if (!rules.ok) return prefixFailure("the rules' data", rules.error);
    // rulesRowData builds a new RulesRowData and never fills its timeExtensions, so assigning it
    // whole would lose what simData already holds there. The vector is set aside before the
    // assignment and put back after it; keep these three lines in this order.
    std::vector<std::uint8_t> extensions = std::move(simData.rules.timeExtensions);
    simData.rules = std::move(rules.value);
    simData.rules.timeExtensions = std::move(extensions);
    return Done{};
}

Outcome<Done> loadIntroShotsEnd(const assets::ReleaseRow& row, const assets::ExecutableImage& image,
                                const host::RaceStart& words, const EntryReader& reader, sim::SimData& simData) {
    const auto path = loadCameraPath(row, image, words, reader);
    if (!path.ok) return Outcome<Done>::passOn(path);
    const auto shots = readIntroShots(path.value);
    if (!shots.ok) return prefixFailure("the camera path", shots.error);
    // Only the second value of the last shot is kept. back() needs a list with at least one shot,
    // so this line relies on a successful readIntroShots to deliver one.
    simData.introShotsEnd = shots.value.back().second;
    return Done{};
}

Outcome<RaceLoad> loadRaceData(const assets::ReleaseRow& row, const assets::ExecutableImage& image,
                               const host::RaceStart& words, const EntryReader& reader) {
    // This comes first because later steps use the words unchecked, for example the group as an
    // entry offset and the car count as a signed number.
    if (auto checked = checkRaceWords(words); !checked.ok) return failedLoad(checked);
    RaceLoad load;
    load.simData = std::make_unique<sim::SimData>();
    // The SimData lives on the heap, so this reference stays good whatever happens to the RaceLoad
    // around it. On an early return the unique_ptr frees the half-filled object.
    sim::SimData& simData = *load.simData;

    if (auto step = loadConstants(image, row, simData); !step.ok) return failedLoad(step);
    // Carries the class table's bytes from loadClassTable to buildLineUp; they are not part of the
    // result. The line-up therefore cannot be built before the class table is loaded.
    std::vector<std::uint8_t> classBytes;
    if (auto step = loadClassTable(image, row, words, reader, classBytes, simData); !step.ok) return failedLoad(step);
    if (auto step = loadPlayerSpecs(image, words, reader, simData); !step.ok) return failedLoad(step);
    auto lineUp = buildLineUp(words, classBytes);
    if (!lineUp.ok) return failedLoad(prefixFailure("the grid", lineUp.error));
    load.lineUp = lineUp.value;
    const CarBodyEntries bodies{row.carModelFirstEntry, row.carModelEntryStride, row.carModelCount};
    if (auto step =
            loadCarBodies(bodies, load.lineUp, static_cast<std::int32_t>(words.selection.carCount), reader, simData);
        !step.ok)
        return failedLoad(prefixFailure("the cars' bodies", step.error));
    if (auto step = loadCourse(image, row, words, reader, simData); !step.ok) return failedLoad(step);
    if (auto step = loadIntroShotsEnd(row, image, words, reader, simData); !step.ok) return failedLoad(step);
    // Compares the line-up with the loaded race data, so it has to run after loadCarBodies.
    if (auto step = checkLineUpBodies(words, load.lineUp, simData); !step.ok) return failedLoad(step);
    return load;
}

// The tables are read only once the race data is complete. If they fail, the finished race data is
// dropped too, so a caller never gets a SimData without its pad tables.
Outcome<RaceLoad> loadPadData(const DiscGame& game, const host::RaceStart& words) {
    const EntryReader reader = archiveEntryReader(*game.files);
    auto load = loadRaceData(*game.files->release, game.image, words, reader);
    if (!load.ok) return load;
    auto tables = readPadTables(game.image);
    if (!tables.ok) return Outcome<RaceLoad>::wrap("the pad driver's tables", tables);
    load.value.simData->pad = std::move(tables.value);
    return load;
}

} // namespace varnel::load
