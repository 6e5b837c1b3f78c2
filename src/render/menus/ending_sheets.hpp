#pragma once
// The ending's pages: the ending asks, through calls of one game routine,
// for pictures of its pack in three sheets of the menus' pictures. Each
// frame the writer reads the pictures whose sheet asks for another one and
// puts them in place of those sheets of the menus' recorder, in the calls'
// order; a sheet that keeps its picture is not read again.

#include "assets/menu/readers/mode_band.hpp"
#include "render/menus/menu_recorder.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <span>

namespace varnel::render {

struct EndingSheetWriter {
    MenuRecorder* recorder = nullptr; // not owned
    // The ending's pages (not owned), each sheet's last picture and the
    // counts of pictures asked for and of those that did not read.
    assets::EndingSheetSlots slots;

    void write(std::span<const ui::menu::kit::CallRecord> calls);
};

// A writer into the recorder for the ending's pages, its slots and counts clear.
EndingSheetWriter endingSheetWriter(MenuRecorder& recorder, const assets::EndingPages& pages);

} // namespace varnel::render
