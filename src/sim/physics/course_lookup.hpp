#pragma once
// The bounded look-ups into the race data's course ring: an index below 0 or
// past the ring throws SimFault "a node outside the course".

#include "sim/state/race_records.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

inline constexpr const char* kNodeOutsideCourse = "a node outside the course";

// The length word of node `index`'s segment.
std::int32_t courseNode(const CourseRing& course, std::int64_t index);
const CourseNode& courseNodeRecord(const CourseRing& course, std::int64_t index);
const CourseSegment& courseSegmentRecord(const CourseRing& course, std::int64_t index);
// Seven words of node `index`'s segment, the length word counted as word 0:
// words 6, 7, 8, then 2, 3, 4, 5.
std::array<float, 7> courseSegmentWords(const CourseRing& course, std::int64_t index);

} // namespace varnel::sim
