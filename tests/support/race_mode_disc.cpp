// The race modes' line-up tables and time limits on the synthetic disc.

#include "support/race_mode_disc.hpp"

#include "support/race_builders.hpp"

namespace varnel::test::racemodes {
namespace {

constexpr std::uint32_t kDifficulties = 3;
constexpr std::uint32_t kGroups = 7;
constexpr std::size_t kOvalRow = 9;    // the time and eight sectors
constexpr std::size_t kTrialRow = 297; // 99 laps of three sectors
// A lap of the synthetic ring at the autopilot's pace takes about three
// minutes: a sector about a minute.
constexpr std::uint8_t kSectorSeconds = 62;

// A row: the time, then the sectors' seconds; the time shrinks a little with
// each step of difficulty.
void putRow(std::vector<std::uint8_t>& out, std::size_t at, std::size_t size, std::uint32_t difficulty) {
    out[at] = static_cast<std::uint8_t>(100 - 10 * difficulty);
    for (std::size_t k = 1; k < size; ++k) out[at + k] = kSectorSeconds;
}

} // namespace

std::vector<std::uint8_t> ovalTimeLimits() {
    std::vector<std::uint8_t> out(kDifficulties * kGroups * kOvalRow);
    for (std::uint32_t d = 0; d < kDifficulties; ++d)
        for (std::uint32_t g = 0; g < kGroups; ++g) putRow(out, (d * kGroups + g) * kOvalRow, kOvalRow, d);
    return out;
}

std::vector<std::uint8_t> trialTimeLimits() {
    std::vector<std::uint8_t> out(kDifficulties * kTrialRow);
    for (std::uint32_t d = 0; d < kDifficulties; ++d) putRow(out, d * kTrialRow, kTrialRow, d);
    return out;
}

void putRaceModeTables(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    for (std::uint32_t d = 0; d < kDifficulties; ++d) disc.setEntry(row.modeFileFirstEntry + d, race::lineUpTable());
    disc.setEntry(row.modeTableEntry, ovalTimeLimits());
    disc.setEntry(row.modeTableEntry2, trialTimeLimits());
}

} // namespace varnel::test::racemodes
