/*
 * Joins the step and the message into one text and throws it.
 */
#include "sim/events/fault.hpp"

namespace varnel::sim {

void raiseSimFault(const char* step, const char* message) {
    std::string text(step);
    text += ": ";
    text += message;
    throw SimFault(text);
}

} // namespace varnel::sim
