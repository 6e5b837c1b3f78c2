#pragma once
// Replays of the race HUD's upload chains into memory images: sections of the
// HUD common file, a HUD kind's tachometer and panel files and the course
// maps; and the texture a TEX0 value names in an image.

#include "assets/game/archive.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/chain_interpreter.hpp"
#include "assets/gs/picture.hpp"
#include "assets/hud/hud_kinds.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <span>

namespace varnel::assets {

// Section n of the pack, an upload chain (DIRECT allowed), through a new interpreter.
core::Outcome<core::Done> replayPackSection(std::span<const std::uint8_t> pack, std::uint32_t section,
                                            gs::ImageMemory& image);
core::Outcome<core::Done> replayHudCommonSection(const Archive& archive, const ReleaseRow& row, std::uint32_t section,
                                                 gs::ImageMemory& image);
core::Outcome<core::Done> replayHudCommonSprites(const Archive& archive, const ReleaseRow& row, gs::ImageMemory& image);
// The whole entry as one upload chain, through an interpreter that keeps its state.
core::Outcome<core::Done> replayHudFile(const Archive& archive, std::uint32_t entry, gs::ChainInterpreter& interpreter);
// The tachometer file (class 1 only) into the first image; the panel files into
// the second, first then second panel with order flag 1, else the reverse.
core::Outcome<core::Done> replayHudKindFiles(const Archive& archive, const HudKindFiles& files, gs::ImageMemory& first,
                                             gs::ImageMemory& second, std::uint8_t orderFlag);
core::Outcome<core::Done> replayCourseMap(const Archive& archive, const ReleaseRow& row, std::uint32_t course,
                                          gs::ImageMemory& image);

// The texture the TEX0 value names, with no limit on its blocks.
core::Outcome<Picture> pictureOfTex0(const gs::ImageMemory& image, std::uint64_t tex0);

} // namespace varnel::assets
