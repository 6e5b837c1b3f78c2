#include "support/screen_art_builders.hpp"

#include "support/byte_writer.hpp"
#include "support/course_builders.hpp"
#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace varnel::test::screens {

namespace {

namespace emit = varnel::test::gs;
using hud::pack;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A 5 x 7 font of the letters the art writes; rows from the top, bit 4 the
// left column.
struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;
};
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x1B, 0x11}},
};

bool glyphAt(char c, std::int32_t col, std::int32_t row) {
    if (col < 0 || col > 4 || row < 0 || row > 6) return false;
    for (const Glyph& g : kFont)
        if (g.c == c) return ((g.rows[static_cast<std::size_t>(row)] >> (4 - col)) & 1) != 0;
    return false;
}

// Writes the text with each font cell `scale` texels wide and tall, from
// (x, y), letters 6 cells apart; `set(x, y)` marks a texel.
template <class Set>
void writeText(std::string_view text, std::int32_t x, std::int32_t y, std::int32_t scale, Set set) {
    for (std::size_t i = 0; i < text.size(); ++i)
        for (std::int32_t r = 0; r < 7 * scale; ++r)
            for (std::int32_t c = 0; c < 5 * scale; ++c)
                if (glyphAt(text[i], c / scale, r / scale))
                    set(x + static_cast<std::int32_t>(i) * 6 * scale + c, y + r);
}

std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 0x80) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// ---- the logo ------------------------------------------------------------------

// The letters on a 3 x 5 grid, rows from the top, bit 2 the left column.
constexpr std::array<std::array<std::uint8_t, 5>, kLetterCount> kLetters = {{
    {0x5, 0x5, 0x5, 0x5, 0x2}, // V
    {0x2, 0x5, 0x7, 0x5, 0x5}, // A
    {0x6, 0x5, 0x6, 0x5, 0x5}, // R
    {0x5, 0x7, 0x7, 0x5, 0x5}, // N
    {0x7, 0x4, 0x6, 0x4, 0x7}, // E
}};
constexpr char kLetterNames[kLetterCount] = {'V', 'A', 'R', 'N', 'E'};
// The letters' centres across the screen (inside the point table's bands).
constexpr float kLetterCentre[kLetterCount] = {212.0f, 268.0f, 320.0f, 370.0f, 414.0f};
constexpr float kCell = 1.8f; // model units a grid cell

// Four vertices of type 4 or 6 (a quad as a strip): position x 16, normal x 4096.
Bytes quadVertices(float x0, float y0, float x1, float y1, float z, bool bevel) {
    Bytes v;
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int k = 0; k < 4; ++k) {
        float n[3] = {0.0f, 0.0f, -1.0f};
        if (bevel) {
            n[0] = (k & 1) != 0 ? 0.45f : -0.45f;
            n[1] = (k & 2) != 0 ? 0.45f : -0.45f;
            n[2] = -0.77f;
        }
        test::put16(v, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(xs[k] * 16.0f))));
        test::put16(v, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(ys[k] * 16.0f))));
        test::put16(v, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(z * 16.0f))));
        for (float c : n)
            test::put16(v, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 4096.0f))));
        test::put16(v, 0);
        test::put16(v, 0);
    }
    return v;
}

// Letter i: a bevelled face per grid cell (environment blocks, type 6) and a
// plain strip under the letter (type 4), untextured.
Bytes letterSource(std::size_t i) {
    const float centre = (kLetterCentre[i] - 320.0f) * 108.0f / 512.0f;
    std::vector<Bytes> blocks;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col) {
            if (((kLetters[i][static_cast<std::size_t>(row)] >> (2 - col)) & 1) == 0) continue;
            const float x0 = centre + (static_cast<float>(col) - 1.5f) * kCell;
            const float y0 = -6.5f + static_cast<float>(row) * kCell;
            blocks.push_back(
                course::partVertexBlock(6, 0x04, 4, quadVertices(x0, y0, x0 + kCell, y0 + kCell, 0.0f, true)));
        }
    const float left = centre - 1.5f * kCell, bottom = -6.5f + 5.0f * kCell;
    blocks.push_back(course::partVertexBlock(
        4, 0x04, 4, quadVertices(left, bottom, left + 3.0f * kCell, bottom + 0.4f, 0.2f, false)));
    return course::partSource({course::partChunk(blocks)});
}

