#include "rhi/upscale/upscale_seams.hpp"

#include <chrono>

namespace varnel::rhi::upscale {

namespace {

class SteadyClock final : public UpscaleClock {
public:
    std::int64_t nowNanoseconds() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace

UpscaleClock& steadyClock() {
    static SteadyClock clock;
    return clock;
}

bool sizeServed(const char* name, std::uint32_t width, std::uint32_t height, std::string& note) {
    constexpr std::uint32_t kLargestSide = 16384;
    if (width != 0 && height != 0 && width <= kLargestSide && height <= kLargestSide) return true;
    note = std::string(name) + ": a size of " + std::to_string(width) + "x" + std::to_string(height) +
           " is not one it serves";
    return false;
}

} // namespace varnel::rhi::upscale
