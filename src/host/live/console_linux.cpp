// The console modes on Linux. A standard descriptor that is closed or on
// /dev/null counts as absent; one on a terminal is a console; anything else
// (a file, a pipe, a socket) is redirected. "Attaching to the parent's
// console" is opening the controlling terminal, /dev/tty.
#include "host/live/console.hpp"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::host::live {

namespace {

enum class Stream { Absent, Console, Redirected };

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

Stream streamOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return Stream::Absent;
    if (S_ISCHR(status.st_mode)) {
        struct stat null {};
        if (::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && status.st_rdev == null.st_rdev)
            return Stream::Absent;
        if (::isatty(fd) != 0) return Stream::Console;
    }
    return Stream::Redirected;
}

// Puts `source` on descriptor `target` (both stay open).
bool placeOn(int source, int target) { return source == target || ::dup2(source, target) == target; }

void closeSpare(int fd) {
    if (fd > STDERR_FILENO) ::close(fd);
}

// A closed standard descriptor would be handed out by the next open, and
// whatever the program then wrote to that stream would land in that file.
void fillClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (!isClosed(fd)) continue;
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null < 0) continue;
        if (null != fd) {
            ::dup2(null, fd); // the duplicate does not inherit close-on-exec
            ::close(null);
        } else {
            ::fcntl(fd, F_SETFD, 0);
        }
    }
}

} // namespace

std::int32_t setUpConsole(const LogPathProvider& logPathProvider, std::string& openedLogPath) {
    openedLogPath.clear();
    const Stream out = streamOf(STDOUT_FILENO);
    const Stream err = streamOf(STDERR_FILENO);
    fillClosedStandardDescriptors();

    if (out == Stream::Redirected && err == Stream::Redirected) return kConsoleKept;

    const int terminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        if (out == Stream::Absent && placeOn(terminal, STDOUT_FILENO)) std::clearerr(stdout);
        if (err == Stream::Absent && placeOn(terminal, STDERR_FILENO)) std::clearerr(stderr);
        closeSpare(terminal);
        return kConsoleAttached;
    }
    if (out != Stream::Absent || err != Stream::Absent) return kConsoleKept;

    const std::string path = logPathProvider ? logPathProvider() : std::string();
    if (path.empty()) return kConsoleNowhere;

    // A log that could not be moved aside is kept and appended to, so a
    // failed rotation never loses the previous start's log.
    const bool rotated = rotateLog(path);
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (rotated ? O_TRUNC : 0);
    const int log = ::open(path.c_str(), flags, 0644);
    if (log < 0) return kConsoleNowhere;
    std::fflush(stdout);
    std::fflush(stderr);
    const bool placed = placeOn(log, STDOUT_FILENO) && placeOn(log, STDERR_FILENO);
    closeSpare(log);
    if (!placed) return kConsoleNowhere;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::clearerr(stdout);
    std::clearerr(stderr);
    openedLogPath = path;
    return kConsoleLogFile;
}

} // namespace varnel::host::live
