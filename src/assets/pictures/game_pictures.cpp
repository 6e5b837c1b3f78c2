/*
 * Three separate readers that turn game data into pictures or picture records. One unpacks an
 * archive entry, runs its upload chain into graphics memory and decodes a texture from there; the
 * other two read the executable image through a cursor whose outcome is asked for after the reads.
 * Failures in the entry and packet readers carry the caller's label.
 */
#include "assets/pictures/game_pictures.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/gs/chain_interpreter.hpp"
#include "assets/gs/texture_decode.hpp"

#include <string>

namespace varnel::assets {

core::Outcome<Picture> pictureFromEntry(GameFiles& game, std::uint32_t entry, std::uint64_t tex0,
                                        std::string_view label) {
    using Result = core::Outcome<Picture>;
    const std::string context = std::string(label) + " (entry " + std::to_string(entry) + ")";
    auto bytes = game.archive->readUnpacked(entry);
    if (!bytes.ok) return Result::wrap(context, bytes);
    auto data = gs::parseDmaChain(bytes.value, true);
    if (!data.ok) return Result::wrap(context, data);
    // The memory is local to the call, so one entry's uploads cannot show up in another's picture.
    // The chain must run before the texture is decoded, as the decoder reads what the uploads left
    // there.
    gs::ImageMemory memory = gs::makeGsMemoryImage(0);
    gs::ChainInterpreter interpreter(memory);
    auto ran = interpreter.run(data.value);
    if (!ran.ok) return Result::wrap(context, ran);
    auto picture = gs::textureFromMemory(memory, gs::decodeTex0(tex0), gs::TextureArea{});
    if (!picture.ok) return Result::wrap(context, picture);
    return picture;
}

core::Outcome<std::vector<TextureRecord>> readTextureRecords(const ExecutableImage& image, std::uint32_t address,
                                                             std::uint32_t count) {
    using Result = core::Outcome<std::vector<TextureRecord>>;
    ExeCursor cursor(image);
    std::vector<TextureRecord> records;
    records.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = address + i * 24;
        TextureRecord r;
        // The low word comes first: words 1 and 2 give 0x0000000200000001. The second is widened
        // before the shift, since shifting a 32-bit value by 32 is undefined.
        r.tex0 = cursor.readUnsigned(at, 4) | static_cast<std::uint64_t>(cursor.readUnsigned(at + 4, 4)) << 32;
        // Going through 16 bits keeps the sign: 0xFFFF becomes -1, not 65535.
        const auto half = [&](std::uint32_t offset) {
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(cursor.readUnsigned(at + offset, 2)));
        };
        r.first = half(8);
        r.second = half(10);
        r.x = half(12);
        r.y = half(14);
        r.width = half(16);
        r.height = half(18);
        records.push_back(r);
    }
    // One test covers the reads of every record; if it fails, the whole list is dropped.
    auto read = cursor.outcome();
    if (!read.ok) return Result::passOn(read);
    return records;
}

core::Outcome<std::vector<TransferPicture>> readPacketRun(const ExecutableImage& image, std::uint32_t address,
                                                          std::string_view label) {
    using Result = core::Outcome<std::vector<TransferPicture>>;
    const std::string name(label);
    ExeCursor cursor(image);
    const std::uint32_t tag = cursor.readUnsigned(address, 4);
    auto read = cursor.outcome();
    if (!read.ok) return Result::wrap(name, read);
    // The low 16 bits count 16-byte units and bits 28 to 30 hold the tag's kind, which must be 1.
    // A tag of 0x10000008 passes with 8 units, so 128 bytes are taken from just behind the 16-byte
    // tag.
    const std::uint32_t qwc = tag & 0xFFFF;
    if (((tag >> 28) & 7) != 1 || qwc == 0)
        return Result::failure(name + ": the word at their address is not the tag of a run of packets");
    const auto data = image.span(address + 16, qwc * 16);
    if (data.empty())
        return Result::failure(name + ": the executable does not hold the " + std::to_string(qwc) +
                               " words the tag counts");
    return collectTransfers(data, name);
}

} // namespace varnel::assets
