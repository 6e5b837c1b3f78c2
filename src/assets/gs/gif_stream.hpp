#pragma once
// DMA chains of upload data and the GIF packets they carry.

#include "core/outcome.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets::gs {

// Receives a GIF stream's register writes and image data, in stream order.
class GifSink {
public:
    virtual ~GifSink() = default;
    virtual core::Outcome<core::Done> writeRegister(std::uint32_t reg, std::uint64_t value) = 0;
    virtual core::Outcome<core::Done> imageData(std::span<const std::uint8_t> bytes) = 0;
};

// The data of every "cnt" block of a strict direct-path chain, in chain order.
core::Outcome<std::vector<std::uint8_t>> parseDmaChain(std::span<const std::uint8_t> chain, bool allowDirect);

// Walks the GIF data, handing every register write and image run to the sink.
core::Outcome<core::Done> parseGifStream(std::span<const std::uint8_t> data, GifSink& sink);

} // namespace varnel::assets::gs

namespace varnel::assets {

// The same product as parseDmaChain under looser rules: address and
// vector-unit words of the tags are not looked at.
core::Outcome<std::vector<std::uint8_t>> walkDmaChain(std::span<const std::uint8_t> chain);

} // namespace varnel::assets
