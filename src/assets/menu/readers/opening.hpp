/*
 * Declares a two-step load: the picture sheets come first, because the sprite readers take them as
 * a parameter to resolve textures against. A sprite then keeps a sheet number and a UV rectangle
 * rather than a pointer, so the sprite tables have meaning only beside the picture set they were
 * read with. The loaders return an Outcome, which carries either the finished value or an error.
 */
#pragma once
// The menus' opening: thirteen picture sheets replayed from one archive
// entry, and the opening's sprite tables of the executable with every
// sprite's texture resolved to the sheet that holds it.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/packed_picture.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace varnel::assets {

class GameFiles;

inline constexpr std::uint32_t kOpeningSheets = 13;
// Lies outside the sheet numbers 0 to 12, so the same byte can hold either a sheet or the absence
// of one.
inline constexpr std::uint8_t kNoOpeningSheet = 255;

struct OpeningPictures {
    std::array<PictureSheet, kOpeningSheets> sheets;
};

struct OpeningSprite {
    // A default sprite belongs to no sheet; test for kNoOpeningSheet before using this as an index
    // into sheets.
    std::uint8_t sheet = kNoOpeningSheet;
    float uStart = 0;
    float vStart = 0;
    float uEnd = 0;
    float vEnd = 0;
};

struct OpeningDualRow {
    OpeningSprite first;
    std::array<std::uint16_t, 4> halves{};
    OpeningSprite second;
    std::array<std::uint32_t, 2> words{};
};

struct OpeningSingleRow {
    OpeningSprite sprite;
    std::array<std::uint32_t, 2> words{};
};

struct OpeningSpriteRow {
    OpeningSprite sprite;
    std::array<std::uint32_t, 4> words{};
};

struct OpeningSpriteTables {
    std::array<OpeningDualRow, 18> dualRows{};
    std::array<OpeningSingleRow, 8> singleRows{};
    std::array<OpeningSpriteRow, 8> spriteRows{}; // three of the first table, five of the second
    OpeningSpriteRow extraRow;
    OpeningSprite titlePlate;
    OpeningSprite closingLine;
    std::array<std::uint32_t, 4> firstWords{};
    std::array<std::uint32_t, 4> secondWords{};
    std::array<float, 5> writerConstants{}; // finite
};

core::Outcome<OpeningPictures> readOpeningPictures(const GameFiles& game);
core::Outcome<OpeningPictures> parseOpeningPictures(std::span<const std::uint8_t> bytes);
core::Outcome<OpeningSpriteTables> readOpeningSpriteTables(const ExecutableImage& image, const ReleaseRow& row,
                                                           const OpeningPictures& pictures);
// The cursor is passed by reference, so one cursor can serve many sprites, each read at its own
// address.
core::Outcome<OpeningSprite> readOpeningSprite(ExeCursor& cursor, const OpeningPictures& pictures,
                                               std::uint32_t address);
core::Outcome<OpeningSpriteRow> readOpeningSpriteRow(ExeCursor& cursor, const OpeningPictures& pictures,
                                                     std::uint32_t address);
std::uint8_t findOpeningSheet(const OpeningPictures& pictures, std::uint64_t tex0, std::uint32_t uv0,
                              std::uint32_t uv1);

} // namespace varnel::assets
