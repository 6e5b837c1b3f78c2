/*
 * Checks which data withDataAtFault blames when a race refuses to go on. It gets the refusal's
 * text and the RaceStart, and the answer must be the refusal unchanged with a clause appended, or
 * with nothing appended if the text points to no known data. The routine named in the text picks
 * the course or the cars' tables. For a camera without a projection it is the frame number, set
 * against the flyover's length, that picks the camera path or the race cameras' constants.
 */
#include "host/race/data_at_fault.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::host {
namespace {

TEST(DataAtFault, ARefusalNamesTheRaceDataItsRoutineReads) {
    RaceStart forward;
    forward.selection.group = 2;
    RaceStart reversed;
    reversed.selection.group = 5;
    reversed.selection.courseSub = 1;
    reversed.selection.reverse = true;
    // Frames 0 to 299 belong to the flyover and frame 300 is the first of the race cameras, so the
    // cases at 299 and 300 pin the boundary from both sides. The forward start leaves this field
    // alone and changes over at 720 instead.
    reversed.introTicks = 300;
    const std::string course2 = "; the data at fault: the course data (the course pack of group 2, sub 0) is damaged "
                                "or not the game's";
    const std::string cars = "; the data at fault: the cars' tables (the class table and the car sheets) are damaged "
                             "or not the game's";
    // Group, sub and direction all differ from the forward start's, so a clause built from the
    // wrong fields would not match.
    const std::string path5 = "; the data at fault: the camera path of group 5, sub 1, reversed (the race-start "
                              "flyover's shots) is damaged or not the game's";
    const std::string constants =
        "; the data at fault: the race cameras' constants of the executable are damaged or not the game's";
    const std::string noProjection = "the camera has no projection (planes or field of view out of range)";
    struct Case {
        std::string refusal;
        const RaceStart* start;
        std::string added; // after the refusal; empty: unchanged
    };
    // The last rows guard the matching: courseLookUp counts only in a tick's refusal, not after
    // "the race's volumes", and courseLookUpTable must not pass for courseLookUp.
    const std::vector<Case> cases = {
        {"a function refused at tick 0: courseLookUp: the point is in no segment", &forward, course2},
        {"a function refused at tick 812: edgeContact: the point is in no segment", &forward, course2},
        {"a function refused at tick 9: segmentChange: the point is in no segment", &forward, course2},
        {"a function refused at tick 9: camera mode 1: the probe point is in no segment", &forward, course2},
        {"a function refused at tick 3: engine: the car's gear is not one of the engine data's gears", &forward, cars},
        {"a function refused at tick 3: steeringTuning: the car's handling names no car sheet", &forward, cars},
        // The camera: the flyover's frames are the camera path's (720 when the
        // race gives no length), the frames after it the race cameras'.
        {"frame 0: " + noProjection, &reversed, path5},
        {"frame 299: " + noProjection, &reversed, path5},
        {"frame 300: " + noProjection, &reversed, constants},
        {"frame 719: " + noProjection, &forward,
         "; the data at fault: the camera path of group 2, sub 0 (the race-start flyover's shots) is damaged or not "
         "the game's"},
        {"frame 720: " + noProjection, &forward, constants},
        // Refusals whose data this cannot name, and texts that only look alike.
        {"a function refused at tick 5: a ref: names no car of the pool", &forward, ""},
        {"tick 4: the frame facts are out of range", &forward, ""},
        {"frame 2: view 0: the HUD: no glyph", &forward, ""},
        {"the race's volumes: courseLookUp: the point is in no segment", &forward, ""},
        {"a function refused at tick 0: courseLookUpTable: no table", &forward, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(withDataAtFault(c.refusal, *c.start), c.refusal + c.added) << c.refusal;
}

} // namespace
} // namespace varnel::host
