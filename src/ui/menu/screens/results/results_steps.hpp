#pragma once
// Pieces the results screens share beside their drawing: the race's facts,
// the result of a state step's exit code, the closing sounds and music, and
// the board's stamp, dim quad and black panel.

#include "ui/menu/kit/kit.hpp"
#include "ui/menu/screens/result_notes.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace varnel::ui::menu::screens::results {

inline constexpr std::uint32_t kGamePanel = 0x21E968;
inline constexpr std::uint32_t kModePanel = 0x252CC0;
inline constexpr std::uint32_t kBestLapNote = 0x27FC88;
inline constexpr std::int32_t kSpritePictures = 0x1E30AE8;
inline constexpr std::int32_t kTextPictures = 0x1E30AF4;
inline constexpr std::int32_t kSmallTextPictures = 0x1E30AEC;
inline constexpr std::int32_t kVeilPicture = 0x1D6AC70;
// The class of the grand prix and the duel, a signed half.
inline constexpr std::uint32_t kClassHalf = 0x1E2D14A;

// The exit code of a step that keeps the results running.
inline constexpr std::int32_t kKeepRunning = 1;

// Facts word k of the race the host handed over.
inline std::int32_t fact(const kit::Kit& kit, std::size_t k) { return wordOf(kit, MenuWork::kRaceFacts + k); }
inline std::int32_t signedHalf(kit::Kit& kit, std::uint32_t address) {
    return static_cast<std::int16_t>(kit.readHalfAt(address));
}
inline void setWord(kit::Kit& kit, std::size_t w, std::int32_t value) {
    kit.work->word(w) = static_cast<std::uint32_t>(value);
}

// Kind 0 while the step keeps running, else the menus end with its code.
inline MenuResult exitWith(std::int32_t code) {
    MenuResult result;
    if (code == kKeepRunning) return result;
    result.kind = 2;
    result.word(1) = static_cast<std::uint32_t>(code);
    return result;
}

// The fanfare of a win (sound 705).
inline void playFanfare(kit::Kit& kit, std::uint32_t site) { kit.callGame(site, 0x2A0A50, {705, 0xFFFF, 3}); }
// Music 21 unless it is already playing.
inline void startWinMusic(kit::Kit& kit, std::uint32_t site) {
    if (kit.callGame(site, 0x2A1008) != 21) kit.callGame(site, 0x2A1118, {21, 0});
}
// All sounds stop and the results' sound bank is asked for.
inline void stopSounds(kit::Kit& kit, std::uint32_t site) {
    kit.callGame(site, 0x2A0898);
    soundBankCall(kit, site);
}
// The music's fade as a decided menu starts fading out.
inline void fadeMusic(kit::Kit& kit, std::uint32_t site) {
    kit.recordGameCall(site, 0x299418, std::array<std::int32_t, 2>{2, 120});
}
// The music stops and the menus' sound comes back, both as records.
inline void recordMusicEnd(kit::Kit& kit, std::uint32_t site) {
    kit.recordGameCall(site, 0x2A13A0, {});
    kit.recordGameCall(site, 0x299438, std::array<std::int32_t, 2>{2, 1});
}

// The full black panel under a save.
inline void drawBlackPanel(kit::Kit& kit, std::uint32_t site) {
    kit.recordGameCall(site, kGamePanel, std::array<std::int32_t, 4>{0, 0, 0, 128});
}
// The panel stamped over a board at that row, in colour word 251.
inline void drawStamp(kit::Kit& kit, std::uint32_t site, std::int32_t y) {
    kit.recordGameCall(site, kModePanel, std::array<std::int32_t, 6>{267, y, 190, 0, 0, asInt(colourOf(kit, 251))});
    kit.drawPictureCall(site, kSpritePictures, 0);
}
// The board dimmed when the race was given up (facts word 74).
inline void drawGivenUpDim(kit::Kit& kit, std::uint32_t site) {
    if (fact(kit, 74) == 1) kit.drawQuad(site, kVeilPicture, 0, 0, 640, 448, 0x80000000u, kMask, 0);
}
// The board's two rules and its heading.
inline void drawBoardHeading(kit::Kit& kit, std::uint32_t site) {
    const std::uint32_t rule = colourOf(kit, 243);
    kit.drawLine(site, 200, 98, 600, 98, rule, rule, kMask);
    kit.drawLine(site, 200, 136, 600, 136, rule, rule, kMask);
    kit.drawText(site, 17, 265, 120, 0x333F70, colourOf(kit, 251));
    kit.drawPictureCall(site, kTextPictures, 0);
}

// The console's quotient: a division by zero gives the largest float with
// the sign of the product.
inline float consoleQuotient(float a, float b) {
    if (b == 0.0f) {
        const float largest = std::numeric_limits<float>::max();
        return std::signbit(a) != std::signbit(b) ? -largest : largest;
    }
    return a / b;
}

// A format of whole numbers, then, when `speed` is given, a float last.
inline std::uint32_t formatRow(kit::Kit& kit, std::uint32_t format, std::span<const std::int32_t> numbers,
                               const float* speed = nullptr) {
    std::array<kit::FormatArgument, 6> arguments{};
    std::size_t n = 0;
    for (const std::int32_t v : numbers) arguments.at(n++) = {0, static_cast<std::uint32_t>(v), 0};
    if (speed != nullptr) arguments.at(n++) = {0, static_cast<std::uint32_t>(floatBits(*speed)), 1};
    return kit.trace().appendFormat(format, std::span<const kit::FormatArgument>(arguments.data(), n));
}

// A row's number, then the time as minutes, seconds and milliseconds, and
// the speed over it.
inline std::uint32_t formatTimedRow(kit::Kit& kit, std::uint32_t format, const std::int32_t* number,
                                    std::int32_t milliseconds, float speed) {
    const std::int32_t minutes = milliseconds / 60000;
    const std::int32_t seconds = milliseconds / 1000 - 60 * minutes;
    std::array<std::int32_t, 4> numbers{};
    std::size_t n = 0;
    if (number != nullptr) numbers[n++] = *number;
    numbers[n++] = minutes;
    numbers[n++] = seconds;
    numbers[n++] = milliseconds % 1000;
    return formatRow(kit, format, std::span<const std::int32_t>(numbers.data(), n), &speed);
}

// A 32-bit word of the career record by its byte (little-endian, as the
// record holds it), and its change; 0 and nothing without a career or past
// the record.
std::int32_t careerWordAt(const kit::Kit& kit, std::size_t byte);
void setCareerWordAt(kit::Kit& kit, std::size_t byte, std::int32_t value);
void setCareerByteAt(kit::Kit& kit, std::size_t byte, std::uint8_t value);

} // namespace varnel::ui::menu::screens::results
