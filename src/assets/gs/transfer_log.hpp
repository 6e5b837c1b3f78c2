#pragma once
// Records the image transfers of a GIF stream instead of performing them,
// and turns the recorded transfers into pictures.

#include "assets/gs/chain_interpreter.hpp"
#include "assets/gs/picture.hpp"

#include <array>
#include <string_view>

namespace varnel::assets::gs {

struct Transfer {
    TransferSetup setup;
    std::vector<std::uint8_t> data;
};

class TransferLog final : public GifSink {
public:
    explicit TransferLog(bool keep) : keepData(keep) {}

    core::Outcome<core::Done> writeRegister(std::uint32_t reg, std::uint64_t value) override;
    core::Outcome<core::Done> imageData(std::span<const std::uint8_t> bytes) override;

    bool keepData = false;
    std::vector<Transfer> transfers;
    std::uint64_t BITBLTBUF = 0;
    std::uint64_t TRXPOS = 0;
    std::uint64_t TRXREG = 0;
};

// The palette of an indexed picture from the 32-bit transfer that follows it.
core::Outcome<std::array<std::uint32_t, 256>> pairPalettes(const Transfer& palette, std::uint32_t entries);

} // namespace varnel::assets::gs

namespace varnel::assets {

struct TransferPicture {
    std::uint32_t block = 0;
    std::uint32_t paletteBlock = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    Picture picture;
};

// The pictures a GIF stream sends by host-to-local transfers, in transfer order.
core::Outcome<std::vector<TransferPicture>> collectTransfers(std::span<const std::uint8_t> gifData,
                                                             std::string_view label);

} // namespace varnel::assets
