#include "support/held_run.hpp"

#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace varnel::test {

Started::Started(const std::vector<std::string>& arguments, const std::filesystem::path& out,
                 const std::filesystem::path& err) {
    sharePlayerFiles();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

Started::~Started() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

int Started::wait(int seconds) {
    for (int i = 0; pid_ > 0; ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (i >= seconds * 10) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return exitCode_;
}

bool flatGrab(const Grab& grab) {
    for (std::size_t i = 4; i + 3 < grab.rgba.size(); i += 4)
        if (!std::equal(&grab.rgba[i], &grab.rgba[i + 3], &grab.rgba[0])) return false;
    return true;
}

namespace {

// The largest difference of one byte between two grabs (256 when their
// sizes differ).
int largestGrabDifference(const Grab& a, const Grab& b) {
    if (a.width != b.width || a.rgba.size() != b.rgba.size()) return 256;
    int largest = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) largest = std::max(largest, std::abs(a.rgba[i] - b.rgba[i]));
    return largest;
}

// How many bytes of two grabs of one size differ by more than `tolerance`.
std::size_t bytesBeyond(const Grab& a, const Grab& b, int tolerance) {
    if (a.rgba.size() != b.rgba.size()) return a.rgba.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) count += std::abs(a.rgba[i] - b.rgba[i]) > tolerance ? 1 : 0;
    return count;
}

} // namespace

HeldRun grabHeldRun(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                    const std::string& name, const std::string& key, int seconds, int tolerance, std::size_t outliers,
                    const std::string& pulseUntil) {
    HeldRun run;
    Started program(arguments, folder / (name + ".out"), folder / (name + ".err"));
    std::uint64_t window = 0;
    for (int i = 0; i < 1200 && window == 0 && program.wait(0) == -1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = findWindow("Varnel");
    }
    run.windowSeen = window != 0;
    if (window != 0) {
        if (!key.empty()) {
            // Keys reach the program's controls only while its window, once
            // shown, has the focus.
            for (int i = 0; i < 300 && grabWindow(window).rgba.empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            focusWindowAndWait(window);
            if (pulseUntil.empty()) sendKey(window, "keydown", key);
        }
        bool pulsing = !key.empty() && !pulseUntil.empty();
        int waited = 0;
        for (; waited < seconds * 10 && program.wait(0) == -1; ++waited) {
            if (readFile(folder / (name + ".out")).find("\nsettings hold: held at ") != std::string::npos) break;
            if (pulsing && waited % 10 == 0) {
                pulsing = readFile(folder / (name + ".err")).find(pulseUntil) == std::string::npos;
                if (pulsing) sendKey(window, "keydown", key);
            } else if (pulsing && waited % 10 == 3) {
                sendKey(window, "keyup", key);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Pressed at a whole second, let go 0.3 s later.
        if (pulsing && waited % 10 >= 1 && waited % 10 <= 3) sendKey(window, "keyup", key);
        // A held picture may cycle through a few phases (the TAA's jitter
        // has eight); the grabs are a second apart, which on a steady clock
        // is the same number of pictures each time, so the grab just before
        // can be on another phase at every try. Each grab is compared with
        // the last `kept` ones: of nine grabs, two share a phase.
        constexpr std::size_t kept = 16;
        std::vector<Grab> earlier;
        for (int i = waited / 10; i < seconds && run.grab.rgba.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            Grab grab = grabWindow(window);
            if (grab.rgba.empty()) continue;
            for (const Grab& before : earlier) {
                const int difference = largestGrabDifference(grab, before);
                if (difference < run.closest) {
                    run.closest = difference;
                    run.closestBytes = bytesBeyond(grab, before, tolerance);
                }
                if (difference <= tolerance || (outliers != 0 && bytesBeyond(grab, before, tolerance) <= outliers)) {
                    run.grab = std::move(grab);
                    break;
                }
            }
            if (!run.grab.rgba.empty()) break;
            if (earlier.size() == kept) earlier.erase(earlier.begin());
            earlier.push_back(std::move(grab));
        }
        if (!key.empty() && pulseUntil.empty()) sendKey(window, "keyup", key);
        const char* keep = std::getenv("VARNEL_KEEP_GRABS");
        writeGrab(run.grab, (keep != nullptr ? std::filesystem::path(keep) : folder) / (name + ".png"));
        closeWindow(window);
    }
    run.exitCode = program.wait(window != 0 ? 120 : 1);
    run.out = readFile(folder / (name + ".out"));
    run.err = readFile(folder / (name + ".err"));
    return run;
}

} // namespace varnel::test
