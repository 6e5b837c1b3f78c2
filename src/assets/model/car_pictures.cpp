/*
 * Turns decoded pictures into single-level textures and cuts a file's bytes into chain spans. The
 * two picture readers take entry numbers and TEX0 values from the game's release row, decode
 * through pictureFromEntry and convert with mipTextureOf. They report failures to the caller,
 * whereas rangeSpans treats a bad range as a programming error.
 */
#include "assets/model/car_pictures.hpp"

#include "assets/game/game_files.hpp"
#include "assets/pictures/game_pictures.hpp"

namespace varnel::assets {

using core::Done;
using core::Outcome;

MipTexture mipTextureOf(const Picture& picture) {
    MipTexture texture;
    texture.width = picture.width;
    texture.height = picture.height;
    std::vector<std::uint32_t> level = picture.texels();
    for (std::uint32_t& texel : level) texel = widenAlpha(texel);
    texture.levels.push_back(std::move(level));
    return texture;
}

Outcome<Done> readMenuReflections(GameFiles& game, MenuReflections& out) {
    using Result = Outcome<Done>;
    // The release pointer is followed unchecked, so it must be set before either reader is called.
    const ReleaseRow& row = *game.release;
    auto cars =
        pictureFromEntry(game, row.menuCarReflectionEntry, row.menuReflectionTex0, "the menus' cars' reflection file");
    if (!cars.ok) return Result::passOn(cars);
    auto engines = pictureFromEntry(game, row.menuEngineReflectionEntry, row.menuReflectionTex0,
                                    "the menus' engines' reflection file");
    if (!engines.ok) return Result::passOn(engines);
    auto awards = pictureFromEntry(game, row.menuAwardReflectionEntry, row.menuReflectionTex0,
                                   "the menus' awards' reflection file");
    if (!awards.ok) return Result::passOn(awards);
    // Nothing is stored until all three pictures have decoded, which is what keeps the caller's
    // record whole on failure.
    out.cars = mipTextureOf(cars.value);
    out.engines = mipTextureOf(engines.value);
    out.awards = mipTextureOf(awards.value);
    return Done{};
}

Outcome<Done> readSweepPicture(GameFiles& game, MipTexture& sweep) {
    using Result = Outcome<Done>;
    const ReleaseRow& row = *game.release;
    auto picture = pictureFromEntry(game, row.sweepPictureEntry, row.sweepPictureTex0, "the turntable's sweep picture");
    if (!picture.ok) return Result::passOn(picture);
    sweep = mipTextureOf(picture.value);
    return Done{};
}

// The spans come back in the order of the ranges and only view the bytes, so the file's buffer
// must outlive them.
std::vector<std::span<const std::uint8_t>> rangeSpans(std::span<const std::uint8_t> bytes,
                                                      std::span<const ChainRange> ranges) {
    std::vector<std::span<const std::uint8_t>> spans;
    spans.reserve(ranges.size());
    for (const ChainRange& range : ranges) {
        // This test must precede the subtraction, which would otherwise wrap. An offset equal to
        // the size passes and gives an empty span.
        if (range.offset > bytes.size()) core::contractViolated("a chain range starts past its file");
        const std::uint64_t rest = bytes.size() - range.offset;
        // Comparing with the rest avoids adding offset and length, a sum that could overflow. In a
        // 100-byte file, offset 40 with kToTheEnd yields 60 bytes.
        if (range.length != kToTheEnd && range.length > rest) core::contractViolated("a chain range passes its file");
        spans.push_back(bytes.subspan(range.offset, range.length == kToTheEnd ? rest : range.length));
    }
    return spans;
}

} // namespace varnel::assets
