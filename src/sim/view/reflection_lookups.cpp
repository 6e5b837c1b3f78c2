/*
 * Finds the table row that holds a car's course position and turns the distance to the row's
 * nearer edge into a weight, then adds the heading and the angle words from the car and the
 * course. carReflection checks the surface and the node before it looks anything up, and a
 * position outside the rows raises a fault.
 */
#include "sim/view/reflection_lookups.hpp"

#include "core/maths.hpp"
#include "core/text.hpp"
#include "sim/events/fault.hpp"
#include "sim/physics/course_lookup.hpp"

#include <bit>
#include <string>

namespace varnel::sim {
namespace {

constexpr float kPi = std::bit_cast<float>(0x40490FDBu);
constexpr float kTwoPi = std::bit_cast<float>(0x40C90FDBu);

[[noreturn]] void pastTheRows(float position, std::size_t rows) {
    const std::string text = core::formatText("the position %f is past the table's last row (%zu rows)",
                                              static_cast<double>(position), rows);
    raiseSimFault("reflection 0x226298", text.c_str());
}

// Takes off or adds one turn only, so the input must lie within three pi either side of zero.
float wrapAngle(float d) {
    if (d > kPi) return d - kTwoPi;
    if (d < -kPi) return d + kTwoPi;
    return d;
}

} // namespace

ReflectionAt reflectionRows(const ReflectionModes& modes, std::uint32_t firstRow, float position) {
    const std::vector<ReflectionRow>& rows = modes.rows;
    if (firstRow >= rows.size()) pastTheRows(position, rows.size());
    std::size_t r = firstRow;
    // A row includes its start but not its end. If the first row misses, the search goes on to the
    // table's end, not just the group's. A NaN position matches no row and ends in the fault.
    if (position < rows[r].start || !(position < rows[r].end)) {
        for (std::size_t j = r + 1;; ++j) {
            if (j >= rows.size()) pastTheRows(position, rows.size());
            if (!(rows[j].start > position) && position < rows[j].end) {
                r = j;
                break;
            }
        }
    }
    const float s = rows[r].start;
    const float e = rows[r].end;
    float v = 3.0f;
    // The weight rises over the first 3 units of a row and falls over the last 3. In a row from 10
    // to 20, position 11.5 gives 1.5 x 128 / 3 = 64, and the middle gives 128.
    if (position <= s + 3.0f)
        v = position - s;
    else if (position > e - 3.0f)
        v = e - position;
    const float scaled = v * 128.0f;
    return ReflectionAt{rows[r].mode, core::consoleWord(scaled / 3.0f)};
}

CarReflection carReflection(const ReflectionModes& modes, const RaceState& state, const CourseRing& course,
                            const CarRecord& car) {
    const std::uint32_t surface = state.hub[3];
    if (surface >= modes.groupFirstRow.size())
        raiseSimFault("reflection", "the surface word is not one of the loaded tables'");
    const std::int32_t n = course.nodeCount();
    const std::int32_t k = car.node;
    // A node below 0 would reach (k + 1) mod n as -1's remainder: refused.
    if (n <= 0 || k < 0 || k >= n) raiseSimFault("reflection 0x20C790", kNodeOutsideCourse);

    CarReflection out;
    const float position = static_cast<float>(k) + car.segmentFraction;
    const ReflectionAt at = reflectionRows(modes, modes.groupFirstRow[surface], position);
    out.mode = at.mode;
    out.weight = at.weight;

    // The last node's next is node 0. Wrapping the difference turns the short way round: from 3.0
    // to -3.0 is +0.283, not -6, so a fraction of 0.75 gives 3.212, which wraps to -3.071.
    const float h1 = courseSegmentRecord(course, (k + 1) % n).values[5];
    const float h0 = courseSegmentRecord(course, k).values[5];
    const float d = wrapAngle(h1 - h0);
    const float turned = d * car.segmentFraction;
    out.heading = wrapAngle(turned + h0);

    const float lateral = car.lateralRatio * 512.0f;
    out.lateralWord = static_cast<std::int32_t>(static_cast<std::uint32_t>(core::consoleWord(lateral)) + 2048u);

    // The quarter key counts 8192 to a turn. Key 4000 gives q = 1000 and the word 7192; negated,
    // it gives 1000. A q of 0 gives 8192, not 0.
    std::int32_t q = car.rankKey / 4;
    if (state.hub[1] != 0) q = -q;
    out.turnWord = q >= 0 ? 8192 - (q % 8192) : (-q) % 8192;
    out.shown = (state.hub[4] == 2 || out.mode == 1) ? 1 : 0;
    return out;
}

} // namespace varnel::sim
