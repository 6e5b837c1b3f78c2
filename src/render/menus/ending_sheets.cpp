/*
 * Applies the picture changes found in a frame's calls to the recorder's sheets.
 */
#include "render/menus/ending_sheets.hpp"

namespace varnel::render {

// The slots persist between frames; each replacement waits for the recorder's submitted lists.
void EndingSheetWriter::write(std::span<const ui::menu::kit::CallRecord> calls) {
    for (const assets::SheetUpdate& update : assets::endingSheetUpdates(slots, calls))
        recorder->replaceSheets(update.sheet, update.picture);
}

EndingSheetWriter endingSheetWriter(MenuRecorder& recorder, const assets::EndingPages& pages) {
    EndingSheetWriter writer;
    writer.recorder = &recorder;
    writer.slots.pages = &pages;
    return writer;
}

} // namespace varnel::render
