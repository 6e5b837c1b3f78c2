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

} // namespace varnel::rhi::upscale