// A chain's pair: 4-bit texels and their 16-colour palette.
Bytes fourBit(std::uint32_t tbp, std::uint32_t tbw, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
              const std::vector<std::uint32_t>& texels, std::uint32_t cbp, const std::vector<std::uint32_t>& colours) {
    return cat({emit::imageTransfer(tbp, tbw, emit::kPSMT4, x, y, w, h, texels), emit::paletteTransfer(cbp, colours)});
}

std::vector<std::uint32_t> letterPiece(char letter, bool glow) {
    std::vector<std::uint32_t> t(64 * 32, 0);
    writeText(std::string_view(&letter, 1), 17, 2, 4, [&](std::int32_t x, std::int32_t y) {
        if (x >= 0 && x < 64 && y >= 0 && y < 32) t[static_cast<std::size_t>(y * 64 + x)] = 1;
    });
    if (glow) {
        std::vector<std::uint32_t> halo(t.size(), 0);
        for (std::int32_t y = 0; y < 32; ++y)
            for (std::int32_t x = 0; x < 64; ++x)
                for (std::int32_t dy = -2; dy <= 2; ++dy)
                    for (std::int32_t dx = -2; dx <= 2; ++dx) {
                        const std::int32_t sx = x + dx, sy = y + dy;
                        if (sx >= 0 && sx < 64 && sy >= 0 && sy < 32 && t[static_cast<std::size_t>(sy * 64 + sx)] == 1)
                            halo[static_cast<std::size_t>(y * 64 + x)] = 2;
                    }
        return halo;
    }
    return t;
}

Bytes logoModelSection() {
    std::vector<Bytes> sources;
    for (std::size_t i = 0; i < kLetterCount; ++i) sources.push_back(letterSource(i));
    const Bytes parts = course::partSet(sources, {0, 0, 0, 0, 0});

    // Chain 0: a small plain texture (the model draws untextured).
    std::vector<std::uint32_t> plain(16 * 16);
    for (std::size_t k = 0; k < plain.size(); ++k) plain[k] = static_cast<std::uint32_t>(k & 15);
    std::vector<std::uint32_t> greys(16);
    for (std::uint32_t k = 0; k < 16; ++k) greys[k] = rgba(k * 16, k * 16, k * 16);
    const Bytes chain0 = hud::hudChain(fourBit(0x80, 2, 0, 0, 16, 16, plain, 0x60, greys), true);

    // Chain 1: the sphere picture, 32 x 32 8-bit: a bright blue-white spot
    // above the middle fading to deep blue at the rim.
    std::vector<std::uint32_t> sphere(32 * 32), blues(256);
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 32; ++x) {
            const float dx = (static_cast<float>(x) - 13.0f) / 16.0f, dy = (static_cast<float>(y) - 11.0f) / 16.0f;
            const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            sphere[y * 32 + x] = static_cast<std::uint32_t>((1.0f - d) * 255.0f);
        }
    for (std::uint32_t k = 0; k < 256; ++k) blues[k] = rgba(k * k / 255, 40 + k * 180 / 255, 120 + k * 135 / 255);
    const Bytes chain1 = hud::hudChain(
        cat({emit::imageTransfer(0x200, 2, emit::kPSMT8, 0, 0, 32, 32, sphere), emit::paletteTransfer(0x240, blues)}));

    // Chain 2: one more 4-bit picture.
    const Bytes chain2 = hud::hudChain(fourBit(0x300, 2, 0, 0, 16, 16, plain, 0x320, greys), true);

    // Chain 3: the eleven atlas pieces at their places in one block: the
    // letters white (pieces 0 to 4), their orange halos (5 to 9) and a
    // 160 x 16 rule (10).
    std::vector<std::uint32_t> piecePalette(16, 0);
    piecePalette[1] = rgba(255, 255, 240);
    piecePalette[2] = rgba(255, 120, 30, 0x60);
    for (std::uint32_t k = 3; k < 16; ++k) piecePalette[k] = rgba(40 + k * 13, 10 + k * 8, 200 - k * 10);
    struct Place {
        std::uint32_t x, y, w, h;
    };
    constexpr Place kPlaces[11] = {{384, 0, 64, 32}, {192, 0, 64, 32}, {256, 0, 64, 32},  {128, 0, 64, 32},
                                   {0, 32, 64, 32},  {448, 0, 64, 32}, {64, 0, 64, 32},   {320, 0, 64, 32},
                                   {0, 0, 64, 32},   {64, 32, 64, 32}, {128, 32, 160, 16}};
    Bytes atlas;
    for (std::size_t k = 0; k < 11; ++k) {
        const Place& p = kPlaces[k];
        std::vector<std::uint32_t> texels;
        if (k < 10) {
            texels = letterPiece(kLetterNames[k % 5], k >= 5);
        } else {
            texels.assign(160 * 16, 0);
            for (std::uint32_t y = 0; y < 16; ++y)
                for (std::uint32_t x = 0; x < 160; ++x) texels[y * 160 + x] = y >= 6 && y < 10 ? 3 + (x * 13 / 160) : 0;
        }
        const Bytes pair = fourBit(0x1000, 8, p.x, p.y, p.w, p.h, texels, 0x1400, piecePalette);
        atlas.insert(atlas.end(), pair.begin(), pair.end());
    }
    const Bytes chain3 = hud::hudChain(atlas);

    const std::vector<Bytes> chains = {chain0, chain1, chain2, chain3};
    Bytes section(32, 0);
    std::array<std::uint32_t, 5> offsets{};
    offsets[0] = 32;
    section.insert(section.end(), parts.begin(), parts.end());
    for (std::size_t k = 0; k < 4; ++k) {
        offsets[k + 1] = static_cast<std::uint32_t>(section.size());
        section.insert(section.end(), chains[k].begin(), chains[k].end());
    }
    const auto set32 = [&](std::size_t at, std::uint32_t value) { std::memcpy(section.data() + at, &value, 4); };
    set32(0, 5);
    for (std::size_t j = 0; j < 5; ++j) set32(4 + 4 * j, offsets[j]);
    set32(24, static_cast<std::uint32_t>(section.size()));
    return section;
}

