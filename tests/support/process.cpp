/*
 * Starts the external programs the fixtures need, either through the shell for yes-or-no answers
 * or by a direct spawn that throws on failure. The demo disc is made by the spawning path, which
 * waits for the child, so the disc is written before the call returns. The settings edit runs no
 * program and only rewrites a file beside the given one.
 */
#include "support/process.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varnel::test {

bool haveTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0; }

bool runQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string shellQuoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    for (const char c : path.string()) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
            // added and a new one opened: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

void runProgram(const std::vector<std::string>& arguments) {
    // Must come before the spawn, since the child gets its environment from environ.
    sharePlayerFiles();
    std::vector<char*> argv;
    // The pointers borrow the caller's strings, which outlive the spawn; arguments needs at least
    // the program's name.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The error comes back as the return value, hence strerror(started) and not errno.
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) throw std::runtime_error(arguments[0] + " could not start: " + std::strerror(started));
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) throw std::runtime_error(arguments[0] + ": waitpid failed");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(arguments[0] + " failed with status " + std::to_string(status));
    }
}

bool writeDemoDisc(const std::filesystem::path& folder, const std::string& more) {
    const char* binary = std::getenv("VARNEL_BINARY_DIR");
    if (binary == nullptr) return false;
    const std::filesystem::path build(binary);
    const std::filesystem::path demo = build / "../../tools/demo";
    std::filesystem::path description = demo / "disc.txt";
    if (!more.empty()) {
        const std::filesystem::path copy = folder.parent_path() / (folder.filename().string() + "-description");
        std::filesystem::create_directories(copy);
        // Overwriting resets disc.txt, so lines appended by an earlier call for the same folder
        // don't pile up.
        for (const char* name : {"disc.txt", "greeting.txt", "stripes.bin"})
            std::filesystem::copy_file(demo / name, copy / name, std::filesystem::copy_options::overwrite_existing);
        description = copy / "disc.txt";
        // The temporary stream closes at the end of this statement, so the added lines are on disk
        // before mkdisc reads them.
        std::ofstream(description, std::ios::app | std::ios::binary) << '\n' << more << '\n';
    }
    runProgram({(build / "mkdisc").string(), description.string(), folder.string()});
    return true;
}

void markSettingsShown(const std::filesystem::path& program) {
    const std::filesystem::path file = program.parent_path() / "varnel.ini";
    std::string text;
    // A missing file leaves the text empty, and the section is then written as a new file.
    if (std::ifstream in(file, std::ios::binary); in) {
        std::ostringstream read;
        read << in.rdbuf();
        text = read.str();
    }
    const std::string shown = "settings_shown = true";
    const std::size_t at = text.find("settings_shown = false");
    if (at != std::string::npos) {
        text.replace(at, std::string("settings_shown = false").size(), shown);
    } else if (text.find(shown) == std::string::npos) {
        text += "\n[varnel]\n" + shown + "\n";
    } else {
        return;
    }
    // Written beside and renamed over, so a run reading it sees one or the other.
    const std::filesystem::path written = file.string() + ".tests-" + std::to_string(::getpid());
    {
        // The inner block closes the stream before the rename; the process id in the name keeps
        // test processes running side by side off each other's copy.
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::filesystem::rename(written, file);
}

} // namespace varnel::test
