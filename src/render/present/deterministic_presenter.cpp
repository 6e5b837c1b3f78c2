#include "render/present/deterministic_presenter.hpp"

#include "rhi/error.hpp"

#include <utility>

namespace varnel::render {

DeterministicPresenter::DeterministicPresenter(const Pacing& pacing, core::CounterClock& clock,
                                               std::shared_ptr<rhi::Texture> target)
    : pacing_(pacing), clock_(clock), target_(std::move(target)) {
    if (!target_) rhi::refuse(VARNEL_RHI_HERE, "the deterministic presenter has no target to draw into");
}

PictureTiming DeterministicPresenter::pace() {
    const TimedPicture timed = timePicture(pacing_, history_, clock_.now());
    history_ = timed.next;
    clock_.advance(pacing_.period);
    return timed.timing;
}

} // namespace varnel::render