// Red points on the letters' cells (raw x = 0x6C00 + 16 x, raw y = 0x7898 +
// 8 y in the 448-line screen), and a short row right of the last letter.
std::vector<hud::RawPoint> logoPoints() {
    std::vector<hud::RawPoint> points;
    for (std::size_t i = 0; i < kLetterCount; ++i)
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                if (((kLetters[i][static_cast<std::size_t>(row)] >> (2 - col)) & 1) == 0) continue;
                const float x = kLetterCentre[i] + static_cast<float>(col - 1) * 11.0f;
                const float y = 248.0f + static_cast<float>(row - 2) * 22.0f;
                points.push_back({static_cast<std::uint8_t>(0x90 + 0x10 * (row % 4)),
                                  0x6C00u + static_cast<std::uint32_t>(16.0f * x),
                                  0x7898u + static_cast<std::uint32_t>(8.0f * y)});
            }
    for (std::uint32_t k = 0; k < 6; ++k)
        points.push_back({0xFF, 0x6C00u + 16u * (440u + 6u * k), 0x7898u + 8u * 310u});
    return points;
}

// ---- the title -----------------------------------------------------------------

std::uint64_t corner(float u, float v, float x, float y) {
    const auto word = [](float value) {
        return static_cast<std::uint64_t>(static_cast<std::uint16_t>(std::lround(value * 16.0f)));
    };
    return word(u) | (word(v) << 16) | (word(x + 1728.0f) << 32) | (word(y / 2.0f + 1936.0f) << 48);
}

// A title picture: 4-bit texels with a 16-colour palette, or (no palette)
// 24-bit colour texels.
struct TitlePicture {
    std::uint32_t block, x, y, w, h;
    std::vector<std::uint32_t> texels;
    std::uint32_t paletteBlock = 0;
    std::vector<std::uint32_t> palette;
};

