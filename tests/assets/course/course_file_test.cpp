/*
 * Builds course files and bare model sections in memory, damages chosen bytes, and compares what
 * the readers return or the exact text of their error. The checks go from the whole file, through
 * its header, sky records and visibility lists, down to the single blocks and passes of the model.
 * Reads that can share work among threads are repeated with several thread counts, and the result
 * or error has to be the same each time. The last test swaps in a decoder that throws for one
 * block; it shares namespace variables with the test, which sets them before each read.
 */
#include "assets/course/course_file.hpp"
#include "assets/course/course_model.hpp"

#include "core/bytes.hpp"
#include "support/course_builders.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <thread>

namespace varnel::assets {
namespace {

using namespace test::course;

// The codes are little-endian VIF words and the command is a word's top byte, so 0x7F has to sit
// at index 3. The second word is zero, a NOP, which leaves the first as the one to fail.
ProgramSpec badProgram() {
    ProgramSpec program;
    program.codes = {0, 0, 0, 0x7F, 0, 0, 0, 0}; // a VIF command the lifter does not know
    return program;
}

// Four bytes holding version 2 give the version error and no read error, so the version is judged
// before the rest of the header is fetched. With version 3 in twelve bytes the words at 0, 4 and 8
// are present, and the read at 0xC is the first to fail.
TEST(CourseFile, ChecksTheHeaderInOrder) {
    Bytes two = {2, 0, 0, 0};
    EXPECT_EQ(readCourseFile(FileView(two), 1).error, "the course file's version is 2, not 3");
    Bytes three = {3, 0, 0};
    EXPECT_EQ(readCourseFile(FileView(three), 1).error, "read of 4 bytes at offset 0x0 is outside the file (3 bytes)");
    Bytes twelve(12, 0);
    twelve[0] = 3;
    EXPECT_EQ(readCourseFile(FileView(twelve), 1).error,
              "read of 4 bytes at offset 0xC is outside the file (12 bytes)");

    // The worked header (3, 20, 40, 60, 60) over 60 bytes passes the header check.
    auto header = [](std::uint32_t model, std::uint32_t sky, std::uint32_t chain, std::uint32_t end) {
        Bytes b(60, 0);
        set32(b, 0, 3);
        set32(b, 4, model);
        set32(b, 8, sky);
        set32(b, 12, chain);
        set32(b, 16, end);
        return b;
    };
    const std::string headerText = "the course file's header names sections that do not fit its size";
    Bytes fits = header(20, 40, 60, 60);
    // Excludes just the header's error: past the five header words the 60 bytes are zero, so a
    // later section may still refuse the file.
    EXPECT_NE(readCourseFile(FileView(fits), 1).error, headerText);
    // In turn: an end of 61 past the 60 bytes, an empty model section (20 to 20), an empty sky
    // section (40 to 40), and an end of 59 below the chain's start. The accepted header has chain
    // and end both at 60, so an empty chain is allowed where an empty model or sky is not.
    for (const Bytes& bad :
         {header(20, 40, 60, 61), header(20, 20, 60, 60), header(20, 40, 40, 60), header(20, 40, 60, 59)}) {
        Bytes copy = bad;
        EXPECT_EQ(readCourseFile(FileView(copy), 1).error, headerText);
    }
}

TEST(CourseFile, ReadsBlocksListsSkyAndChainOnOneAndEightThreads) {
    // Filler bytes do here: the read reports where the chain lies and how long it is, and just
    // those two values are compared.
    const Bytes chain(48, 0xAB);
    const Bytes file = courseFile(simpleCourseModel(12), {nopProgram(0), nopProgram(2)}, chain);
    // A thread count of 0 must also give the complete result, not a read in which no worker
    // decodes anything.
    for (std::uint32_t threads : {0u, 1u, 8u}) {
        SCOPED_TRACE(threads);
        auto read = readCourseFile(FileView(file), threads);
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.value.blocks.size(), 12u);
        EXPECT_EQ(read.value.skyRecords.size(), 2u);
        EXPECT_EQ(read.value.nodeBase, 5u);
        ASSERT_EQ(read.value.visibilityLists.size(), 8u);
        EXPECT_EQ(read.value.visibilityLists[7].blocks.size(), 12u);
        EXPECT_EQ(read.value.visibilityLists[7].counts[0], 12u);
        EXPECT_EQ(read.value.textureChainSize, 48u);
        EXPECT_EQ(read.value.textureChainOffset, file.size() - 48);
    }
}

TEST(CourseFile, ReadsSkyRecordsThroughReferenceTags) {
    // A sky section at 0x100 whose record 0's tag (at 0x110) is of kind 0.
    Bytes bytes(0x140, 0);
    // The section starts with its record count, and record 0's tag follows 16 bytes later, at
    // 0x110. A DMA tag keeps its kind in bits 28 to 30, so 0x00000001 is kind 0 with a length of
    // one quadword, and 0x30000000 is kind 3, a reference.
    set32(bytes, 0x100, 1);
    set32(bytes, 0x110, 0x00000001);
    FileView view(bytes);
    EXPECT_EQ(readSkyRecords(view, 0x100).error,
              "sky record 0: the tag at offset 0x110 is of kind 0, not a reference tag");
    // QWC 0: the eight code bytes alone, ADDR never read.
    set32(bytes, 0x110, 0x30000000);
    // An address of all ones lies far outside the 320 bytes, so the read can succeed only if the
    // address is left alone.
    set32(bytes, 0x114, 0xFFFFFFFF);
    auto records = readSkyRecords(view, 0x100);
    ASSERT_TRUE(records.ok) << records.error;
    EXPECT_EQ(records.value.size(), 1u);
    // Starts with three bytes so that the size tells replacing from appending: 8 if the tag's
    // bytes replace them, 11 if they were added behind.
    std::vector<std::uint8_t> program = {1, 2, 3};
    FileView tags(bytes);
    ASSERT_TRUE(tags.readReferenceTag(0x110, 0x100, program));
    EXPECT_EQ(program.size(), 8u);
    // QWC 1 whose place is the file's end: the pointer must name a byte inside.
    set32(bytes, 0x110, 0x30000001);
    // Pointers count from the section's start: 0x100 + 0x40 = 0x140, which is the file's size and
    // so the first offset outside it.
    set32(bytes, 0x114, 0x40);
    // rfind from position 0 can match at the start alone, so a result of 0 means that the error
    // begins with this text; what follows is left open.
    EXPECT_EQ(readSkyRecords(view, 0x100).error.rfind("sky record 0: pointer 0x40 at offset 0x114", 0), 0u)
        << readSkyRecords(view, 0x100).error;
    // Data one byte past the end.
    set32(bytes, 0x114, 0x31);
    // 0x100 + 0x31 = 0x131, and 16 bytes from there end at 0x141, one past the size of 0x140. Here
    // the pointer itself is inside the file, so the range check is the one that refuses.
    EXPECT_EQ(readSkyRecords(view, 0x100).error,
              "sky record 0: range of 16 bytes at offset 0x131 is outside the file (320 bytes)");
    program = {9};
    FileView failing(bytes);
    EXPECT_FALSE(failing.readReferenceTag(0x110, 0x100, program));
    EXPECT_EQ(program, std::vector<std::uint8_t>{9}) << "a failed tag leaves the program as it was";
    // No records.
    set32(bytes, 0x100, 0);
    // The bad tag from the steps above is still at 0x110. A count of zero means it is not visited,
    // and an empty list is a success.
    EXPECT_TRUE(readSkyRecords(view, 0x100).ok);
    EXPECT_TRUE(readSkyRecords(view, 0x100).value.empty());
}

// The model and sky records 0 and 1 are good, and record 2 fails. The failed result must carry
// none of what was already read, so a caller cannot pick up half a course.
TEST(CourseFile, AFailingSkyRecordDropsTheModelAndEarlierRecords) {
    const Bytes file = courseFile(simpleCourseModel(3), {nopProgram(1), nopProgram(0), badProgram()}, {});
    auto read = readCourseFile(FileView(file), 2);
    ASSERT_FALSE(read.ok);
    EXPECT_EQ(read.error.rfind("sky record 2: ", 0), 0u) << read.error;
    EXPECT_TRUE(read.value.blocks.empty());
}

// One damage to a model section and the error it must cause. The edit runs on the finished bytes,
// after the builder has laid out the lists, and may be null to leave them alone.
struct ListCase {
    const char* name;
    std::vector<std::vector<std::uint16_t>> lists;
    void (*edit)(Bytes&);
    const char* error; // nullptr: accepted
};

TEST(VisibilityLists, ChecksEveryListAndTheirPlaces) {
    const std::vector<std::uint16_t> one = {0}, two = {0, 1}, three = {0, 1, 2};
    // A list takes 4 bytes of length, 4 count bytes and 2 bytes per block, rounded up to 4. The
    // lists therefore start at 44, 56, 68, 84, 92, 100, 108 and 116, and end at 124. Their offsets
    // stand from byte 12 on, so 12 + 28 is list 7's: moved from 116 to 118, it leaves two bytes
    // behind list 6, which ends at 116.
    const std::vector<std::vector<std::uint16_t>> plain = {one, two, three, {}, {}, {}, {}, {}};
    // List offsets: header 12 + 32 = 44; lists of 1, 2, 3 blocks take 12, 12, 16 bytes.
    const ListCase cases[] = {
        {"sizes 12, 12, 16", plain, nullptr, nullptr},
        {"counts up to the length", plain, [](Bytes& m) { m[44 + 24 + 4] = 3; }, nullptr},
        {"count above the length", plain, [](Bytes& m) { m[44 + 24 + 5] = 4; },
         "visibility lists: list 2 has a header count above its length"},
        {"longer than the course", plain, [](Bytes& m) { set32(m, 44 + 24, 4); },
         "visibility lists: list 2 holds more blocks than the course has"},
        {"block past the course", plain, [](Bytes& m) { set16(m, 44 + 24 + 8 + 4, 3); },
         "visibility lists: list 2 names block 3 of 3"},
        {"no sections", plain, [](Bytes& m) { set16(m, 0, 0); }, "visibility lists: a course with no sections"},
        {"count differs", plain, [](Bytes& m) { set32(m, 4, 4); },
         "visibility lists: the model header's block count is not the one given"},
        {"gap of two bytes", plain, [](Bytes& m) { set32(m, 12 + 28, 118); },
         "visibility lists: list 6 does not end where the next begins"},
        {"equal places", plain, [](Bytes& m) { set32(m, 12 + 16, 84); },
         "visibility lists: list 3 does not end where the next begins"},
        {"last list runs into the records", plain, [](Bytes& m) { set32(m, 8, 124 - 4); },
         "visibility lists: the last list runs into the block records"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        CourseModelSpec spec = simpleCourseModel(3);
        spec.lists = c.lists;
        Bytes m = courseModelSection(spec);
        // The edits write at fixed offsets. If the builder's layout changed, they would damage
        // other bytes than the case names, so the layout is confirmed first.
        ASSERT_EQ(core::loadLe16(&m[8]), 124) << "the lists end right at the block records";
        if (c.edit) c.edit(m);
        auto lists = readVisibilityLists(FileView(m), 0, 3);
        if (!c.error) {
            ASSERT_TRUE(lists.ok) << lists.error;
            EXPECT_EQ(lists.value.lists[2].blocks, three);
            continue;
        }
        if (std::string(c.name) == "equal places") {
            // Which of two lists at one place is named depends on the sort.
            EXPECT_TRUE(lists.error == c.error ||
                        lists.error == "visibility lists: list 4 does not end where the next begins")
                << lists.error;
            continue;
        }
        EXPECT_EQ(lists.error, c.error);
    }
}

} // namespace
} // namespace varnel::assets

