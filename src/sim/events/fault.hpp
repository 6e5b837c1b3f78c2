#pragma once
// The one failure of the ported game code. It sits with the tick's records
// so that the sound driver, below the simulation, raises the same fault the
// simulation's steps raise.

#include <stdexcept>
#include <string>

namespace varnel::sim {

class SimFault : public std::runtime_error {
public:
    explicit SimFault(const char* text) : std::runtime_error(text) {}
    explicit SimFault(const std::string& text) : std::runtime_error(text) {}
};

// Throws SimFault with "step: message".
[[noreturn]] void raiseSimFault(const char* step, const char* message);

} // namespace varnel::sim
