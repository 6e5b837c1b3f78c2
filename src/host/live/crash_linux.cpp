// Crash handling on Linux: handlers for the fatal signals, run on a stack of
// their own so that a stack overflow is reported too, and the terminate
// handler. Inside a signal handler only async-signal-safe calls are made:
// the dump file is opened exclusively and written with write(), the name is
// built in a fixed buffer, and the backtrace goes straight to the file.
#include "host/live/console.hpp"
#include "host/live/crash.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace varnel::host::live {

namespace {

// 256 KiB: the handler's own frames hold several 512-byte lines, 64 return addresses and a
// 4096-byte read buffer.
constexpr std::size_t kAltStackBytes = 0x40000;
constexpr std::size_t kKeptDumps = 10;
constexpr const char* kDumpSuffix = ".dmp";
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Written before the handlers are installed, only read afterwards.
std::string keptLogPath;
bool crashBoxAllowed = false;
char dumpFolder[4096] = {};
bool dumpFolderFits = false;
// 0 until a thread claims the report, then that thread's id; never set back, so a process writes
// one dump at most.
std::atomic<long> crashReporter{0};

// ---- async-signal-safe text ------------------------------------------------

struct Line {
    char text[512];
    std::size_t length = 0;

    // Text that does not fit is cut without notice: one byte is kept for the zero, so `length`
    // stops at 511.
    Line& add(const char* part) {
        for (; *part != '\0' && length + 1 < sizeof text; ++part) text[length++] = *part;
        text[length] = '\0';
        return *this;
    }
    Line& number(unsigned long value) {
        char digits[24];
        int count = 0;
        // Digits come out last first and are copied back in reverse; the do loop runs once even
        // for 0, which gives "0". The 20 digits of the largest 64-bit value fit in 24.
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0 && length + 1 < sizeof text) text[length++] = digits[--count];
        text[length] = '\0';
        return *this;
    }
    Line& hex(unsigned long value) {
        add("0x");
        // Sixteen digits with leading zeros, top four bits first: 0x1f becomes 0x000000000000001f.
        for (int shift = 60; shift >= 0; shift -= 4) {
            if (length + 1 >= sizeof text) break;
            text[length++] = "0123456789abcdef"[(value >> shift) & 0xF];
        }
        text[length] = '\0';
        return *this;
    }
};

void writeAll(int fd, const char* data, std::size_t size) {
    // A write may take only part of the data, so the loop goes on from where it ended; an
    // interrupted call is repeated, and another failure drops the rest.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void writeLine(int fd, const Line& line) { writeAll(fd, line.text, line.length); }

long threadId() { return static_cast<long>(::syscall(SYS_gettid)); }

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        case SIGTRAP:
            return "SIGTRAP";
        case SIGSYS:
            return "SIGSYS";
        default:
            return "signal";
    }
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(long days, int& year, int& month, int& day) {
    // Counts from 0000-03-01, so that a leap day is the last day of its year. Day 0 becomes
    // 719468: era 4, day 135080 of the era, year 369 of it, day 306 of that year, month index 10,
    // which is January; 369 + 1600 + 1 gives 1970-01-01.
    days += 719468;
    // Division rounds towards zero, so a negative count is shifted first to land in the era below:
    // -1 gives era -1, day 146096.
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Writes the dump and leaves its path in `path` (empty when none was written).
void writeDump(int signal, const void* address, Line& path) {
    path.length = 0;
    path.text[0] = '\0';
    if (!dumpFolderFits) return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long seconds = static_cast<long>(now.tv_sec);
    int year = 1970, month = 1, day = 1;
    // A clock before 1970 must round down: -1 s is day -1, and `inDay` below becomes 86399, that
    // is 23:59:59.
    civilFromDays(seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0), year, month, day);
    const long inDay = ((seconds % 86400) + 86400) % 86400;
    char name[128];
    crashDumpName(year, month, day, static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                  static_cast<int>(inDay % 60), static_cast<int>(now.tv_nsec / 1000000), static_cast<long>(::getpid()),
                  kDumpSuffix, name, sizeof name);
    Line candidate;
    candidate.add(dumpFolder).add("/").add(name);
    // A full line may have been cut, and a cut path could name another file, so nothing is opened.
    if (candidate.length + 1 >= sizeof candidate.text) return;

    const int fd = ::open(candidate.text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    Line head;
    head.add("Varnel 1.3.1 crash dump\nprocess ").number(static_cast<unsigned long>(::getpid()));
    head.add("\nthread ").number(static_cast<unsigned long>(threadId())).add("\n");
    if (signal != 0) {
        head.add("signal ").number(static_cast<unsigned long>(signal)).add(" (").add(signalName(signal)).add(")\n");
        head.add("address ").hex(reinterpret_cast<unsigned long>(address)).add("\n");
    } else {
        head.add("stopped by an exception nothing caught\n");
    }
    head.add("backtrace:\n");
    // Written before the backtrace, so the signal and address are in the file even if unwinding a
    // damaged stack crashes again.
    writeLine(fd, head);
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    constexpr char mapsHeading[] = "maps:\n";
    writeAll(fd, mapsHeading, sizeof mapsHeading - 1);
    // The memory map tells which module a backtrace address falls in. It is read piece by piece
    // until a read returns 0.
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char buffer[4096];
        for (ssize_t got; (got = ::read(maps, buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            writeAll(fd, buffer, static_cast<std::size_t>(got));
        }
        ::close(maps);
    }
    ::close(fd);
    path = candidate;
}

void reportDumpLine(const Line& path) {
    Line line;
    if (path.length > 0)
        line.add("varnel: the crash dump is ").add(path.text).add("\n");
    else
        line.add("varnel: the crash dump could not be written beside the log\n");
    writeLine(STDERR_FILENO, line);
}

// Claims the report for this thread. Another thread's report: wait for it to
// end the process. This thread's own (a crash inside the report): false.
bool claimReport() {
    // A failed exchange puts the holder's id into `expected`, which tells this thread's own report
    // from another's.
    long expected = 0;
    const long self = threadId();
    if (crashReporter.compare_exchange_strong(expected, self)) return true;
    if (expected == self) return false;
    for (;;) ::pause();
}

// With the default action back in place, the raised signal ends the process under its own number,
// so the parent sees the real cause. The signal stays blocked while its own handler runs.
void endWithSignal(int signal) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal); // delivered when the handler returns
}

