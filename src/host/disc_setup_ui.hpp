#pragma once
// How the disc set-up talks to the player: the system's dialogs for the
// windowed run, lines on standard error for runs nobody watches.

#include "host/disc_unpack.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace varnel::host {

using ExtractionJob = std::function<DiscExtraction(const ProgressCallback&)>;

class DiscSetupUi {
public:
    virtual ~DiscSetupUi() = default;
    // True to go on with the first start into the unpack folder.
    virtual bool confirmFirstStart(const std::filesystem::path& unpackFolder) = 0;
    // The chosen CHD file, or nothing.
    virtual std::optional<std::filesystem::path> chooseChd() = 0;
    virtual void tell(const std::string& title, const std::string& text, bool isError) = 0;
    // Runs the job once on the calling thread, handing it a progress callback.
    virtual DiscExtraction showProgress(const ExtractionJob& job) = 0;
};

// Never asks; notices and progress in tenths go to standard error.
class QuietDiscSetupUi : public DiscSetupUi {
public:
    bool confirmFirstStart(const std::filesystem::path& unpackFolder) override;
    std::optional<std::filesystem::path> chooseChd() override;
    void tell(const std::string& title, const std::string& text, bool isError) override;
    DiscExtraction showProgress(const ExtractionJob& job) override;
};

// Message boxes, a file chooser (zenity or kdialog) and the progress window.
class SystemDiscSetupUi : public DiscSetupUi {
public:
    bool confirmFirstStart(const std::filesystem::path& unpackFolder) override;
    std::optional<std::filesystem::path> chooseChd() override;
    void tell(const std::string& title, const std::string& text, bool isError) override;
    DiscExtraction showProgress(const ExtractionJob& job) override;
};

// The file chooser's command for a tool, or nothing when that tool is not
// one we know. The arguments are fixed: nothing from outside goes in.
std::optional<std::vector<std::string>> fileChooserCommand(const std::string& tool);

} // namespace varnel::host
