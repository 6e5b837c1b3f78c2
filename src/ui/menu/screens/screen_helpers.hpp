#pragma once
// Small pieces the screens share: the game's wrapping 32-bit arithmetic, the
// console's conversion of an eased value to a whole number, colour words
// read without a record, and the text forms the screens build.

#include "core/maths.hpp"
#include "ui/menu/kit/kit.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::ui::menu::screens {

inline constexpr std::int32_t kMask = 0xFFFFFF; // the colour mask of nearly every draw
inline constexpr std::uint32_t kCue = 0x2A0440; // the menus' cue routine

inline std::int32_t floatBits(float value) { return std::bit_cast<std::int32_t>(value); }
inline std::int32_t asInt(std::uint32_t value) { return static_cast<std::int32_t>(value); }

inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// The alpha byte a put over the colour bytes: (a << 24) | rgb, wrapping.
inline std::uint32_t withAlpha(std::int32_t a, std::uint32_t rgb) { return static_cast<std::uint32_t>(a) << 24 | rgb; }

// An eased value as the console turns it into a whole number.
inline std::int32_t whole(float value) { return core::consoleWord(value); }

inline std::int32_t wordOf(const kit::Kit& kit, std::size_t index) {
    return static_cast<std::int32_t>(kit.work->word(index));
}

// The colour word's value, read without a record (0 for no such word).
inline std::uint32_t colourOf(kit::Kit& kit, std::int32_t w) {
    const std::uint32_t* word = kit.colourWord(w);
    return word != nullptr ? *word : 0;
}

// The format with one text argument, or with whole-number arguments.
inline std::uint32_t formatWithText(kit::Kit& kit, std::uint32_t format, std::uint32_t text) {
    const kit::FormatArgument argument{1, text, 0};
    return kit.trace().appendFormat(format, std::span<const kit::FormatArgument>(&argument, 1));
}
inline std::uint32_t formatWithNumbers(kit::Kit& kit, std::uint32_t format, std::int32_t a, std::int32_t b) {
    const std::array<kit::FormatArgument, 2> arguments = {kit::FormatArgument{0, static_cast<std::uint32_t>(a), 0},
                                                          kit::FormatArgument{0, static_cast<std::uint32_t>(b), 0}};
    return kit.trace().appendFormat(format, arguments);
}
inline std::uint32_t formatWithNumber(kit::Kit& kit, std::uint32_t format, std::int32_t value) {
    const kit::FormatArgument argument{0, static_cast<std::uint32_t>(value), 0};
    return kit.trace().appendFormat(format, std::span<const kit::FormatArgument>(&argument, 1));
}
inline std::uint32_t formatAlone(kit::Kit& kit, std::uint32_t format) { return kit.trace().appendFormat(format, {}); }
// The text cut to its first `count` characters: a truncation entry of the
// trace's text bytes (the count's low byte, then the text value).
inline std::uint32_t truncatedText(kit::Kit& kit, std::uint32_t text, std::int32_t count) {
    std::vector<std::uint8_t>& bytes = kit.trace().text;
    const auto offset = static_cast<std::uint32_t>(bytes.size());
    bytes.push_back(kit::kTruncationEntry);
    bytes.push_back(static_cast<std::uint8_t>(count));
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(text >> (8 * i)));
    return kit::textHandle(offset);
}

// A name field of the career as a trace text: at most its first 12
// characters, cut at its zero.
inline std::uint32_t nameFieldText(kit::Kit& kit, std::span<const std::uint8_t> field) {
    std::size_t n = 0;
    while (n < field.size() && n < 12 && field[n] != 0) ++n;
    return kit.trace().appendText(std::span<const char>(reinterpret_cast<const char*>(field.data()), n));
}

// One step of the fade to black of a screen leaving: true on its last step,
// else the phase (work word 10) becomes the leaving phase.
inline bool fadedOut(kit::Kit& kit, std::uint32_t site, std::uint32_t leavingPhase) {
    if (kit.fadeOutStep(site)) return true;
    kit.work->word(10) = leavingPhase;
    return false;
}

// The arrows, rules and hint under pages flipped with left and right: the
// arrows at x and x + 261 (sprite site), the rules (line site), the hint in
// font 5 (text site).
inline void drawPageFlipFrame(kit::Kit& kit, const std::array<std::uint32_t, 3>& sites, std::int32_t x,
                              std::uint32_t hint) {
    const std::uint32_t white = colourOf(kit, 251);
    kit.drawSprite(sites[0], 58, x, 294, kMask, 1, white);
    kit.drawSprite(sites[0], 59, x + 261, 294, kMask, 1, white);
    kit.drawSprite(sites[0], 57, 262, 288, kMask, 1, white);
    kit.drawSprite(sites[0], 57, 523, 288, kMask, 1, white);
    kit.drawLine(sites[1], 275, 288, 536, 288, colourOf(kit, 243), colourOf(kit, 243), kMask);
    kit.drawLine(sites[1], 275, 310, 536, 310, colourOf(kit, 243), colourOf(kit, 243), kMask);
    kit.drawText(sites[2], 5, 380, 294, hint, white);
}

// x that centres a text of that width on the column: the half width taken
// toward zero.
inline std::int32_t centredOn(std::int32_t column, std::int32_t width) { return wrapSub(column, width / 2); }

} // namespace varnel::ui::menu::screens
