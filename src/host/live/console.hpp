#pragma once
// Where standard output and standard error go, the log file with its
// previous copy, and the boxes that show the log's last lines.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace varnel::host::live {

// Console modes returned by setUpConsole.
inline constexpr std::int32_t kConsoleKept = 0;     // output already goes to files or pipes
inline constexpr std::int32_t kConsoleAttached = 1; // the terminal the program was started from
inline constexpr std::int32_t kConsoleLogFile = 2;  // both streams appended to the log file
inline constexpr std::int32_t kConsoleNowhere = 3;  // no log wanted, or it could not be opened

// Gives the log path (UTF-8; empty for no log). Called only when a log is opened.
using LogPathProvider = std::function<std::string()>;

// Decides where the two output streams go; `openedLogPath` receives the log
// path in mode 2 and is empty otherwise.
std::int32_t setUpConsole(const LogPathProvider& logPathProvider, std::string& openedLogPath);

// VARNEL_LOG_FILE when set, else "varnel.log" in the folder when the setting
// asks for a log and the folder is known, else empty.
std::string logFilePath(const std::filesystem::path& folder, bool logFileSetting);
// True when VARNEL_LOG_FILE is set and not empty.
bool logFileOverridden();

// "x.log" -> "x.prev.log"; any other name gets ".prev" appended.
std::string previousLogName(std::string_view logPath);
// Moves an existing log to its previous-log name, replacing an older one.
// False when a log exists and could not be moved (it is then still in place).
bool rotateLog(const std::string& logPath);

// The text of a log-tail box: the log's last 12 lines, the line naming the
// log, and the extra text when there is one.
std::string logTailText(const std::string& logPath, const std::string& extra);
// Flushes both streams and shows logTailText in an error box.
void showLogTail(const std::string& logPath, const std::string& title, const std::string& extra);
// In mode 2 with a non-zero exit code: the "Varnel stopped" box.
void showStoppedNotice(std::int32_t mode, std::int32_t exitCode, const std::string& openedLogPath);

} // namespace varnel::host::live
