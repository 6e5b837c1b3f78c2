#pragma once
// The sound driver module of the synthetic disc: the release's size, with
// reverb tables of our own at the release's offsets. Header-only types of the
// sound library are all it needs, so the synthetic disc builds without it.

#include "assets/game/release_row.hpp"
#include "audio/reverb_tables.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::test {

// The ten reverb modes of the fixture: the release's work-area sizes and
// registers inside each work area, with nonzero volumes.
std::vector<audio::ReverbMode> fixtureReverbModes(const assets::ReleaseRow& row = assets::kReleaseTable[0]);

// The sound driver module at the row's size with the modes' tables at the
// row's offsets (the first 4 bytes of each register record are 0xEE).
std::vector<std::uint8_t> driverModule(std::span<const audio::ReverbMode> modes,
                                       const assets::ReleaseRow& row = assets::kReleaseTable[0]);

} // namespace varnel::test
