#pragma once
// How pictures are paced and the tick arithmetic every presenter shares:
// a picture's ticks to step, its interpolation weight, the pictures the
// display skipped, carried from picture to picture in a small history.

#include <cstdint>

namespace varnel::render {

enum class PacingKind : std::uint8_t { OwnClock = 0, DisplayTimed = 1, Unpaced = 2 };

struct Pacing {
    PacingKind kind = PacingKind::OwnClock;
    std::uint32_t rate = 1;     // pictures to a tick (own clock); 0 is read as 1
    std::int64_t period = 0;    // the picture period in ns
    std::uint8_t catchUp = 0;   // catch up the ticks of pictures not shown (at most 4 a picture)
    std::int64_t minPeriod = 0; // unpaced: least time between two pictures' nominal starts
    std::int64_t minGap = 0;    // unpaced: least time between a pace's end and the next picture

    // `rate` pictures to a tick on the program's own clock: the period is
    // a sixtieth of a second over the rate, rounded to the nearest ns.
    static Pacing ownClock(std::uint32_t rate);
    // As fast as the machine goes, within the two bounds (negative is 0).
    static Pacing unpaced(std::int64_t minPeriod, std::int64_t minGap);

    bool operator==(const Pacing&) const = default;
};

struct PacingHistory {
    std::uint8_t started = 0;
    std::uint64_t count = 0; // pictures paced so far
    std::uint32_t phase = 0; // the picture's place within a tick (own clock)
    std::int64_t lastTime = 0;
    std::int64_t carry = 0; // ns x 60 towards the next tick, 0 to 999,999,999

    // Only the picture count kept.
    static PacingHistory restarted(const PacingHistory& h);
    // The same, and the phase kept when both pacings are the own clock at
    // the same rate.
    static PacingHistory carriedOver(const PacingHistory& h, const Pacing& before, const Pacing& after);

    bool operator==(const PacingHistory&) const = default;
};

enum class PacingEventKind : std::uint8_t {
    None = 0,
    FellBack = 1,
    RefreshMultiple = 2,
    SteppedDown = 3,
    SteppedUp = 4,
    TryingUp = 5,
};

struct PacingEvent {
    PacingEventKind kind = PacingEventKind::None;
    std::int64_t a = 0;
    std::int64_t b = 0;
    std::int64_t c = 0;
    std::uint8_t flag = 0;
    bool operator==(const PacingEvent&) const = default;
};

struct PictureTiming {
    std::uint32_t ticks = 0; // ticks to step before this picture (0 to 4)
    PacingEvent event;
    float alpha = 1.0f;        // interpolation weight between the previous and current facts
    std::uint32_t dropped = 0; // pictures the display did not show since the last one
    std::int64_t time = 0;     // the picture's time on the presenter's clock
    std::uint64_t number = 0;  // the history's count before this picture
    std::int64_t period = 0;   // the period of the pacing in force
    bool operator==(const PictureTiming&) const = default;
};

struct TimedPicture {
    PictureTiming timing;
    PacingHistory next;
};

// The timing of the picture at `now` after history `h`, and the history
// that follows it.
TimedPicture timePicture(const Pacing& p, const PacingHistory& h, std::int64_t now);

} // namespace varnel::render
