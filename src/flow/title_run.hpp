#pragma once
// The game's title, ported tick for tick: a short wait, then the title shown
// until start is pressed or 15 seconds pass, each ended by a blink; the step
// gives the frame the screen pictures draw.

#include "render/frame/screen_frames.hpp"
#include <array>
#include <cstdint>
#include <vector>

namespace varnel::ui {

// What the ported title asks of the game around it.
class TitleServices {
public:
    virtual ~TitleServices() = default;
    // True on the call that ends the wait.
    virtual bool waitOver() = 0;
    // One step of the blink; true on the step that ends it.
    virtual bool blinkStep() = 0;
};

// The wait lasts 8 calls; a blink moves 4 a call and ends at 128 (32 calls).
class TitleStandIns final : public TitleServices {
public:
    bool waitOver() override;
    bool blinkStep() override;

    std::int32_t limit = 8;
    std::int32_t waitCount = 0;
    std::int32_t blinkPhase = 0;
    std::uint8_t blinking = 0;
    std::uint8_t blinkValue = 0;
};

} // namespace varnel::ui

namespace varnel::host {

// A title sprite: its texture word and two corners, each four 16-bit values
// from the low end: U, V, X, Y (texels and the console's drawing space, in
// sixteenths).
struct TitleSpriteRow {
    std::uint64_t word = 0;
    std::uint64_t cornerA = 0;
    std::uint64_t cornerB = 0;
};

struct TitleData {
    std::array<TitleSpriteRow, 4> sprites{};
    std::array<std::int16_t, 4> delays{};
};

class TitleRun {
public:
    // One tick with the start press; events and the exit go into the frame.
    void tick(bool start, ui::TitleServices& services, view::TitleFrame& frame);
    void reset();

    std::uint8_t phase = 0; // 0 waiting, 1 shown
    std::uint8_t sub = 0;   // 1 shown, 2 starting, 3 timing out, 0 idle
    std::uint32_t count = 0;
    std::uint8_t entered = 0;
    std::uint8_t cinematicNext = 0;
};

// The title's step: the run's tick and the frame's picture fields.
class TitleSteps {
public:
    explicit TitleSteps(const TitleData& data) : data_(data) {}
    void step(bool start, view::TitleFrame& frame);
    TitleRun& run() { return run_; }
    ui::TitleStandIns& standIns() { return standIns_; }

private:
    TitleData data_;
    ui::TitleStandIns standIns_;
    TitleRun run_;
    std::uint32_t frameNumber_ = 0;
};

} // namespace varnel::host
