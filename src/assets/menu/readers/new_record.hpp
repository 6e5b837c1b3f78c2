#pragma once
// The values the game's new-record routine stores into a fresh career
// record: constants held in its own instructions, tables and texts it copies
// from the executable's data. The routine is proven first and never run: by
// its length, the place of its return and its digest when the release row
// knows the digest; by its length, its return and every constant site lying
// inside it and holding the instruction its constant is read from when the
// row knows none.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/menu/new_record_constants.hpp"
#include "core/outcome.hpp"

#include <string>

namespace varnel::assets {

inline constexpr std::uint32_t kMipsReturn = 0x03E00008; // jr ra

core::Outcome<NewRecordConstants> readNewRecordDefaults(const ExecutableImage& image, const ReleaseRow& row);

// The note a read of a row without the routine's digest deserves, saying the
// routine was checked by its shape; empty when the row knows the digest.
std::string newRecordShapeNote(const ReleaseRow& row);

} // namespace varnel::assets
