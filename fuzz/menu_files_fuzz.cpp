// The menus' readers of archive entries: the first byte picks one, the rest
// is its input (a turntable path with or without its switch track, a course
// card scene, the name letters' places, the opening's pack, a mesh or letter
// pack, a mode picture frame, the ending's textures).
#include "assets/menu/readers/course_cards.hpp"
#include "assets/menu/readers/ending_art.hpp"
#include "assets/menu/readers/letters.hpp"
#include "assets/menu/readers/mode_pictures.hpp"
#include "assets/menu/readers/opening.hpp"
#include "assets/menu/readers/turntable.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace varnel::assets;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    switch (data[0] % 9) {
        case 0:
            (void)parseTurntablePath(bytes, false);
            break;
        case 1:
            (void)parseTurntablePath(bytes, true);
            break;
        case 2:
            (void)parseCourseCardScene(bytes);
            break;
        case 3:
            (void)parseNameLetterPlaces(bytes);
            break;
        case 4:
            (void)parseOpeningPictures(bytes);
            break;
        case 5:
            (void)readMeshPack(bytes);
            break;
        case 6:
            (void)parseLetterPack(bytes);
            break;
        case 7:
            if (bytes.size() >= 2) {
                auto picture = readModePictures(bytes.subspan(2), bytes[0] % 15, bytes[1] % 61);
                if (picture.ok) (void)expandModePicturePalette(picture.value, bytes[0] & 0x80);
            }
            break;
        default:
            (void)readEndingTextures(bytes);
            break;
    }
    return 0;
}
