/*
 * Turns a car's class and variant into a HUD kind, and a kind into its archive entries, gauge
 * limit and sweep-gauge position. The kind's class decides which gauge table is read, while both
 * panel files are looked up for every accepted kind. Executable reads go through a cursor whose
 * outcome is checked once after a group of reads, so values taken from it count for nothing until
 * that check passes. The sweep data is a constant table in the code and needs no executable.
 */
#include "assets/hud/hud_kinds.hpp"

#include "assets/pictures/game_pictures.hpp"

#include <limits>
#include <string>

namespace varnel::assets {
namespace {

using std::to_string;

// One linear piece of a sweep. It covers values from start up to but not including limit, and the
// position grows by one from first for each full divisor of value.
struct SweepStage {
    std::int32_t limit = 0;
    std::int32_t start = 0;
    std::int32_t divisor = 0;
    std::int32_t first = 0;
};

// Entries of stages past stageCount are zero-filled, divisor included, so selecting one would
// divide by zero.
struct SweepRow {
    std::int32_t kind = 0;
    std::int32_t spriteOffset = 0;
    std::array<SweepStage, 3> stages{};
    std::int32_t stageCount = 0;
};

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kFirstSweepSprite = 225;

// The kinds here are the same twelve that hudKindClass puts in class 1, and the two lists must
// change together. Stages are in rising order and each start repeats the previous limit. For kind
// 6, 999 gives 999 / 152 + 31 = 37 and 1000 gives 0 + 37 = 37, so the sweep does not jump at the
// seam.
constexpr std::array<SweepRow, 12> kSweepGauges = {{
    {6, 0, {{{1000, 0, 152, 31}, {7000, 1000, 83, 37}, {kMax, 7000, 105, 109}}}, 3},
    {7, 1, {{{1000, 0, 152, 31}, {7000, 1000, 83, 37}, {kMax, 7000, 105, 109}}}, 3},
    {8, 2, {{{3000, 0, 162, 31}, {8000, 3000, 84, 50}, {kMax, 8000, 104, 109}}}, 3},
    {9, 3, {{{7000, 0, 125, 27}, {kMax, 7000, 86, 84}, {}}}, 2},
    {10, 4, {{{7000, 0, 125, 27}, {kMax, 7000, 86, 84}, {}}}, 2},
    {11, 5, {{{8000, 0, 125, 19}, {kMax, 8000, 86, 84}, {}}}, 2},
    {19, 6, {{{10000, 0, 94, 0}, {kMax, 10000, 88, 106}, {}}}, 2},
    {22, 7, {{{6750, 0, 62, 0}, {kMax, 6750, 49, 111}, {}}}, 2},
    {23, 8, {{{8000, 0, 116, 0}, {kMax, 8000, 129, 68}, {}}}, 2},
    {24, 9, {{{7000, 0, 103, 0}, {kMax, 7000, 129, 68}, {}}}, 2},
    {25, 10, {{{8500, 0, 125, 0}, {kMax, 8500, 164, 68}, {}}}, 2},
    {26, 11, {{{7000, 0, 103, 0}, {kMax, 7000, 129, 68}, {}}}, 2},
}};

const SweepRow* sweepRowOf(std::int32_t kind) {
    for (const SweepRow& row : kSweepGauges) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

} // namespace

// Classes 0 to 5 take three kinds each, so class 2 with variant 1 is kind 7. From class 6 on there
// is one kind per class, starting at 18, and any non-negative variant is accepted and ignored.
core::Outcome<int> hudKindOf(std::int32_t carClass, std::int32_t variant) {
    using Result = core::Outcome<int>;
    const std::string c = to_string(carClass), v = to_string(variant);
    if (carClass < 0 || variant < 0)
        return Result::failure("the car's class " + c + " and variant " + v + " name no HUD kind");
    std::int64_t kind = 0;
    if (carClass > 5) {
        kind = std::int64_t{carClass} + 12;
    } else {
        if (variant > 2) return Result::failure("the variant " + v + " of the class " + c + " is not 0 to 2");
        kind = 3 * carClass + variant;
    }
    if (kind > kLastHudKind) {
        return Result::failure("the car's class " + c + " and variant " + v + " name the HUD kind " + to_string(kind) +
                               ", past " + to_string(kLastHudKind));
    }
    return static_cast<int>(kind);
}

// The result selects the gauge file: 0 reads table 0, 1 reads table 1 and 2 has no gauge file.
std::uint8_t hudKindClass(std::int32_t kind) {
    if (kind == kTwoPlayerHudKind) return 2;
    if ((kind >= 6 && kind <= 11) || kind == 19 || (kind >= 22 && kind <= 26)) return 1;
    return 0;
}

// The caller must check the cursor as well as this result, since a failed read is not reported
// here.
core::Outcome<int> hudKindFile(ExeCursor& cursor, const ReleaseRow& row, std::uint32_t table, std::int32_t kind,
                               std::uint32_t baseEntry) {
    using Result = core::Outcome<int>;
    std::int32_t word = 0;
    if (kind == 24 || kind == 25) {
        // Kinds 24 and 25 take their word from the release row, two per table: table 2 with kind
        // 25 is index 5. Kind 26 goes back to the executable's table.
        word = row.hudKindFilePairs[2 * table + static_cast<std::uint32_t>(kind - 24)];
    } else {
        word = static_cast<std::int32_t>(
            cursor.readUnsigned(row.hudKindFileTables[table] + 4 * static_cast<std::uint32_t>(kind), 4));
    }
    // Computed wide: a huge word must not wrap into some other entry.
    const std::int64_t entry = std::int64_t{baseEntry} + word;
    // The word was read as signed, so 0xffffffff is -1 and means no file.
    if (word < 0 || entry > std::numeric_limits<std::int32_t>::max()) {
        return Result::failure("table " + to_string(table) + " holds no file for the HUD kind " + to_string(kind));
    }
    return static_cast<int>(entry);
}

core::Outcome<HudKindFiles> readHudKindFiles(const ExecutableImage& image, const ReleaseRow& row, std::int32_t kind) {
    using Result = core::Outcome<HudKindFiles>;
    if (kind < 0 || (kind > kLastHudKind && kind != kTwoPlayerHudKind)) {
        return Result::failure("the HUD kind " + to_string(kind) + " is outside 0 to " + to_string(kLastHudKind) +
                               " and is not the two-player kind " + to_string(kTwoPlayerHudKind));
    }
    HudKindFiles files;
    files.kind = kind;
    files.kindClass = hudKindClass(kind);
    ExeCursor cursor(image);
    // Starts as a success holding 0, which is what a class 2 kind keeps as its gauge file.
    core::Outcome<int> gauge = 0;
    if (files.kindClass == 0) gauge = hudKindFile(cursor, row, 0, kind, row.hudKindEntry);
    if (files.kindClass == 1) gauge = hudKindFile(cursor, row, 1, kind, row.hudKindEntry2);
    auto first = hudKindFile(cursor, row, 2, kind, row.hudKindEntry3);
    auto second = hudKindFile(cursor, row, 3, kind, row.hudKindEntry3);
    // The cursor is checked first so that a failed read is reported as such, and not as a missing
    // file deduced from a meaningless word.
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    if (!gauge.ok) return Result::passOn(gauge);
    if (!first.ok) return Result::passOn(first);
    if (!second.ok) return Result::passOn(second);
    files.gaugeFile = gauge.value;
    files.firstPanelFile = first.value;
    files.secondPanelFile = second.value;
    return files;
}

core::Outcome<GaugeLimits> readGaugeLimits(const ExecutableImage& image, const ReleaseRow& row) {
    ExeCursor cursor(image);
    GaugeLimits limits{};
    for (std::uint32_t i = 0; i < 24; ++i)
        limits[i] = static_cast<std::int32_t>(cursor.readUnsigned(row.hudTable + 4 * i, 4));
    // The table supplies kinds 0 to 23. These two limits are fixed here and equal the first stage
    // limits of kinds 24 and 25 in the sweep table.
    limits[24] = 7000;
    limits[25] = 8500;
    if (auto read = cursor.outcome(); !read.ok) return core::Outcome<GaugeLimits>::passOn(read);
    return limits;
}

std::int32_t gaugeLimitOf(const GaugeLimits& limits, std::int32_t kind) {
    return kind >= 0 && kind < kGaugeLimitCount ? limits[static_cast<std::size_t>(kind)] : 0;
}

core::Outcome<std::vector<TextureRecord>> readHudTextureRecords(const ExecutableImage& image, const ReleaseRow& row) {
    return readTextureRecords(image, row.hudSpriteTable, row.hudSpriteCount);
}

bool hasSweepGauge(std::int32_t kind) { return sweepRowOf(kind) != nullptr; }

core::Outcome<SweepGauge> sweepGaugeOf(std::int32_t kind, std::int32_t value) {
    using Result = core::Outcome<SweepGauge>;
    const SweepRow* row = sweepRowOf(kind);
    if (row == nullptr) return Result::failure("the HUD kind " + to_string(kind) + " has no palette-sweep gauge");
    if (row->stageCount <= 0)
        return Result::failure("the sweep gauge of the HUD kind " + to_string(kind) + " has no stage");
    // A value equal to a limit belongs to the next stage. The last stage's limit is never tested,
    // so it takes everything above. For kind 6, 1083 skips stage 0 and gives (1083 - 1000) / 83 +
    // 37 = 38.
    std::int32_t j = 0;
    while (j < row->stageCount - 1 && row->stages[static_cast<std::size_t>(j)].limit <= value) ++j;
    const SweepStage& stage = row->stages[static_cast<std::size_t>(j)];
    // Wide arithmetic: a value near the i32 minimum less the start would overflow.
    const std::int64_t position = (std::int64_t{value} - stage.start) / stage.divisor + stage.first;
    return SweepGauge{kFirstSweepSprite + row->spriteOffset, static_cast<std::int32_t>(position)};
}

} // namespace varnel::assets
