#pragma once
// The suites that run the program itself (VARNEL_PROGRAM) on the synthetic
// disc: the race on a device, and the windowed run with SDL's dummy video
// and audio drivers. Shared by the sanitizer build's tests and the
// optimised build's (runs_end).

#include "host/live/child_process.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace varnel::test {

class DeviceRunSuite : public DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    }
    static std::string disc() { return (dir_->path() / "disc").string(); }
    // varnel --race --disc DISC MORE..., with `threads` device threads when given.
    static ProgramRun run(std::vector<std::string> more, const char* threads = nullptr) {
        std::vector<std::string> arguments{VARNEL_PROGRAM, "--race", "--disc", disc()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        if (threads == nullptr) return runCaptured(arguments);
        return runCaptured(arguments, {{"VARNEL_DEVICE_THREADS", threads}});
    }
};

class WindowedRunSuite : public DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        markSettingsShown(VARNEL_PROGRAM);
    }
    static std::string disc() { return (dir_->path() / "disc").string(); }
    // varnel --disc DISC [--race] MORE... with no display and no sound device.
    static ProgramRun run(std::vector<std::string> more, bool race = true) {
        std::vector<std::string> arguments{VARNEL_PROGRAM, "--disc", disc()};
        if (race) arguments.push_back("--race");
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runCaptured(arguments, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    }
};

} // namespace varnel::test
