#include "replay/controls_block.hpp"

#include <algorithm>

namespace varnel::host {

namespace {

constexpr std::size_t kPadPart = 92;

// Where a record's bytes stand in a pad's part of the block; the one map
// both directions use.
struct Run {
    std::size_t record;
    std::size_t block;
    std::size_t count;
};
constexpr Run kRuns[] = {
    {0, 0, 40},  // the sources
    {40, 64, 4}, // the vibration-off word
    {44, 68, 3}, // the steering, accelerator and brake rows
    {47, 72, 1}, // the steering centre
    {48, 74, 1}, // the three pairs: lows at 74 to 76, highs at 77 to 79
    {49, 77, 1}, {50, 75, 1}, {51, 78, 1}, {52, 76, 1}, {53, 79, 1}, {56, 88, 4}, // the wheel's lower entry
    {60, 84, 4},                                                                  // the wheel's upper entry
};

} // namespace

std::vector<std::uint8_t> controlsBlockOf(const std::array<SetUpRecordBytes, 2>& records) {
    std::vector<std::uint8_t> block(kControlsBlockSize, 0);
    for (std::size_t player = 0; player < 2; ++player) {
        std::uint8_t* part = block.data() + kPadPart * player;
        for (const Run& run : kRuns) std::copy_n(records[player].begin() + run.record, run.count, part + run.block);
    }
    return block;
}

std::optional<std::array<sim::ControllerSetUp, 2>> controlsBlockFrom(std::span<const std::uint8_t> block) {
    if (block.size() != kControlsBlockSize) return std::nullopt;
    std::array<sim::ControllerSetUp, 2> setUps{};
    for (std::size_t player = 0; player < 2; ++player) {
        SetUpRecordBytes record{};
        const std::uint8_t* part = block.data() + kPadPart * player;
        for (const Run& run : kRuns) std::copy_n(part + run.block, run.count, record.begin() + run.record);
        setUps[player] = sim::controllerSetUpOf(record);
    }
    return setUps;
}

} // namespace varnel::host
