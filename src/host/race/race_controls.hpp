#pragma once
// Where the race's flow screen reads a tick's controls: the lead-in's
// current controls in a flow, a press script in a run nobody plays. Least
// version of the interface; the race's flow screens fill it in.

#include "replay/control_state.hpp"

#include <optional>

namespace varnel::host {

class RaceControls {
public:
    virtual ~RaceControls() = default;
    virtual const std::optional<ControlState>& controls() = 0;
};

} // namespace varnel::host
