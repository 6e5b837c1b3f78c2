#pragma once
// The disc set-up's request: what the command line, the environment, the
// launch policy and the settings say about which disc a run reads.

#include <filesystem>
#include <string>

namespace varnel::host {

// What the disc set-up is asked to find.
struct DiscRequest {
    std::filesystem::path namedDisc; // --disc, else VARNEL_DISC_FOLDER, else VARNEL_DISC_CHD
    bool setUpAllowed = false;
    bool mayAsk = false;
    std::filesystem::path playerFiles; // where varnel.ini lives
    std::string settingsDisc;          // the disc key of varnel.ini (UTF-8)
    std::filesystem::path droppedChd;  // a CHD given as the first argument
};

} // namespace varnel::host
