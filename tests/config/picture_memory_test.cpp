#include "config/picture_memory.hpp"
#include "parse_helpers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::host {
namespace {

using test::parseArgs;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST(PictureMemory, ARunHoldsItsBaseAndSixtyEightBytesAPixel) {
    // 128 MiB, and 68 bytes for each pixel.
    EXPECT_EQ(pictureRunBytes(1, 1), 134217796u);
    EXPECT_EQ(pictureRunBytes(2048, 2048), 419430400u);
    EXPECT_EQ(pictureRunBytes(16384, 16384), 18387828736u) << "no overflow at the largest size";
    // Above the peaks measured (the larger of a shot with TAA and a hidden
    // windowed run), so that no size the machine holds is refused.
    const struct {
        std::uint32_t side;
        std::uint64_t measuredBytes;
    } peaks[] = {{2048, 383884ull * 1024}, {4096, 1214048ull * 1024}, {8192, 4362704ull * 1024}};
    for (const auto& peak : peaks) {
        EXPECT_GE(pictureRunBytes(peak.side, peak.side), peak.measuredBytes) << peak.side;
        EXPECT_LE(pictureRunBytes(peak.side, peak.side), peak.measuredBytes + peak.measuredBytes / 10) << peak.side;
    }
}

TEST(PictureMemory, RefusesASizeTheMachineCannotHoldBeforeTheRun) {
    const std::uint64_t largest = pictureRunBytes(16384, 16384);
    const struct {
        std::vector<std::string> args;
        std::uint64_t machineBytes;
        std::string refusal; // empty: the run goes ahead
    } cases[] = {
        {{"--race", "--shot", "1", "--size", "16384x16384"},
         16 * kGiB,
         "pictures of 16384x16384 need about 17.1 GiB of memory, and this machine has 16.0 GiB: give a smaller "
         "--size"},
        {{"--race", "--shot", "1", "--size", "16384x16384"}, 24 * kGiB, ""},
        // The bound itself: a machine of exactly the need holds it, a byte less does not.
        {{"--race", "--deterministic", "--size", "16384x16384"}, largest, ""},
        {{"--race", "--deterministic", "--size", "16384x16384"},
         largest - 1,
         "pictures of 16384x16384 need about 17.1 GiB of memory, and this machine has 17.1 GiB: give a smaller "
         "--size"},
        // A window's size, and the size it is resized to later.
        {{"--size", "12000x9000"},
         6 * kGiB,
         "pictures of 12000x9000 need about 7.0 GiB of memory, and this machine has 6.0 GiB: give a smaller --size"},
        {{"--race", "--size", "640x360", "--resize-at", "30", "16384x8192"},
         4 * kGiB,
         "pictures of 16384x8192 (--resize-at) need about 8.6 GiB of memory, and this machine has 4.0 GiB: give "
         "--resize-at a smaller size"},
        {{"--race", "--size", "640x360", "--resize-at", "30", "1280x720"}, 4 * kGiB, ""},
        // The defaults fit anywhere the program runs.
        {{"--race", "--shot", "1"}, kGiB, ""},
        {{}, kGiB, ""},
        // A headless run draws nothing; an unknown machine refuses nothing.
        {{"--race", "--headless", "--size", "16384x16384"}, kGiB, ""},
        {{"--race", "--shot", "1", "--size", "16384x16384"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto parsed = parseArgs(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        const auto checked = checkPictureMemory(parsed.value.options, c.machineBytes);
        EXPECT_EQ(checked.ok, c.refusal.empty());
        EXPECT_EQ(checked.error, c.refusal);
    }
}

// The settings file's window_size, once merged into the options, is held
// to the same bound and named in the refusal.
TEST(PictureMemory, TheSettingsFilesWindowSizeIsCheckedToo) {
    RaceOptions options;
    options.width = 16384;
    options.height = 16384;
    EXPECT_EQ(checkSettingsPictureMemory(options, 16 * kGiB).error,
              "pictures of 16384x16384 (window_size in varnel.ini) need about 17.1 GiB of memory, and this machine "
              "has 16.0 GiB: set a smaller window_size, or give --size");
    EXPECT_TRUE(checkSettingsPictureMemory(options, 24 * kGiB).ok);
    options.width = 1280;
    options.height = 720;
    EXPECT_TRUE(checkSettingsPictureMemory(options, kGiB).ok);
}

TEST(PictureMemory, TheMachinesMemoryIsKnownHere) {
    // Linux says; a figure below 64 MiB would be a unit mistaken.
    EXPECT_GT(machineMemoryBytes(), std::uint64_t{64} << 20);
}

} // namespace
} // namespace varnel::host
