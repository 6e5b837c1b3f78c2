/*
 * Unwraps upload data in two stages: DMA tags are stripped to leave one continuous GIF stream, and
 * that stream is split into register writes and image data for a GifSink. Two functions do the
 * first stage; parseDmaChain also checks the address and vector-unit words of each tag, which
 * walkDmaChain does not look at. parseGifStream does the second and calls the sink in stream
 * order. It stops at the first error, its own or the sink's, and does not undo calls already made.
 */
#include "assets/gs/gif_stream.hpp"

#include "assets/gs/bits.hpp"
#include "core/bytes.hpp"
#include "core/text.hpp"

#include <cstring>
#include <string>

namespace varnel::assets::gs {
namespace {

using core::Done;
using core::Outcome;

Outcome<std::vector<std::uint8_t>> chainFailure(std::size_t offset, const char* sentence) {
    return Outcome<std::vector<std::uint8_t>>::failure(
        core::formatText("course texture chain, tag at offset 0x%zX: %s", offset, sentence));
}

Outcome<Done> streamFailure(const char* sentence, std::size_t tagOffset) {
    return Outcome<Done>::failure(std::string(sentence) + " (byte " + std::to_string(tagOffset) + " of the stream)");
}

} // namespace

// Joins the data blocks of a chain and drops the tags. The only success is a closing tag that ends
// exactly at the end of the input. The size checks before the loop and at its end ensure that 16
// bytes are there for each tag.
Outcome<std::vector<std::uint8_t>> parseDmaChain(std::span<const std::uint8_t> chain, bool allowDirect) {
    std::vector<std::uint8_t> out;
    std::size_t offset = 0;
    if (chain.size() < 16) return chainFailure(0, "the chain ends before its closing tag");
    for (;;) {
        core::ByteCursor tag(chain.subspan(offset, 16));
        const std::uint32_t first = tag.u32();
        const std::uint32_t address = tag.u32();
        const std::uint32_t vif0 = tag.u32();
        const std::uint32_t vif = tag.u32();
        // The mask leaves out only the kind in bits 28 to 30 and the quadword count in the low 16
        // bits. A first word of 0x10000004 passes as kind 1 with 4 quadwords, so 64 bytes of data
        // follow and the next tag is 80 bytes on.
        if ((first & 0x8FFF0000u) != 0 || address != 0)
            return chainFailure(offset, "a transfer tag with flags or an address");
        if (vif0 != 0) return chainFailure(offset, "the first vector-unit code is not a no-op");
        const std::uint32_t id = (first >> 28) & 7;
        const std::uint32_t qwc = first & 0xFFFF;
        if (id == 6) {
            if (qwc != 0 || vif != 0) return chainFailure(offset, "a closing tag that carries data");
            if (offset + 16 == chain.size()) return out;
            return chainFailure(offset, "bytes after the closing tag");
        }
        if (id != 1) return chainFailure(offset, "a tag that is neither \"cnt\" nor \"ret\"");
        const std::uint32_t command = vif >> 24;
        const bool direct = command == 0x51 || (allowDirect && command == 0x50);
        // The code's low half must repeat the tag's count, so 4 quadwords go with 0x51000004, or
        // with 0x50000004 if allowDirect is set.
        if (!direct || ((vif >> 16) & 0xFF) != 0 || (vif & 0xFFFF) != qwc)
            return chainFailure(offset,
                                "the vector-unit code is not a direct transfer of the block's own quadword count");
        const std::size_t size = static_cast<std::size_t>(qwc) * 16;
        if (offset + 16 + size > chain.size())
            return chainFailure(offset, "a block that runs past the end of the chain");
        const auto block = chain.subspan(offset + 16, size);
        out.insert(out.end(), block.begin(), block.end());
        offset += 16 + size;
        if (chain.size() - offset < 16) return chainFailure(offset, "the chain ends before its closing tag");
    }
}

// Each round reads one 16-byte tag and the data it announces. The data must be present in full
// before any of it reaches the sink. An empty stream succeeds without a call.
Outcome<Done> parseGifStream(std::span<const std::uint8_t> data, GifSink& sink) {
    std::size_t offset = 0;
    while (offset < data.size()) {
        if (data.size() - offset < 16) return streamFailure("GIF stream: a tag cut short", offset);
        const std::uint8_t* tag = data.data() + offset;
        const std::uint64_t low = core::loadLe64(tag);
        const std::uint64_t regs = core::loadLe64(tag + 8);
        const std::uint64_t nloop = low & 0x7FFF;
        const std::uint32_t flg = static_cast<std::uint32_t>((low >> 58) & 3);
        std::uint64_t nreg = (low >> 60) & 15;
        // The field has four bits, so 16 registers per loop are written as 0.
        if (nreg == 0) nreg = 16;
        const std::size_t left = data.size() - offset - 16;
        if (flg == 2) {
            const std::uint64_t size = nloop * 16;
            if (left < size) return streamFailure("GIF stream: image data cut short", offset);
            // An empty image block is skipped, since a sink may refuse image data when no transfer
            // is open, even if there are no bytes.
            if (size != 0) {
                auto sent = sink.imageData(data.subspan(offset + 16, static_cast<std::size_t>(size)));
                if (!sent.ok) return sent;
            }
            offset += 16 + static_cast<std::size_t>(size);
            continue;
        }
        if (flg == 3) return streamFailure("GIF stream: a tag that disables its data", offset);
        const bool packed = flg == 0;
        std::uint64_t size;
        if (packed) {
            // The tag itself can carry a value for register 0. It is sent before the tag's data,
            // so that vertices in the data already use it.
            if ((low >> 46) & 1) {
                auto wrote = sink.writeRegister(0, (low >> 47) & 0x7FF);
                if (!wrote.ok) return wrote;
            }
            size = nloop * nreg * 16;
        } else {
            // A register list has 8 bytes per value but is padded to whole quadwords: 1 loop of 3
            // registers is 24 bytes and takes up 32.
            size = (nloop * nreg * 8 + 15) / 16 * 16;
        }
        if (left < size) return streamFailure("GIF stream: register data cut short", offset);
        const std::uint8_t* p = tag + 16;
        for (std::uint64_t loop = 0; loop < nloop; ++loop) {
            for (std::uint64_t i = 0; i < nreg; ++i) {
                // The descriptors are four bits each, the first in the lowest bits, and the same
                // list is used again in each loop.
                const std::uint32_t descriptor = static_cast<std::uint32_t>((regs >> (4 * i)) & 15);
                if (packed) {
                    // The value is in the first 8 bytes and the number of the register to write is
                    // in the byte after them.
                    if (descriptor == 14) {
                        auto wrote = sink.writeRegister(p[8], core::loadLe64(p));
                        if (!wrote.ok) return wrote;
                    } else if (descriptor != 15) {
                        return streamFailure("GIF stream: a PACKED register other than address-and-data", offset);
                    }
                    p += 16;
                } else {
                    if (descriptor == 14)
                        return streamFailure("GIF stream: address-and-data in a register list", offset);
                    // Here the descriptor is itself the register number. Descriptor 15 writes
                    // nothing, but its 8 bytes are still stepped over.
                    if (descriptor != 15) {
                        auto wrote = sink.writeRegister(descriptor, core::loadLe64(p));
                        if (!wrote.ok) return wrote;
                    }
                    p += 8;
                }
            }
        }
        // Moves on by the size and not by p, which stops short of the padding of a register list.
        offset += 16 + static_cast<std::size_t>(size);
    }
    return Done{};
}

} // namespace varnel::assets::gs

