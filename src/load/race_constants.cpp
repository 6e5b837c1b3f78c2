/*
 * Gathers scattered words of the executable into one record, driven by the kRuns table. runAddress
 * turns a run and a position in it into an address, and both readRaceConstants and
 * raceConstantAddress go through it, so the address reported for a word is the one it is read
 * from. Word 0 stands apart: it comes from the constants block and has no run. Two further floats
 * beside the tick length are read separately by readStepNeighbours.
 */
#include "load/race_constants.hpp"

#include <array>
#include <bit>

namespace varnel::load {

namespace {

// Each row gives first word, word count, source, address, words per row and row stride. The order
// and the counts are checked at build time, the addresses are not. Runs may read the same place
// twice: word 595 and word 661 both come from 0x2E22E0.
constexpr ConstantsRun kRuns[] = {
    {1, 3, ConstantsSource::belowBase, 31516, 1, 4},       {4, 1, ConstantsSource::fixed, 0x333B1C, 1, 4},
    {5, 2, ConstantsSource::belowBase, 31524, 1, 4},       {7, 1, ConstantsSource::fixed, 0x333B18, 1, 4},
    {8, 7, ConstantsSource::belowBase, 32084, 1, 4},       {15, 1, ConstantsSource::belowBase, 31168, 1, 4},
    {16, 3, ConstantsSource::belowBase, 31148, 1, 4},      {19, 2, ConstantsSource::belowBase, 31488, 1, 4},
    {21, 2, ConstantsSource::belowBase, 31496, 1, 4},      {23, 256, ConstantsSource::fixed, 0x2F55F0, 1, 4},
    {279, 7, ConstantsSource::belowBase, 32248, 1, 4},     {286, 8, ConstantsSource::belowBase, 32016, 1, 4},
    {294, 1, ConstantsSource::belowBase, 31544, 1, 4},     {295, 1, ConstantsSource::belowBaseByOffset, 0, 1, 4},
    {296, 1, ConstantsSource::belowBase, 31324, 1, 4},     {297, 1, ConstantsSource::belowBase, 31332, 1, 4},
    {298, 1, ConstantsSource::fixed, 0x333B10, 1, 4},      {299, 1, ConstantsSource::belowBase, 31936, 1, 4},
    {300, 4, ConstantsSource::belowBase, 31864, 1, 4},     {304, 2, ConstantsSource::belowBase, 31876, 1, 4},
    {306, 1, ConstantsSource::belowBase, 32020, 1, 4},     {307, 15, ConstantsSource::belowBase, 31828, 1, 4},
    {322, 15, ConstantsSource::belowBase, 31244, 1, 4},    {337, 5, ConstantsSource::belowBase, 31264, 1, 4},
    {342, 5, ConstantsSource::belowBase, 31400, 1, 4},     {347, 1, ConstantsSource::belowBase, 31844, 1, 4},
    {348, 1, ConstantsSource::belowBase, 31848, 1, 4},     {349, 3, ConstantsSource::belowBase, 31840, 1, 4},
    {352, 1, ConstantsSource::belowBase, 31404, 1, 4},     {353, 3, ConstantsSource::belowBase, 31376, 1, 4},
    {356, 3, ConstantsSource::belowBase, 32036, 1, 4},     {359, 1, ConstantsSource::belowBase, 31380, 1, 4},
    {360, 18, ConstantsSource::belowBase, 31480, 1, 4},    {378, 1, ConstantsSource::fixed, 0x333B14, 1, 4},
    {379, 3, ConstantsSource::belowBase, 31572, 1, 4},     {382, 4, ConstantsSource::belowBase, 31164, 1, 4},
    {386, 12, ConstantsSource::fixed, 0x2E2330, 3, 16},    {398, 72, ConstantsSource::fixed, 0x2E2370, 4, 16},
    {470, 90, ConstantsSource::fixed, 0x2E2490, 5, 20},    {560, 3, ConstantsSource::belowBase, 31600, 1, 4},
    {563, 4, ConstantsSource::belowBase, 31616, 1, 4},     {567, 2, ConstantsSource::belowBase, 32052, 1, 4},
    {569, 1, ConstantsSource::belowBase, 31588, 1, 4},     {570, 1, ConstantsSource::belowBase, 31868, 1, 4},
    {571, 1, ConstantsSource::belowBase, 32056, 1, 4},     {572, 2, ConstantsSource::belowBase, 32044, 1, 4},
    {574, 2, ConstantsSource::belowBase, 32220, 1, 4},     {576, 1, ConstantsSource::belowBase, 32208, 1, 4},
    {577, 1, ConstantsSource::belowBase, 32212, 1, 4},     {578, 13, ConstantsSource::belowBase, 32204, 1, 4},
    {591, 16, ConstantsSource::fixed, 0x2E22D0, 1, 4},     {607, 4, ConstantsSource::belowBase, 31968, 1, 4},
    {611, 2, ConstantsSource::fixed, 0x333B08, 1, 4},      {613, 2, ConstantsSource::belowBase, 31984, 1, 4},
    {615, 4, ConstantsSource::belowBase, 31952, 1, 4},     {619, 1, ConstantsSource::belowBase, 32104, 1, 4},
    {620, 12, ConstantsSource::belowBase, 32152, 1, 4},    {632, 1, ConstantsSource::belowBase, 32096, 1, 4},
    {633, 1, ConstantsSource::belowBase, 32100, 1, 4},     {634, 2, ConstantsSource::belowBase, 32092, 1, 4},
    {636, 2, ConstantsSource::belowBase, 31552, 1, 4},     {638, 2, ConstantsSource::belowBase, 31768, 1, 4},
    {640, 4, ConstantsSource::belowBase, 31632, 1, 4},     {644, 4, ConstantsSource::belowBase, 32344, 1, 4},
    {648, 1, ConstantsSource::belowBase, 32324, 1, 4},     {649, 3, ConstantsSource::belowBase, 32356, 1, 4},
    {652, 1, ConstantsSource::belowBase, 32316, 1, 4},     {653, 4, ConstantsSource::belowBase, 31760, 1, 4},
    {657, 4, ConstantsSource::belowBase, 31680, 1, 4},     {661, 20, ConstantsSource::fixed, 0x2E22E0, 1, 4},
    {681, 1, ConstantsSource::belowBase, 32024, 1, 4},     {682, 2, ConstantsSource::belowBase, 31560, 1, 4},
    {684, 3, ConstantsSource::belowBase, 31056, 1, 4},     {687, 1, ConstantsSource::belowBase, 31028, 1, 4},
    {688, 1, ConstantsSource::belowBaseByOffset, 0, 1, 4}, {689, 3, ConstantsSource::belowBase, 31184, 1, 4},
};

// The runs follow each other from word 1 to word 691 with no gap.
consteval bool runsCoverTheRecord() {
    // Moving or resizing a run without adjusting those after it stops the build. This check is
    // what lets readRaceConstants write by run position without testing the index, and it ensures
    // that each word after 0 is filled exactly once. Counts must also be whole rows.
    std::size_t next = 1;
    for (const ConstantsRun& run : kRuns) {
        if (run.first != next || run.count == 0 || run.count % run.rowWords != 0) return false;
        next += run.count;
    }
    return next == sim::constants::kWords;
}
static_assert(runsCoverTheRecord());

// `k` counts from the start of the run. Addresses rise within a run even when its start is given
// as a distance below the base, so word 17 is read at base - 31148 + 4. In a run with a stride,
// word 390 has k = 4 in rows of three words, which is row 1, column 1: 0x2E2330 + 16 + 4 =
// 0x2E2344. The bytes between rows are skipped.
std::uint32_t runAddress(const ConstantsBlock& block, const ConstantsRun& run, std::size_t k) {
    std::uint32_t start = run.address;
    if (run.source == ConstantsSource::belowBase) start = block.base - run.address;
    if (run.source == ConstantsSource::belowBaseByOffset) start = block.base - block.offset;
    const auto row = static_cast<std::uint32_t>(k / run.rowWords);
    const auto column = static_cast<std::uint32_t>(k % run.rowWords);
    return start + row * run.rowStride + 4 * column;
}

} // namespace

// The span refers to the constant table itself, so it stays valid for the whole run of the
// program.
std::span<const ConstantsRun> raceConstantsRuns() { return kRuns; }

// Runs do not overlap, so the first match is the only one. Word 0 and words past the last run give
// 0, which here means that the word has no address.
std::uint32_t raceConstantAddress(const ConstantsBlock& block, std::size_t word) {
    for (const ConstantsRun& run : kRuns)
        if (word >= run.first && word < std::size_t{run.first} + run.count)
            return runAddress(block, run, word - run.first);
    return 0;
}

// This and the next function step 4 bytes to either side of the address that belowBaseByOffset
// runs start from, so the three must keep using the same base and offset.
std::uint32_t keyScaleAddress(const ConstantsBlock& block) { return block.base - block.offset - 4; }
std::uint32_t stepConstantAddress(const ConstantsBlock& block) { return block.base - block.offset + 4; }

core::Outcome<StepNeighbours> readStepNeighbours(const assets::ExecutableImage& image, const ConstantsBlock& block) {
    assets::ExeCursor cursor(image);
    StepNeighbours read;
    read.keyScale = cursor.readFloat(keyScaleAddress(block));
    read.stepConstant = cursor.readFloat(stepConstantAddress(block));
    // One check after both reads covers the pair, so a caller never gets one float without the
    // other.
    if (auto done = cursor.outcome(); !done.ok) return core::Outcome<StepNeighbours>::passOn(done);
    return read;
}

core::Outcome<sim::RaceConstants> readRaceConstants(const assets::ExecutableImage& image, const ConstantsBlock& block) {
    sim::RaceConstants words{};
    // Word 0 is stored as the float's bit pattern, because the record holds raw words. The others
    // are copied as 32-bit words without any conversion, which suits floats and integers alike.
    words[0] = std::bit_cast<std::uint32_t>(block.value);
    assets::ExeCursor cursor(image);
    for (const ConstantsRun& run : kRuns)
        for (std::size_t k = 0; k < run.count; ++k)
            words[run.first + k] = cursor.readUnsigned(runAddress(block, run, k), 4);
    // The cursor is asked once, after all 691 reads. Until then `words` may be incomplete, so it
    // must not be returned or used before this check.
    if (auto read = cursor.outcome(); !read.ok) return core::Outcome<sim::RaceConstants>::passOn(read);
    return words;
}

} // namespace varnel::load
