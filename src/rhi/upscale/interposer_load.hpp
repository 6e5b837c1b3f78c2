#pragma once
// The order in which sl.interposer.dll is opened, checked and loaded: the
// file is held open (others may read it, not change or remove it) while its
// signer is checked and it is loaded from that full path, so what was checked
// is what loads. Nothing of the library runs before its signer is accepted,
// and without a check nothing loads at all. The system's calls sit behind
// `InterposerLibrary`; the Windows glue fills it, tests fill it with fakes.

#include "rhi/types.hpp"
#include "rhi/upscale/streamline_api.hpp"

#include <filesystem>
#include <string>

namespace varnel::rhi::upscale {

class InterposerLibrary {
public:
    virtual ~InterposerLibrary() = default;
    // Opens the folder's sl.interposer.dll for reading and keeps it open
    // until `close`; `file` becomes its full path. False when there is none.
    virtual bool open(const std::string& folder, std::filesystem::path& file) = 0;
    // Loads the opened file from its full path, never through a search.
    virtual bool load() = 0;
    // Takes the ten entry points by name; false when one is missing.
    virtual bool takeEntryPoints() = 0;
    // Lets go of the loaded library (after `load` succeeded).
    virtual void unload() = 0;
    // Closes what `open` opened.
    virtual void close() = 0;
};

// Opens, checks, loads and takes the entry points, in that order; every
// failure lets go of what was taken. A null check answers NotSigned.
StreamlineLoad loadInterposer(const std::string& folder, const SignerCheck& check, InterposerLibrary& library);

} // namespace varnel::rhi::upscale
