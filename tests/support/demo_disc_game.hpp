#pragma once
// A test suite over the synthetic disc opened as the game: the disc written
// once for the suite (`DemoDiscSuite`), its game files (`game_`) and its
// executable (`image_`) read once. Outside ctest the build folder is unknown
// and every test of the suite is skipped.

#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "support/demo_disc_suite.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace varnel::test {

class DemoDiscGameSuite : public DemoDiscSuite {
protected:
    static void SetUpTestSuite() {
        DemoDiscSuite::SetUpTestSuite();
        if (dir_ == nullptr) return;
        auto game = assets::openGame(dir_->path() / "disc", {});
        ASSERT_TRUE(game.ok) << game.error;
        auto boot = assets::readGameFile(*game.value->files, game.value->release->bootFile);
        ASSERT_TRUE(boot.ok) << boot.error;
        auto image = assets::parseExecutable(std::move(boot.value));
        ASSERT_TRUE(image.ok) << image.error;
        game_ = std::move(game.value);
        image_ = std::make_unique<assets::ExecutableImage>(std::move(image.value));
    }
    static void TearDownTestSuite() {
        image_.reset();
        game_.reset();
        DemoDiscSuite::TearDownTestSuite();
    }
    void SetUp() override {
        if (game_ == nullptr || image_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    }

    static inline std::unique_ptr<assets::GameFiles> game_;
    static inline std::unique_ptr<assets::ExecutableImage> image_;
};

} // namespace varnel::test
