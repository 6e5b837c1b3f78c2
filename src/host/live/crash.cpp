#include "host/live/crash.hpp"

#include <algorithm>
#include <vector>

namespace varnel::host::live {

namespace fs = std::filesystem;

std::string dumpFolderOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (path.empty() || slash == std::string_view::npos) return ".";
    return std::string(path.substr(0, slash));
}

namespace {

void appendText(char* buffer, std::size_t size, std::size_t& length, const char* text) {
    for (; *text != '\0' && length + 1 < size; ++text) buffer[length++] = *text;
}

void appendNumber(char* buffer, std::size_t size, std::size_t& length, unsigned long value, int width) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 24);
    while (count < width && count < 24) digits[count++] = '0';
    while (count > 0 && length + 1 < size) buffer[length++] = digits[--count];
}

bool digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                       text.begin() + static_cast<std::ptrdiff_t>(at + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool isDumpName(std::string_view name, std::string_view suffix) {
    constexpr std::string_view prefix = "varnel-crash-";
    if (name.size() < suffix.size() || name.substr(name.size() - suffix.size()) != suffix) return false;
    name.remove_suffix(suffix.size());
    if (name.substr(0, prefix.size()) != prefix) return false;
    name.remove_prefix(prefix.size());
    // 8 digits "-" 6 digits, optionally "-" 3 digits "-p" and one or more digits.
    if (!digitsAt(name, 0, 8) || name.size() < 15 || name[8] != '-' || !digitsAt(name, 9, 6)) return false;
    if (name.size() == 15) return true;
    if (name.size() < 22 || name[15] != '-' || !digitsAt(name, 16, 3) || name.substr(19, 2) != "-p") return false;
    return digitsAt(name, 21, name.size() - 21);
}

} // namespace

std::size_t crashDumpName(int year, int month, int day, int hour, int minute, int second, int millisecond,
                          long processId, const char* suffix, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    std::size_t length = 0;
    const auto number = [&](long value, int width) {
        appendNumber(buffer, size, length, static_cast<unsigned long>(value < 0 ? 0 : value), width);
    };
    appendText(buffer, size, length, "varnel-crash-");
    number(year, 4);
    number(month, 2);
    number(day, 2);
    appendText(buffer, size, length, "-");
    number(hour, 2);
    number(minute, 2);
    number(second, 2);
    appendText(buffer, size, length, "-");
    number(millisecond, 3);
    appendText(buffer, size, length, "-p");
    number(processId, 1);
    appendText(buffer, size, length, suffix != nullptr ? suffix : "");
    buffer[length] = '\0';
    return length;
}

int pruneCrashDumps(const fs::path& folder, std::size_t keep, std::string_view suffix) {
    std::error_code ec;
    fs::directory_iterator listing(folder, ec);
    if (ec) return 0;
    std::vector<std::string> names;
    try {
        for (const fs::directory_entry& entry : listing) {
            std::error_code entryError;
            if (!entry.is_regular_file(entryError) || entry.is_symlink(entryError)) continue;
            std::string name = entry.path().filename().string();
            if (isDumpName(name, suffix)) names.push_back(std::move(name));
        }
    } catch (const fs::filesystem_error&) {
        // A listing that breaks off part-way prunes what it saw.
    }
    if (names.size() <= keep) return 0;
    std::sort(names.begin(), names.end());
    int removed = 0;
    for (std::size_t i = 0; i + keep < names.size(); ++i) {
        std::error_code removeError;
        if (fs::remove(folder / names[i], removeError)) ++removed;
    }
    return removed;
}

} // namespace varnel::host::live