namespace varnel::assets {
namespace {

// Blocks 5 and 9 are both broken, and with several threads either may fail first in time. The
// reported one must be the lowest by number.
TEST(CourseModel, ReportsTheLowestFailedBlockWhateverTheThreads) {
    CourseModelSpec spec = simpleCourseModel(12);
    spec.blocks[9][1] = badProgram();
    spec.blocks[5][2].tagId = 0;
    const Bytes m = courseModelSection(spec);
    std::string first;
    for (std::uint32_t threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        auto model = readCourseModel(FileView(m), 0, threads);
        ASSERT_FALSE(model.ok);
        EXPECT_EQ(model.error.rfind("block 5 pass 2: the tag at offset 0x", 0), 0u) << model.error;
        EXPECT_NE(model.error.find(" is of kind 0, not a reference tag"), std::string::npos);
        // Keeps the single-thread message, tag offset included, so the later rounds are compared
        // with the full text and not just its beginning.
        if (first.empty()) first = model.error;
        EXPECT_EQ(model.error, first);
        EXPECT_TRUE(model.value.blocks.empty());
    }
    // Kind 3 makes block 5's tag a reference again. Block 9 is then the lowest failure, and its
    // program is what is refused.
    spec.blocks[5][2].tagId = 3;
    auto lifted = readCourseModel(FileView(courseModelSection(spec)), 0, 8);
    EXPECT_EQ(lifted.error.rfind("block 9 pass 1: ", 0), 0u) << lifted.error;
}

// With no blocks there is nothing to hand to a worker, yet the 16 empty visibility lists must
// still come back, for one thread and for eight.
TEST(CourseModel, AcceptsACourseOfNoBlocks) {
    CourseModelSpec spec;
    spec.lists.assign(16, {});
    const Bytes m = courseModelSection(spec);
    for (std::uint32_t threads : {1u, 8u}) {
        auto model = readCourseModel(FileView(m), 0, threads);
        ASSERT_TRUE(model.ok) << model.error;
        EXPECT_TRUE(model.value.blocks.empty());
        EXPECT_EQ(model.value.visibilityLists.size(), 16u);
        EXPECT_EQ(model.value.textureChainSize, 0u);
    }
}

TEST(CourseModel, RefusesBlockRecordsOutsideTheFile) {
    Bytes m = courseModelSection(simpleCourseModel(2));
    // 0x01000000 records of 64 bytes make 1073741824 bytes. The whole table's range is refused
    // before any block in it is decoded.
    set32(m, 4, 0x01000000);
    auto model = readCourseModel(FileView(m), 0, 4);
    EXPECT_EQ(model.error.rfind("range of 1073741824 bytes at offset ", 0), 0u) << model.error;
}

} // namespace
} // namespace varnel::assets

