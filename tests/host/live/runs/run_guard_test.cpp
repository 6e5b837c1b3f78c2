// The run guard: what escapes a run's body becomes exit code 2, one line on
// standard error with the prefix of its kind (a graphics failure is not an
// internal error, though both are standard exceptions) and the report the
// problem dialog reads; a body that returns keeps its own code.
#include "host/live/runs/run_guard.hpp"

#include "core/outcome.hpp"
#include "rhi/error.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace varnel::host::live {
namespace {

TEST(RunGuard, AnEscapedExceptionEndsTheRunWithThePrefixOfItsKind) {
    const rhi::Error graphics(-1, "CreateThing", "thing.cpp", 12, false, nullptr);
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::string err;
        std::int32_t kind;
    };
    const Case cases[] = {
        {"graphics call", [&] { throw graphics; },
         "varnel: the graphics device: " + std::string(graphics.what()) + "\n", ProblemReport::kOther},
        {"lost device", [] { throw core::DeviceLostError("the device was lost", "removed: it hung\n"); },
         "varnel: the graphics device: the device was lost\nremoved: it hung\n", ProblemReport::kDeviceLost},
        {"fault", [] { throw std::runtime_error("a rule broke"); }, "varnel: internal error: a rule broke\n",
         ProblemReport::kOther},
        {"memory", [] { throw std::bad_alloc(); },
         "varnel: internal error: out of memory: the system memory ran out (std::bad_alloc)\n",
         ProblemReport::kOutOfMemory},
    };
    for (const Case& c : cases) {
        std::optional<ProblemReport> report;
        testing::internal::CaptureStderr();
        const std::int32_t code = runGuarded(
            [&](const RaceOptions&) -> std::int32_t {
                c.raise();
                return 0;
            },
            RaceOptions{}, report);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.name;
        EXPECT_EQ(code, 2) << c.name;
        ASSERT_TRUE(report.has_value()) << c.name;
        EXPECT_EQ(report->kind, c.kind) << c.name;
    }
}

TEST(RunGuard, ABodyThatReturnsKeepsItsCodeAndLeavesNoReport) {
    for (const std::int32_t own : {0, 1, 2}) {
        std::optional<ProblemReport> report;
        RaceOptions options;
        options.ticks = 77;
        testing::internal::CaptureStderr();
        const std::int32_t code =
            runGuarded([own](const RaceOptions& o) { return o.ticks == 77 ? own : -1; }, options, report);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(code, own);
        EXPECT_FALSE(report.has_value());
    }
}

} // namespace
} // namespace varnel::host::live
