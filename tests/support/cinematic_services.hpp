#pragma once
// The flow's services as the tests' cinematic runs have them: the run may
// start at once, and the effects draw from one random word of their own.

#include "ui/cinematic_run/cinematic_run.hpp"

#include <cstdint>

namespace varnel::test {

class StartingCinematicServices final : public ui::CinematicServices {
public:
    bool mayStart() override { return true; }
    std::uint32_t* randomState() override { return &random; }
    std::uint32_t random = 12345;
};

} // namespace varnel::test
