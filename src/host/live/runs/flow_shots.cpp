/*
 * Wraps a presenter so that the pictures at chosen flow ticks are written to files just before
 * they are presented. Each present call asks for the flow's tick; once a wanted tick is reached,
 * the target is saved, made presentable again and passed on. A failed write does not stop the run:
 * the first error is kept for endText, which otherwise names the earliest tick never reached.
 */
#include "host/live/runs/flow_shots.hpp"

#include "core/number_text.hpp"
#include "host/live/runs/shots.hpp"

#include <cstdio>
#include <utility>

namespace varnel::host::live {

FlowShotPacer::FlowShotPacer(render::Presenter& inner, rhi::Device& device, std::span<const std::uint64_t> ticks,
                             std::string out, std::function<std::uint64_t()> flowTicks)
    : inner_(inner), device_(device), pending_(ticks.begin(), ticks.end()), out_(std::move(out)),
      flowTicks_(std::move(flowTicks)) {}

void FlowShotPacer::present() {
    const std::uint64_t tick = flowTicks_();
    if (pending_.empty() || *pending_.begin() > tick) {
        inner_.present();
        return;
    }
    const std::uint64_t first = *pending_.begin();
    // One picture serves every wanted tick up to now: with 10, 12 and 20 pending at tick 13, both
    // 10 and 12 are dropped, one file named for 13 is written, and 20 stays.
    pending_.erase(pending_.begin(), pending_.upper_bound(tick));
    if (first != tick)
        std::printf("flow shot: tick %llu was passed over; the picture after tick %llu is written for it\n",
                    static_cast<unsigned long long>(first), static_cast<unsigned long long>(tick));

    rhi::Texture& target = inner_.target();
    const std::string name = shotFileName(out_, std::to_string(tick));
    const auto written = writePicture(device_, target, target.desc().width, target.desc().height, name);
    // The read-back left the target a copy source; the swap chain presents
    // only a picture declared for presenting, written or not.
    rhi::CommandList* list = device_.createCommandList();
    list->use(target, rhi::UsePresent, -1);
    device_.submit(list);
    if (written.ok)
        std::printf("flow shot: tick %llu %s, pixel hash %s\n", static_cast<unsigned long long>(tick), name.c_str(),
                    core::hex16(written.value).c_str());
    else if (failure_.empty())
        failure_ = "--flow-shots: tick " + std::to_string(tick) + ": " + written.error;
    std::fflush(stdout);
    inner_.present();
}

std::string FlowShotPacer::endText() const {
    if (!failure_.empty()) return failure_;
    if (!pending_.empty())
        return "--flow-shots: the run ended before the flow's tick " + std::to_string(*pending_.begin());
    return {};
}

} // namespace varnel::host::live
