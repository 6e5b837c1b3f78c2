#include "support/menu_exe_scene.hpp"

#include "assets/gs/texture_decode.hpp"
#include "core/maths.hpp"
#include "support/car_builders.hpp"
#include "support/course_builders.hpp"
#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::test::menu {

namespace {

void putFloats(SyntheticDisc& disc, std::uint32_t address, std::initializer_list<float> values) {
    for (float v : values) {
        disc.putFloat(address, v);
        address += 4;
    }
}

using ModelBytes = std::vector<std::uint8_t>;

// An entry of the menus' models; another builder's entry is never overwritten.
void setModelEntry(SyntheticDisc& disc, std::uint32_t entry, ModelBytes bytes) {
    if (disc.archiveRow(entry).storedSize != 0)
        throw std::logic_error("the menus' models: entry " + std::to_string(entry) + " is already set");
    disc.setEntry(entry, std::move(bytes));
}

// A picture of 8-bit indices at the blocks, width and palette the TEX0
// names, rows of index y * 256 / height (so row bands of the palette), with
// its palette.
ModelBytes bandedPictureChain(std::uint64_t tex0Value, const std::vector<std::uint32_t>& palette) {
    const assets::gs::Tex0 t = assets::gs::decodeTex0(tex0Value);
    const std::uint32_t w = 1u << t.TW, h = 1u << t.TH;
    std::vector<std::uint32_t> texels(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) texels[std::size_t{y} * w + x] = y * 256 / h;
    hud::Bytes gif = gs::imageTransfer(t.TBP0, t.TBW, gs::kPSMT8, 0, 0, w, h, texels);
    const hud::Bytes pal = gs::paletteTransfer(t.CBP, palette);
    gif.insert(gif.end(), pal.begin(), pal.end());
    return hud::hudChain(gif);
}

std::uint32_t consoleColour(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return 0x80u << 24 | (b & 0xFFu) << 16 | (g & 0xFFu) << 8 | (r & 0xFFu);
}

// A sky: pale blue at the top darkening toward the horizon, then a dark
// brown ground.
std::vector<std::uint32_t> reflectionPalette() {
    std::vector<std::uint32_t> p(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
        if (i < 128)
            p[i] = consoleColour(200 - i / 2, 220 - i / 3, 250 - i / 4);
        else
            p[i] = consoleColour(60 - (i - 128) / 4, 48 - (i - 128) / 4, 40 - (i - 128) / 4);
    }
    return p;
}

// The sweep: eight soft bands of white light over black.
std::vector<std::uint32_t> sweepPalette() {
    std::vector<std::uint32_t> p(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t k = i % 32;
        const std::uint32_t v = k < 16 ? k * 16 : (31 - k) * 16;
        p[i] = consoleColour(v, v, v);
    }
    return p;
}

// One untextured part of the strip in one colour.
ModelBytes colouredPart(const cars::CarStrip& strip, const std::array<std::uint8_t, 4>& colour) {
    return course::partSource(
        {course::partChunk({course::partVertexBlock(1, 4, strip.count(), strip.colouredBytes(colour))})});
}

// An engine, about 1.2 long along z, y down: the block, the head above it,
// the sump under it and the timing cover at its front.
ModelBytes enginePartSet(std::uint32_t engine) {
    const std::uint8_t r = static_cast<std::uint8_t>(0x40 + (engine * 37) % 0x40);
    const std::uint8_t g = static_cast<std::uint8_t>(0x30 + (engine * 53) % 0x40);
    const std::uint8_t b = static_cast<std::uint8_t>(0x38 + (engine * 29) % 0x40);
    cars::CarStrip block, head, sump, front;
    block.box({-0.35f, -0.55f, -0.55f}, {0.35f, 0.0f, 0.55f});
    head.box({-0.25f, -0.8f, -0.5f}, {0.25f, -0.55f, 0.5f});
    sump.box({-0.3f, 0.0f, -0.4f}, {0.3f, 0.15f, 0.4f});
    front.box({-0.18f, -0.45f, 0.55f}, {0.18f, -0.1f, 0.65f});
    return course::partSet({colouredPart(block, {r, g, b, 0x80}), colouredPart(head, {0x70, 0x70, 0x74, 0x80}),
                            colouredPart(sump, {0x28, 0x28, 0x2C, 0x80}),
                            colouredPart(front, {0x60, 0x58, 0x30, 0x80})},
                           {});
}

// An award: a gold cup on a stem over a dark plinth, about 1.2 high.
ModelBytes awardPartSet(std::uint32_t award) {
    using P = cars::CarStrip::Point;
    cars::CarStrip plinth, stem, cup;
    plinth.box({-0.3f, -0.2f, -0.3f}, {0.3f, 0.0f, 0.3f});
    stem.box({-0.06f, -0.6f, -0.06f}, {0.06f, -0.2f, 0.06f});
    cup.hexahedron({P{-0.12f, -0.6f, -0.12f}, P{0.12f, -0.6f, -0.12f}, P{-0.35f, -1.2f, -0.35f},
                    P{0.35f, -1.2f, -0.35f}, P{-0.12f, -0.6f, 0.12f}, P{0.12f, -0.6f, 0.12f}, P{-0.35f, -1.2f, 0.35f},
                    P{0.35f, -1.2f, 0.35f}});
    const auto shade = static_cast<std::uint8_t>(0x60 + 2 * award);
    return course::partSet({colouredPart(plinth, {0x20, 0x18, 0x14, 0x80}),
                            colouredPart(stem, {0x70, 0x60, 0x20, 0x80}), colouredPart(cup, {0x80, shade, 0x18, 0x80})},
                           {});
}

// A results banner: a ring of panels in two colours around the point where
// the results' camera sits, with a gold trim above and below it. The duel's
// banners (awards 3 to 7) lie 36 above the scene's floor, so the camera is
// 1.125 below their origin; the others lie on the floor, 1.125 below the
// camera. The ring turns about y with the banner's scroll, so the panels
// pass across the view. Each panel is a thin slab in a chunk of its own (a
// chunk holds at most 255 quadwords).
constexpr int kBannerPanels = 24;
constexpr float kBannerRadius = 5.0f, kBannerDepth = 0.1f;
constexpr float kBannerHalfHeight = 1.025f, kBannerTrim = 0.15f;

// The slab of the ring between panels k and k + 1, from y0 to y1.
cars::CarStrip bannerSlab(int k, float y0, float y1) {
    using P = cars::CarStrip::Point;
    const auto at = [](int i, float radius, float y) {
        const float turn = 6.28318531f * static_cast<float>(i) / static_cast<float>(kBannerPanels);
        return P{radius * std::sin(turn), y, radius * std::cos(turn)};
    };
    const float inner = kBannerRadius, outer = kBannerRadius + kBannerDepth;
    cars::CarStrip slab;
    // Corner i: bit 0 the next panel's edge, bit 1 the lower edge, bit 2 the outer face.
    slab.hexahedron({at(k, inner, y0), at(k + 1, inner, y0), at(k, inner, y1), at(k + 1, inner, y1), at(k, outer, y0),
                     at(k + 1, outer, y0), at(k, outer, y1), at(k + 1, outer, y1)});
    return slab;
}

// One part of the slabs of panels first, first + step, ... in one colour.
ModelBytes bannerPart(int first, int step, float y0, float y1, const std::array<std::uint8_t, 4>& colour) {
    std::vector<ModelBytes> chunks;
    for (int k = first; k < kBannerPanels; k += step) {
        const cars::CarStrip slab = bannerSlab(k, y0, y1);
        chunks.push_back(course::partChunk({course::partVertexBlock(1, 4, slab.count(), slab.colouredBytes(colour))}));
    }
    return course::partSource(chunks);
}

ModelBytes bannerPartSet(std::uint32_t award) {
    const float eye = award >= 3 && award <= 7 ? 1.125f : -1.125f;
    const float top = eye - kBannerHalfHeight, bottom = eye + kBannerHalfHeight;
    const auto r = static_cast<std::uint8_t>(0x30 + (award * 41) % 0x50);
    const auto b = static_cast<std::uint8_t>(0x30 + (award * 67) % 0x50);
    const std::array<std::uint8_t, 4> gold{0x80, 0x68, 0x18, 0x80};
    return course::partSet(
        {bannerPart(0, 2, top, bottom, {r, 0x18, b, 0x80}), bannerPart(1, 2, top, bottom, {0x78, 0x78, 0x70, 0x80}),
         bannerPart(0, 1, top - kBannerTrim, top, gold), bannerPart(0, 1, bottom, bottom + kBannerTrim, gold)},
        {});
}

// Awards 0 and 3 to 9 are the results' banners (the grand prix's, the duel's
// by class, the 99 trial's and the eat-it race's); the rest are cups.
bool awardIsBanner(std::uint32_t award) { return award == 0 || (award >= 3 && award <= 9); }

// A family's chain uploading nothing.
ModelBytes emptyFamilyChain() { return ModelBytes(16, 0); }

} // namespace

