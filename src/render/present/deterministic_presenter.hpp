#pragma once
// The presenter of runs nobody plays: never waits, moves its counter clock
// by one picture period a picture, and draws into an offscreen target.

#include "core/clock.hpp"
#include "render/present/presenter.hpp"

#include <memory>

namespace varnel::render {

class DeterministicPresenter final : public Presenter {
public:
    // A null target raises rhi::Error (E_FAIL).
    DeterministicPresenter(const Pacing& pacing, core::CounterClock& clock, std::shared_ptr<rhi::Texture> target);

    PictureTiming pace() override;
    void present() override {}
    void restart() override {}
    rhi::Texture& target() override { return *target_; }

    const PacingHistory& history() const { return history_; }

private:
    Pacing pacing_;
    core::CounterClock& clock_;
    std::shared_ptr<rhi::Texture> target_;
    PacingHistory history_;
};

} // namespace varnel::render