// Also reached from fatal: its abort raises SIGABRT on the thread that already holds the report,
// so claimReport returns false and only the ending is left.
void onFatalSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    if (claimReport()) {
        Line line;
        line.add("varnel: crashed (signal ").number(static_cast<unsigned long>(signal)).add(", ");
        line.add(signalName(signal)).add(")\n");
        writeLine(STDERR_FILENO, line);
        Line path;
        writeDump(signal, info != nullptr ? info->si_addr : nullptr, path);
        reportDumpLine(path);
    }
    endWithSignal(signal);
    errno = savedErrno;
}

} // namespace

// Ordinary code rather than a signal handler, so unlike onFatalSignal it may allocate, prune and
// show a box. The first line goes out before the claim, so a thread that then waits in claimReport
// has still said why it stopped.
void fatal() {
    constexpr char line[] = "varnel: stopped by an exception nothing caught\n";
    writeAll(STDERR_FILENO, line, sizeof line - 1);
    if (claimReport()) {
        // Building the text can throw, and an exception must not leave a terminate handler.
        try {
            Line path;
            writeDump(0, nullptr, path);
            reportDumpLine(path);
            if (path.length > 0) pruneCrashDumps(dumpFolder, kKeptDumps, kDumpSuffix);
            if (crashBoxAllowed) {
                std::string extra;
                if (path.length > 0)
                    extra = std::string("A crash dump was written, on this PC only (nothing is sent anywhere):\n") +
                            path.text;
                showLogTail(keptLogPath, "Varnel crashed", extra);
            }
        } catch (...) {
            constexpr char failed[] = "varnel: the crash report itself failed\n";
            writeAll(STDERR_FILENO, failed, sizeof failed - 1);
        }
    }
    std::abort();
}

void installCrashHandling(std::int32_t mode, const std::string& logPath) {
    if (mode != kConsoleAttached && mode != kConsoleLogFile) return;
    keptLogPath = logPath;
    crashBoxAllowed = mode == kConsoleLogFile;
    const std::string folder = dumpFolderOf(logPath);
    // Leaves room for the zero: up to 4094 characters fit. With a longer folder the flag is false
    // and writeDump writes nothing.
    dumpFolderFits = folder.size() + 1 < sizeof dumpFolder;
    if (dumpFolderFits) std::memcpy(dumpFolder, folder.c_str(), folder.size() + 1);
    // onFatalSignal does not prune, so a dump it leaves beyond the tenth goes at the next
    // installation.
    if (dumpFolderFits) pruneCrashDumps(folder, kKeptDumps, kDumpSuffix);

    // The first backtrace loads the unwinder; in a handler it must not.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    // Static, so a second call reuses the block; it is not freed, as a handler may need it until
    // the process ends.
    static void* altStack = std::malloc(kAltStackBytes);
    if (altStack != nullptr) {
        stack_t stack{};
        stack.ss_sp = altStack;
        stack.ss_size = kAltStackBytes;
        ::sigaltstack(&stack, nullptr);
    }
    std::set_terminate(fatal);
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    // SA_SIGINFO passes the siginfo_t that holds the faulting address; SA_ONSTACK moves the
    // handler to the alternate stack, as an overflowed one has no room for its frame.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

} // namespace varnel::host::live
