#include "support/menu_exe_scene.hpp"

#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace varnel::test::menu {

namespace {

void putFloats(SyntheticDisc& disc, std::uint32_t address, std::initializer_list<float> values) {
    for (float v : values) {
        disc.putFloat(address, v);
        address += 4;
    }
}

} // namespace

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

    // The VS car page's camera rows: angles b and a, then the place, a little
    // further off and higher row by row.
    for (std::uint32_t r = 0; r < disc.row().vsCarCameraRowCount; ++r) {
        const std::uint32_t at = disc.row().vsCarCameraRowTable + 32 * r;
        const float f = static_cast<float>(r);
        putFloats(disc, at, {0.25f + 0.01f * f, 0.1f * f - 1.2f, 0.0f});
        putFloats(disc, at + 16, {40.0f, -120.0f - 2.0f * f, -500.0f - 10.0f * f});
    }

    // The car page's camera: the intro's distance offset, divisors, pitch
    // offsets and turn; the limits and steps of the player's adjustments
    // (distance, then pitch, of the automatic and the held camera); the
    // turn's start, rate, limit and lap; the camera's base distance; the
    // platforms' third word and the other cars' height and angle.
    putFloats(disc, 0x333558, {40.0f, 10000.0f, 1.3f, 0.5f, 10000.0f, 1.3f});
    putFloats(disc, 0x333570, {120.0f, 1.0f, 0.0f, 1.0f, 0.6f, 0.01f, 0.05f, 0.01f});
    putFloats(disc, 0x333590, {120.0f, 1.0f, 0.0f, 1.0f, 0.05f, 0.01f});
    putFloats(disc, 0x3335A8, {120.0f, 1.0f, 0.0f, 1.0f, 0.6f, 0.01f});
    putFloats(disc, 0x3335C0, {120.0f, 1.0f, 0.0f, 1.0f, 0.05f, 0.01f, 0.6f, 0.01f});
    putFloats(disc, 0x3335E0, {0.01f, 0.5f, 3.1415927f, 6.2831855f, 300.0f, 1.0f, 0.0f, 0.3f});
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
