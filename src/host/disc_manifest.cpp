#include "host/disc_manifest.hpp"

#include "core/files.hpp"
#include "core/text.hpp"

#include <cctype>
#include <charconv>
#include <set>
#include <string_view>
#include <system_error>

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
                                          " has a bad line: " + core::escapeControls(line));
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

Outcome<std::vector<std::string>> manifestPaths(const fs::path& folder) {
    using Result = Outcome<std::vector<std::string>>;
    const fs::path manifest = folder / kManifestName;
    auto text = core::readTextFile(manifest);
    if (!text.ok) return Result::failure(pathText(folder) + " has no " + kManifestName);
    std::string_view rest = text.value;
    const std::size_t first = rest.find('\n');
    if (rest.substr(0, first) != kManifestVersionLine)
        return Result::failure(pathText(manifest) + " is not a manifest of this version");
    rest = first == std::string_view::npos ? std::string_view() : rest.substr(first + 1);
    std::vector<std::string> paths;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ManifestLine entry;
        if (!parseLine(line, entry))
            return Result::failure("the manifest in " + pathText(folder) +
                                   " has a bad line: " + core::escapeControls(line));
        paths.emplace_back(entry.path);
    }
    return paths;
}

bool holdsOnlyUnpackedFiles(const fs::path& folder) {
    auto listed = manifestPaths(folder);
    if (!listed.ok) return false;
    const std::set<std::string> paths(listed.value.begin(), listed.value.end());
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec);
    if (ec) return false;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return false;
        const fs::file_type type = it->symlink_status(ec).type();
        if (ec) return false;
        if (type == fs::file_type::directory) continue; // a folder alone holds nothing to lose
        if (type != fs::file_type::regular) return false;
        const std::string relative = it->path().lexically_relative(folder).generic_string();
        if (paths.count(relative) != 0) continue;
        const std::string manifestTemp = std::string(kManifestName) + ".tmp-";
        if (relative == kManifestName || relative == "varnel-unpack.lock" ||
            relative.compare(0, manifestTemp.size(), manifestTemp) == 0)
            continue;
        return false;
    }
    return !ec;
}

} // namespace varnel::host
