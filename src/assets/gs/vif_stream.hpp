#pragma once
// Reads the vector interface's command streams one command at a time.

#include "assets/gs/register_converter.hpp"
#include "core/outcome.hpp"

#include <span>
#include <string>

namespace varnel::assets::gs {

enum class VifCommandKind : std::uint8_t { unpack = 0, programStart = 1, gifPacket = 2, nothing = 3 };

struct VifUnpack {
    std::uint8_t format = 0;
    std::uint16_t address = 0;
    std::uint16_t count = 0;
    bool isUnsigned = false;
    std::uint64_t dataOffset = 0;
};

struct VifCommand {
    VifCommandKind kind = VifCommandKind::nothing;
    VifUnpack unpack;
    std::uint16_t programAddress = 0;
    bool continued = false;
    std::uint64_t packetOffset = 0;
    std::uint64_t packetSize = 0;
};

// Bytes one vector of the unpack format occupies in the stream; 0 for the unused codes.
std::uint32_t unpackVectorBytes(std::uint8_t format);

class VifReader {
public:
    explicit VifReader(std::span<const std::uint8_t> stream) : stream_(stream) {}

    // The next command; false at the end of the stream or on a refusal.
    bool next(VifCommand& out);
    bool fail(const char* message, std::uint64_t commandOffset);

    const std::string& failure() const { return failure_; }
    std::uint64_t offset() const { return offset_; }

private:
    std::span<const std::uint8_t> stream_;
    std::uint64_t offset_ = 0;
    std::string failure_;
};

// One component of one unpacked vector, widened by the unpack's unsigned flag.
std::int32_t unpackComponent(std::span<const std::uint8_t> stream, const VifUnpack& unpack, std::uint32_t vector,
                             std::uint32_t component);

// Applies every address-and-data write of a GIF packet to the converter.
core::Outcome<core::Done> applyGifPacket(std::span<const std::uint8_t> packet, RegisterConverter& converter);

struct GifTagPre {
    bool PRE = false;
    std::uint32_t PRIM = 0;
};
GifTagPre gifTagPre(std::uint64_t tagLow);

} // namespace varnel::assets::gs
