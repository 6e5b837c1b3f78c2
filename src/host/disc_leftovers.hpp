#pragma once
// What an unpack killed in its folder swap leaves beside the folder "disc":
// the old folder moved aside under a name the unpack makes.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::host {

// Whether the name is the unpack folder's name followed by ".replaced-" or
// ".old-" and digits: the names the swap moves an old folder aside to.
bool isUnpackAsideName(std::string_view name, std::string_view unpackName);

// Removes the aside folders next to the unpack folder that hold nothing but
// an earlier unpack's files; a folder that holds anything of the player's
// stays. One line per folder acted on.
std::vector<std::string> removeLeftoverAsides(const std::filesystem::path& unpackFolder);

} // namespace varnel::host
