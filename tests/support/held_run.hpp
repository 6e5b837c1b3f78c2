#pragma once
// The program started in the background with its two streams on files, and
// a windowed run held at a tick on a virtual X server: its window grabbed
// once two of its grabs a second apart match, then closed as a window manager
// closes it.

#include "support/x_display.hpp"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace varnel::test {

class Started {
public:
    Started(const std::vector<std::string>& arguments, const std::filesystem::path& out,
            const std::filesystem::path& err);
    // Kills the program if it still runs.
    ~Started();
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    bool running() const { return pid_ > 0; }
    // The exit code once the program ended within `seconds` (0: has it
    // ended now); -1 when it did not.
    int wait(int seconds);

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

struct HeldRun {
    Grab grab;         // empty when no two grabs matched in time
    int exitCode = -1; // after the close; -1 when the program did not end
    std::string out, err;
    bool windowSeen = false;
    // The closest two grabs compared: their largest difference of one byte
    // (256 when none were compared) and how many bytes differed by more than
    // the tolerance.
    int closest = 256;
    std::size_t closestBytes = 0;
};

// Runs `arguments` (the program first; the run held by --settings-hold)
// with its streams in `folder`, holds `key` down from the window's
// appearance when one is named (with `pulseUntil`, presses it for 0.3 s
// once a second instead, until the run's standard error holds that text),
// waits for the run's word that it is held,
// grabs the held picture (a grab that matches one of the sixteen before
// it, a second apart each: no byte differs by more than `tolerance`, or at
// most `outliers` bytes do) into `folder`/`name`.png (or into
// $VARNEL_KEEP_GRABS when set), closes the window and waits for the
// program's end.
HeldRun grabHeldRun(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                    const std::string& name, const std::string& key = "", int seconds = 600, int tolerance = 0,
                    std::size_t outliers = 0, const std::string& pulseUntil = "");

// True when every pixel of the grab has the first one's colour.
bool flatGrab(const Grab& grab);

} // namespace varnel::test
