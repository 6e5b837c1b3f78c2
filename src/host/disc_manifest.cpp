#include "host/disc_manifest.hpp"

#include "core/files.hpp"

#include <cctype>
#include <charconv>
#include <string_view>

#include <sys/stat.h>

namespace varnel::host {

namespace fs = std::filesystem;
using core::Done;
using core::Outcome;
using core::pathText;

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

struct ManifestLine {
    std::string_view digest;
    std::uint64_t size = 0;
    std::string_view path;
};

// A digest token, a decimal size, whitespace, and the rest of the line as
// the path (spaces inside and at its end belong to it).
bool parseLine(std::string_view line, ManifestLine& out) {
    std::size_t i = 0;
    while (i < line.size() && isSpace(line[i])) ++i;
    const std::size_t tokenStart = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    out.digest = line.substr(tokenStart, i - tokenStart);
    if (out.digest.size() != 64) return false;
    while (i < line.size() && isSpace(line[i])) ++i;
    const char* first = line.data() + i;
    const char* last = line.data() + line.size();
    if (first == last || *first < '0' || *first > '9') return false;
    const auto [end, error] = std::from_chars(first, last, out.size);
    if (error != std::errc()) return false;
    i = static_cast<std::size_t>(end - line.data());
    while (i < line.size() && isSpace(line[i])) ++i;
    out.path = line.substr(i);
    return !out.path.empty();
}

} // namespace

Outcome<Done> readManifest(const fs::path& folder) {
    const fs::path manifest = folder / kManifestName;
    auto text = core::readTextFile(manifest);
    if (!text.ok) return Outcome<Done>::failure(pathText(folder) + " has no " + kManifestName);
    std::string_view rest = text.value;

    // Takes the next line; a last line without a line feed still counts.
    auto nextLine = [&rest](std::string_view& line) {
        if (rest.empty()) return false;
        const std::size_t end = rest.find('\n');
        line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return true;
    };

    std::string_view line;
    if (!nextLine(line) || line != kManifestVersionLine)
        return Outcome<Done>::failure(pathText(manifest) + " is not a manifest of this version");
    if (rest.empty()) return Outcome<Done>::failure("the manifest in " + pathText(folder) + " lists no file");
    while (nextLine(line)) {
        ManifestLine entry;
        if (!parseLine(line, entry))
            return Outcome<Done>::failure("the manifest in " + pathText(folder) +
                                          " has a bad line: " + std::string(line));
        const fs::path file = folder / fs::path(std::string(entry.path));
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return Outcome<Done>::failure(pathText(file) + " is missing");
        const auto actual = static_cast<std::uint64_t>(st.st_size);
        if (actual != entry.size)
            return Outcome<Done>::failure(pathText(file) + " has " + std::to_string(actual) +
                                          " bytes, the manifest says " + std::to_string(entry.size));
    }
    return Done{};
}

} // namespace varnel::host
