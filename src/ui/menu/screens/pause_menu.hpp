#pragma once
// The race's pause menu: the host runs it by name once per paused tick, with
// the race mode in work word 106 and the pausing player in 107. Its state
// lives in its row's pool: the cursor (word 0), the page counter (1), the
// page (2: 0 opening, 1 main page, 2 retire transition, 3 retire page, 4
// quit, 10 sound page, 20 retry fade), a second counter (3), the sound
// settings sub-page (4) and its saved bytes (7), the marker's place (5, 6),
// the music word the race goes on with (8: -1 no music), the track title's
// x (9) and the page animator (10..15).

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// Pool words of the pause's row.
namespace pause_pool {
inline constexpr std::size_t cursor = 0;
inline constexpr std::size_t count = 1;
inline constexpr std::size_t page = 2;
inline constexpr std::size_t second = 3;
inline constexpr std::size_t settingsOpen = 4;
inline constexpr std::size_t markerX = 5;
inline constexpr std::size_t markerY = 6;
inline constexpr std::size_t savedSettings = 7;
inline constexpr std::size_t music = 8;
inline constexpr std::size_t titleX = 9;
inline constexpr std::size_t animator = 10;
} // namespace pause_pool

// Pages, the values of pool word 2.
namespace pause_page {
inline constexpr std::uint32_t opening = 0;
inline constexpr std::uint32_t main = 1;
inline constexpr std::uint32_t retireTransition = 2;
inline constexpr std::uint32_t retire = 3;
inline constexpr std::uint32_t quit = 4;
inline constexpr std::uint32_t sound = 10;
inline constexpr std::uint32_t retryFade = 20;
} // namespace pause_page

// What the answer being built becomes: the exits the host acts on, and
// the sound page's answer to the race.
inline constexpr std::int32_t kPauseContinue = 0;
inline constexpr std::int32_t kPauseRetry = 2;
inline constexpr std::int32_t kPauseQuit = 4;
inline constexpr std::int32_t kPauseSoundOpen = 16;

// Entry actions.
inline constexpr std::int32_t kActionContinue = 1;
inline constexpr std::int32_t kActionSound = 2;
inline constexpr std::int32_t kActionRetire = 3;
inline constexpr std::int32_t kActionRetry = 4;
inline constexpr std::int32_t kActionRetireLast = 5;

// The executable's rows of the menu's entries (28 bytes each).
inline constexpr std::uint32_t kPauseEntryRows = 0x32BCF0;
// The grand prix's retries left, the 16-bit word at work byte 352 (-1 none).
inline constexpr std::uint32_t kRetriesLeft = 0x1E2D140;

struct PauseEntry {
    std::int32_t action = 0;
    std::int32_t y = 0;
    std::uint32_t text = 0; // an executable address
    std::int32_t length = 0;
};

// One call's view of the pause: built afresh each call from the work image
// and the row's pool, and passed to every page.
struct PauseContext {
    kit::Kit* kit = nullptr;
    int row = 0;
    std::array<PauseEntry, 5> entries{};
    std::int32_t lastEntry = 2;
    std::int32_t rowStep = 40;
    std::int32_t mode = 0;
    std::int32_t player = 0;
    std::int32_t result = 1;
    kit::Animator animator;

    PauseContext(kit::Kit& k, std::size_t r);
    std::uint32_t& pool(std::size_t index) { return kit->work->pool(row, index); }
    std::int32_t poolInt(std::size_t index) { return static_cast<std::int32_t>(pool(index)); }
    void setPool(std::size_t index, std::int32_t value) { pool(index) = static_cast<std::uint32_t>(value); }
    const flow::PadWords& pad() const;
    std::int32_t cursor() { return poolInt(pause_pool::cursor); }
    // The entry of the cursor (the title row for a cursor off the items).
    const PauseEntry& selected();
    // The grand prix's retries left (-1 none).
    std::int32_t retriesLeft();
    void sound(std::uint32_t site, std::int32_t cue);

