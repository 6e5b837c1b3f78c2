#pragma once
// The ending's art: the ending's pack (a run of pictures and the staff roll
// fonts' atlas), its picture table, and the title cards' tables and texture
// words of the executable; with the cut of a font's glyph grid out of the
// atlas and the fixed grid texture the ending lays over its pictures.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/packed_picture.hpp"
#include "assets/gs/picture.hpp"
#include "assets/hud/hud_tables.hpp"
#include "assets/menu/readers/mode_pictures.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

class GameFiles;

struct EndingTextures {
    std::vector<RunPicture> pictureRun; // section 56
    PictureSheet fontAtlas;             // section 57
};

struct TitleCardRow {
    std::uint64_t word = 0;
    std::uint32_t wordA = 0;
    std::uint32_t wordB = 0;
    std::array<std::uint16_t, 8> values{}; // row bytes 24, 26, 32, 34, 28, 30, 36, 38
};

struct TitleCardWordRecord {
    std::uint64_t word = 0;
    std::array<std::uint32_t, 6> words{};
};

struct TitleCardHalfWordRecord {
    std::array<std::uint32_t, 2> words{};
    std::array<std::uint16_t, 6> halves{};
};

struct TitleCards {
    std::array<TitleCardRow, 16> rows{};
    std::array<TitleCardWordRecord, 2> wordRecords{};
    std::array<TitleCardHalfWordRecord, 3> halfWordRecords{};
    std::array<std::uint64_t, 2> textureWords{};
};

struct EndingArt {
    std::vector<std::uint8_t> pack;
    EndingPictureTable pictureTable;
    std::vector<RunPicture> pictureRun;
    PictureSheet fontAtlas;
    TitleCards titleCards;
};

inline constexpr std::uint32_t kEndingGridWidth = 256;
inline constexpr std::uint32_t kEndingGridHeight = 192;

core::Outcome<EndingArt> readEndingPack(const GameFiles& game, const ExecutableImage& image);
core::Outcome<EndingTextures> readEndingTextures(std::span<const std::uint8_t> pack);
core::Outcome<TitleCards> readTitleCards(const ExecutableImage& image, const ReleaseRow& row);
core::Outcome<RgbaSheet> readFontGrid(const PictureSheet& atlas, const HudFont& font);
RgbaSheet makeEndingGridTexture();

} // namespace varnel::assets
