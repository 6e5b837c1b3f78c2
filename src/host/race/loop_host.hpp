#pragma once
// What the main loop asks the window (or its absence) every pass: events,
// display changes, suspension, the hold of the settings overlay and the
// tick's controls. The windowed run's host and the runs' NoWindow implement
// it; least version of the interface.

#include "core/outcome.hpp"
#include "replay/control_state.hpp"

#include <cstdint>

namespace varnel::host {

struct DisplayChange {
    std::uint8_t kind = 0; // 0 none, 1 a new size, 2 pump again
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class LoopHost {
public:
    virtual ~LoopHost() = default;
    // False ends the loop; with `escapeEnds` an Escape press answers false.
    virtual bool pump(std::uint64_t pictures, bool escapeEnds) = 0;
    virtual core::Outcome<DisplayChange> displayChange() = 0;
    virtual void idleWait() = 0;
    virtual bool suspended() = 0;
    virtual void setHeld(bool held) = 0;
    virtual ControlState controls() = 0;
    // The last press came from the keyboard (the help lines then name its
    // keys); a host without one answers false.
    virtual bool keysLast() const { return false; }
};

} // namespace varnel::host
