/*
 * Turns the image uploads of a GIF stream into a list and then into pictures, without touching
 * graphics memory. A TransferLog keeps the setup registers, opens a Transfer on each start write
 * and appends image data to the newest one. collectTransfers then walks the list twice: the first
 * walk checks each byte count, the second builds the pictures, and an indexed picture takes the
 * transfer after it as its palette. The second walk and pairPalettes read the data without size
 * checks of their own, so the first walk must come before them.
 */
#include "assets/gs/transfer_log.hpp"

#include "assets/gs/texture_decode.hpp"
#include "core/bytes.hpp"

#include <cstring>
#include <string>

namespace varnel::assets::gs {

// Only a write to 0x53 adds a transfer, decoded from what the other three registers hold at that
// moment, so they must be written first. Their values stay, and a second start without new writes
// repeats the same setup. Other registers are accepted and ignored.
core::Outcome<core::Done> TransferLog::writeRegister(std::uint32_t reg, std::uint64_t value) {
    switch (reg) {
        case 0x50:
            BITBLTBUF = value;
            break;
        case 0x51:
            TRXPOS = value;
            break;
        case 0x52:
            TRXREG = value;
            break;
        case 0x53: {
            if ((value & 3) != 0)
                return core::Outcome<core::Done>::failure("a transfer that is not from the host to the chip");
            auto setup = decodeTransfer(BITBLTBUF, TRXPOS, TRXREG);
            if (!setup.ok) return core::Outcome<core::Done>::passOn(setup);
            transfers.push_back(Transfer{setup.value, {}});
            break;
        }
        default:
            break;
    }
    return core::Done{};
}

// Data for one rectangle may come in several pieces. With keepData off the bytes are dropped
// before the check for a transfer, so early data is then no error.
core::Outcome<core::Done> TransferLog::imageData(std::span<const std::uint8_t> bytes) {
    if (!keepData) return core::Done{};
    if (transfers.empty()) return core::Outcome<core::Done>::failure("image data before any transfer");
    auto& data = transfers.back().data;
    data.insert(data.end(), bytes.begin(), bytes.end());
    return core::Done{};
}

// The caller must have checked that the palette's data holds RRW * RRH * 4 bytes. With 16 entries,
// slots 16 to 255 of the result stay zero.
core::Outcome<std::array<std::uint32_t, 256>> pairPalettes(const Transfer& palette, std::uint32_t entries) {
    using Result = core::Outcome<std::array<std::uint32_t, 256>>;
    const TransferSetup& s = palette.setup;
    if (s.DPSM != 0 || s.DSAX != 0 || s.DSAY != 0)
        return Result::failure("an indexed picture is not followed by a 32-bit palette at the corner of its buffer");
    const std::uint64_t colours = static_cast<std::uint64_t>(s.RRW) * s.RRH;
    if (colours != entries)
        return Result::failure("a palette of " + std::to_string(colours) + " colours for a picture that takes " +
                               std::to_string(entries));
    std::array<std::uint32_t, 256> out{};
    for (std::uint32_t e = 0; e < entries; ++e) {
        // The place is counted in rows of 16: place 35 is column 3 of row 2, which in a 16 x 16
        // upload starts at byte (2 * 16 + 3) * 4 = 140. The bounds test is needed beside the count
        // test, because a 256 x 1 upload has the right count but no row 2.
        const std::uint32_t place = csm1Index(e);
        const std::uint32_t column = place & 15, row = place >> 4;
        if (column >= s.RRW || row >= s.RRH)
            return Result::failure("a palette of " + std::to_string(s.RRW) + " x " + std::to_string(s.RRH) +
                                   " does not hold entry " + std::to_string(e));
        std::memcpy(&out[e], palette.data.data() + (static_cast<std::size_t>(row) * s.RRW + column) * 4, 4);
    }
    return out;
}

} // namespace varnel::assets::gs

namespace varnel::assets {

core::Outcome<std::vector<TransferPicture>> collectTransfers(std::span<const std::uint8_t> gifData,
                                                             std::string_view label) {
    using Result = core::Outcome<std::vector<TransferPicture>>;
    const std::string name(label);
    gs::TransferLog log(true);
    auto parsed = gs::parseGifStream(gifData, log);
    if (!parsed.ok) return Result::wrap(name, parsed);
    const auto& transfers = log.transfers;
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        const gs::TransferSetup& s = transfers[i].setup;
        const std::uint64_t pixels = static_cast<std::uint64_t>(s.RRW) * s.RRH;
        std::uint64_t need;
        switch (s.DPSM) {
            case 0:
                need = pixels * 4;
                break;
            case 1:
                need = pixels * 3;
                break;
            case 19:
                need = pixels;
                break;
            case 20:
                need = (pixels + 1) / 2;
                break;
            default:
                return Result::failure(name + ": transfer " + std::to_string(i) + " is of storage mode " +
                                       std::to_string(s.DPSM));
        }
        const std::size_t size = transfers[i].data.size();
        // Up to 15 spare bytes are allowed, since GIF image data comes in units of 16: a need of
        // 100 bytes is met by 112, while 116 is refused.
        if (size < need || size >= need + 16)
            return Result::failure(name + ": transfer " + std::to_string(i) + " carries " + std::to_string(size) +
                                   " bytes for a rectangle of " + std::to_string(need));
    }
    std::vector<TransferPicture> pictures;
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        const gs::Transfer& t = transfers[i];
        const gs::TransferSetup& s = t.setup;
        const std::size_t pixels = static_cast<std::size_t>(s.RRW) * s.RRH;
        TransferPicture out;
        out.block = s.DBP;
        out.x = s.DSAX;
        out.y = s.DSAY;
        out.picture.width = s.RRW;
        out.picture.height = s.RRH;
        if (s.DPSM == 19 || s.DPSM == 20) {
            if (i + 1 == transfers.size())
                return Result::failure(name + ": the last transfer is an indexed picture with no palette after it");
            auto palette = gs::pairPalettes(transfers[i + 1], s.DPSM == 19 ? 256 : 16);
            if (!palette.ok) return Result::wrap(name + ": transfer " + std::to_string(i), palette);
            out.picture.indexed = true;
            out.picture.palette = palette.value;
            out.picture.indices.resize(pixels);
            if (s.DPSM == 19) {
                std::memcpy(out.picture.indices.data(), t.data.data(), pixels);
            } else {
                // The low half of a byte is the earlier pixel: 0xA3 gives index 3, then index 10.
                for (std::size_t k = 0; k < pixels; ++k)
                    out.picture.indices[k] = static_cast<std::uint8_t>((t.data[k / 2] >> ((k & 1) * 4)) & 15);
            }
            out.paletteBlock = transfers[i + 1].setup.DBP;
            // The palette transfer is used up here; otherwise the loop would meet it as a picture
            // and fail in the last branch.
            ++i;
        } else if (s.DPSM == 1) {
            out.picture.pixels.resize(pixels);
            for (std::size_t k = 0; k < pixels; ++k) {
                const std::uint8_t* p = t.data.data() + k * 3;
                // The stored colour has no alpha, so 0x80, full opacity on this chip, is added:
                // hex bytes 11 22 33 become 0x80332211.
                out.picture.pixels[k] = static_cast<std::uint32_t>(core::loadLeN(p, 3)) | 0x80000000u;
            }
        } else {
            return Result::failure(name + ": transfer " + std::to_string(i) +
                                   " is a palette with no picture before it");
        }
        pictures.push_back(std::move(out));
    }
    if (pictures.empty()) return Result::failure(name + ": the run sends none");
    return pictures;
}

} // namespace varnel::assets
