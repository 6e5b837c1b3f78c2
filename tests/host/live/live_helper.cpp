// A small program the start-up tests run as a child process, to see what
// the start-up does to a whole process: its standard descriptors, its fatal
// signals, a restart, and a real message box.
//
//   console <log path or -> <result file> [lines] [exit code]
//   crash <log path> <segv|terminate> <result file>
//   relaunch <result file> [arguments...]
//   box <title> <text> <ok|yesno>
//
// With VARNEL_TEST_BOX_FILE set, boxes are written to that file instead of
// shown, and answered with VARNEL_TEST_BOX_ANSWER (a button number).
#include "host/launch_windows.hpp"
#include "host/live/console.hpp"
#include "host/live/crash.hpp"
#include "host/live/relaunch.hpp"
#include "host/message_box/message_box.hpp"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace varnel::host::live;

class FileShower final : public varnel::core::MessageBoxShower {
public:
    explicit FileShower(const char* path) : path_(path) {}
    int show(const std::string& title, const std::string& text, unsigned flags) override {
        if (std::FILE* out = std::fopen(path_, "a")) {
            std::fprintf(out, "%s\n%u\n%s\n", title.c_str(), flags, text.c_str());
            std::fclose(out);
        }
        const char* answer = std::getenv("VARNEL_TEST_BOX_ANSWER");
        return answer != nullptr ? std::atoi(answer) : varnel::core::kButtonOk;
    }

private:
    const char* path_;
};

void writeResult(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, text.data(), text.size()) < 0) {}
    ::close(fd);
}

int console(int argc, char** argv) {
    const std::string logPath = std::strcmp(argv[2], "-") == 0 ? std::string() : argv[2];
    const int lines = argc > 4 ? std::atoi(argv[4]) : 0;
    const int exitCode = argc > 5 ? std::atoi(argv[5]) : 0;
    std::string opened = "stale";
    const std::int32_t mode = setUpConsole([&] { return logPath; }, opened);
    writeResult(argv[3], std::to_string(mode) + "\n" + opened + "\n");
    std::printf("Varnel %s\n", "1.3.1");
    installCrashHandling(mode, logPath);
    std::fprintf(stderr, "to standard error\n");
    for (int i = 1; i <= lines; ++i) std::printf("line %d\n", i);
    showStoppedNotice(mode, exitCode, opened);
    return exitCode;
}

[[noreturn]] void crashNow(const char* how) {
    if (std::strcmp(how, "terminate") == 0) throw std::runtime_error("nobody catches this");
    // An address nothing is mapped at (and not null, which the sanitizers catch first).
    volatile std::uintptr_t address = 0x10;
    volatile int* nowhere = reinterpret_cast<volatile int*>(address);
    *nowhere = 1;
    std::abort();
}

int crash(char** argv) {
    std::string opened;
    const std::int32_t mode = setUpConsole([&] { return std::string(argv[2]); }, opened);
    writeResult(argv[4], std::to_string(mode) + "\n");
    std::printf("Varnel %s\n", "1.3.1");
    installCrashHandling(mode, argv[2]);
    std::printf("about to crash\n");
    std::fflush(stdout);
    crashNow(argv[3]);
}

int relaunch(int argc, char** argv) {
    if (std::getenv("VARNEL_TEST_RELAUNCHED") != nullptr) {
        std::string text;
        for (int i = 0; i < argc; ++i) text.append(argv[i]).append(1, '\0');
        text.append("fds:");
        if (DIR* fds = ::opendir("/proc/self/fd")) {
            while (const dirent* entry = ::readdir(fds)) {
                const int fd = std::atoi(entry->d_name);
                if (entry->d_name[0] != '.' && fd > 2 && fd != ::dirfd(fds)) text.append(" ").append(entry->d_name);
            }
            ::closedir(fds);
        }
        writeResult(argv[2], text);
        return 0;
    }
    ::setenv("VARNEL_TEST_RELAUNCHED", "1", 1);
    const int inherited = ::open("/dev/null", O_RDONLY); // deliberately not close-on-exec
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const bool started = relaunchSelf(arguments);
    ::close(inherited);
    return started ? 3 : 4;
}

