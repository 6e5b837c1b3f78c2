#pragma once
// The course file's model section: the visibility lists and the blocks, whose
// four passes are lifted on worker threads in runs of near-equal cost.

#include "assets/course_file.hpp"
#include "assets/gs/texture_requests.hpp"

#include <string>

namespace varnel::assets {

// What every run of block decoding shares: read-only inputs and the result
// slots, each written by one thread only.
struct BlockWork {
    const FileView* view = nullptr;
    std::uint64_t blockTable = 0;
    std::uint64_t model = 0;
    std::vector<CourseBlock>* blocks = nullptr;
    std::vector<std::string>* errors = nullptr;
};

core::Outcome<CourseFile> readCourseModel(const FileView& view, std::uint64_t model, std::uint32_t threads);
core::Outcome<VisibilityLists> readVisibilityLists(const FileView& view, std::uint64_t model, std::uint32_t blockCount);
core::Outcome<CourseBlock> decodeCourseBlock(const FileView& view, std::uint64_t blockTable, std::uint64_t model,
                                             std::uint64_t b);
// Decodes the run's blocks into their slots; a failed block does not stop the
// run. With catchExceptions, an exception of a block becomes its failure.
void decodeBlockRun(const BlockWork& work, CostRun run, bool catchExceptions);

} // namespace varnel::assets
