#pragma once
// The mode band: the picture of the current race mode the menus show, which
// the ported menus do not draw themselves. A menus frame leaves a mark among
// its commands (the first 0x200's item and frame, and whether a 0x201 asks
// for the palette's halves swapped); whenever the mark changes the writer
// decodes that picture from the mode pictures' pack and puts it in place of
// the band's sheet of the menus' recorder, timing the decode and the write.
// A mark the pack cannot answer is counted and the blank band written.

#include "assets/menu/readers/mode_band.hpp"
#include "render/menus/menu_recorder.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <cstdint>
#include <string>

namespace varnel::render {

struct ModeBand {
    MenuRecorder* recorder = nullptr;              // not owned
    const assets::ModePicturePack* pack = nullptr; // not owned; names the band's sheet
    assets::ModeBandMark last;                     // present once a band was written
    std::uint64_t written = 0;
    std::uint64_t unanswered = 0;
    double decodeSeconds = 0.0;
    double writeSeconds = 0.0;
    double worstSeconds = 0.0;
};

// Writes the band when the frame's mark differs from the last one written;
// a frame without a mark leaves the band and the counts as they are.
void modeBandWriter(ModeBand& band, const ui::menu::kit::CallTrace& trace);

// "the mode band was written N times (M requests the pack could not answer):
// decode ... ms and write ... ms on average, ... ms at worst".
std::string menusStats(const ModeBand& band);

} // namespace varnel::render
