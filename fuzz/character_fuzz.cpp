// The skinned figure's readers: one input read as an "FY" part set (parts,
// strips and header), a hierarchy, rest offsets, both tracks, an "FZ" set,
// a camera section, and as a character pack, its cameras and a figure pack.
#include "assets/model/character_pack.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varnel::assets;
    const std::span<const std::uint8_t> bytes(data, size);
    auto parts = readSkinnedParts(bytes, 64);
    if (parts.ok) (void)readPartStrips(bytes, parts.value);
    (void)readSkinnedPartSetHeader(bytes);
    (void)readBoneHierarchy(bytes, size > 0 ? data[0] : 0);
    (void)readRestOffsets(bytes, size > 0 ? data[0] : 0);
    (void)readRotationTrack(bytes, size > 0 ? data[0] : 0);
    (void)readTranslationTrack(bytes, size > 0 ? data[0] : 0);
    const std::uint32_t counts[] = {3, 8, 0, 3};
    (void)readVertexAnimationSet(bytes, counts);
    (void)readCameraRows(bytes);
    (void)readCharacterPack(bytes);
    (void)readCharacterCameras(bytes);
    (void)readFigurePack(bytes);
    return 0;
}
