// The volume steps of the race's sound ramps, checked and stored.

#include "load/sound_ramp_steps.hpp"

#include <string>

namespace varnel::host {

core::Outcome<core::Done> soundRampSteps(sim::SoundTables& sound, const std::array<std::uint8_t, 3>& steps) {
    constexpr int kSteps = 16;
    // All three steps are checked before the first one is stored. With steps 3, 16 and 5 the call
    // fails on ramp 1 and the 3 of ramp 0 is not written either; 15 is the highest step that
    // passes.
    for (std::size_t ramp = 0; ramp < steps.size(); ++ramp)
        if (steps[ramp] >= kSteps)
            return core::Outcome<core::Done>::failure("the options' volume setting of ramp " + std::to_string(ramp) +
                                                      " is " + std::to_string(steps[ramp]) + ", beyond the table of " +
                                                      std::to_string(kSteps) + " steps");
    for (std::size_t ramp = 0; ramp < steps.size(); ++ramp) sound.volumeSteps[ramp] = steps[ramp];
    return core::Done{};
}

} // namespace varnel::host
