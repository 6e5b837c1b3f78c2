#pragma once
// Pictures read from the game's own files: an archive entry's upload chain,
// texture records and runs of packets in the boot executable.

#include "assets/gs/picture.hpp"
#include "assets/gs/transfer_log.hpp"
#include "core/outcome.hpp"

#include <string_view>

namespace varnel::assets {

class GameFiles;
struct ExecutableImage;

// The entry's chain replayed into a fresh memory, then the texture TEX0 names.
core::Outcome<Picture> pictureFromEntry(GameFiles& game, std::uint32_t entry, std::uint64_t tex0,
                                        std::string_view label);

// count 24-byte records from the address on.
core::Outcome<std::vector<TextureRecord>> readTextureRecords(const ExecutableImage& image, std::uint32_t address,
                                                             std::uint32_t count);

// The pictures of the run of packets at the address.
core::Outcome<std::vector<TransferPicture>> readPacketRun(const ExecutableImage& image, std::uint32_t address,
                                                          std::string_view label);

} // namespace varnel::assets
