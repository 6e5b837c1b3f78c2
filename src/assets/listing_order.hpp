#pragma once
// The order every file system lists a directory in: by the names lowered in
// ASCII only, compared as unsigned bytes, a prefix first; names equal after
// lowering by their unchanged bytes.

#include "assets/file_system.hpp"
#include "core/files.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace varnel::assets {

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
