#pragma once
// printf-style message text for the graphics layer's failures.

#include <string>

namespace varnel::assets::gs {

// The text that std::snprintf makes of the format and arguments.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace varnel::assets::gs
