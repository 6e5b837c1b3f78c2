// The windowed run's disc set-up: message boxes, the desktop's file chooser
// and the progress window; without a display each falls back to what the
// quiet form does.

#include "core/files.hpp"
#include "host/disc_setup_ui.hpp"
#include "host/launch_windows.hpp"
#include "host/live/message_box.hpp"

namespace varnel::host {

bool SystemDiscSetupUi::confirmFirstStart(const std::filesystem::path& unpackFolder) {
    const std::string text =
        "To play, Varnel needs the game's files from your own disc: Corvessa for the PlayStation 2, the USA release "
        "(SXPR-27514), as a CHD disc image.\n\nVarnel checks the image, then unpacks the files once (about 650 MB) "
        "into\n    " +
        core::pathText(unpackFolder) +
        "\nAfter that the disc image is no longer needed.\n\nPress OK to choose the CHD file, or Cancel to quit.";
    return core::showMessage("Varnel: first start", text, core::kBoxOkCancel | core::kIconInformation) ==
           core::kButtonOk;
}

void SystemDiscSetupUi::tell(const std::string& title, const std::string& text, bool isError) {
    core::showNotice(title, text, isError);
}

DiscExtraction SystemDiscSetupUi::showProgress(const ExtractionJob& job) {
    std::unique_ptr<ProgressWindow> window =
        ProgressWindow::open("Varnel: first start", "Unpacking the game's files from your disc image");
    if (!window->shown()) return QuietDiscSetupUi().showProgress(job);
    DiscExtraction result = job(
        [&window](const ExtractProgress& progress) { return window->pump(progress.doneBytes, progress.totalBytes); });
    ProgressWindow::close(std::move(window));
    return result;
}

} // namespace varnel::host
