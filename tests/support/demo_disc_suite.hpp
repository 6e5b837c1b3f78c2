#pragma once
// A test suite over the synthetic disc: the disc of tools/demo/disc.txt is
// written once for the suite into a temporary folder (`dir_`, the disc in
// its "disc" folder) and removed after the suite. `dir_` stays null when
// the build folder is unknown (the program run outside ctest); a fixture's
// SetUp skips its tests then.

#include "career/career_file.hpp"
#include "core/files.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace varnel::test {

class DemoDiscSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto dir = std::make_unique<TempDir>();
        if (!writeDemoDisc(dir->path() / "disc")) return;
        dir_ = std::move(dir);
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static std::string disc() { return (dir_->path() / "disc").string(); }

    // The career of one of mkdisc's presets on this disc (its first slot).
    static career::CareerRecord presetCareer(const std::string& preset) {
        const std::string mkdisc = (std::filesystem::path(std::getenv("VARNEL_BINARY_DIR")) / "mkdisc").string();
        const std::string file = (dir_->path() / ("career-" + preset + ".vcar")).string();
        runProgram({mkdisc, "--career", preset, disc(), file});
        auto bytes = core::readFileBytes(file);
        EXPECT_TRUE(bytes.ok) << bytes.error;
        auto slots = career::readCareerFile(bytes.value);
        EXPECT_TRUE(slots.ok) << slots.error;
        EXPECT_TRUE(slots.value.slots[0].used);
        return slots.value.slots[0].record;
    }

    static inline std::unique_ptr<TempDir> dir_;
};

} // namespace varnel::test
