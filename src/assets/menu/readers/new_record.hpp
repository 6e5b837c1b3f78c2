#pragma once
// The values the game's new-record routine stores into a fresh career
// record: constants held in its own instructions, tables and texts it copies
// from the executable's data. The routine is proven first (its digest, its
// length and the place of its return) and never run.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/menu/new_record_constants.hpp"
#include "core/outcome.hpp"

namespace varnel::assets {

inline constexpr std::uint32_t kMipsReturn = 0x03E00008; // jr ra

core::Outcome<NewRecordConstants> readNewRecordDefaults(const ExecutableImage& image, const ReleaseRow& row);

} // namespace varnel::assets
