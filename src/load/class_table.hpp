#pragma once
// The class table (the computer-driven cars' car sheets and the race's
// car count), the line-up table of a duel and the time limits, each in an
// archive entry the race mode chooses.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"
#include "load/entry_reads.hpp"
#include "replay/race_start.hpp"
#include "sim/state/race_records.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varnel::load {

inline constexpr std::uint32_t kClassTableList = 0x2F2828; // 19 entry numbers
inline constexpr std::int32_t kClassTableListEntries = 19;
inline constexpr std::size_t kClassTableBytes = 4144;
inline constexpr std::size_t kClassRecords = 15;

struct ClassTableQuery {
    std::int32_t mode = 0;
    std::int32_t difficulty = 0;
    std::int32_t classWord = 0;
    std::int32_t group = 0;
};

struct TimeLimitChoice {
    std::uint32_t entry = 0;
    std::int64_t offset = 0;
    std::uint32_t count = 0;
    bool present = false;
};

using ClassRecords = std::array<sim::CarSpec, kClassRecords>;
using LineUpTable = std::array<sim::LineUpTableEntry, 15>;

core::Outcome<std::optional<std::uint32_t>> classTableEntry(const assets::ExecutableImage& image,
                                                            const ClassTableQuery& query);
core::Outcome<ClassRecords> readClassRecords(std::span<const std::uint8_t> bytes);
core::Outcome<std::uint32_t> readClassTableHead(std::span<const std::uint8_t> bytes);
std::optional<std::uint32_t> lineUpTableEntry(const assets::ReleaseRow& row, std::int32_t mode,
                                              std::int32_t difficulty);
core::Outcome<LineUpTable> readLineUpTable(std::span<const std::uint8_t> bytes);
TimeLimitChoice timeLimitEntry(const assets::ReleaseRow& row, std::int32_t mode, std::int32_t classWord,
                               std::int32_t difficulty, std::int32_t group);
core::Outcome<std::uint8_t> readTimeLimit(std::span<const std::uint8_t> bytes, std::int64_t offset);
core::Outcome<std::vector<std::uint8_t>> readTimeExtensions(std::span<const std::uint8_t> bytes, std::int64_t offset,
                                                            std::uint32_t count);
// The class table step: the class records, the head word, the line-up
// table and the time limit with its row; `classBytes` receives the class
// table entry's bytes, or stays empty.
core::Outcome<core::Done> loadClassTable(const assets::ExecutableImage& image, const assets::ReleaseRow& row,
                                         const host::RaceStart& words, const EntryReader& reader,
                                         std::vector<std::uint8_t>& classBytes, sim::SimData& simData);

} // namespace varnel::load
