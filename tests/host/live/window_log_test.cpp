// The windowed run's frame logger: records pass to the presenter's
// observation with or without a file; the file gets them in order with
// their display times, waits at most 0.2 s at the end for pictures not yet
// shown, and reads the video memory once every 60 pictures; once warm, a
// picture allocates nothing.
#include "host/live/window_log.hpp"

#include "support/allocation_count.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

using varnel::test::gAllocations;
using varnel::test::gCounting;

namespace varnel::host::live {
namespace {

// A device that answers only what the logger asks: its memory and its GPU scopes.
class MemoryDevice final : public rhi::Device {
public:
    rhi::Backend backend() const override { return rhi::Backend{}; }
    const rhi::DeviceFeatures& features() const override { return features_; }
    std::string adapterName() override { return "memory"; }
    rhi::MemoryInfo memoryInfo() override {
        // Each reading reports as many MiB as there have been readings: the second gives 2 << 20
        // bytes. A row's vram_mib value therefore tells which reading it carries.
        ++memoryReads;
        return {true, static_cast<std::uint64_t>(memoryReads) << 20, 0, 0, 0};
    }
    bool supportsFormat(rhi::Format, std::uint32_t) override { return false; }
    std::shared_ptr<rhi::Buffer> createBuffer(const rhi::BufferDesc&, const void*, std::uint64_t) override {
        return {};
    }
    std::shared_ptr<rhi::Texture> createTexture(const rhi::TextureDesc&) override { return {}; }
    std::uint64_t textureBytes(const rhi::TextureDesc&) override { return 0; }
    std::shared_ptr<rhi::DescriptorSet> createDescriptorSet(std::uint32_t, const char*) override { return {}; }
    std::shared_ptr<rhi::TimestampSet> createTimestamps(std::uint32_t) override { return {}; }
    std::shared_ptr<rhi::AccelStruct> createBlas(const rhi::BlasDesc&) override { return {}; }
    std::shared_ptr<rhi::AccelStruct> createTlas(const rhi::TlasDesc&) override { return {}; }
    std::shared_ptr<rhi::AccelStruct> createCompactedBlas(rhi::AccelStruct&) override { return {}; }
    rhi::TemporalUpscaler* createUpscaler(bool, std::string&) override { return nullptr; }
    void readTimestamps(rhi::TimestampSet&, std::uint32_t, std::uint32_t, std::uint64_t*) override {}
    rhi::CopyLayout copyLayout(rhi::Format, std::uint32_t, std::uint32_t, std::uint64_t) override { return {}; }
    void copyLayoutChain(rhi::Format, std::uint32_t, std::uint32_t, std::uint32_t, std::uint64_t,
                         rhi::CopyLayout*) override {}
    std::shared_ptr<rhi::Pipeline> computePipeline(const rhi::LayoutDesc&, const rhi::ShaderCode&) override {
        return {};
    }
    std::shared_ptr<rhi::Pipeline> graphicsPipeline(const rhi::GraphicsPipelineDesc&) override { return {}; }
    std::shared_ptr<rhi::IndirectSignature> indirectSignature(const rhi::LayoutDesc&, std::uint8_t,
                                                              std::uint32_t) override {
        return {};
    }
    rhi::CommandList* createCommandList() override { return nullptr; }
    std::uint64_t submit(rhi::CommandList*) override { return 0; }
    std::uint64_t signal() override { return 0; }
    std::uint64_t completedValue() override { return 0; }
    double waitIdle(std::uint64_t) override { return 0.0; }
    // Hands over each scope once, then empties the list. Clearing a vector keeps its capacity, so
    // refilling it allocates nothing.
    void collectScopeTimes(std::vector<rhi::ScopeTime>& out) override {
        out.insert(out.end(), scopes.begin(), scopes.end());
        scopes.clear();
    }
    void retire(std::shared_ptr<rhi::Object>, std::uint64_t) override {}
    rhi::RetireStats retireStats() override { return {}; }
    bool hasDebugLayer() override { return false; }
    std::vector<rhi::DebugMessage> debugMessages() override { return {}; }
    std::int32_t removedReason() override { return 0; }
    bool removeDevice() override { return false; }

