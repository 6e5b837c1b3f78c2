#pragma once
// Decodes one indexed course texture, with its mip levels, out of graphics memory.

#include "assets/gs/image_memory.hpp"
#include "assets/gs/picture.hpp"
#include "assets/gs/register_converter.hpp"
#include "core/outcome.hpp"

namespace varnel::assets {

// Level 0 first, then each mip level; every level carries the same palette.
core::Outcome<std::vector<Picture>> decodeCourseTexture(const gs::ImageMemory& memory, const TextureKey& key,
                                                        std::uint32_t mipLevels);

} // namespace varnel::assets
