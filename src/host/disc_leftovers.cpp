#include "host/disc_leftovers.hpp"

#include "core/files.hpp"
#include "core/text.hpp"
#include "host/disc_manifest.hpp"

#include <algorithm>
#include <system_error>

namespace varnel::host {

namespace fs = std::filesystem;

bool isUnpackAsideName(std::string_view name, std::string_view unpackName) {
    if (name.size() <= unpackName.size() || name.substr(0, unpackName.size()) != unpackName) return false;
    std::string_view rest = name.substr(unpackName.size());
    for (const std::string_view marker : {std::string_view(".replaced-"), std::string_view(".old-")}) {
        if (rest.substr(0, marker.size()) != marker) continue;
        const std::string_view digits = rest.substr(marker.size());
        return !digits.empty() &&
               std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    return false;
}

std::vector<std::string> removeLeftoverAsides(const fs::path& unpackFolder) {
    std::vector<std::string> lines;
    const fs::path parent = unpackFolder.parent_path();
    const std::string unpackName = unpackFolder.filename().string();
    if (parent.empty() || unpackName.empty()) return lines;
    std::error_code ec;
    fs::directory_iterator it(parent, ec);
    if (ec) return lines;
    std::vector<fs::path> asides;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        if (!isUnpackAsideName(it->path().filename().string(), unpackName)) continue;
        std::error_code typeError;
        if (it->symlink_status(typeError).type() == fs::file_type::directory) asides.push_back(it->path());
    }
    std::sort(asides.begin(), asides.end());
    for (const fs::path& aside : asides) {
        if (!holdsOnlyUnpackedFiles(aside)) continue;
        std::error_code removeError;
        fs::remove_all(aside, removeError);
        if (removeError)
            lines.push_back("could not remove the earlier unpack an interrupted start left, " + core::pathText(aside) +
                            ": " + core::systemErrorText(removeError));
        else
            lines.push_back("removed the earlier unpack an interrupted start left: " + core::pathText(aside));
    }
    return lines;
}

} // namespace varnel::host
