#include "child_process.hpp"

#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varnel::test {

namespace {

std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& extra) {
    test::sharePlayerFiles();
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : extra)
            if (text.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
        if (!replaced) result.push_back(text);
    }
    for (const auto& [name, value] : extra) result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child, between fork and exec: only async-signal-safe calls.
void placeDescriptor(int target, Descriptor kind, const char* file, int terminal) {
    int source = -1;
    switch (kind) {
        case Descriptor::Closed:
            ::close(target);
            return;
        case Descriptor::DevNull:
            source = ::open("/dev/null", O_RDWR);
            break;
        case Descriptor::File:
            source = ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            break;
        case Descriptor::Terminal:
            source = terminal;
            break;
    }
    if (source < 0) ::_exit(120);
    if (source != target) ::dup2(source, target);
    if (source != terminal && source != target) ::close(source);
}

void drain(int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            into.append(buffer, static_cast<std::size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            return;
    }
}

} // namespace

ChildSetup streamsToFiles(const std::filesystem::path& out, const std::filesystem::path& err) {
    ChildSetup setup;
    setup.out = Descriptor::File;
    setup.outFile = out;
    setup.err = Descriptor::File;
    setup.errFile = err;
    return setup;
}

ProgramRun runCaptured(const std::vector<std::string>& argv,
                       std::vector<std::pair<std::string, std::string>> environment) {
    TempDir streams;
    ChildSetup setup = streamsToFiles(streams / "out", streams / "err");
    setup.environment = std::move(environment);
    const ChildResult result = runChild(argv, setup);
    ProgramRun run;
    if (WIFEXITED(result.status)) run.exitCode = WEXITSTATUS(result.status);
    run.out = readFile(streams / "out");
    run.err = readFile(streams / "err");
    return run;
}

std::string textAfter(const std::string& text, const std::string& prefix, char end) {
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos) return "";
    const std::size_t from = at + prefix.size();
    return text.substr(from, text.find(end, from) - from);
}

ChildSetup bothStreams(Descriptor kind) {
    ChildSetup setup;
    setup.out = kind;
    setup.err = kind;
    setup.terminal = kind == Descriptor::Terminal;
    return setup;
}

std::string liveHelper() { return VARNEL_LIVE_HELPER; }

ChildResult runChild(const std::vector<std::string>& argv, const ChildSetup& setup) {
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = environmentWith(setup.environment);
    std::vector<char*> argumentPointers = pointersTo(arguments);
    std::vector<char*> environmentPointers = pointersTo(environment);
    const std::string outFile = setup.outFile.string();
    const std::string errFile = setup.errFile.string();

    int master = -1, slave = -1;
    if (setup.terminal && ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::setsid();
        if (slave >= 0) {
            ::close(master);
            if (::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(121);
        }
        placeDescriptor(STDOUT_FILENO, setup.out, outFile.c_str(), slave);
        placeDescriptor(STDERR_FILENO, setup.err, errFile.c_str(), slave);
        if (slave > STDERR_FILENO) ::close(slave);
        ::execve(argumentPointers[0], argumentPointers.data(), environmentPointers.data());
        ::_exit(122);
    }
    ChildResult result;
    if (slave >= 0) ::close(slave);
    for (;;) {
        if (master >= 0) {
            pollfd wait{master, POLLIN, 0};
            if (::poll(&wait, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got > 0) result.terminalText.append(buffer, static_cast<std::size_t>(got));
            }
        } else {
            // Nothing to read: wait for the child's end itself.
            while (::waitpid(child, &result.status, 0) < 0 && errno == EINTR) {}
            break;
        }
        const pid_t done = ::waitpid(child, &result.status, WNOHANG);
        if (done == child) break;
    }
    if (master >= 0) {
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        drain(master, result.terminalText);
        ::close(master);
    }
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv) {
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers = pointersTo(arguments);
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::execvp(pointers[0], pointers.data());
        ::_exit(122);
    }
    ::close(pipeEnds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (firstLine_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd wait{pipeEnds[0], POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) continue;
        char c = 0;
        if (::read(pipeEnds[0], &c, 1) != 1) break;
        firstLine_ += c;
    }
    ::close(pipeEnds[0]);
    if (!firstLine_.empty() && firstLine_.back() == '\n') firstLine_.pop_back();
}

BackgroundProcess::~BackgroundProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

int runQuietly(const std::vector<std::string>& argv) {
    ChildSetup setup;
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers = pointersTo(arguments);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(pointers[0], pointers.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

} // namespace varnel::test