std::vector<std::uint8_t> menuEngineFile(std::uint32_t engine) {
    ModelBytes file(16, 0);
    course::set32(file, 0, 2);
    course::set32(file, 4, 16);
    const ModelBytes set = enginePartSet(engine);
    file.insert(file.end(), set.begin(), set.end());
    course::set32(file, 8, static_cast<std::uint32_t>(file.size()));
    const ModelBytes chain = emptyFamilyChain();
    file.insert(file.end(), chain.begin(), chain.end());
    course::set32(file, 12, static_cast<std::uint32_t>(file.size()));
    return file;
}

void addSyntheticMenuModels(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    const std::vector<std::uint32_t> sky = reflectionPalette();
    for (const std::uint32_t entry :
         {row.menuCarReflectionEntry, row.menuEngineReflectionEntry, row.menuAwardReflectionEntry})
        setModelEntry(disc, entry, bandedPictureChain(row.menuReflectionTex0, sky));
    setModelEntry(disc, row.sweepPictureEntry, bandedPictureChain(row.sweepPictureTex0, sweepPalette()));

    // The menu engines fill the entries up to the turntable's engines.
    for (std::uint32_t v = 0; row.menuEngineFirstEntry + v < row.turntableFamilyFirstEntry; ++v)
        setModelEntry(disc, row.menuEngineFirstEntry + v, menuEngineFile(v));
    for (std::uint32_t e = 0; e < row.turntableEnginePathCount; ++e) {
        setModelEntry(disc, row.turntableFamilyFirstEntry + 2 * e, enginePartSet(e));
        setModelEntry(disc, row.turntableFamilyFirstEntry + 2 * e + 1, emptyFamilyChain());
    }
    for (std::uint32_t d = 0; d < kSyntheticAwards; ++d) {
        setModelEntry(disc, row.menuCarFamilyFirstEntry + 2 * d, awardIsBanner(d) ? bannerPartSet(d) : awardPartSet(d));
        setModelEntry(disc, row.menuCarFamilyFirstEntry + 2 * d + 1, emptyFamilyChain());
    }
}