std::vector<TitlePicture> titlePictures() {
    std::vector<TitlePicture> pictures;
    // 0: the name plate, 256 x 64: a blue plate darker at the top, a gold rim
    // and the name in white.
    {
        TitlePicture p{
            0x800, 0, 0, 256, 64, std::vector<std::uint32_t>(256 * 64), 0x880, std::vector<std::uint32_t>(16)};
        for (std::uint32_t k = 0; k < 8; ++k) p.palette[1 + k] = rgba(10 + 6 * k, 20 + 12 * k, 70 + 18 * k);
        p.palette[9] = rgba(230, 180, 60);
        p.palette[15] = rgba(250, 250, 250);
        for (std::uint32_t y = 0; y < 64; ++y)
            for (std::uint32_t x = 0; x < 256; ++x) {
                const bool rim = x < 3 || x >= 253 || y < 3 || y >= 61;
                p.texels[y * 256 + x] = rim ? 9 : 1 + y / 8;
            }
        writeText("VARNEL", 23, 11, 6, [&](std::int32_t x, std::int32_t y) {
            if (x >= 0 && x < 256 && y >= 0 && y < 64) p.texels[static_cast<std::size_t>(y * 256 + x)] = 15;
        });
        pictures.push_back(std::move(p));
    }
    // 1: a rule, 128 x 8 below the plate in its block: red to yellow.
    {
        TitlePicture p{
            0x800, 0, 64, 128, 8, std::vector<std::uint32_t>(128 * 8), 0x884, std::vector<std::uint32_t>(16)};
        for (std::uint32_t k = 0; k < 16; ++k) p.palette[k] = rgba(240, k * 16, 20);
        for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 128; ++x) p.texels[y * 128 + x] = x / 8;
        pictures.push_back(std::move(p));
    }
    // 2: an emblem, 64 x 64: a ring, see-through inside and out.
    {
        TitlePicture p{0xA00, 0, 0, 64, 64, std::vector<std::uint32_t>(64 * 64), 0xA80, std::vector<std::uint32_t>(16)};
        p.palette[1] = rgba(60, 200, 255);
        for (std::uint32_t y = 0; y < 64; ++y)
            for (std::uint32_t x = 0; x < 64; ++x) {
                const float d = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f);
                p.texels[y * 64 + x] = d > 22.0f && d < 30.0f ? 1 : 0;
            }
        pictures.push_back(std::move(p));
    }
    // 3: "PRESS START", 128 x 16, see-through around the letters.
    {
        TitlePicture p{
            0xB00, 0, 0, 128, 16, std::vector<std::uint32_t>(128 * 16), 0xB80, std::vector<std::uint32_t>(16)};
        p.palette[1] = rgba(255, 240, 120);
        writeText("PRESS START", 0, 1, 2, [&](std::int32_t x, std::int32_t y) {
            if (x >= 0 && x < 128 && y >= 0 && y < 16) p.texels[static_cast<std::size_t>(y * 128 + x)] = 1;
        });
        pictures.push_back(std::move(p));
    }
    // 4 and 5: the glows, 16 x 16 colour pictures at block 0x1C00, (0, 0) and
    // (16, 0): brightest at texel (15, 15), the glow's centre.
    for (std::uint32_t g = 0; g < 2; ++g) {
        TitlePicture p{kGlowBlock, 16 * g, 0, 16, 16, std::vector<std::uint32_t>(16 * 16)};
        for (std::uint32_t y = 0; y < 16; ++y)
            for (std::uint32_t x = 0; x < 16; ++x) {
                const float d = std::hypot(15.5f - static_cast<float>(x), 15.5f - static_cast<float>(y)) / 16.0f;
                const float e = std::max(0.0f, 1.0f - d);
                const auto level = static_cast<std::uint32_t>(e * e * 255.0f);
                p.texels[y * 16 + x] =
                    g == 0 ? rgba(level, level * 5 / 8, level / 4, 0) : rgba(level / 4, level * 3 / 4, level, 0);
            }
        pictures.push_back(std::move(p));
    }
    return pictures;
}

// ---- the loading screen --------------------------------------------------------

constexpr std::string_view kLoadingText = "NOWLOADING";

} // namespace

Bytes screenArtLogoFile() { return pack({hud::logoPointTable(logoPoints()), logoModelSection()}); }

