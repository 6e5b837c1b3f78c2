#pragma once
// --flow-shots T1,T2,...: the window's picture after each of those ticks of
// a hidden flow, read from the presenter's target just before it is
// presented, written as a PNG named by the --out stem and the tick, and
// hashed. The pacer stands in front of the windowed run's presenter; it
// passes everything else through.

#include "render/present/presenter.hpp"
#include "rhi/device.hpp"

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>

namespace varnel::host::live {

class FlowShotPacer final : public render::FramePacer {
public:
    // `ticks` in any order, repeats collapse; `flowTicks` answers the flow's
    // tick count.
    FlowShotPacer(render::Presenter& inner, rhi::Device& device, std::span<const std::uint64_t> ticks, std::string out,
                  std::function<std::uint64_t()> flowTicks);

    render::PictureTiming pace() override { return inner_.pace(); }
    // Writes the shot of every asked tick the flow has reached (one file,
    // named after the flow's tick, for ticks passed over at once), then
    // presents.
    void present() override;
    void restart() override { inner_.restart(); }

    // After the loop: the first failed write ("--flow-shots: tick T: ..."),
    // else the first tick never reached ("--flow-shots: the run ended before
    // the flow's tick T"); empty when every shot was written.
    std::string endText() const;
    const std::set<std::uint64_t>& pending() const { return pending_; }

private:
    render::Presenter& inner_;
    rhi::Device& device_;
    std::set<std::uint64_t> pending_;
    std::string out_;
    std::function<std::uint64_t()> flowTicks_;
    std::string failure_;
};

} // namespace varnel::host::live
