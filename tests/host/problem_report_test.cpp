/*
 * Rethrows one exception of each sort through a std::exception catch and checks the kind, text and
 * detail that ProblemReport::from makes of it. Device losses, whether they come from the rhi or
 * the core error type, have to end up as the same kind, and so do the GPU's, the system's and the
 * program's own memory failures. Whatever matches neither group falls through to kOther with its
 * text kept.
 */
#include "host/problem_report.hpp"

#include "core/outcome.hpp"
#include "rhi/error.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>

namespace varnel::host {
namespace {

template <class E> ProblemReport reportOf(const E& error) {
    try {
        throw error;
    } catch (const std::exception& caught) {
        // Caught by reference to the base class, the object keeps its dynamic type, so from can
        // still tell an rhi::Error from a std::bad_alloc.
        return ProblemReport::from(caught);
    }
}

TEST(ProblemReport, ClassifiesLostDevicesAndMemory) {
    const auto detail = std::make_shared<const std::string>("page fault\nat 0x40\n");
    const ProblemReport lost =
        reportOf(rhi::Error(static_cast<std::int32_t>(0x887A0005u), "present", "f", 1, true, detail));
    EXPECT_EQ(lost.kind, ProblemReport::kDeviceLost);
    EXPECT_EQ(lost.detail, *detail);
    EXPECT_EQ(lost.text, "present failed: 0x887A0005 (f:1)");

    // Code 1 with the flag set is still a lost device, so the flag settles the kind here; a null
    // detail pointer reads as empty text.
    const ProblemReport lostWithoutReport = reportOf(rhi::Error(1, "x", "f", 1, true, nullptr));
    EXPECT_EQ(lostWithoutReport.kind, ProblemReport::kDeviceLost);
    EXPECT_EQ(lostWithoutReport.detail, "");

    const ProblemReport gpuMemory =
        reportOf(rhi::Error(static_cast<std::int32_t>(0x8007000Eu), "alloc", "f", 1, false, nullptr));
    EXPECT_EQ(gpuMemory.kind, ProblemReport::kOutOfMemory);
    EXPECT_EQ(reportOf(rhi::Error(5, "draw", "f", 1, false, nullptr)).kind, ProblemReport::kOther);

    const ProblemReport lostCore = reportOf(core::DeviceLostError("device removed", "hung"));
    EXPECT_EQ(lostCore.kind, ProblemReport::kDeviceLost);
    EXPECT_EQ(lostCore.detail, "hung");

    const ProblemReport allocation = reportOf(std::bad_alloc());
    EXPECT_EQ(allocation.kind, ProblemReport::kOutOfMemory);
    EXPECT_EQ(allocation.text, "out of memory: the system memory ran out (std::bad_alloc)");
    // std::bad_array_new_length derives from std::bad_alloc.
    EXPECT_EQ(reportOf(std::bad_array_new_length()).kind, ProblemReport::kOutOfMemory);

    const ProblemReport ours = reportOf(core::OutOfMemoryError("the scene's vertices"));
    EXPECT_EQ(ours.kind, ProblemReport::kOutOfMemory);
    EXPECT_EQ(ours.text, "the scene's vertices");

    const ProblemReport plain = reportOf(std::runtime_error("a broken file"));
    EXPECT_EQ(plain.kind, ProblemReport::kOther);
    EXPECT_EQ(plain.text, "a broken file");
    EXPECT_EQ(plain.detail, "");
}

} // namespace
} // namespace varnel::host
