#pragma once
// The turntable shot (--menus --shot T --shots F1,F2,... --jump turntable or
// turntable-engine): the status report's turntable of car 0 or of engine 0
// at the listed turntable frames, with no menus stepping at all. The run
// writes the scene requests the status report would leave in a frame's call
// trace, and the menus' scene painter draws the turntable from them.

#include "config/race_options.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <cstdint>

namespace varnel::host::live {

// Which model turns: the car (jump turntable) or the engine (turntable-engine).
enum class TurntableKind : std::int32_t { car = 1, engine = 2 };

// The call trace of one turntable picture: no calls and no text, the shown
// car (0x301, car 0), its four colours (0x707) and the turntable (0x300:
// the kind and the frame).
class TurntableTrace {
public:
    explicit TurntableTrace(TurntableKind kind) : kind_(kind) {}
    // Clears the trace and writes the three requests for the frame.
    void setFrame(std::uint64_t frame);
    const ui::menu::kit::CallTrace& trace() const { return trace_; }
    TurntableKind kind() const { return kind_; }

private:
    TurntableKind kind_;
    ui::menu::kit::CallTrace trace_;
};

// The turntable jumps' index among the --jump names, and the kind each draws.
bool isTurntableJump(std::uint8_t jump);
TurntableKind turntableKindOf(std::uint8_t jump);

// Writes the set-up picture (frame 0, "set"), then one picture a listed
// frame in the listed order, a repeated frame again, each with a line. 0
// done, 2 a failure (said on standard error).
std::int32_t turntableShot(const RaceOptions& options, TurntableKind kind);

} // namespace varnel::host::live
