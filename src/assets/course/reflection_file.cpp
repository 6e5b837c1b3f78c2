/*
 * Turns a course key into an archive entry, unpacks it and decodes its pictures; the smoke takes
 * the same path from a fixed entry of the release row. Both decoders replay the file's upload
 * chain into a local memory image, then read textures out of it by the row's TEX0 values. The
 * decode functions need only bytes and the release row, while the read functions add the archive
 * access. Failures come back as an Outcome, never as a partly filled file.
 */
#include "assets/course/reflection_file.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/chain_interpreter.hpp"
#include "assets/gs/gif_stream.hpp"
#include "assets/model/car_chains.hpp"

#include <cstring>

namespace varnel::assets {

using core::Outcome;

namespace {

// Each call starts from a new memory image made with fill, so what the chain does not upload keeps
// that value; decodeReflectionPictures relies on this to tell uploaded data from untouched memory.
Outcome<gs::ImageMemory> replay(std::span<const std::uint8_t> gifData, std::uint8_t fill, const char* context) {
    gs::ImageMemory memory = gs::makeGsMemoryImage(fill);
    gs::ChainInterpreter interpreter(memory);
    auto ran = interpreter.run(gifData);
    if (!ran.ok) return Outcome<gs::ImageMemory>::wrap(context, ran);
    return memory;
}

} // namespace

// The table holds one signed byte per course key, which is added to the row's base entry: with a
// base of 200 and a byte of 5 the file is entry 205. The key is checked first, since a larger one
// would read past the table.
Outcome<std::uint32_t> reflectionEntryOf(const ReleaseRow& row, const ExecutableImage& exe, std::uint32_t courseKey) {
    using Result = Outcome<std::uint32_t>;
    if (courseKey >= row.reflectionKeyCount) {
        return Result::failure("the course key " + std::to_string(courseKey) +
                               " has no reflection file (the table holds " + std::to_string(row.reflectionKeyCount) +
                               " keys)");
    }
    ExeCursor cursor(exe);
    const auto byte = static_cast<std::int8_t>(cursor.readUnsigned(row.reflectionKeyTable + courseKey, 1));
    if (auto read = cursor.outcome(); !read.ok) return Result::wrap("the reflection file's table", read);
    // Bytes 0x80 to 0xFF are negative as int8_t; without this check, -1 would pick the entry
    // before the base.
    if (byte < 0) {
        return Result::failure("the reflection file's table gives a negative offset for key " +
                               std::to_string(courseKey));
    }
    return row.reflectionBaseEntry + static_cast<std::uint32_t>(byte);
}

Outcome<ReflectionFile> readReflectionFile(const GameFiles& game, const ExecutableImage& exe, std::uint32_t courseKey) {
    auto entry = reflectionEntryOf(*game.release, exe, courseKey);
    if (!entry.ok) return Outcome<ReflectionFile>::passOn(entry);
    return readReflectionPictures(game, entry.value);
}

Outcome<ReflectionFile> readReflectionPictures(const GameFiles& game, std::uint32_t entry) {
    auto bytes = game.archive->readUnpacked(entry);
    if (!bytes.ok)
        return Outcome<ReflectionFile>::wrap("the reflection file (entry " + std::to_string(entry) + ")", bytes);
    return decodeReflectionPictures(bytes.value, *game.release);
}

// TH is the base-2 logarithm of the height. With TH 6, h is 64; TH becomes 7, 128 rows are read,
// and rows 64 to 127 are kept as a picture of 64 rows.
Outcome<Picture> readStripPicture(const gs::ImageMemory& memory, gs::Tex0& texture) {
    using Result = Outcome<Picture>;
    const std::uint64_t h = std::uint64_t{1} << texture.TH;
    texture.TH += 1;
    auto read = gs::textureFromMemory(memory, texture, gs::TextureArea{});
    if (!read.ok) return read;
    Picture& picture = read.value;
    const std::uint64_t width = picture.width;
    const std::uint64_t texels = picture.indexed ? picture.indices.size() : picture.pixels.size();
    // The erase below steps h * width elements in, so both the stated height and the data itself
    // must be exactly two halves.
    if (picture.height != 2 * h || texels != 2 * h * width) {
        return Result::failure("the strips' picture, read at twice its height, is not 2 x " + std::to_string(h) +
                               " rows");
    }
    if (picture.indexed)
        picture.indices.erase(picture.indices.begin(), picture.indices.begin() + h * width);
    else
        picture.pixels.erase(picture.pixels.begin(), picture.pixels.begin() + h * width);
    picture.height = static_cast<std::uint32_t>(h);
    return read;
}

Outcome<ReflectionFile> decodeReflectionPictures(std::span<const std::uint8_t> bytes, const ReleaseRow& row) {
    using Result = Outcome<ReflectionFile>;
    auto chain = readTextureBundle(bytes, 1, 0);
    if (!chain.ok) return Result::wrap("the reflection file", chain);
    auto memory = replay(chain.value, 0, "the reflection file's chain");
    if (!memory.ok) return Result::passOn(memory);
    ReflectionFile file;
    auto sky = gs::textureFromMemory(memory.value, gs::decodeTex0(row.reflectionSkyTex0), gs::TextureArea{});
    if (!sky.ok) return Result::wrap("the reflection file's sky", sky);
    file.sky = std::move(sky.value);
    for (std::uint32_t m = 1; m <= 3; ++m) {
        gs::Tex0 texture = gs::decodeTex0(row.reflectionStripsTex0[m - 1]);
        auto strips = readStripPicture(memory.value, texture);
        if (!strips.ok) return Result::wrap("the reflection file's strips of mode " + std::to_string(m), strips);
        file.strips[m] = std::move(strips.value);
    }
    // The mode 3 strips are decoded a second time over memory filled with 0xFF. If the chain
    // uploads all their indices and palette, both runs agree; memory it leaves alone shows 0 in
    // one run and 0xFF in the other, and the flag stays false.
    auto filled = replay(chain.value, 0xFF, "the reflection file's chain");
    if (!filled.ok) return Result::passOn(filled);
    // Decoded afresh, because readStripPicture has raised the TH of the one used before: from 6 a
    // second pass would read 256 rows.
    gs::Tex0 texture = gs::decodeTex0(row.reflectionStripsTex0[2]);
    auto again = readStripPicture(filled.value, texture);
    if (!again.ok) return Result::wrap("the reflection file's strips of mode 3", again);
    file.hasMode3Strips =
        again.value.indices == file.strips[3].indices && again.value.palette == file.strips[3].palette;
    return file;
}

// There is one index per texel, so row 96 starts at index 3072 and its cut ends at 4096. The
// height test is done in 64 bits, where firstRow + 32 cannot wrap. The palette is copied whole, so
// the indices keep their meaning.
Outcome<Picture> cutSmokeLayer(const Picture& texture, std::uint32_t firstRow, const std::string& name) {
    if (!texture.indexed || texture.width != 32 || std::uint64_t{texture.height} < std::uint64_t{firstRow} + 32 ||
        texture.indices.size() < std::uint64_t{texture.width} * texture.height) {
        std::string text = "the smoke's " + name + " picture: the texture is " + std::to_string(texture.width) + " x " +
                           std::to_string(texture.height);
        if (!texture.indexed) text += ", not indexed";
        return Outcome<Picture>::failure(std::move(text));
    }
    Picture cut;
    cut.width = 32;
    cut.height = 32;
    cut.indexed = true;
    cut.palette = texture.palette;
    const auto from = texture.indices.begin() + std::size_t{firstRow} * 32;
    cut.indices.assign(from, from + 32 * 32);
    return cut;
}

Outcome<SmokeFile> decodeSmokePictures(std::span<const std::uint8_t> bytes, const ReleaseRow& row) {
    using Result = Outcome<SmokeFile>;
    auto data = gs::parseDmaChain(bytes, true);
    if (!data.ok) return Result::wrap("the smoke file", data);
    auto memory = replay(data.value, 0, "the smoke file's chain");
    if (!memory.ok) return Result::passOn(memory);
    gs::Tex0 maskTex0 = gs::decodeTex0(row.smokeMaskTex0);
    gs::Tex0 layersTex0 = gs::decodeTex0(row.smokeLayersTex0);
    // The row's CSA is ignored: both textures take their palette from offset 0 of the CLUT.
    maskTex0.CSA = 0;
    layersTex0.CSA = 0;
    auto mask = gs::textureFromMemory(memory.value, maskTex0, gs::TextureArea{});
    if (!mask.ok) return Result::wrap("the smoke's mask", mask);
    auto layers = gs::textureFromMemory(memory.value, layersTex0, gs::TextureArea{});
    if (!layers.ok) return Result::wrap("the smoke's layers", layers);
    SmokeFile file;
    // The mask is rows 32 to 63 of its texture; the layers are rows 64 to 95 and 96 to 127 of the
    // other, which must therefore be at least 128 rows high.
    auto first = cutSmokeLayer(mask.value, 32, "mask");
    if (!first.ok) return Result::passOn(first);
    auto second = cutSmokeLayer(layers.value, 64, "first layer");
    if (!second.ok) return Result::passOn(second);
    auto third = cutSmokeLayer(layers.value, 96, "second layer");
    if (!third.ok) return Result::passOn(third);
    file.mask = std::move(first.value);
    file.firstLayer = std::move(second.value);
    file.secondLayer = std::move(third.value);
    return file;
}

Outcome<SmokeFile> readSmokeFile(const GameFiles& game) {
    const std::uint32_t entry = game.release->smokeEntry;
    auto bytes = game.archive->readUnpacked(entry);
    if (!bytes.ok) return Outcome<SmokeFile>::wrap("the smoke file (entry " + std::to_string(entry) + ")", bytes);
    return decodeSmokePictures(bytes.value, *game.release);
}

} // namespace varnel::assets
