#include "render/present/pacing.hpp"

#include <algorithm>

namespace varnel::render {

namespace {
constexpr std::int64_t kPacingSecond = 1'000'000'000;
constexpr std::int64_t kCarryMax = 999'999'999;
constexpr std::int64_t kStallCap = 66'666'667; // four ticks
} // namespace

Pacing Pacing::ownClock(std::uint32_t rate) {
    Pacing p;
    p.kind = PacingKind::OwnClock;
    p.rate = std::max<std::uint32_t>(rate, 1);
    const std::int64_t r = p.rate;
    p.period = (r * 30 + kPacingSecond) / (r * 60);
    return p;
}

Pacing Pacing::unpaced(std::int64_t minPeriod, std::int64_t minGap) {
    Pacing p;
    p.kind = PacingKind::Unpaced;
    p.rate = 1;
    p.period = 16'666'667;
    p.minPeriod = std::max<std::int64_t>(minPeriod, 0);
    p.minGap = std::max<std::int64_t>(minGap, 0);
    return p;
}

PacingHistory PacingHistory::restarted(const PacingHistory& h) {
    PacingHistory next;
    next.count = h.count;
    return next;
}

PacingHistory PacingHistory::carriedOver(const PacingHistory& h, const Pacing& before, const Pacing& after) {
    PacingHistory next = restarted(h);
    if (before.kind == PacingKind::OwnClock && after.kind == PacingKind::OwnClock &&
        std::max<std::uint32_t>(before.rate, 1) == std::max<std::uint32_t>(after.rate, 1))
        next.phase = h.phase;
    return next;
}

TimedPicture timePicture(const Pacing& p, const PacingHistory& h, std::int64_t now) {
    TimedPicture out;
    PictureTiming& t = out.timing;
    PacingHistory& next = out.next;
    next = h;
    t.time = now;
    t.number = h.count;
    t.period = p.period;

    std::int64_t elapsed = 0;
    std::int64_t dropped = 0;
    if (h.started != 0) {
        elapsed = std::max<std::int64_t>(0, now - h.lastTime);
        if (p.kind != PacingKind::Unpaced && p.period > 0 && elapsed > p.period + p.period / 2)
            dropped = (elapsed + p.period / 2) / p.period - 1;
    }
    t.dropped = static_cast<std::uint32_t>(std::min<std::int64_t>(dropped, UINT32_MAX));

    if (p.kind == PacingKind::OwnClock) {
        const std::uint64_t r = std::max<std::uint32_t>(p.rate, 1);
        const std::uint64_t phase = h.phase % r;
        const std::uint64_t pos = phase + (p.catchUp != 0 ? static_cast<std::uint64_t>(dropped) : 0);
        const std::uint64_t due = pos / r + (phase == 0 ? 1 : 0);
        t.ticks = static_cast<std::uint32_t>(std::min<std::uint64_t>(due, p.catchUp != 0 ? 4 : 1));
        t.alpha = r == 1 ? 1.0f : static_cast<float>(pos % r) / static_cast<float>(r);
        next.phase = static_cast<std::uint32_t>(((pos % r) + 1) % r);
    } else if (h.started == 0) {
        t.ticks = 1;
    } else if (p.catchUp != 0 && p.kind == PacingKind::DisplayTimed) {
        const std::int64_t e = std::min(elapsed, kStallCap) * 60 + h.carry;
        const std::int64_t ticks = std::min<std::int64_t>(e / kPacingSecond, 4);
        t.ticks = static_cast<std::uint32_t>(ticks);
        next.carry = std::min(e - ticks * kPacingSecond, kCarryMax);
    } else {
        std::int64_t step = elapsed;
        if (dropped > 0) step = p.period;
        if (p.kind == PacingKind::Unpaced) step = std::min(elapsed, p.period);
        std::int64_t e = step * 60 + h.carry;
        t.ticks = e > kCarryMax ? 1 : 0;
        if (e >= kPacingSecond) e -= kPacingSecond;
        next.carry = std::min(e, kCarryMax);
    }
    if (p.kind != PacingKind::OwnClock) t.alpha = static_cast<float>(static_cast<double>(next.carry) / 1e9);
    next.started = 1;
    next.count = h.count + 1;
    next.lastTime = now;
    return out;
}

} // namespace varnel::render
