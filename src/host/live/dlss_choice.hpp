#pragma once
// Which folder of NVIDIA's DLSS files a DLAA run uses, if any.

#include "config/race_options.hpp"

#include <string>

namespace varnel::host::live {

// The folder as UTF-8 text, or empty (with a note) when the run must use
// the program's own TAA instead.
std::string dlssDirectoryFor(const RaceOptions& options, std::string& note);

} // namespace varnel::host::live
