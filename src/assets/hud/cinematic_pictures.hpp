#pragma once
// The cinematic's flat pictures: upload chains in the character pack (the
// flare, the rings, five Huffman-LZ packed cards, the banner) replayed into
// graphics memory, and a store that turns TEX0 values into indexes of one
// list of RGBA pictures, each source replayed and each value decoded once.

#include "assets/gs/image_memory.hpp"
#include "assets/gs/transfer_log.hpp"
#include "assets/hud/cinematic_tables.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace varnel::assets {

struct CinematicPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

inline constexpr std::uint64_t kRingsTex0 = 0x2000000510005a80ull;
// The store's limit: indexes are u16 and 0xffff is never one.
inline constexpr std::size_t kCinematicPictureLimit = 65535;

// A section of the 148-section character pack.
core::Outcome<std::span<const std::uint8_t>> cinematicPackSection(std::span<const std::uint8_t> pack,
                                                                  std::uint32_t section);
core::Outcome<core::Done> replayChainInto(std::span<const std::uint8_t> chain, std::string_view label,
                                          gs::ImageMemory& memory);
core::Outcome<core::Done> replayCard(std::span<const std::uint8_t> pack, std::uint32_t card, gs::ImageMemory& memory);
core::Outcome<core::Done> replayFlare(std::span<const std::uint8_t> pack, gs::ImageMemory& memory);
core::Outcome<core::Done> replayRings(std::span<const std::uint8_t> pack, gs::ImageMemory& memory);
// The pictures the banner's chain sends.
core::Outcome<std::vector<TransferPicture>> readBanner(std::span<const std::uint8_t> pack);

class CinematicPictureStore {
public:
    // The pack's bytes must outlive the store.
    explicit CinematicPictureStore(std::span<const std::uint8_t> pack) : pack_(pack) {}

    core::Outcome<std::uint16_t> pictureOfCard(std::uint32_t card, std::uint64_t tex0);
    core::Outcome<std::uint16_t> pictureOfFlare(std::uint64_t tex0);
    core::Outcome<std::uint16_t> pictureOfRings(std::uint64_t tex0);

    const std::vector<CinematicPicture>& pictures() const { return pictures_; }
    std::vector<CinematicPicture> takePictures() { return std::move(pictures_); }

private:
    static constexpr std::uint32_t kSources = 7; // cards 0 to 4, the flare, the rings
    struct Source {
        std::unique_ptr<gs::ImageMemory> memory; // null until first needed
        std::map<std::uint64_t, std::uint16_t> pictures;
    };
    core::Outcome<std::uint16_t> pictureFor(std::uint32_t source, std::uint64_t tex0);

    std::span<const std::uint8_t> pack_;
    std::array<Source, kSources> sources_{};
    std::vector<CinematicPicture> pictures_;
};

// Fills the picture index of every card record, flare TEX0 and the rings.
core::Outcome<core::Done> readCinematicCards(CinematicProjection& projection, CinematicPictureStore& store);

} // namespace varnel::assets