    // Public so that tests can count the logger's memory readings.
    int memoryReads = 0;
    // Filled by a test before it records a picture, and emptied by collectScopeTimes.
    std::vector<rhi::ScopeTime> scopes;

private:
    rhi::DeviceFeatures features_{};
};

// A clock in nanoseconds that moves only when someone waits on it, and never backwards. The
// logger's waits thus take no real time and can be measured exactly, although the clock reports
// itself as real time.
class StepClock final : public core::WaitingClock {
public:
    std::int64_t now() const override { return t; }
    bool isRealTime() const override { return true; }
    void waitUntil(std::int64_t deadline) override {
        if (deadline > t) t = deadline;
    }
    std::int64_t t = 5'000'000'000;
};

// A record whose frame and tick numbers are both n, so a row or an observed record can be traced
// to its picture.
render::FrameLogRecord picture(std::uint64_t n) {
    render::FrameLogRecord r;
    r.frame = n;
    r.ticks = n;
    return r;
}

// The log file's rows as maps of the header's column names.
std::vector<std::vector<std::string>> rows(const std::filesystem::path& path, std::vector<std::string>& header) {
    // A file that cannot be opened gives no rows and leaves the header as it was, so the callers'
    // row counts fail.
    std::ifstream in(path);
    std::string line;
    std::vector<std::vector<std::string>> out;
    bool first = true;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream s(line);
        // Splits at every comma with no regard for quotes. An empty cell at the very end of a line
        // is dropped, so a row can be shorter than the header.
        for (std::string cell; std::getline(s, cell, ',');) cells.push_back(cell);
        if (first)
            header = cells;
        else
            out.push_back(cells);
        first = false;
    }
    return out;
}

// Looks a cell up by column name, so the tests do not depend on the order of columns. A missing
// column or a short row gives "?", which fails the comparison instead of reading past the end.
std::string cell(const std::vector<std::string>& header, const std::vector<std::string>& row, const std::string& name) {
    for (std::size_t i = 0; i < header.size() && i < row.size(); ++i)
        if (header[i] == name) return row[i];
    return "?";
}

TEST(WindowLog, WithoutAFileRecordsStillReachTheObserver) {
    MemoryDevice device;
    StepClock clock;
    std::vector<std::uint64_t> seen;
    Log log(
        device, nullptr, [&](const render::FrameLogRecord& r) { seen.push_back(r.frame); },
        [](std::uint64_t) {
            return rhi::PictureShown{1, 0};
        },
        clock);
    for (std::uint64_t n = 0; n < 3; ++n) log.record(picture(n), 0);
    // True asks for the final collection, after which nothing is left pending, even though this
    // display never reports a picture shown.
    log.collect(true);
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(device.memoryReads, 0) << "no file, no memory reads";
    EXPECT_EQ(log.pending(), 0u);
}

TEST(WindowLog, DisplayTimesIntervalsTheFinalWaitAndTheMemory) {
    // Declared before the log, so the folder outlives the file written in it.
    const test::TempDir folder;
    const std::filesystem::path path = folder.path() / "frames.csv";
    auto file = FrameLogFile::open(path.string());
    ASSERT_TRUE(file.ok) << file.error;
    MemoryDevice device;
    StepClock clock;
    // Pictures 0 and 1 are shown; the rest never are.
    auto query = [](std::uint64_t n) {
        if (n == 0) return rhi::PictureShown{3, 1'000'000};
        if (n == 1) return rhi::PictureShown{3, 17'666'667};
        return rhi::PictureShown{1, 0};
    };
    // An empty observer is allowed: here the records go to the file alone.
    Log log(device, std::move(file.value), {}, query, clock);
    EXPECT_EQ(device.memoryReads, 1) << "the constructor reads the memory";
    for (std::uint64_t n = 0; n < 61; ++n) {
        log.record(picture(n), 0);
        // n counts from 0, so this is the 59th record and the reading is still the constructor's.
        // The second comes with the 60th, n = 59.
        if (n == 58) {
            EXPECT_EQ(device.memoryReads, 1);
        }
    }
    EXPECT_EQ(device.memoryReads, 2) << "picture 60 reads again";
    // 61 pictures were recorded and 8 still wait, so 53 have already left the queue, although only
    // two of them were ever shown.
    EXPECT_EQ(log.pending(), 8u) << "a run waits while fewer than 9 pictures are unshown";
    const std::int64_t before = clock.t;
    log.collect(true);
    // The eight waiting pictures share one wait: 0.2 s for each would add up to 1.6 s. The upper
    // bound leaves 5 ms for a last step past the deadline.
    EXPECT_GE(clock.t - before, 200'000'000);
    EXPECT_LT(clock.t - before, 205'000'000) << "the final wait is 0.2 s in all";
    EXPECT_EQ(log.pending(), 0u);
    // The file has to be finished before it is read back, or rows still held in memory could be
    // missing.
    ASSERT_TRUE(log.file()->finish().ok);
    EXPECT_TRUE(log.failure().empty());

    std::vector<std::string> header;
    const auto lines = rows(path, header);
    // Every picture has its row, those never shown included.
    ASSERT_EQ(lines.size(), 61u);
    EXPECT_EQ(cell(header, lines[0], "actual_display_ns"), "1000000");
    // The first picture has no earlier one to measure from, so its interval is 0.
    EXPECT_EQ(cell(header, lines[0], "display_interval_ns"), "0");
    // 17,666,667 - 1,000,000 = 16,666,667 ns between the two pictures shown.
    EXPECT_EQ(cell(header, lines[1], "display_interval_ns"), "16666667");
    EXPECT_EQ(cell(header, lines[58], "vram_mib"), "1") << "records 1 to 59 carry the first reading";
    EXPECT_EQ(cell(header, lines[59], "vram_mib"), "2") << "record 60 a new one";
}

TEST(WindowLog, NoPictureAllocatesOnceWarm) {
    // With a file, an observer, GPU scopes and a display that never reports
    // a picture shown (so 8 wait in the pending ring, which wraps): after a
    // warm-up past the first flush, 1,000 pictures (four more flushes, 16
    // memory reads) allocate nothing.
    const test::TempDir folder;
    const std::filesystem::path path = folder.path() / "frames.csv";
    auto file = FrameLogFile::open(path.string());
    ASSERT_TRUE(file.ok) << file.error;
    MemoryDevice device;
    // Room made ahead, so that the test's own push_back does not allocate while allocations are
    // counted.
    device.scopes.reserve(4);
    StepClock clock;
    // A plain counter, since a growing list of seen frames would itself allocate.
    std::uint64_t observed = 0;
    Log log(
        device, std::move(file.value), [&](const render::FrameLogRecord&) { ++observed; },
        [](std::uint64_t) {
            return rhi::PictureShown{1, 0};
        },
        clock);
    const auto draw = [&](std::uint64_t n) {
        rhi::ScopeTime scene;
        scene.name = "scene";
        scene.fenceValue = n; // the picture before this one
        scene.durationNanoseconds = 40;
        device.scopes.push_back(scene);
        // Picture n carries fence value n + 1, while the scope pushed just above carries n.
        // Drawing picture 5 thus delivers the time of picture 4, whose fence value was 5.
        log.record(picture(n), n + 1);
    };
    std::uint64_t n = 0;
    // n runs on into the second loop, so the counted pictures continue the same log from 300 to
    // 1299.
    for (; n < 300; ++n) draw(n);
    gAllocations = 0;
    gCounting = true;
    for (; n < 1300; ++n) draw(n);
    // Counting stops before the checks, as they may allocate themselves.
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0u);
    // One fewer than the 1,300 drawn: the last record has not been passed on yet.
    EXPECT_EQ(observed, 1299u);
    EXPECT_EQ(log.pending(), 8u);
    log.collect(true);
    ASSERT_TRUE(log.file()->finish().ok);
    EXPECT_TRUE(log.failure().empty());
    std::vector<std::string> header;
    const auto lines = rows(path, header);
    ASSERT_EQ(lines.size(), 1300u);
    EXPECT_EQ(cell(header, lines[1299], "frame"), "1299");
    // This time arrived while picture 1001 was drawn and still reached row 1000. The last picture
    // would not do for this check, because no later one delivers its scope.
    EXPECT_EQ(cell(header, lines[1000], "gpu_scene_ns"), "40");
}

} // namespace
} // namespace varnel::host::live
