#pragma once
// The manifest that marks a finished unpack of the disc: "varnel-disc 1",
// then one line per file: SHA-256, size, path.

#include "core/outcome.hpp"

#include <filesystem>

namespace varnel::host {

inline constexpr const char* kManifestName = "varnel-disc.manifest";
inline constexpr const char* kManifestVersionLine = "varnel-disc 1";

// Success when the folder holds a manifest of this version that lists at
// least one file and every listed file exists with the listed size. The
// digests record what the unpack read back; they are not compared here.
core::Outcome<core::Done> readManifest(const std::filesystem::path& folder);

} // namespace varnel::host
