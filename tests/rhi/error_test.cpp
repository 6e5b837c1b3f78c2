#include "rhi/error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::rhi {
namespace {

TEST(RhiError, MessageNamesTheCallTheCodeAndThePlace) {
    try {
        raiseRhiError(static_cast<std::int32_t>(0x887A0004u),
                      "Device::create: the Metal backend is not built into this program", "/src/rhi/device_factory.cpp",
                      83, false, nullptr);
        FAIL() << "no throw";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Device::create: the Metal backend is not built into this program failed: 0x887A0004 "
                               "(/src/rhi/device_factory.cpp:83)");
        EXPECT_FALSE(e.deviceLost);
        EXPECT_EQ(e.bytes, 0u);
    }
    const Error missing(-1, nullptr, nullptr, 7, false, nullptr);
    EXPECT_STREQ(missing.what(), "? failed: 0xFFFFFFFF (?:7)");
}

TEST(RhiError, CopiesShareTheReportAndLongTextsAreCut) {
    auto report = std::make_shared<const std::string>("page fault at 0x1000");
    const Error first(0x887A0005, "queue_->Signal(fence_.Get(), value)", "/src/rhi/queue.cpp", 12, true, report);
    const Error copy = first; // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(copy.report.get(), report.get());
    EXPECT_TRUE(copy.deviceLost);
    EXPECT_STREQ(copy.what(), first.what());

    const std::string longCall(600, 'x');
    const Error cut(1, longCall.c_str(), "f", 1, false, nullptr);
    EXPECT_EQ(std::string(cut.what()).size(), 511u);
}

} // namespace
} // namespace varnel::rhi
