#pragma once
// The course's reflection pictures (a sky and the strips of reflection modes
// 1 to 3), and the smoke's mask and two layers, read back out of graphics
// memory after their upload chains were replayed.

#include "assets/gs/image_memory.hpp"
#include "assets/gs/picture.hpp"
#include "assets/gs/texture_decode.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace varnel::assets {

class GameFiles;
struct ExecutableImage;
struct ReleaseRow;

struct ReflectionFile {
    Picture sky;
    std::array<Picture, 4> strips; // by reflection mode; element 0 stays empty
    bool hasMode3Strips = false;
};

struct SmokeFile {
    Picture mask;
    Picture firstLayer;
    Picture secondLayer;
};

core::Outcome<ReflectionFile> readReflectionFile(const GameFiles& game, const ExecutableImage& exe,
                                                 std::uint32_t courseKey);
core::Outcome<std::uint32_t> reflectionEntryOf(const ReleaseRow& row, const ExecutableImage& exe,
                                               std::uint32_t courseKey);
core::Outcome<ReflectionFile> readReflectionPictures(const GameFiles& game, std::uint32_t entry);
core::Outcome<ReflectionFile> decodeReflectionPictures(std::span<const std::uint8_t> bytes, const ReleaseRow& row);
// Reads the strips at twice the texture's height and keeps the lower half;
// the texture's TH grows by one.
core::Outcome<Picture> readStripPicture(const gs::ImageMemory& memory, gs::Tex0& texture);

core::Outcome<SmokeFile> readSmokeFile(const GameFiles& game);
core::Outcome<SmokeFile> decodeSmokePictures(std::span<const std::uint8_t> bytes, const ReleaseRow& row);
core::Outcome<Picture> cutSmokeLayer(const Picture& texture, std::uint32_t firstRow, const std::string& name);

} // namespace varnel::assets
