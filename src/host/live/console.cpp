#include "host/live/console.hpp"

#include "core/files.hpp"
#include "host/message_box/message_box.hpp"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <system_error>

namespace varnel::host::live {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kTailLines = 12;

const char* logFileVariable() {
    const char* value = std::getenv("VARNEL_LOG_FILE");
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}
} // namespace

std::string logFilePath(const fs::path& folder, bool logFileSetting) {
    if (const char* overridden = logFileVariable()) return overridden;
    if (!logFileSetting || folder.empty()) return {};
    return core::narrowPathText(folder / "varnel.log").value_or(std::string());
}

bool logFileOverridden() { return logFileVariable() != nullptr; }

std::string previousLogName(std::string_view logPath) {
    constexpr std::string_view ending = ".log";
    std::string name(logPath);
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
        name.resize(name.size() - ending.size());
        return name + ".prev.log";
    }
    return name + ".prev";
}

bool rotateLog(const std::string& logPath) {
    std::error_code ec;
    const fs::path path = fs::path(logPath);
    if (!fs::exists(fs::symlink_status(path, ec))) return true;
    fs::rename(path, fs::path(previousLogName(logPath)), ec);
    return !ec;
}

std::string logTailText(const std::string& logPath, const std::string& extra) {
    std::deque<std::string> lines;
    std::ifstream in{fs::path(logPath)};
    for (std::string line; in && std::getline(in, line);) {
        lines.push_back(std::move(line));
        if (lines.size() > kTailLines) lines.pop_front();
    }
    std::string text;
    for (const std::string& line : lines) text.append(line).append("\n");
    text.append("\nThe whole log: ").append(logPath);
    if (!extra.empty()) text.append("\n").append(extra);
    return text;
}

void showLogTail(const std::string& logPath, const std::string& title, const std::string& extra) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Straight to the box: echoing the tail on standard error would copy it
    // into the very log it shows.
    core::messageBoxShower().show(title, logTailText(logPath, extra), core::kBoxOk | core::kIconError);
}

void showStoppedNotice(std::int32_t mode, std::int32_t exitCode, const std::string& openedLogPath) {
    if (mode != kConsoleLogFile || exitCode == 0) return;
    showLogTail(openedLogPath, "Varnel stopped", {});
}

} // namespace varnel::host::live
