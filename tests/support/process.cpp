#include "support/process.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace varnel::test {

bool haveTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0; }

bool runQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string shellQuoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    for (const char c : path.string()) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

void runProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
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
        for (const char* name : {"disc.txt", "greeting.txt", "stripes.bin"})
            std::filesystem::copy_file(demo / name, copy / name, std::filesystem::copy_options::overwrite_existing);
        description = copy / "disc.txt";
        std::ofstream(description, std::ios::app | std::ios::binary) << '\n' << more << '\n';
    }
    runProgram({(build / "mkdisc").string(), description.string(), folder.string()});
    return true;
}

} // namespace varnel::test