void addSyntheticScreenArt(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    // The logo: the file, and the letters' sprite places (x, and y in 448 lines).
    disc.setEntry(row.logoFileEntry, screenArtLogoFile());
    // Streaks spread from the letters' middle line, three times out; the
    // letters turn from 1.5 radians flat as they fall.
    const float constants[] = {32760.0f, 3.0f, 0.0f, 1.5f};
    for (std::size_t k = 0; k < 4; ++k) disc.putFloat(row.gp - row.logoConstantOffsets[k], constants[k]);
    for (std::uint32_t i = 0; i < kLetterCount; ++i) {
        disc.put16(row.logoConstantTable + 4 * i, static_cast<std::uint16_t>(kLetterCentre[i] - 32.0f));
        disc.put16(row.logoConstantTable + 4 * i + 2, 220);
    }
    disc.putFloat(row.gp - row.logoSceneOffsets[0], 512.0f);
    disc.putFloat(row.gp - row.logoSceneOffsets[1], 1.0f);

    // The title: the pictures as 32-bit transfers, and four sprites of three
    // words (texture word, corner A, corner B).
    const std::vector<TitlePicture> pictures = titlePictures();
    Bytes gif;
    for (const TitlePicture& p : pictures) {
        const Bytes t = p.palette.empty()
                            ? emit::imageTransfer(p.block, 4, emit::kPSMCT24, p.x, p.y, p.w, p.h, p.texels)
                            : cat({emit::imageTransfer(p.block, 4, emit::kPSMT4, p.x, p.y, p.w, p.h, p.texels),
                                   emit::paletteTransfer(p.paletteBlock, p.palette)});
        gif.insert(gif.end(), t.begin(), t.end());
    }
    disc.putBytes(row.titlePictureTable, hud::packetRun(gif));
    struct Sprite {
        std::uint32_t picture;
        float x, y;
    };
    const Sprite sprites[4] = {{0, 192.0f, 120.0f}, {1, 256.0f, 196.0f}, {2, 288.0f, 216.0f}, {3, 256.0f, 330.0f}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const TitlePicture& p = pictures[sprites[i].picture];
        const std::uint64_t words[3] = {
            emit::tex0(p.block, 4, emit::kPSMT4, 8, 7, p.paletteBlock),
            corner(static_cast<float>(p.x), static_cast<float>(p.y), sprites[i].x, sprites[i].y),
            corner(static_cast<float>(p.x + p.w), static_cast<float>(p.y + p.h), sprites[i].x + static_cast<float>(p.w),
                   sprites[i].y + static_cast<float>(p.h) * (i == 0 ? 1.0f : 2.0f))};
        for (std::uint32_t k = 0; k < 3; ++k) disc.put64(row.titleSpriteDelayTable + 8 * (3 * i + k), words[k]);
    }

    // The loading screen: a 64 x 64 8-bit picture of ten 16 x 16 letter
    // cells, and the ten pieces that place them ("NOW" over "LOADING").
    std::vector<std::uint32_t> texels(64 * 64, 0), colours(256, 0);
    colours[1] = rgba(255, 230, 140);
    colours[2] = rgba(200, 90, 20);
    for (std::size_t i = 0; i < kLoadingText.size(); ++i) {
        const std::int32_t cx = static_cast<std::int32_t>(i % 4) * 16, cy = static_cast<std::int32_t>(i / 4) * 16;
        writeText(kLoadingText.substr(i, 1), cx + 3, cy + 1, 2, [&](std::int32_t x, std::int32_t y) {
            if (x < cx + 16 && y < cy + 16) texels[static_cast<std::size_t>(y * 64 + x)] = y - cy >= 10 ? 2 : 1;
        });
    }
    disc.putBytes(row.loadingScreenTable,
                  hud::packetRun(cat({emit::imageTransfer(0x100, 2, emit::kPSMT8, 0, 0, 64, 64, texels),
                                      emit::paletteTransfer(0x140, colours)})));
    // The letters grow to 1.5 times their size, settle at 1.2 and end at 1,
    // 10 ticks a step (the sixteen words the cinematic's card header reads too).
    const float curve[] = {1, 1, 0, 0, 1.5f, 1.5f, 10, 10, 1.2f, 1.2f, 10, 20, 1, 1, 10, 30};
    for (std::uint32_t k = 0; k < 16; ++k) disc.putFloat(row.loadingScreenCurve + 4 * k, curve[k]);
    for (std::uint32_t i = 0; i < 10; ++i) {
        const std::uint32_t at = row.loadingScreenTable2 + 32 * i;
        disc.put64(at, emit::tex0(0x100, 2, emit::kPSMT8, 6, 6, 0x140));
        const bool first = i < 3;
        const float x = first ? 284.0f + 24.0f * static_cast<float>(i) : 236.0f + 24.0f * static_cast<float>(i - 3);
        const float y = first ? 190.0f : 250.0f;
        const std::uint16_t fields[] = {static_cast<std::uint16_t>((i % 4) * 256),
                                        static_cast<std::uint16_t>((i / 4) * 256),
                                        256,
                                        256,
                                        128,
                                        128,
                                        static_cast<std::uint16_t>(x * 16.0f + 27648.0f),
                                        static_cast<std::uint16_t>(y * 8.0f + 30976.0f),
                                        static_cast<std::uint16_t>(3 * i)};
        for (std::uint32_t k = 0; k < 9; ++k) disc.put16(at + 8 + 2 * k, fields[k]);
    }
}

} // namespace varnel::test::screens
