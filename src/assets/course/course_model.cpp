/*
 * Reads the model section of a course: its visibility lists and the four draw programs of each
 * block. readCourseModelWith first checks the block table's range and the lists, then splits the
 * blocks into runs of similar cost and decodes them on several threads. The threads share one
 * BlockWork and write results and error texts into slots indexed by block, which are looked at
 * only after the workers have joined. readCourseModel is the same path with decodeCourseBlock as
 * the decoder.
 */
#include "assets/course/course_model.hpp"

#include "assets/game/worker_failure.hpp"
#include "core/bytes.hpp"

#include <algorithm>
#include <thread>

namespace varnel::assets {

using core::Outcome;

namespace {

std::string courseNum(std::uint64_t v) { return std::to_string(v); }

// A list takes an 8-byte header plus 2 bytes per block, rounded up to a multiple of 4. Length 3
// gives 14, rounded to 16; length 2 gives exactly 12.
std::uint64_t listBytes(std::uint32_t length) { return (2 * std::uint64_t{length} + 11) & ~std::uint64_t{3}; }

} // namespace

Outcome<VisibilityLists> readVisibilityLists(const FileView& view, std::uint64_t model, std::uint32_t blockCount) {
    using Result = Outcome<VisibilityLists>;
    auto failure = [](const std::string& text) { return Result::failure("visibility lists: " + text); };
    FileView copy = view.fresh();
    const auto sectionCount = static_cast<std::uint32_t>(copy.readUnsigned(model, 2));
    const std::uint64_t blockTable = copy.readPointer(model + 8, model);
    if (copy.failed()) return failure(copy.error);
    if (copy.readUnsigned(model + 4, 4) != blockCount)
        return failure("the model header's block count is not the one given");
    if (sectionCount == 0) return failure("a course with no sections");
    VisibilityLists result;
    result.nodeBase = static_cast<std::uint16_t>(copy.readUnsigned(model + 2, 2));
    // Each section owns eight lists, whose pointers follow the 12-byte model header; two sections
    // give 16 pointers.
    const std::uint32_t count = 8 * sectionCount;
    std::vector<std::uint64_t> pointers(count);
    for (std::uint32_t i = 0; i < count; ++i) pointers[i] = copy.readPointer(model + 12 + 4 * std::uint64_t{i}, model);
    if (copy.failed()) return failure(copy.error);
    result.lists.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = pointers[i];
        VisibilityList& list = result.lists[i];
        list.length = static_cast<std::uint32_t>(copy.readUnsigned(at, 4));
        for (std::uint64_t k = 0; k < 4; ++k)
            list.counts[k] = static_cast<std::uint8_t>(copy.readUnsigned(at + 4 + k, 1));
        if (copy.failed()) return failure("list " + courseNum(i) + ": " + copy.error);
        // Bounding the length here also bounds the range and the resize below.
        if (list.length > blockCount) return failure("list " + courseNum(i) + " holds more blocks than the course has");
        if (*std::max_element(list.counts.begin(), list.counts.end()) > list.length) {
            return failure("list " + courseNum(i) + " has a header count above its length");
        }
        const auto body = copy.range(at + 8, 2 * std::uint64_t{list.length});
        if (copy.failed()) return failure("list " + courseNum(i) + ": " + copy.error);
        list.blocks.resize(list.length);
        core::ByteCursor blocks(body);
        for (std::uint32_t k = 0; k < list.length; ++k) {
            const std::uint16_t block = blocks.u16();
            if (block >= blockCount) {
                return failure("list " + courseNum(i) + " names block " + courseNum(block) + " of " +
                               courseNum(blockCount));
            }
            list.blocks[k] = block;
        }
    }
    // Lists may be stored in another order than their pointers. Sorting indices instead of the
    // lists keeps result.lists in pointer order, which is the order callers index by.
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t c) { return pointers[a] < pointers[c]; });
    for (std::uint32_t k = 0; k + 1 < count; ++k) {
        const std::uint32_t a = order[k];
        // Lists must touch with neither gap nor overlap: one of length 3 at 100 needs the next at
        // 116. Two equal pointers fail as well, since even an empty list takes 8 bytes.
        if (pointers[a] + listBytes(result.lists[a].length) != pointers[order[k + 1]]) {
            return failure("list " + courseNum(a) + " does not end where the next begins");
        }
    }
    // There is a last element because a section count of zero was refused above. After this list a
    // gap before the block table is allowed.
    const std::uint32_t z = order.back();
    if (pointers[z] + listBytes(result.lists[z].length) > blockTable) {
        return failure("the last list runs into the block records");
    }
    return result;
}

