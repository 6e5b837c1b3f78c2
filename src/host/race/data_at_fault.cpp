/*
 * Extends a refusal's text with the game data that the refusing routine reads. The tick prefix is
 * taken off first, the remainder is matched against a table of openings, and the race's start
 * settings supply the course's name and the length of the flyover.
 */
#include "host/race/data_at_fault.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace varnel::host {

namespace {

enum class FaultData : std::uint8_t { Course, CarTables, Camera };

struct FaultRoutine {
    std::string_view name; // the routine's name as the refusal starts it
    FaultData data;
};

// The routines that search or follow the course's nodes and segments, and
// those that read the cars' class and engine tables.
constexpr std::array kFaultRoutines = {
    FaultRoutine{"courseLookUp: ", FaultData::Course},
    FaultRoutine{"segmentSearch: ", FaultData::Course},
    FaultRoutine{"segmentChange: ", FaultData::Course},
    FaultRoutine{"edgeContact: ", FaultData::Course},
    FaultRoutine{"flaggedNode: ", FaultData::Course},
    FaultRoutine{"groundBelow: ", FaultData::Course},
    FaultRoutine{"slopeFrames: ", FaultData::Course},
    FaultRoutine{"course lanes: ", FaultData::Course},
    FaultRoutine{"camera mode 1: the probe point is in no segment", FaultData::Course},
    FaultRoutine{"steeringTuning: ", FaultData::CarTables},
    FaultRoutine{"wheelAngles: ", FaultData::CarTables},
    FaultRoutine{"engine: ", FaultData::CarTables},
    FaultRoutine{"clutchLoad: ", FaultData::CarTables},
    FaultRoutine{"the camera has no projection", FaultData::Camera},
};

// The text after "a function refused at tick N: " or "frame N: ", and N.
std::string_view afterTick(std::string_view text, std::uint64_t& tick) {
    // Splits "frame 812: engine: stalled" into tick 812 and "engine: stalled". A text with neither
    // opening, or with no colon after it, is returned whole and leaves the tick as the caller set
    // it.
    for (const std::string_view lead : {std::string_view("a function refused at tick "), std::string_view("frame ")}) {
        if (text.substr(0, lead.size()) != lead) continue;
        const std::size_t colon = text.find(": ", lead.size());
        if (colon == std::string_view::npos) continue;
        // strtoull needs a terminated string, which a view does not promise, hence the copy. Text
        // that is not a number gives 0.
        tick = std::strtoull(std::string(text.substr(lead.size(), colon - lead.size())).c_str(), nullptr, 10);
        return text.substr(colon + 2);
    }
    return text;
}

// For example "group 2, sub 1, reversed".
std::string courseName(const RaceStart& start) {
    return "group " + std::to_string(start.selection.group) + ", sub " + std::to_string(start.selection.courseSub) +
           (start.selection.reverse ? ", reversed" : "");
}

} // namespace

std::string withDataAtFault(std::string_view refusal, const RaceStart& start) {
    std::uint64_t tick = 0;
    const std::string_view rest = afterTick(refusal, tick);
    for (const FaultRoutine& routine : kFaultRoutines) {
        // Only the opening counts, and the first matching row decides. The names carry their
        // colon, so "engine: " does not match a longer routine name that merely starts with the
        // same word.
        if (rest.substr(0, routine.name.size()) != routine.name) continue;
        std::string named(refusal);
        named += "; the data at fault: ";
        switch (routine.data) {
            case FaultData::Course:
                named += "the course data (the course pack of " + courseName(start) + ") is damaged or not the game's";
                break;
            case FaultData::CarTables:
                named += "the cars' tables (the class table and the car sheets) are damaged or not the game's";
                break;
            case FaultData::Camera: {
                // A start without its own intro length uses 720 ticks. Tick 719 then blames the
                // camera path and tick 720 the race cameras' constants. A refusal without a tick
                // counts as tick 0 and so falls within the flyover.
                const std::uint64_t flyover = start.introTicks != 0 ? start.introTicks : 720;
                named += tick < flyover ? "the camera path of " + courseName(start) +
                                              " (the race-start flyover's shots) is damaged or not the game's"
                                        : std::string("the race cameras' constants of the executable are damaged or "
                                                      "not the game's");
                break;
            }
        }
        return named;
    }
    // A refusal from a routine not in the table is returned unchanged.
    return std::string(refusal);
}

} // namespace varnel::host
