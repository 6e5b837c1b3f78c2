#pragma once
// Which disc a run opens: --disc, else the environment's disc folder, else
// its CHD. The variables are read on every call.

#include "config/race_options.hpp"

#include <cstdlib>
#include <string>

namespace varnel::host {

inline std::string discLocation(const RaceOptions& options) {
    if (!options.disc.empty()) return options.disc;
    for (const char* name : {"VARNEL_DISC_FOLDER", "VARNEL_DISC_CHD"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

} // namespace varnel::host