Outcome<CourseBlock> decodeCourseBlock(const FileView& view, std::uint64_t blockTable, std::uint64_t model,
                                       std::uint64_t b) {
    using Result = Outcome<CourseBlock>;
    FileView copy = view.fresh();
    CourseBlock block;
    std::vector<std::uint8_t> program;
    for (std::uint64_t p = 0; p < 4; ++p) {
        const std::string context = "block " + courseNum(b) + " pass " + courseNum(p) + ": ";
        // A block record is four 16-byte tags, so block 2, pass 1 lies 128 + 16 = 144 bytes into
        // the table. The tag's data pointer counts from model, not from the table.
        if (!copy.readReferenceTag(blockTable + 64 * b + 16 * p, model, program)) {
            return Result::failure(context + copy.error);
        }
        auto lifted = gs::liftProgram(program, false);
        if (!lifted.ok) return Result::failure(context + lifted.error);
        block.passes[p] = std::move(lifted.value);
    }
    return block;
}

// Runs must not overlap: threads write to the shared vectors without a lock, each to the slots of
// its own blocks. A failed block does not stop the run.
void decodeBlockRun(const BlockWork& work, CostRun run, bool catchExceptions) {
    for (std::uint64_t b = run.first; b < run.end; ++b) {
        auto decode = [&] {
            auto block = work.decode(*work.view, work.blockTable, work.model, b);
            if (block.ok)
                (*work.blocks)[b] = std::move(block.value);
            else
                (*work.errors)[b] = std::move(block.error);
        };
        // On the calling thread an exception may travel up to the caller. On a worker it would end
        // the process, so there it becomes that block's error text.
        if (!catchExceptions) {
            decode();
            continue;
        }
        try {
            decode();
        } catch (...) {
            (*work.errors)[b] = "block " + courseNum(b) + ": " + currentExceptionText();
        }
    }
}

Outcome<CourseFile> readCourseModel(const FileView& view, std::uint64_t model, std::uint32_t threads) {
    return readCourseModelWith(view, model, threads, decodeCourseBlock);
}

Outcome<CourseFile> readCourseModelWith(const FileView& view, std::uint64_t model, std::uint32_t threads,
                                        BlockDecoder decode) {
    using Result = Outcome<CourseFile>;
    FileView copy = view.fresh();
    const std::uint64_t blockCount = copy.readUnsigned(model + 4, 4);
    const std::uint64_t blockTable = copy.readPointer(model + 8, model);
    // This proves that the whole table of 64-byte records lies in the file before blockCount sizes
    // any vector.
    copy.range(blockTable, blockCount * 64);
    if (copy.failed()) return Result::failure(std::move(copy.error));

    std::vector<CourseBlock> blocks(blockCount);
    auto lists = readVisibilityLists(view, model, static_cast<std::uint32_t>(blockCount));
    if (!lists.ok) return Result::passOn(lists);

    std::vector<std::uint64_t> costs(blockCount);
    for (std::uint64_t b = 0; b < blockCount; ++b) {
        // The cost of a block is the sum of its tags' data lengths, the same low 16 bits that
        // readReferenceTag uses.
        for (std::uint64_t p = 0; p < 4; ++p) costs[b] += copy.readUnsigned(blockTable + 64 * b + 16 * p, 4) & 0xFFFF;
    }
    if (copy.failed()) return Result::failure(std::move(copy.error));

    // There is at least one run, even for zero threads or blocks, and no more runs than blocks
    // otherwise: 3 blocks and 8 threads give 3.
    const std::uint64_t n = std::max<std::uint64_t>(1, std::min<std::uint64_t>(blockCount, threads));
    const std::vector<CostRun> runs = splitByCost(costs, n);
    std::vector<std::string> errors(blockCount);
    const BlockWork work{&view, blockTable, model, &blocks, &errors, decode};
    {
        std::vector<std::jthread> workers;
        workers.reserve(n - 1);
        for (std::uint64_t r = 1; r < n; ++r) {
            // Capturing work by reference is sound because the threads are joined before this
            // scope ends. If run 0 throws, the jthread destructors still join them before the
            // shared vectors go away.
            workers.emplace_back([&work, run = runs[r]] { decodeBlockRun(work, run, true); });
        }
        decodeBlockRun(work, runs[0], false);
        for (auto& worker : workers) {
            worker.request_stop();
            worker.join();
        }
    }
    // Scanning in block order reports the lowest failing block, whichever thread failed first, so
    // the message does not depend on timing.
    for (std::string& error : errors) {
        if (!error.empty()) return Result::failure(std::move(error));
    }
    CourseFile file;
    file.blocks = std::move(blocks);
    file.nodeBase = lists.value.nodeBase;
    file.visibilityLists = std::move(lists.value.lists);
    return file;
}

} // namespace varnel::assets
