#pragma once
// Runs a program as a child process with its standard descriptors set up
// the way a test needs: closed, on /dev/null, on files, or on a
// pseudo-terminal that is its controlling terminal.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace varnel::test {

enum class Descriptor { Closed, DevNull, File, Terminal };

struct ChildSetup {
    Descriptor out = Descriptor::DevNull;
    Descriptor err = Descriptor::DevNull;
    std::filesystem::path outFile; // for Descriptor::File
    std::filesystem::path errFile;
    bool terminal = false;                                        // give the child a controlling pseudo-terminal
    std::vector<std::pair<std::string, std::string>> environment; // added or replaced
};

struct ChildResult {
    int status = 0;           // as waitpid gives it
    std::string terminalText; // what the child wrote to its terminal
};

// Standard output and standard error on two files.
ChildSetup streamsToFiles(const std::filesystem::path& out, const std::filesystem::path& err);
// Both streams closed, on /dev/null or on the child's controlling terminal.
ChildSetup bothStreams(Descriptor kind);

// The child always runs in a session of its own, so it never reaches the
// terminal the tests were started from.
ChildResult runChild(const std::vector<std::string>& argv, const ChildSetup& setup);

// A program's run with both streams kept: its exit code (-1 when it did not
// exit) and what it wrote.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with its two streams on files of a temporary folder and
// the environment's additions, and reads both back.
ProgramRun runCaptured(const std::vector<std::string>& argv,
                       std::vector<std::pair<std::string, std::string>> environment = {});

// The text after `prefix` on the first line that holds it, up to `end`
// (empty when no line holds it).
std::string textAfter(const std::string& text, const std::string& prefix, char end = '\n');

// The path of the helper program built beside the tests.
std::string liveHelper();

// A background process whose first line of output is read (a server's port).
class BackgroundProcess {
public:
    explicit BackgroundProcess(const std::vector<std::string>& argv);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    const std::string& firstLine() const { return firstLine_; }

private:
    pid_t pid_ = -1;
    std::string firstLine_;
};

// Runs a program to its end with its output on /dev/null; its exit status.
int runQuietly(const std::vector<std::string>& argv);

} // namespace varnel::test