namespace varnel::assets {
namespace {

TEST(CourseModel, LiftsEveryPassOfEveryBlock) {
    const Bytes m = courseModelSection(stripCourseModel(7));
    for (std::uint32_t threads : {1u, 3u}) {
        auto model = readCourseModel(FileView(m), 0, threads);
        ASSERT_TRUE(model.ok) << model.error;
        ASSERT_EQ(model.value.blocks.size(), 7u);
        for (std::uint32_t b = 0; b < 7; ++b) {
            for (const auto& pass : model.value.blocks[b].passes) {
                // Block b holds b % 5 + 1 strips' worth of four vertices, and a strip of four
                // gives two triangles, or six indices. Block 6 has 2, so 8 vertices and 12
                // indices. Neighbouring blocks differ in size, so a result stored in a neighbour's
                // place shows up.
                EXPECT_EQ(pass.vertices.size(), 4 * (b % 5 + 1)) << b;
                EXPECT_EQ(pass.indices.size(), 6 * (b % 5 + 1));
            }
        }
    }
}

} // namespace
} // namespace varnel::assets

namespace varnel::assets {
namespace {

// The block that throws, and whether it threw off the calling thread.
std::thread::id callingThread;
// Atomic because a worker may write it while the test's thread is the one that reads it
// afterwards.
std::atomic<bool> thrownOffTheCallingThread{false};
// Written by the test between reads and only read by the decoder, so it is a plain bool.
bool throwBadAlloc = false;

// Has the signature of the real decoder and passes each block but 11 on to it, so the other eleven
// succeed and the failure can come from the exception alone.
core::Outcome<CourseBlock> throwingDecoder(const FileView& view, std::uint64_t blockTable, std::uint64_t model,
                                           std::uint64_t b) {
    if (b == 11) {
        // Recorded before the throw, since nothing after it runs.
        thrownOffTheCallingThread = std::this_thread::get_id() != callingThread;
        if (throwBadAlloc) throw std::bad_alloc();
        throw std::runtime_error("the decoder broke");
    }
    return decodeCourseBlock(view, blockTable, model, b);
}

TEST(CourseModel, AWorkerBlockThatThrowsIsThatBlocksFailure) {
    const Bytes m = courseModelSection(simpleCourseModel(12));
    callingThread = std::this_thread::get_id();
    // The order matters: the last round leaves throwBadAlloc set, and the single-threaded read
    // after the loop relies on that when it expects std::bad_alloc.
    for (bool badAlloc : {false, true}) {
        throwBadAlloc = badAlloc;
        const std::string text = badAlloc
                                     ? "block 11: out of memory: the system memory ran out while the race was loaded"
                                     : "block 11: the decoder broke";
        for (std::uint32_t threads : {4u, 12u}) {
            SCOPED_TRACE(threads);
            // Cleared for each round; a true left over from an earlier one would let the check
            // below pass even if block 11 had run on the calling thread.
            thrownOffTheCallingThread = false;
            auto model = readCourseModelWith(FileView(m), 0, threads, throwingDecoder);
            ASSERT_FALSE(model.ok);
            EXPECT_EQ(model.error, text);
            EXPECT_TRUE(model.value.blocks.empty());
            EXPECT_TRUE(thrownOffTheCallingThread.load());
        }
    }
    // On the calling thread the exception leaves the reader, as any other does.
    EXPECT_THROW((void)readCourseModelWith(FileView(m), 0, 1, throwingDecoder), std::bad_alloc);
}

} // namespace
} // namespace varnel::assets
