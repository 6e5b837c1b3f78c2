#pragma once
// The menus' music player's DJ clips: one archive entry whose 288-byte head
// bounds 70 clips, each a whole number of 0x100-byte runs.

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::audio {

inline constexpr std::uint32_t kDjPackageWordAddress = 0x312500;
inline constexpr std::size_t kDjHeadBytes = 288;
inline constexpr std::uint32_t kDjClips = 70;

struct DjClip {
    std::uint32_t start = 0; // byte offset in the entry
    std::uint32_t length = 0;
};

struct DjPackage {
    std::uint32_t entry = 0;
    std::vector<DjClip> clips;
};

core::Outcome<std::vector<DjClip>> parseDjHead(std::span<const std::uint8_t> head, std::uint64_t entrySize);
core::Outcome<DjPackage> readDjPackage(const assets::ExecutableImage& image, const assets::Archive& archive);

} // namespace varnel::audio
