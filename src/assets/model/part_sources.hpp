#pragma once
// One part source: chunks of state blocks (graphics register writes) and
// vertex blocks (triangle strips in sixteen packed layouts).

#include "assets/model/part_sets.hpp"

#include <string>

namespace varnel::assets {

core::Outcome<ModelPart> readPartSource(const FileView& view, std::uint64_t offset);

// "part source: " + text + " at offset 0x<offset>" (upper-case hexadecimal).
std::string partSourceFailure(const std::string& text, std::uint64_t offset);

} // namespace varnel::assets
