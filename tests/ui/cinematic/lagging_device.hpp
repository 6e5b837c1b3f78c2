#pragma once
// A recording device whose GPU can be held behind its submissions.

#include "support/recording_device.hpp"

#include <cstdint>

namespace varnel::test {

class LaggingDevice final : public RecordingDevice {
public:
    std::uint64_t completedValue() override { return lagging ? 0 : RecordingDevice::completedValue(); }
    bool lagging = false;
};

} // namespace varnel::test
