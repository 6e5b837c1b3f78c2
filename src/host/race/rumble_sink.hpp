#pragma once
// Where a race's pad motor word goes each tick: the window's first gamepad,
// or nowhere.

#include <cstdint>

namespace varnel::host {

class RumbleSink {
public:
    virtual ~RumbleSink() = default;
    // The tick's motor word; 0 stops the motors.
    virtual void rumble(std::uint16_t motors) = 0;
};

} // namespace varnel::host
