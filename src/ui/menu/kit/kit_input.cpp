// The primitives that read the pads, move the selections with the menus'
// cues, ease and envelope values over the game's 20-step curve, and times.

#include "ui/menu/kit/kit.hpp"

#include <bit>

namespace varnel::ui::menu::kit {

namespace {

constexpr std::uint32_t kCueRoutine = 0x2A0440;
constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kLeft = 0x8000;
constexpr std::uint32_t kTimeFormat = 0x32D920;
constexpr std::uint32_t kEnvelopeSite = 0x258630;

// Has static storage because tablesOf hands out a reference to it when a kit has no tables.
const KitTables kNoTables{};

const flow::PadWords* padOf(const Kit& kit, std::int32_t player) {
    // Players other than 0 and 1 are treated like a missing pad, and callers read that as no
    // buttons pressed.
    if (kit.pads == nullptr || player < 0 || player > 1) return nullptr;
    return &(*kit.pads)[static_cast<std::size_t>(player)];
}

// Multiplies as unsigned so that an overflow wraps as the curve code expects; a signed overflow
// would be undefined.
std::int32_t wrappingProduct(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::int32_t wrappingSum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t wrappingDifference(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The curve's value at t of T scaled by S: the steps between the records.
float easeValue(const KitTables& tables, std::int32_t t, std::int32_t duration, std::int32_t scale) {
    // Only a product t x 19 past 2^31 (wrapped, as the game's) puts i off the
    // curve; such a step reads 0 rather than past the table.
    const auto step = [&](std::int32_t i) {
        // Entry 20 is kept out of the steps because it holds the bits of a float divisor, used at
        // the end of this function.
        return i >= 0 && i < 20 ? static_cast<std::int32_t>(tables.gauge[static_cast<std::size_t>(i)]) : 0;
    };
    if (t < 0) return 0.0f;
    // This test also catches a duration of zero or less, since t is not negative here, so the
    // division below always has a positive divisor. A last step of 200 would give exactly the
    // scale.
    if (t >= duration) return static_cast<float>(wrappingProduct(step(19), scale)) / 200.0f;
    // Maps t onto the 19 gaps between the 20 steps. For t = 9 of 18, f is 171 / 18 = 9.5, so i is
    // 9 and m is 50, an even mix of steps 9 and 10.
    const float f = static_cast<float>(wrappingProduct(t, 19)) / static_cast<float>(duration);
    const auto i = static_cast<std::int32_t>(f);
    const std::int32_t m = static_cast<std::int32_t>(f * 100.0f) - 100 * i;
    if (m == 0) return static_cast<float>(wrappingProduct(step(i), scale)) / 200.0f;
    const std::int32_t mixed = wrappingSum(wrappingProduct(100 - m, step(i)), wrappingProduct(m, step(i + 1)));
    // The weights add up to 100, so mixed is a hundred times a step value, and this path needs its
    // own divisor in place of 200.
    return static_cast<float>(wrappingProduct(mixed, scale)) / std::bit_cast<float>(tables.gauge[20]);
}

const KitTables& tablesOf(const Kit& kit) {
    return kit.services != nullptr && kit.services->tables != nullptr ? *kit.services->tables : kNoTables;
}

} // namespace

std::uint16_t Kit::decidePressed(std::uint32_t site, std::int32_t player) {
    recordCall(kinds::decidePressed, site, {player});
    const flow::PadWords* pad = padOf(*this, player);
    const std::uint16_t edge = pad != nullptr ? pad->decide : std::uint16_t{0};
    // The cue sounds only on a press, while the check itself is recorded each time, even with no
    // pad. cancelPressed works alike with cue 1.
    if (edge != 0) callGame(0x24D3F8, kCueRoutine, {2, 0xFFFF, 3});
    return edge;
}

std::uint16_t Kit::cancelPressed(std::uint32_t site, std::int32_t player) {
    recordCall(kinds::cancelPressed, site, {player});
    const flow::PadWords* pad = padOf(*this, player);
    const std::uint16_t edge = pad != nullptr ? pad->cancel : std::uint16_t{0};
    if (edge != 0) callGame(0x24D448, kCueRoutine, {1, 0xFFFF, 3});
    return edge;
}

bool Kit::moveCursor(std::uint32_t site, std::int32_t n, std::int32_t flags, std::int32_t player, std::int32_t cue) {
    recordCall(kinds::moveCursor, site, {n, flags, player, cue});
    // Bit 0 of flags picks left and right with words 11 and 13, otherwise up and down with 12 and
    // 14. Bit 1 stops the selection at the ends, so flags of 0 mean a vertical list that wraps.
    const bool horizontal = (flags & 1) != 0;
    const bool wraps = (flags & 2) == 0;
    std::uint32_t& selectionWord = work->word(horizontal ? 11 : 12);
    std::uint32_t& previousWord = work->word(horizontal ? 13 : 14);
    // With fewer than two entries there is nothing to move between, so both words return to 0
    // whatever the pad says.
    if (n < 2) {
        selectionWord = 0;
        previousWord = 0;
        return false;
    }
    auto selection = static_cast<std::int32_t>(selectionWord);
    if (selection > n) selection = 0;
    if (static_cast<std::int32_t>(previousWord) > n) previousWord = 0;
    selectionWord = static_cast<std::uint32_t>(selection);

    const flow::PadWords* pad = padOf(*this, player);
    const std::uint16_t direction = pad != nullptr ? pad->repeat : std::uint16_t{0};
    // Right or down is tested first and wins if the opposite direction is set in the same word.
    if ((direction & (horizontal ? kRight : kDown)) != 0) {
        // Stored before the end test, so a push against a closed end returns false yet leaves the
        // previous value equal to the selection.
        previousWord = static_cast<std::uint32_t>(selection);
        if (selection == n - 1) {
            if (!wraps) return false;
            selection = 0;
        } else {
            selection = wrappingSum(selection, 1);
        }
    } else if ((direction & (horizontal ? kLeft : kUp)) != 0) {
        previousWord = static_cast<std::uint32_t>(selection);
        if (selection == 0) {
            if (!wraps) return false;
            selection = n - 1;
        } else {
            selection = wrappingDifference(selection, 1);
        }
    } else {
        return false;
    }
    selectionWord = static_cast<std::uint32_t>(selection);
    // A cue of -1 moves in silence. The result is true either way.
    if (cue != -1) callGame(0x24D650, kCueRoutine, {cue, 0xFFFF, 3});
    return true;
}

float Kit::ease(std::uint32_t site, std::int32_t t, std::int32_t duration, std::int32_t scale) {
    recordCall(kinds::ease, site, {t, duration, scale});
    return easeValue(tablesOf(*this), t, duration, scale);
}

float Kit::envelope(std::uint32_t site, std::int32_t t, std::int32_t riseEnd, std::int32_t fallStart, std::int32_t end,
                    std::int32_t scale) {
    recordCall(kinds::envelope, site, {t, riseEnd, fallStart, end, scale});
    // The end is exclusive, and this comes before the hold test, so a hold that reaches past end
    // is still cut to 0.
    if (t < 0 || t >= end) return 0.0f;
    if (t >= riseEnd && t < fallStart) return static_cast<float>(scale);
    if (t < riseEnd) {
        // The inner ease gets its own record under a fixed site, so rising and falling frames
        // leave two records, and holding or outside frames one.
        recordCall(kinds::ease, kEnvelopeSite, {t, riseEnd, scale});
        return easeValue(tablesOf(*this), t, riseEnd, scale);
    }
    // The fall is the rise run backwards, measured by the time left. With fallStart 20 and end 30,
    // t = 25 gives the curve at 5 of 10, and t = 20 gives its end value.
    const std::int32_t left = wrappingDifference(end, t);
    const std::int32_t fall = wrappingDifference(end, fallStart);
    recordCall(kinds::ease, kEnvelopeSite, {left, fall, scale});
    return easeValue(tablesOf(*this), left, fall, scale);
}

void Kit::noteTime(std::uint32_t site, std::int32_t milliseconds) { recordCall(kinds::noteTime, site, {milliseconds}); }

std::uint32_t Kit::splitTime(std::uint32_t site, std::int32_t milliseconds) {
    noteTime(site, milliseconds);
    // Each part is what the larger units leave over: 83456 splits into 1, 23 and 456. Minutes are
    // not carried into hours, so 3600000 gives 60, 0 and 0.
    const std::int32_t seconds = milliseconds / 1000;
    const std::int32_t minutes = seconds / 60;
    const std::array<FormatArgument, 3> parts = {
        FormatArgument{0, static_cast<std::uint32_t>(minutes), 0},
        FormatArgument{0, static_cast<std::uint32_t>(seconds - minutes * 60), 0},
        FormatArgument{0, static_cast<std::uint32_t>(milliseconds - seconds * 1000), 0},
    };
    return trace().appendFormat(kTimeFormat, parts);
}

} // namespace varnel::ui::menu::kit
