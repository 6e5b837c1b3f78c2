// The skinned figure's and the cinematic's readers: one input read as an "FY"
// part set (parts, strips and header), a hierarchy, rest offsets, both tracks,
// an "FZ" set, a camera section, a character pack (with its cameras, banner,
// rings and the character's textures for a fixed 44-part body), a figure pack, a city pack, and as an executable
// segment that holds the cinematic's script, views, staging and projection tables.
#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/hud/cinematic_pictures.hpp"
#include "assets/hud/cinematic_tables.hpp"
#include "assets/hud/city_pack.hpp"
#include "assets/model/character_pack.hpp"
#include "assets/model/character_textures.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using namespace varnel::assets;

// Every table of the cinematic at a fixed place of one segment at 0x100000
// that holds the input.
constexpr std::uint32_t kBase = 0x100000;

ReleaseRow tablesRow() {
    ReleaseRow row = kReleaseTable[0];
    row.cinematicScriptTable = kBase;
    for (std::uint32_t v = 0; v < 4; ++v) {
        row.cinematicViewTables[v] = kBase + 0x40 * v;
        row.cinematicViewTables2[v] = kBase + 0x100 + 0x40 * v;
    }
    for (std::uint32_t k = 0; k < 12; ++k) row.cinematicProjectionTables[k] = kBase + 0x20 + 8 * k;
    row.cardTable = kBase + 0x10;
    row.cardTable2 = kBase + 0x30;
    row.cardTable3 = kBase + 0x80;
    for (std::uint32_t s = 0; s < 40; ++s) {
        for (std::uint32_t w = 0; w < 7; ++w) row.cinematicStaging[s][w] = kBase + 4 * s + 0x10 * w;
    }
    return row;
}

// 44 body parts of 8-bit textures in the 512-texel buffer, part p's palette
// at block p and its size 2^(3 + p % 4) square, each with one coordinate.
CharacterPack texturedBody() {
    CharacterPack pack;
    for (std::uint64_t p = 0; p < 44; ++p) {
        SkinnedPart part;
        const std::uint64_t size = 3 + p % 4;
        part.tex0 = 0x1a80 | (8ull << 14) | (0x13ull << 20) | (size << 26) | (size << 30) | (p << 37);
        part.texCoords = {{static_cast<std::int32_t>(p * 20), -static_cast<std::int32_t>(p)}};
        part.strips.push_back(PartStrip{{StripVertex{}}, true});
        pack.bodyParts.push_back(std::move(part));
    }
    pack.shadowParts.resize(1);
    return pack;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::uint32_t n = size > 0 ? data[0] : 0;
    auto parts = readSkinnedParts(bytes, 64);
    if (parts.ok) (void)readPartStrips(bytes, parts.value);
    (void)readSkinnedPartSetHeader(bytes);
    (void)readBoneHierarchy(bytes, n);
    (void)readRestOffsets(bytes, n);
    (void)skin::readRotationTrack(bytes, n);
    (void)skin::readTranslationTrack(bytes, n);
    const std::uint32_t counts[] = {3, 8, 0, 3};
    (void)readVertexAnimationSet(bytes, counts);
    (void)readCameraRows(bytes);
    (void)readCharacterPack(bytes);
    (void)readCharacterCameras(bytes);
    (void)readFigurePack(bytes);
    (void)readBanner(bytes);
    CinematicPictureStore store(bytes);
    (void)store.pictureOfRings(kRingsTex0);
    if (auto city = readCityPack(bytes); city.ok) (void)readCity(city.value, 1);
    {
        static const CharacterPack body = texturedBody();
        static const ReleaseRow row = kReleaseTable[0];
        static const ExecutableImage modes = [] {
            ExecutableImage image;
            image.bytes.assign(88, 0);
            image.segments.push_back({row.characterPartModes, 0, 88, 88});
            return image;
        }();
        TextureSection section;
        (void)readTextureSection(bytes, 2 + n % 2, section);
        (void)readCharacterTextures(bytes, body, modes, row);
    }

    if (size >= 4) {
        static const ReleaseRow row = tablesRow();
        ExecutableImage image;
        image.bytes.assign(bytes.begin(), bytes.end());
        image.segments.push_back({kBase, 0, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size)});
        (void)readCinematicScript(image, row);
        (void)readCinematicViews(image, row);
        (void)readCinematicStaging(image, row);
        (void)readCinematicProjection(image, row);
    }
    return 0;
}