    // The entries from the executable's rows and the mode's changes.
    void readEntries();

    // ---- the main page and the retry fade
    void mainPageStep(std::int32_t a);
    void mainPageInput(std::int32_t count);
    void drawMainTitle(std::int32_t count);
    void drawEntryRows(std::int32_t count);
    void drawSpinningLetter(std::int32_t t, std::int32_t letterIndex, const std::array<std::uint32_t, 4>& sites,
                            std::int32_t a, std::uint32_t xAddress, std::uint32_t scaleAddress);
    void drawMarker(std::int32_t count);
    // Pool word 6 two pixels nearer the cursor's row.
    void glideMarker();
    // The marker at (x, y) in colour word 235 and its two sparks, turned by
    // the page counter and the executable's scale at spinAddress.
    void drawMarkerAt(std::int32_t x, std::int32_t y, std::int32_t count, std::uint32_t spinAddress);
    void drawMainFrame(std::int32_t count);
    void drawHelpLine(std::uint32_t textAddress, std::int32_t y);

    // ---- the sound page
    void soundPageStep();
    std::uint32_t drawTrackPanel(std::uint32_t colour);
    void trackChooser(std::uint32_t colour);
    void drawSettingsPanel(std::uint32_t colour);
    void settingsInput();
    // Pool word 7's packing of the four sound settings bytes.
    std::uint32_t packedSettings();

    // ---- the retire pages and the quit step
    void retireTransition();
    void retirePageStep();
    void retirePageInput(std::int32_t retries);
    void drawRetireHeading(std::int32_t a);
    void drawRetireTitle(std::int32_t a);
    void drawAnswerMarker(std::int32_t a);
    void drawRetireFooter(std::int32_t a);
    void drawQuitNote(std::int32_t a);
    void drawTwinkle(std::int32_t a);
    void drawTwinkleLayer(std::int32_t a, std::int32_t n, const std::array<std::int32_t, 18>& values);
};

// Degrees wrapped into [-180, 180].
inline std::int32_t wrapDegrees(std::int32_t angle) {
    angle %= 360;
    if (angle > 180) angle -= 360;
    if (angle < -180) angle += 360;
    return angle;
}

// One call of the pause menu.
MenuResult pauseGame(kit::Kit& kit, std::size_t row);

// The retire pages' steps that run the race mode's results.
MenuResult modeResultsStep(PauseContext& context);
MenuResult delayedResultsStep(PauseContext& context);
void quitStep(PauseContext& context);

// ---- the track table of the executable: 248-byte rows from 0x3125F8, rows
// 1..20 the tracks (+0 the id, +0x58 the title, +0xA8 a second text).
inline constexpr std::uint32_t kTrackRows = 0x3125F8;
inline constexpr std::uint32_t kTrackRowBytes = 248;
// The executable text's length: its non-zero bytes, at most 256.
std::int32_t exeTextLength(kit::Kit& kit, std::uint32_t address);
// The id word of row 0..20, -1 past them; recorded as the game's look-up.
std::int32_t trackWord(kit::Kit& kit, std::uint32_t site, std::int32_t row);
// The first of rows 1..20 holding the id, -1 for none; recorded likewise.
std::int32_t trackRowOf(kit::Kit& kit, std::uint32_t site, std::int32_t id);
// The field at fieldBase of the first row holding the id (fieldBase - 248
// when none), recorded as the routine's call and its row look-up.
std::uint32_t trackText(kit::Kit& kit, std::uint32_t site, std::uint32_t routine, std::uint32_t fieldBase,
                        std::int32_t id);
// The sound page's frame: three lines on each side, 245 or (with the
// settings open) 272 at the foot.
void drawSoundFrame(kit::Kit& kit, bool subPage, std::uint32_t colour);

} // namespace varnel::ui::menu::screens
