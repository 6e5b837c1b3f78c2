#pragma once
// A suite over the synthetic disc whose menus' data is loaded once for the
// suite (`assets_`); a test is skipped outside ctest and fails when the
// load failed.

#include "flow/menu_setup.hpp"
#include "support/demo_disc_suite.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace varnel::host::test_suites {

class LoadedMenusSuite : public test::DemoDiscSuite {
protected:
    static void SetUpTestSuite() {
        DemoDiscSuite::SetUpTestSuite();
        if (dir_ == nullptr) return;
        ::testing::internal::CaptureStderr();
        auto loaded = loadMenuAssets((dir_->path() / "disc").string(), 2, {});
        ::testing::internal::GetCapturedStderr();
        if (loaded.ok) assets_ = std::move(loaded.value);
        loadError_ = loaded.error;
    }
    static void TearDownTestSuite() {
        assets_.reset();
        DemoDiscSuite::TearDownTestSuite();
    }
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
        ASSERT_NE(assets_, nullptr) << loadError_;
    }

    static inline std::unique_ptr<MenuAssets> assets_;
    static inline std::string loadError_;
};

} // namespace varnel::host::test_suites
