/*
 * Starts a second copy of the running program through posix_spawn. The path read from
 * /proc/self/exe becomes the first argument, while the image is opened through the link itself.
 * Any failure before or during the spawn gives false, and the current process carries on either
 * way.
 */
#include "host/live/relaunch.hpp"

#include <climits>

#include <spawn.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this; the new process gets the current environment
// through it.
extern char** environ;

namespace varnel::host::live {

std::vector<std::string> restartArgv(const std::string& programPath, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(programPath);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

bool relaunchSelf(const std::vector<std::string>& arguments) {
    char path[PATH_MAX + 1];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink cuts a long path without an error and adds no terminator, so a completely filled
    // buffer is treated as a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return false;
    const std::vector<std::string> argv = restartArgv(std::string(path, static_cast<std::size_t>(length)), arguments);
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    // The pointers lead into the strings of `argv`, which must stay alive and unchanged until the
    // spawn returns.
    for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return false;
    bool started = false;
    // If this action cannot be added nothing is started, so the new process never inherits
    // descriptors from 3 up.
    if (::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0) {
        pid_t child = 0;
        // The running image itself, even if its file was replaced meanwhile.
        started = ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, pointers.data(), environ) == 0;
    }
    ::posix_spawn_file_actions_destroy(&actions);
    return started;
}

} // namespace varnel::host::live
