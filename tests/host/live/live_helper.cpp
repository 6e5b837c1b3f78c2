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

#include <chrono>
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

// Presses into a window as a player would, once it takes input: a small
// shell loop waits until a window of that title is mapped (compared with the
// title xdotool reads for each window: under a UTF-8 locale SDL's box keeps
// its title as UTF8_STRING, which xdotool's own name search, working in the
// C locale, never matches), gives it the input
// focus and waits until the server reports the focus there, then runs the
// xdotool command `press` ("$w" names the window), and does it all again a
// second later until the helper stops it: a press that lands before the
// window reads its input is made again. Each round goes to the log named by
// VARNEL_TEST_PRESS_LOG, for the test to show when the press never answered.
// A window that never answers within 150 seconds has the loop kill the
// helper rather than leave the test waiting for ever. It is a process, not a
// thread: SDL shows a box from a forked child, and a thread allocating at the
// fork can leave the child's allocator locked.
pid_t startPresser(const std::string& title, const char* press) {
    const char* log = std::getenv("VARNEL_TEST_PRESS_LOG");
    const char* argv[] = {
        "sh",
        "-c",
        "title=$1; log=$2; press=$3; end=$(( $(date +%s) + 150 )); round=0;"
        " while [ \"$(date +%s)\" -lt $end ]; do round=$((round + 1)); w=;"
        "  for id in $(timeout 10 xdotool search --onlyvisible '' 2>/dev/null); do"
        "   if [ \"$(timeout 5 xdotool getwindowname \"$id\" 2>/dev/null)\" = \"$title\" ]; then w=$id; break; fi;"
        "  done;"
        "  if [ -z \"$w\" ]; then echo \"round $round: no window yet\" >>\"$log\"; sleep 0.5; continue; fi;"
        "  if ! timeout 10 xdotool windowfocus --sync \"$w\" 2>>\"$log\"; then"
        "   echo \"round $round: window $w takes no focus yet\" >>\"$log\"; sleep 0.5; continue; fi;"
        "  if eval \"xdotool $press\" 2>>\"$log\"; then echo \"round $round: $press into $w\" >>\"$log\"; fi;"
        "  sleep 1; done;"
        " echo \"no answer within 150 s\" >>\"$log\"; kill -9 $PPID",
        "presser",
        title.c_str(),
        log != nullptr ? log : "/dev/null",
        press,
        nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
    return child;
}

void stopPresser(pid_t presser) {
    if (presser <= 0) return;
    ::kill(presser, SIGKILL);
    ::waitpid(presser, nullptr, 0);
}

int box(char** argv) {
    const pid_t presser = std::getenv("VARNEL_TEST_PRESS_RETURN") != nullptr ? startPresser(argv[2], "key Return") : 0;
    const bool yesNo = std::strcmp(argv[4], "yesno") == 0;
    const int answer =
        yesNo ? (varnel::core::askYesNo(argv[2], argv[3]) ? varnel::core::kButtonYes : varnel::core::kButtonNo)
              : varnel::core::showNotice(argv[2], argv[3], false);
    stopPresser(presser);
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
    // The presser clicks Cancel once the window takes input, and again until
    // a click lands; a loaded machine can take many seconds to map the
    // window.
    const bool clickCancel = std::getenv("VARNEL_TEST_CLICK_CANCEL") != nullptr && window->shown();
    const pid_t presser = clickCancel ? startPresser(title, "mousemove --window \"$w\" 200 90 click 1") : 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(clickCancel ? 160 : 0);
    std::uint64_t pumped = 0;
    bool goOn = true;
    // Without a window one pump; else 500, and with a click to wait for
    // until it cancels or the time is up.
    do {
        goOn = window->pump(pumped++ % 100, 100);
        ::usleep(10000);
    } while (goOn && window->shown() && (pumped < 500 || std::chrono::steady_clock::now() < until));
    stopPresser(presser);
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
