#pragma once
// Helpers the file systems share: the listing order and the quoted path of
// their failure texts.

#include "assets/disc/file_system.hpp"
#include "core/files.hpp"
#include "core/text.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel::assets {

// "'" + the path as the caller passed it + the tail. A path may hold names
// read from the disc, so it is shown as outside text is (core::shownText).
inline std::string quotedPath(std::string_view path, std::string_view tail) {
    std::string text = "'";
    text.append(core::shownText(path)).append(tail);
    return text;
}

// A read's offset past the end of the file.
inline std::string beyondEndText(std::string_view path, std::uint64_t offset, std::uint64_t size) {
    return quotedPath(path, "': offset ") + std::to_string(offset) + " is beyond its end at " + std::to_string(size);
}

// The listing order: by the names lowered in ASCII only, compared as unsigned
// bytes, a prefix first; names equal after lowering by their unchanged bytes.
// std::string compares through char_traits<char>, which orders bytes as
// unsigned values and a prefix before the longer text.
inline void sortListing(std::vector<DirEntry>& entries) {
    std::vector<std::pair<std::string, DirEntry>> keyed;
    keyed.reserve(entries.size());
    for (DirEntry& entry : entries) {
        std::string key = core::lowerAscii(entry.name);
        keyed.emplace_back(std::move(key), std::move(entry));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second.name < b.second.name;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].second);
}

} // namespace varnel::assets
