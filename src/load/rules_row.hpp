#pragma once
// The rules' data: the course pack's word pairs of the race's direction, the
// first player's class row and the rank table's class word.

#include "assets/course/course_pack.hpp"
#include "assets/game/executable.hpp"
#include "core/outcome.hpp"
#include "replay/race_start.hpp"
#include "sim/state/race_records.hpp"

#include <cstdint>
#include <string_view>

namespace varnel::load {

inline constexpr std::uint32_t kRankTable = 0x3054B8; // 6 classes x 4 rounds

core::Outcome<sim::RulesRowData> rulesRowData(const assets::CoursePack& pack, const host::RaceStart& words,
                                              const assets::ExecutableImage& image);
core::Outcome<sim::RulesRowData> failRulesRow(std::string_view text);
// The rank table's word of the menu's class and round, after the start
// words' check.
core::Outcome<std::uint32_t> readClassWord(const assets::ExecutableImage& image, const host::RaceStart& words);

} // namespace varnel::load
