/*
 * Refuses both questions without waiting for input, and thins the job's per-chunk progress calls
 * to a line when the tenth changes.
 */
#include "host/disc_setup_ui.hpp"

#include <cstdio>

namespace varnel::host {

bool QuietDiscSetupUi::confirmFirstStart(const std::filesystem::path&) { return false; }

std::optional<std::filesystem::path> QuietDiscSetupUi::chooseChd() { return std::nullopt; }

void QuietDiscSetupUi::tell(const std::string& title, const std::string& text, bool isError) {
    std::fprintf(stderr, "%s%s: %s\n", isError ? "error: " : "", title.c_str(), text.c_str());
}

DiscExtraction QuietDiscSetupUi::showProgress(const ExtractionJob& job) {
    // No tenth equals -1, so the first call prints even at 0%.
    int lastTenth = -1;
    return job([&lastTenth](const ExtractProgress& progress) {
        // Multiplying first keeps the fraction: 350 of 1000 bytes gives 3, shown as 30%. A zero
        // total counts as complete.
        const int tenth =
            progress.totalBytes == 0 ? 10 : static_cast<int>(progress.doneBytes * 10 / progress.totalBytes);
        if (tenth != lastTenth) {
            lastTenth = tenth;
            std::fprintf(stderr, "unpacking the disc: %d%%\n", tenth * 10);
        }
        // False would cancel the unpack.
        return true;
    });
}

} // namespace varnel::host
