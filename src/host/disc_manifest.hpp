#pragma once
// The manifest that marks a finished unpack of the disc: "varnel-disc 1",
// then one line per file: SHA-256, size, path.

#include "core/outcome.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace varnel::host {

inline constexpr const char* kManifestName = "varnel-disc.manifest";
inline constexpr const char* kManifestVersionLine = "varnel-disc 1";

// Success when the folder holds a manifest of this version that lists at
// least one file and every listed file exists with the listed size. The
// digests record what the unpack read back; they are not compared here.
core::Outcome<core::Done> readManifest(const std::filesystem::path& folder);

// The paths the folder's manifest lists, in its order; a failure when the
// folder has no manifest of this version or a line does not read.
core::Outcome<std::vector<std::string>> manifestPaths(const std::filesystem::path& folder);

// Whether everything in the folder is the unpack's own: its manifest reads,
// and every file below it is listed there or is the manifest, the unpack's
// lock file or a temporary of the manifest. Anything else (a file the player
// put there, a link, a device) makes it the player's.
bool holdsOnlyUnpackedFiles(const std::filesystem::path& folder);

} // namespace varnel::host
