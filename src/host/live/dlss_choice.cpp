/*
 * Settles whether a DLAA run gets a folder of DLSS files. The environment's folder goes before the
 * one in the options; files that match the pinned release are used at once, and otherwise a run
 * that may ask offers the download. An empty result means the program's own TAA; when DLAA was not
 * chosen, `note` is left as it was.
 */
#include "host/live/dlss_choice.hpp"

#include "core/files.hpp"
#include "host/dlss_install.hpp"
#include "host/dlss_release.hpp"
#include "host/launch_windows.hpp"
#include "host/live/dlss_fetch.hpp"
#include "host/message_box/message_box.hpp"

#include <cstdlib>
#include <memory>

namespace varnel::host::live {

namespace {

constexpr std::uint8_t kDlaa = 1;

std::unique_ptr<ProgressWindow> openDownloadProgress(const std::string& title, const std::string& text) {
    return ProgressWindow::open(title, text);
}

} // namespace

std::string dlssDirectoryFor(const RaceOptions& options, std::string& note) {
    if (options.playedAntiAliasing() != kDlaa) return {};
    const dlss::Release& release = dlss::pinnedRelease();
    // Headless, deterministic, hidden and checking runs must not stop at a question: one of these
    // options is enough to rule it out.
    bool mayAsk = !options.headless && !options.deterministic && !options.hidden && options.expect.empty();

    std::filesystem::path folder;
    const char* fromEnvironment = std::getenv("VARNEL_DLSS_FOLDER");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        folder = core::pathFromUtf8(fromEnvironment);
        mayAsk = false; // never downloaded into a folder the environment names
    } else if (options.dlssFolder.empty()) {
        note = "DLAA needs a folder for NVIDIA's DLSS files and this run has none: the own TAA is used";
        return {};
    } else {
        folder = core::pathFromUtf8(options.dlssFolder);
    }
    // Comes before the `mayAsk` test, so a run that asks nothing still uses files already in
    // place.
    if (dlss::installedFilesMatch(folder, release)) return core::pathText(folder);
    if (!mayAsk) {
        note = "DLAA was chosen and NVIDIA's DLSS files are not in " + core::pathText(folder) +
               " (this run asks nothing): the own TAA is used";
        return {};
    }

    // Stays empty until the user agrees: `ask` opens it and `progress` pumps it, both by
    // reference, so it must outlive offerAndInstall.
    std::unique_ptr<ProgressWindow> window;
    const dlss::AskFunction ask = [&window](const std::string& title, const std::string& text) {
        if (!core::askYesNoWarning(title, text)) return false;
        window = openDownloadProgress("Varnel: downloading NVIDIA's DLSS files",
                                      "Downloading and checking the DLSS files...");
        return true;
    };
    const dlss::ProgressFunction progress = [&window](const dlss::Progress& p) {
        // Without a window the download goes on; with one, pump's answer decides.
        return window ? window->pump(p.doneBytes, p.totalBytes) : true;
    };
    const dlss::OfferResult result = dlss::offerAndInstall(folder, release, dlss::httpsFetch(release), ask,
                                                           dlss::hasNvidiaAdapter(), progress, dlss::realFileOps());
    if (window) ProgressWindow::close(std::move(window));
    note = result.note;
    return result.ready ? core::pathText(folder) : std::string();
}

} // namespace varnel::host::live
