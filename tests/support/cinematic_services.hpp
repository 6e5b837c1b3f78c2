#pragma once
// The flow's services as the tests' cinematic runs have them: the run may
// start at once, and the effects draw from one random word of their own;
// and the first frame of a run that a test wants.

#include "ui/cinematic_run/cinematic_run.hpp"

#include <cstdint>

namespace varnel::test {

class StartingCinematicServices final : public ui::CinematicServices {
public:
    bool mayStart() override { return true; }
    std::uint32_t* randomState() override { return &random; }
    std::uint32_t random = 12345;
};

// Runs the plan's cinematic from its start with these services: the first
// frame a second or more into its shot that `wanted` accepts goes to `out`.
// False when the cinematic ends, or 4,000 ticks pass, without one.
template <class Wanted>
bool firstCinematicFrame(const ui::CinematicState& plan, Wanted wanted, ui::CinematicFrame& out) {
    ui::CinematicRun run;
    run.init(plan);
    run.live = true;
    StartingCinematicServices services;
    for (std::uint32_t t = 0; t < 4000; ++t) {
        const ui::CinematicFrame& f = run.tick({0, 0, 0, 0}, services);
        if (f.done) return false;
        if (f.shotTick >= 60 && wanted(f)) {
            out.assign(f);
            return true;
        }
    }
    return false;
}

} // namespace varnel::test
