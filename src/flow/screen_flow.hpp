#pragma once
// The game's sequence of screens: at most one screen of each kind, the
// current one ticked once per game tick, the next picked by its exit word
// from a fixed table. Loop thread only.

#include "flow/screen.hpp"

#include <array>
#include <cstdint>

namespace varnel::flow {

class ScreenFlow {
public:
    // The screens by kind (null where the flow has none; not owned) and the
    // seed of the game's random state.
    ScreenFlow(const std::array<Screen*, kScreenKinds>& screens, std::uint32_t seed);

    // One flow tick. A kind without a screen is a resting end: nothing is
    // ticked and no count moves.
    void tick(const ScreenInput& input);

    ScreenKind kind() const { return kind_; }
    std::uint64_t flowTicks() const { return flowTicks_; }
    std::uint8_t lastExitWord() const { return lastExitWord_; }
    std::uint32_t randomState() const { return randomState_; }
    const CameraCarry& cameraCarry() const { return cameraCarry_; }
    bool holdStart() const { return holdStart_; }
    bool has(ScreenKind kind) const { return screens_[static_cast<std::size_t>(kind)] != nullptr; }
    Screen* screen(ScreenKind kind) const { return screens_[static_cast<std::size_t>(kind)]; }

private:
    ScreenKind next(std::uint8_t word) const;

    std::array<Screen*, kScreenKinds> screens_;
    std::uint32_t randomState_;
    CameraCarry cameraCarry_{};
    ScreenKind kind_ = ScreenKind::logo;
    std::uint64_t flowTicks_ = 0;
    std::uint8_t lastExitWord_ = 0;
    bool holdStart_ = false;
};

} // namespace varnel::flow
