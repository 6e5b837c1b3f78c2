/*
 * Reads nodes and segments of the course ring by index, each read passing one bounds check before
 * the vector is touched.
 */
#include "sim/physics/course_lookup.hpp"

#include "sim/state/sim_fault.hpp"

namespace varnel::sim {

namespace {

// The index stays signed and 64 bits wide, so a negative one is caught before the cast to size_t
// would make it huge. The returned reference lives only as long as the vector's storage.
template <class T> const T& bounded(const std::vector<T>& records, std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(records.size())) throw SimFault(kNodeOutsideCourse);
    return records[static_cast<std::size_t>(index)];
}

} // namespace

std::int32_t courseNode(const CourseRing& course, std::int64_t index) {
    return bounded(course.segments, index).lengthWord;
}

const CourseNode& courseNodeRecord(const CourseRing& course, std::int64_t index) {
    return bounded(course.nodes, index);
}

const CourseSegment& courseSegmentRecord(const CourseRing& course, std::int64_t index) {
    return bounded(course.segments, index);
}

std::array<float, 7> courseSegmentWords(const CourseRing& course, std::int64_t index) {
    // Word w of the segment (w >= 1) is values[w - 1]; the length word is word 0.
    const std::array<float, 8>& v = bounded(course.segments, index).values;
    return {v[5], v[6], v[7], v[1], v[2], v[3], v[4]};
}

} // namespace varnel::sim
