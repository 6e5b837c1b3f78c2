#pragma once
// The help text the program prints for --help and after a refused argument.

#include <string>

namespace varnel::host {

// The help text: 56 lines, each ended by a line feed.
const std::string& usageText();

} // namespace varnel::host
