#pragma once
// The game's sequence of screens: at most one screen of each kind, the
// current one ticked once per game tick, the next picked by its exit word
// from a fixed table. The lead-in reads the kind, the tick count, the last
// exit word and the random state from the flow's base. Loop thread only.

#include "flow/screen.hpp"

#include <array>
#include <cstdint>

namespace varnel::flow {

class ScreenFlow final : public host::ScreenFlow {
public:
    // The screens by kind (null where the flow has none; not owned) and the
    // seed of the game's random state.
    ScreenFlow(const std::array<Screen*, host::kScreenKinds>& screens, std::uint32_t seed);

    // One flow tick. A kind without a screen is a resting end: nothing is
    // ticked and no count moves.
    void tick(const host::FlowTickInput& input) override;

    const CameraCarry& cameraCarry() const { return cameraCarry_; }
    bool holdStart() const { return holdStart_; }
    bool has(host::ScreenKind which) const { return screens_[static_cast<std::size_t>(which)] != nullptr; }
    Screen* screen(host::ScreenKind which) const { return screens_[static_cast<std::size_t>(which)]; }

private:
    host::ScreenKind next(std::uint8_t word) const;

    std::array<Screen*, host::kScreenKinds> screens_;
    CameraCarry cameraCarry_{};
    bool holdStart_ = false;
};

} // namespace varnel::flow
