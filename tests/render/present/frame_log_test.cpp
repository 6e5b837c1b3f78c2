// The frame log's columns and lines, and the queue that adds each
// picture's GPU times before its line is written.
#include "render/present/frame_log.hpp"
#include "render/present/gpu_time_queue.hpp"
#include "support/allocation_count.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace varnel::render {
namespace {

// Checks the text of the frame log and the queue that completes its records. The column tests
// compare headers and lines, counting fields by their commas. The queue tests push a record with
// its picture's last submission, add scope times that find their picture by fence value, and pop
// the records whose submissions are done. The last test repeats that whole path, line formatting
// included, while allocations are counted.
std::size_t commas(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), ',')); }

TEST(FrameLogColumns, HeadersByLevel) {
    struct Case {
        std::uint32_t level;
        std::size_t columns;
        const char* last;
    };
    // Levels 0 and 1 give the same columns, and a level above 6, such as 9, gives those of level
    // 6.
    for (const Case c :
         {Case{0, 17, "gpu_compose_ns"}, Case{1, 17, "gpu_compose_ns"}, Case{2, 22, "vram_mib"},
          Case{3, 23, "gpu_frame_span_ns"}, Case{4, 24, "gpu_end_from_start_ns"}, Case{5, 25, "gpu_post_ns"},
          Case{6, 26, "picture_period_ns"}, Case{9, 26, "picture_period_ns"}}) {
        const std::string header = formatFrameLogHeader(c.level);
        EXPECT_EQ(commas(header) + 1, c.columns) << c.level;
        // The leading comma makes the whole last column name match, not just the tail of a longer
        // one.
        EXPECT_TRUE(header.ends_with(std::string(",") + c.last)) << header;
    }
    EXPECT_EQ(formatFrameLogHeader(6),
              "frame,ticks,predicted_display_ns,actual_display_ns,display_interval_ns,dropped,ticks_stepped,"
              "pacing_event,cpu_frame_ns,cpu_scene_ns,cpu_resolve_ns,cpu_hud_ns,cpu_compose_ns,gpu_scene_ns,"
              "gpu_resolve_ns,gpu_hud_ns,gpu_compose_ns,gpu_tlas_build_ns,gpu_rt_shadows_ns,gpu_rt_reflections_ns,"
              "gpu_anti_aliasing_ns,vram_mib,gpu_frame_span_ns,gpu_end_from_start_ns,gpu_post_ns,picture_period_ns");
}

TEST(FrameLogColumns, Lines) {
    std::string zeros = "0";
    for (int i = 0; i < 25; ++i) zeros += ",0";
    EXPECT_EQ(formatFrameLogLine(FrameLogRecord{}, 6), zeros);

    FrameLogRecord r;
    // The largest 64-bit and 32-bit values and two negative ones show that each field prints with
    // its own width and sign.
    r.frame = 18446744073709551615ull;
    r.ticks = 7;
    r.predictedDisplay = -3;
    r.dropped = 4294967295u;
    r.gpuEndFromStart = -12;
    r.vramMib = 512;
    r.picturePeriod = 16666667;
    r.firstSubmission = 99; // not written
    EXPECT_EQ(formatFrameLogLine(r, 6),
              "18446744073709551615,7,-3,0,0,4294967295,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,512,0,-12,0,16666667");
    EXPECT_EQ(commas(formatFrameLogLine(r, 0)), 16u);
}

rhi::ScopeTime scope(const char* name, std::uint64_t fence, std::uint64_t ns) {
    rhi::ScopeTime s;
    s.name = name;
    s.fenceValue = fence;
    s.durationNanoseconds = ns;
    return s;
}

