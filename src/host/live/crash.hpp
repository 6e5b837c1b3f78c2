#pragma once
// Crash handling: a fatal signal or an exception nothing caught leaves a
// line on standard error and a crash dump beside the log; at most ten dumps
// are kept. Nothing is sent anywhere.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnel::host::live {

// Installs the handlers in console modes 1 and 2 only, keeping the log path;
// removes all but the ten newest dumps beside the log.
void installCrashHandling(std::int32_t mode, const std::string& logPath);

// The part of a path before its last "/" or "\", or "." when it has none.
std::string dumpFolderOf(std::string_view path);

// "varnel-crash-YYYYMMDD-HHMMSS-mmm-p<pid>" + suffix, written into `buffer`
// (characters that leave no room for the terminating zero are dropped);
// returns the length written. Allocates nothing and is safe in a signal handler.
std::size_t crashDumpName(int year, int month, int day, int hour, int minute, int second, int millisecond,
                          long processId, const char* suffix, char* buffer, std::size_t size);

// Removes the oldest dumps (by name) until `keep` remain; returns how many
// were removed. Only regular files named like dumps are touched.
int pruneCrashDumps(const std::filesystem::path& folder, std::size_t keep, std::string_view suffix);

// The terminate handler: reports and aborts.
[[noreturn]] void fatal();

} // namespace varnel::host::live
