// The skinned figure's and the cinematic's readers: one input read as an "FY"
// part set (parts, strips and header), a hierarchy, rest offsets, both tracks,
// an "FZ" set, a camera section, a character pack (with its cameras, banner
// and rings), a figure pack, a city pack, and as an executable segment that
// holds the cinematic's script, views, staging and projection tables.
#include "assets/game/release_row.hpp"
#include "assets/hud/cinematic_pictures.hpp"
#include "assets/hud/cinematic_tables.hpp"
#include "assets/hud/city_pack.hpp"
#include "assets/model/character_pack.hpp"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::uint32_t n = size > 0 ? data[0] : 0;
    auto parts = readSkinnedParts(bytes, 64);
    if (parts.ok) (void)readPartStrips(bytes, parts.value);
    (void)readSkinnedPartSetHeader(bytes);
    (void)readBoneHierarchy(bytes, n);
    (void)readRestOffsets(bytes, n);
    (void)readRotationTrack(bytes, n);
    (void)readTranslationTrack(bytes, n);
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