namespace varnel::assets {

// Reads only the first word of each tag, so chains with other address or vector-unit words are
// accepted too. The loop's subtraction cannot wrap, because a block is checked to end within the
// chain before offset moves past it. An empty chain fails for want of a return tag.
core::Outcome<std::vector<std::uint8_t>> walkDmaChain(std::span<const std::uint8_t> chain) {
    using Result = core::Outcome<std::vector<std::uint8_t>>;
    std::vector<std::uint8_t> out;
    std::size_t offset = 0;
    while (chain.size() - offset >= 16) {
        const std::uint32_t first = core::loadLe32(chain.data() + offset);
        if ((first & 0x8FFF0000u) != 0) return Result::failure("a tag at " + std::to_string(offset) + " has flags");
        const std::uint32_t id = (first >> 28) & 7;
        const std::uint32_t qwc = first & 0xFFFF;
        if (id == 6) {
            // The return tag must carry no data and be the last thing in the chain; either fault
            // gives the same error.
            if (qwc == 0 && offset + 16 == chain.size()) return out;
            return Result::failure("the return tag is not the last 16 bytes");
        }
        if (id != 1) return Result::failure("a tag at " + std::to_string(offset) + " is of kind " + std::to_string(id));
        const std::size_t size = static_cast<std::size_t>(qwc) * 16;
        if (offset + 16 + size > chain.size())
            return Result::failure("the data of the tag at " + std::to_string(offset) + " passes the end");
        const auto block = chain.subspan(offset + 16, size);
        out.insert(out.end(), block.begin(), block.end());
        offset += 16 + size;
    }
    return Result::failure("the chain has no return tag");
}

} // namespace varnel::assets