void addSyntheticSceneExe(SyntheticDisc& disc) {
    const auto& block = disc.row().menuSceneConstants;
    // The light sets' inputs: sets 0, 1 and 2, d and h of set 5, e of set 3, f of set 4.
    putFloats(disc, block[0], {0.5f, 0.7f, 0.3f, 0.6f, 0.8f, -0.5f, 0.4f});
    putFloats(disc, block[1], {0.4f, 0.6f, 0.7f, -0.5f, 0.8f, 0.3f});
    putFloats(disc, block[2], {0.5f, 0.7f, 0.35f, 0.6f, 0.4f, 0.8f, -0.3f});
    const std::array<float, 5> scales = {0.9f, 1.0f, 1.2f, 0.8f, 0.6f};
    for (std::size_t i = 0; i < scales.size(); ++i) disc.putFloat(block[3 + i], scales[i]);
    disc.putFloat(block[8], 0.35f);
    disc.putFloat(block[9], 0.55f);
    putFloats(disc, block[10], {0.6f, 0.45f, 0.7f, 0.5f, 0.4f});
    putFloats(disc, block[11], {0.7f, 0.5f, 0.6f, 0.8f, -0.4f, 0.7f, 0.3f, 0.3f});
    disc.putFloat(0x2F55F0, 0.5f);  // the turntable's paint parameter
    disc.putFloat(0x333548, -1.0f); // the platform's height

    // The VS car page's camera rows: angles b and a, then the place. Each
    // camera looks down at the car in the middle of the page (y grows
    // downwards) from its own side, a little further off and higher row by
    // row: the place is the view's forward row (cb sa, -sb, cb ca) taken
    // back by the distance.
    for (std::uint32_t r = 0; r < disc.row().vsCarCameraRowCount; ++r) {
        const std::uint32_t at = disc.row().vsCarCameraRowTable + 32 * r;
        const float f = static_cast<float>(r);
        const float b = -0.25f - 0.01f * f, a = 0.1f * f - 1.2f, distance = 300.0f + 10.0f * f;
        const core::SineCosine tb = core::sinCos(b), ta = core::sinCos(a);
        putFloats(disc, at, {b, a, 0.0f});
        putFloats(disc, at + 16,
                  {-distance * tb.cosine * ta.sine, distance * tb.sine, -distance * tb.cosine * ta.cosine});
    }

    // The car page's camera: the intro's distance offset, divisors, pitch
    // offsets and turn; the limits and steps of the player's adjustments
    // (distance, then pitch, of the automatic and the held camera); the
    // turn's start, rate, limit and lap; the camera's base distance; the
    // platforms' third word and the other cars' height and angle.
    putFloats(disc, 0x333558, {40.0f, 11000.0f, 1.6f, 0.5f, 11000.0f, 1.6f});
    putFloats(disc, 0x333570, {120.0f, 1.0f, 0.0f, 1.0f, -0.05f, 0.01f, -1.2f, 0.01f});
    putFloats(disc, 0x333590, {120.0f, 1.0f, 0.0f, 1.0f, -1.2f, 0.01f});
    putFloats(disc, 0x3335A8, {120.0f, 1.0f, 0.0f, 1.0f, -0.05f, 0.01f});
    putFloats(disc, 0x3335C0, {120.0f, 1.0f, 0.0f, 1.0f, -1.2f, 0.01f, -0.05f, 0.01f});
    putFloats(disc, 0x3335E0, {0.01f, 0.5f, 3.1415927f, 6.2831855f, -270.0f, 1.0f, 0.0f, 0.3f});
}

