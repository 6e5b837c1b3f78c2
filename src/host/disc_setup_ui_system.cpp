// The windowed run's disc set-up: message boxes, the desktop's file chooser
// and the progress window; without a display each falls back to what the
// quiet form does. The CHD chooser is the desktop's own file dialog through
// zenity or kdialog, started without a shell.

#include "host/disc_setup_ui.hpp"

#include "core/files.hpp"
#include "host/launch_windows.hpp"
#include "host/message_box/message_box.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varnel::host {

namespace {

constexpr const char* kChooserTitle = "Varnel: your Corvessa (USA) CHD";

// The tool's full path when an executable of that name is on PATH.
std::optional<std::string> findOnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string folders(path);
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + tool;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Runs the program with its arguments (no shell) and returns what it wrote
// on standard output, or nothing when it failed or exited non-zero.
std::optional<std::string> runForOutput(const std::string& program, const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

} // namespace

std::optional<std::vector<std::string>> fileChooserCommand(const std::string& tool) {
    if (tool == "zenity")
        return std::vector<std::string>{"zenity", "--file-selection", std::string("--title=") + kChooserTitle,
                                        "--file-filter=CHD disc image | *.chd *.CHD"};
    if (tool == "kdialog")
        return std::vector<std::string>{"kdialog",           "--title", kChooserTitle,
                                        "--getopenfilename", ".",       "*.chd *.CHD|CHD disc image"};
    return std::nullopt;
}

std::optional<std::filesystem::path> SystemDiscSetupUi::chooseChd() {
    if (core::displayNamed()) {
        for (const char* tool : {"zenity", "kdialog"}) {
            const auto program = findOnPath(tool);
            if (!program) continue;
            const auto output = runForOutput(*program, *fileChooserCommand(tool));
            if (!output) return std::nullopt; // closed or cancelled
            std::string chosen = *output;
            while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
            if (chosen.empty()) return std::nullopt;
            return std::filesystem::path(chosen);
        }
    }
    std::fprintf(stderr, "warning: no file chooser can be shown here (it needs a display and zenity or kdialog); "
                         "name the disc with --disc, VARNEL_DISC_FOLDER or VARNEL_DISC_CHD\n");
    return std::nullopt;
}

bool SystemDiscSetupUi::confirmFirstStart(const std::filesystem::path& unpackFolder) {
    // Without a display there is no box and nothing to press: the question is
    // not asked, and the run's error names the ways to give the disc.
    if (!core::displayNamed()) return false;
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
