#pragma once
// The text of the simulation fault a call raises, for tests that pin the
// game's fault texts.

#include "sim/state/sim_fault.hpp"

#include <string>

namespace varnel::testsupport {

// The fault's text ("step: what went wrong"), or "no fault" when the call
// returns.
template <class Call> std::string simFaultText(Call&& call) {
    try {
        call();
    } catch (const sim::SimFault& fault) {
        return fault.what();
    }
    return "no fault";
}

} // namespace varnel::testsupport