// Presses Return in the box once it shows, as a player would: a small shell
// loop finds the box's window by its title, gives it the input focus and
// sends Return, every 300 ms until the helper stops it (a press before the
// box is mapped finds no window). It is a process, not a thread: SDL shows the
// box from a forked child, and a thread allocating at the fork can leave the
// child's allocator locked. A box that never answers has the loop kill the
// helper rather than leave the test waiting for ever.
pid_t startPressingReturn(const std::string& title) {
    const std::string pattern = "^" + title + "$";
    const char* argv[] = {"sh",
                          "-c",
                          "i=0; while [ $i -lt 100 ]; do"
                          " xdotool search --onlyvisible --name \"$1\" windowfocus %1 key Return 2>/dev/null;"
                          " sleep 0.3; i=$((i+1)); done; kill -9 $PPID",
                          "presser",
                          pattern.c_str(),
                          nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
    return child;
}

int box(char** argv) {
    const pid_t presser = std::getenv("VARNEL_TEST_PRESS_RETURN") != nullptr ? startPressingReturn(argv[2]) : 0;
    const bool yesNo = std::strcmp(argv[4], "yesno") == 0;
    const int answer =
        yesNo ? (varnel::core::askYesNo(argv[2], argv[3]) ? varnel::core::kButtonYes : varnel::core::kButtonNo)
              : varnel::core::showNotice(argv[2], argv[3], false);
    if (presser > 0) {
        ::kill(presser, SIGKILL);
        ::waitpid(presser, nullptr, 0);
    }
    std::printf("answer %d\n", answer);
    return 0;
}

// Opens the launch splash and the progress window, advances both and closes
// them; with VARNEL_TEST_CLICK_CANCEL set, xdotool presses the progress
// window's Cancel and the pumping stops.
int windows() {
    std::unique_ptr<varnel::host::LaunchSplash> splash = varnel::host::LaunchSplash::start();
    std::printf("splash %s\n", splash ? "shown" : "none");
    if (splash) {
        for (int i = 1; i <= 5; ++i) {
            splash->raise(0.2f * static_cast<float>(i));
            ::usleep(20000);
        }
        varnel::host::LaunchSplash::close(std::move(splash));
    }
    const char* title = "Varnel: first start";
    auto window = varnel::host::ProgressWindow::open(title, "Unpacking the game's files from your disc image");
    std::printf("progress %s\n", window->shown() ? "shown" : "none");
    // A click can land before the window takes input (a loaded machine maps
    // it late), so the press is made again every three seconds until one
    // cancels.
    const bool clickCancel = std::getenv("VARNEL_TEST_CLICK_CANCEL") != nullptr;
    const std::string pattern = std::string("^") + title + "$";
    pid_t presser = 0;
    const auto press = [&] {
        if (presser != 0) {
            ::kill(presser, SIGKILL);
            ::waitpid(presser, nullptr, 0);
            presser = 0;
        }
        const char* argv[] = {"xdotool", "search", "--sync", "--name", pattern.c_str(), "mousemove", "--window", "%1",
                              "200",     "90",     "click",  "1",      nullptr};
        ::posix_spawnp(&presser, "xdotool", nullptr, nullptr, const_cast<char**>(argv), environ);
    };
    // A loaded machine can take seconds to find the window and click.
    const int pumps = !window->shown() ? 1 : clickCancel ? 6000 : 500;
    int pumped = 0;
    bool goOn = true;
    for (; goOn && pumped < pumps; ++pumped) {
        if (clickCancel && pumped % 300 == 0) press();
        goOn = window->pump(static_cast<std::uint64_t>(pumped % 100), 100);
        ::usleep(10000);
    }
    if (presser != 0) {
        ::kill(presser, SIGKILL);
        ::waitpid(presser, nullptr, 0);
    }
    std::printf("%s\n", goOn ? "finished" : "cancelled");
    varnel::host::ProgressWindow::close(std::move(window));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    static FileShower* recorder = nullptr;
    if (const char* boxFile = std::getenv("VARNEL_TEST_BOX_FILE")) {
        recorder = new FileShower(boxFile);
        varnel::core::setMessageBoxShower(recorder);
    }
    const std::string what = argv[1];
    if (what == "console" && argc >= 4) return console(argc, argv);
    if (what == "crash" && argc >= 5) return crash(argv);
    if (what == "relaunch" && argc >= 3) return relaunch(argc, argv);
    if (what == "box" && argc >= 5) return box(argv);
    if (what == "windows") return windows();
    return 64;
}
