#pragma once
// The course file's model section: the visibility lists and the blocks, whose
// four passes are lifted on worker threads in runs of near-equal cost.

#include "assets/course/course_file.hpp"
#include "assets/gs/texture_requests.hpp"

#include <string>

namespace varnel::assets {

core::Outcome<CourseBlock> decodeCourseBlock(const FileView& view, std::uint64_t blockTable, std::uint64_t model,
                                             std::uint64_t b);

// Decodes one block; decodeCourseBlock, or a test's stand-in.
using BlockDecoder = core::Outcome<CourseBlock> (*)(const FileView& view, std::uint64_t blockTable, std::uint64_t model,
                                                    std::uint64_t b);

// What every run of block decoding shares: read-only inputs and the result
// slots, each written by one thread only.
struct BlockWork {
    const FileView* view = nullptr;
    std::uint64_t blockTable = 0;
    std::uint64_t model = 0;
    std::vector<CourseBlock>* blocks = nullptr;
    std::vector<std::string>* errors = nullptr;
    BlockDecoder decode = decodeCourseBlock;
};

core::Outcome<CourseFile> readCourseModel(const FileView& view, std::uint64_t model, std::uint32_t threads);
// readCourseModel with the block decoder given, so that a test can make one
// block throw on a worker thread.
core::Outcome<CourseFile> readCourseModelWith(const FileView& view, std::uint64_t model, std::uint32_t threads,
                                              BlockDecoder decode);
core::Outcome<VisibilityLists> readVisibilityLists(const FileView& view, std::uint64_t model, std::uint32_t blockCount);
// Decodes the run's blocks into their slots; a failed block does not stop the
// run. With catchExceptions, an exception of a block becomes its failure.
void decodeBlockRun(const BlockWork& work, CostRun run, bool catchExceptions);

} // namespace varnel::assets
