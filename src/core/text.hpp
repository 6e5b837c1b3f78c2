#pragma once
// printf-style text, for failure messages.

#include <string>

namespace varnel::core {

// The text that std::snprintf makes of the format and arguments.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace varnel::core