TEST(GpuTimeQueue, AddsScopesToTheirPicturesAndHandsOutFinishedOnesInOrder) {
    GpuTimeQueue queue;
    FrameLogRecord a;
    a.frame = 0;
    a.firstSubmission = 1;
    a.cpuStart = 1000;
    queue.push(a, 3); // lists 1 to 3
    FrameLogRecord b;
    b.frame = 1;
    b.firstSubmission = 2; // overlaps the first picture: raised to 4
    queue.push(b, 5);

    // Fences 2 and 3 both lie in the first picture's range of 1 to 3, so its scene time is the
    // sum, 100 + 20 = 120.
    queue.addScope(scope("scene", 2, 100));
    queue.addScope(scope("scene", 3, 20));
    queue.addScope(scope("hud", 4, 7));     // the second picture's
    queue.addScope(scope("unknown", 1, 5)); // no column
    // Without this fence the highest seen would be 4, below the second picture's last list 5, and
    // that picture would stay queued.
    queue.addScope(scope("post", 9, 5));    // no picture: dropped, completed raised
    // Spans are merged, not summed: 50 to 80 and 40 to 60 give 40 to 80, so 40 and not 30 + 20.
    // The end from start is the CPU end less the record's start, 1500 - 1000 = 500.
    rhi::ScopeTime span = scope("frame_span", 1, 0);
    span.beginNanoseconds = 50;
    span.endNanoseconds = 80;
    span.cpuEndNanoseconds = 1500;
    queue.addScope(span);
    span.beginNanoseconds = 40;
    span.endNanoseconds = 60;
    queue.addScope(span);

    // Starts with a stale record, so a size of 2 after the pop shows it was replaced.
    std::vector<FrameLogRecord> done = {FrameLogRecord{}};
    queue.popComplete(done);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].gpuScene, 120);
    EXPECT_EQ(done[0].gpuFrameSpan, 40);
    EXPECT_EQ(done[0].gpuEndFromStart, 500);
    EXPECT_EQ(done[1].gpuHud, 7);
    EXPECT_EQ(done[1].gpuScene, 0);
    EXPECT_EQ(queue.size(), 0u);

    // List 12 is past the highest fence seen, 9, so only drain, which does not wait for
    // completion, hands this one out.
    queue.push(FrameLogRecord{}, 12);
    queue.popComplete(done);
    EXPECT_TRUE(done.empty()) << "the result is replaced, not added to";
    queue.drain(done);
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(queue.size(), 0u);
}

TEST(GpuTimeQueue, NoPictureAllocatesOnceWarm) {
    // Three pictures in flight, each with two lists and its scopes read
    // back a picture later, their lines appended to one reused text: after
    // a warm-up of 64 pictures, 1,000 more allocate nothing, the queue's
    // ring wrapping over and over.
    GpuTimeQueue queue;
    std::vector<FrameLogRecord> done;
    std::string lines;
    std::uint64_t written = 0;
    std::uint64_t framesSeen = 0;
    const auto picture = [&](std::uint64_t n) {
        FrameLogRecord r;
        r.frame = n;
        // Picture n owns lists 2n + 1 and 2n + 2, so ranges never overlap; at n = 3 the scopes of
        // lists 1 and 2 finish picture 0.
        r.firstSubmission = 2 * n + 1;
        r.cpuStart = 1000;
        queue.push(r, 2 * n + 2);
        if (n >= 3) {
            queue.addScope(scope("scene", 2 * (n - 3) + 1, 50));
            queue.addScope(scope("hud", 2 * (n - 3) + 2, 5));
        }
        queue.popComplete(done);
        for (const FrameLogRecord& d : done) {
            EXPECT_EQ(d.frame, framesSeen++);
            EXPECT_EQ(d.gpuScene, 50);
            lines.clear();
            appendFrameLogLine(lines, d, kFrameLogLevel);
            ++written;
        }
    };
    std::uint64_t n = 0;
    for (; n < 64; ++n) picture(n);
    // Reset after the warm-up, and counting stops before the checks below, so only the loop is
    // measured.
    varnel::test::gAllocations = 0;
    varnel::test::gCounting = true;
    for (; n < 1064; ++n) picture(n);
    varnel::test::gCounting = false;
    EXPECT_EQ(varnel::test::gAllocations.load(), 0u);
    // The first pop that yields a record is at n = 3, so 1064 - 3 = 1061 lines are written and
    // three pictures remain.
    EXPECT_EQ(written, 1061u);
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(lines, formatFrameLogLine(done.back(), kFrameLogLevel)) << "the appended line is the line";
}

} // namespace
} // namespace varnel::render
