/*
 * Builds the simulation's race course from a course pack. buildCourse checks the group against the
 * pack, has checkCourseTables test the tables for the chosen direction, and then copies nodes,
 * segments, lanes, flags and start line into the simulation's form. The checks have to run first,
 * because the copying adds up the ring's length without testing it again. Failures leave
 * buildCourse through failCourse, so their text names the group.
 */
#include "load/course_ring.hpp"

#include "core/text.hpp"

#include <cmath>
#include <string>

namespace varnel::load {

using core::Done;
using core::formatText;
using core::Outcome;

namespace {

// The comparison also refuses NaN, as NaN > 0 is false; isfinite then refuses infinity.
bool positiveFinite(float value) { return value > 0.0f && std::isfinite(value); }

// The coordinate is a float kept as bits in a word, so it is unpacked, lowered and packed again.
void lowerNode(sim::CourseNode& node, float by) {
    node.position[1] = std::bit_cast<std::uint32_t>(std::bit_cast<float>(node.position[1]) - by);
}

} // namespace

Outcome<sim::RaceCourse> failCourse(std::int32_t group, std::string_view cause) {
    // A negative group is printed wrapped: -1 reads as 4294967295.
    std::string text = formatText("course group %u: ", static_cast<std::uint32_t>(group));
    text.append(cause);
    return Outcome<sim::RaceCourse>::failure(std::move(text));
}

Outcome<Done> checkCourseTables(const assets::CoursePack& pack, std::uint32_t direction) {
    using Result = Outcome<Done>;
    const std::size_t n = pack.nodes.size();
    const auto& lanes = pack.laneTables[direction];
    // The tables are matched by node number, so their sizes must agree before the loop below
    // indexes segments and lanes with i.
    if (pack.segments.size() != n || lanes.size() != n || pack.flagWords.size() != n)
        return Result::failure(formatText("the tables do not have a record for each of the %zu nodes", n));
    // An empty pack can pass the size test above; it is refused here.
    if (static_cast<std::int64_t>(n) < kLookAheadNodes) {
        return Result::failure(formatText("%zu nodes, fewer than the %lld the look-ahead needs", n,
                                          static_cast<long long>(kLookAheadNodes)));
    }
    std::int64_t ring = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& segment = pack.segments[i];
        if (segment.lengthWord <= 0)
            return Result::failure(
                formatText("the length word of node %zu is %d, not positive", i, segment.lengthWord));
        if (!positiveFinite(segment.floats[6]))
            return Result::failure(formatText("the length of node %zu's segment is not a positive number", i));
        if (!positiveFinite(lanes[i].floats[1]))
            return Result::failure(formatText("the base step of node %zu's lane is not a positive number", i));
        // Summed in 64 bits, so that the test after the loop sees the true total and not a wrapped
        // one.
        ring += segment.lengthWord;
    }
    if (ring > 2147483647) return Result::failure("the ring is longer than its 32-bit word");
    const auto first = static_cast<std::int32_t>(pack.startLines[direction].words[0]);
    // A word with its top bit set has become negative in the cast and is refused here too.
    if (first < 0 || static_cast<std::size_t>(first) >= n)
        return Result::failure(formatText("the start line's first node is %d, not a node of the course", first));
    return Done{};
}

sim::StartLine startLineOfPack(const assets::CoursePack::StartLine& line) {
    sim::StartLine start;
    start.firstNode = static_cast<std::int32_t>(line.words[0]);
    start.checkNodes = {static_cast<std::int32_t>(line.words[1]), static_cast<std::int32_t>(line.words[2])};
    start.gridOffset = static_cast<std::int32_t>(line.words[3]);
    for (std::size_t i = 0; i < start.slotOffsets.size(); ++i)
        start.slotOffsets[i] = static_cast<std::int16_t>(line.halves[i]);
    for (std::size_t i = 0; i < start.grid.size(); ++i) {
        const auto& slot = line.slots[i];
        // Words 0, 2 and 3 of the slot are float bits; word 1 is not carried over.
        start.grid[i] = {std::bit_cast<float>(slot[0]), std::bit_cast<float>(slot[2]), std::bit_cast<float>(slot[3])};
    }
    return start;
}

Outcome<sim::RaceCourse> buildCourse(const assets::CoursePack& pack, std::int32_t group, std::uint8_t direction,
                                     const assets::ExecutableImage& image) {
    // The cast makes a negative group a huge number, so one comparison refuses it along with 7 and
    // above.
    if (static_cast<std::uint32_t>(group) >= kCourseGroups)
        return failCourse(group, formatText("the disc has %u", kCourseGroups));
    if (pack.courseWord != static_cast<std::uint32_t>(group))
        return failCourse(group, formatText("the pack is the one of group %u", pack.courseWord));
    // Any nonzero direction counts as 1, because d indexes the lane tables and start lines with no
    // further bounds test.
    const std::uint32_t d = direction != 0 ? 1 : 0;
    if (auto checked = checkCourseTables(pack, d); !checked.ok) return failCourse(group, checked.error);

    sim::RaceCourse course;
    const std::size_t n = pack.nodes.size();
    course.nodes.reserve(n);
    for (const auto& packNode : pack.nodes) {
        sim::CourseNode node;
        node.position = packNode.place;
        // The 24 values are laid out in rows of four: value 9 goes to edges[2][1].
        for (std::size_t i = 0; i < 24; ++i) node.edges[i / 4][i % 4] = packNode.groups[i];
        course.nodes.push_back(node);
    }
    if (group == 2) {
        // The look-ahead test only promises 41 nodes, so the indexes up to 151 need a test of
        // their own.
        if (n <= 151) return failCourse(group, formatText("%zu nodes, too few for the shift of node %d", n, 151));
        assets::ExeCursor cursor(image);
        const float a = cursor.readFloat(kGroupTwoShiftA);
        const float b = cursor.readFloat(kGroupTwoShiftB);
        // Both amounts are tested before the first node is changed.
        if (auto read = cursor.outcome(); !read.ok) return failCourse(group, read.error);
        // The middle node is lowered by its own amount, and its two neighbours share the other.
        // The change is made to the course's copy, so the pack keeps its original positions.
        lowerNode(course.nodes[149], a);
        lowerNode(course.nodes[150], b);
        lowerNode(course.nodes[151], a);
    }
    course.segments.reserve(n);
    for (const auto& packSegment : pack.segments) {
        course.segments.push_back({packSegment.lengthWord, packSegment.floats});
        course.ringLength += packSegment.lengthWord;
    }
    course.lanes.reserve(n);
    for (const auto& lane : pack.laneTables[d])
        course.lanes.push_back({{lane.offsets[0], lane.offsets[1], lane.offsets[2]}, lane.floats});
    course.nodeFlags = pack.flagWords;
    course.startLine = startLineOfPack(pack.startLines[d]);
    return course;
}

} // namespace varnel::load
