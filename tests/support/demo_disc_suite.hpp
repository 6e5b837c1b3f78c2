#pragma once
// A test suite over the synthetic disc: the disc of tools/demo/disc.txt is
// written once for the suite into a temporary folder (`dir_`, the disc in
// its "disc" folder) and removed after the suite. `dir_` stays null when
// the build folder is unknown (the program run outside ctest); a fixture's
// SetUp skips its tests then.

#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace varnel::test {

class DemoDiscSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto dir = std::make_unique<TempDir>();
        if (!writeDemoDisc(dir->path() / "disc")) return;
        dir_ = std::move(dir);
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static inline std::unique_ptr<TempDir> dir_;
};

} // namespace varnel::test
