/*
 * Keeps one sheet of the menus' recorder in step with the mark found in a frame's call trace, and
 * adds up the time this takes for a one-line report.
 */
#include "render/menus/mode_band.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace varnel::render {
namespace {

// A steady clock never runs backwards, so differences are valid durations; a single value has no
// meaning as a date.
std::int64_t nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void modeBandWriter(ModeBand& band, const ui::menu::kit::CallTrace& trace) {
    const assets::ModeBandMark mark = assets::menuShotMarks(trace);
    if (!mark.present) return;
    if (band.last.present && band.last.item == mark.item && band.last.frame == mark.frame &&
        band.last.swapped == mark.swapped)
        return;
    const std::int64_t t0 = nanoseconds();
    auto picture = band.pack->picture(mark);
    if (!picture.ok) ++band.unanswered;
    const std::int64_t t1 = nanoseconds();
    if (picture.ok)
        band.recorder->replaceSheets(band.pack->sheet, picture.value);
    else
        band.recorder->replaceSheets(band.pack->sheet, assets::blankModeBand());
    // The write time includes the recorder's wait for its submitted lists, not just the copy.
    const std::int64_t t2 = nanoseconds();
    // Stored even when the pack had no answer, so the same unanswered mark is not tried again on
    // the next frame.
    band.last = mark;
    ++band.written;
    band.decodeSeconds += static_cast<double>(t1 - t0) / 1e9;
    band.writeSeconds += static_cast<double>(t2 - t1) / 1e9;
    band.worstSeconds = std::max(band.worstSeconds, static_cast<double>(t2 - t0) / 1e9);
}

std::string menusStats(const ModeBand& band) {
    // With nothing written the sums are zero, and dividing by 1 reports 0.000. Two writes with
    // 0.010 seconds of decoding report 5.000 ms.
    const double n = band.written == 0 ? 1.0 : static_cast<double>(band.written);
    char text[256];
    std::snprintf(text, sizeof text,
                  "the mode band was written %llu times (%llu requests the pack could not answer): decode %.3f ms and "
                  "write %.3f ms on average, %.3f ms at worst",
                  static_cast<unsigned long long>(band.written), static_cast<unsigned long long>(band.unanswered),
                  band.decodeSeconds * 1000.0 / n, band.writeSeconds * 1000.0 / n, band.worstSeconds * 1000.0);
    return text;
}

} // namespace varnel::render