void addSyntheticMenuPlatform(SyntheticDisc& disc) {
    namespace hb = hud;
    // Floor tile mesh 0: a square tile of two triangles in one strip; mesh
    // 1: a thin rim along its far edge. Colour indices 12 and 33 glow.
    const hb::Bytes tile = hb::stripMesh({{{-90, 0, -90, 12}, {-90, 0, 90, 12}, {90, 0, -90, 33}, {90, 0, 90, 33}}});
    const hb::Bytes rim = hb::stripMesh({{{-90, -4, 90, 2}, {-90, 0, 90, 2}, {90, -4, 90, 2}, {90, 0, 90, 2}}});
    disc.setEntry(disc.row().platformBlockPackEntry, hb::pack({tile, rim}));

    std::vector<std::uint32_t> texels(64 * 64);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
            const float d = std::sqrt(dx * dx + dy * dy) / 32.0f;
            texels[y * 64 + x] = d >= 1.0f ? 0u : static_cast<std::uint32_t>((1.0f - d) * 15.0f);
        }
    }
    std::vector<std::uint32_t> palette(16);
    for (std::uint32_t k = 0; k < 16; ++k) palette[k] = (k * 128 / 15) << 24 | 0x60u << 16 | (k * 17) << 8 | 0x40u;
    // Base block 0x1A80, buffer width 4, palette at block 0x1ED0.
    hb::Bytes gif = gs::imageTransfer(0x1A80, 4, gs::kPSMT4, 0, 0, 64, 64, texels);
    const hb::Bytes pal = gs::paletteTransfer(0x1ED0, palette);
    gif.insert(gif.end(), pal.begin(), pal.end());
    disc.setEntry(disc.row().platformGlowEntry, hb::hudChain(gif));
}

} // namespace varnel::test::menu
