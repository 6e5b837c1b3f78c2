#pragma once
// Vector-unit program streams as the lifter reads them: strip runs (plain,
// textured, with strengths in place of colours), billboards, glows, window
// glass redraws and sprites, with the positions and texture coordinates
// given. Positions are in sixteenths of a unit, texture coordinates in
// 4096ths (strips, billboards, redraws).

#include "support/gs_emit.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::test::lifter {

using gs::Bytes;
using gs::VifWriter;

inline constexpr std::uint8_t kS16 = 1, kS8 = 2, kV2_16 = 5, kV3_32 = 8, kV3_16 = 9, kV3_8 = 10, kV4_32 = 12,
                              kV4_8 = 14;
inline constexpr std::uint32_t kStrip = 4, kTexturedStrip = 4 | 1u << 4;

std::uint32_t floatBits(float f);
// Tags for strips of the given lengths, the last with EOP.
Bytes tags(const std::vector<std::uint32_t>& lengths, std::uint32_t prim = kStrip, bool pre = true);
// Positions (x = 16 * k, y = -16 * k, z = 8) as V3-16.
std::vector<std::int16_t> positions(std::uint32_t count);
Bytes writesPacket(std::initializer_list<gs::RegisterWrite> writes);

struct StripRun {
    std::vector<std::uint32_t> lengths;
    std::uint32_t prim = kStrip;
    bool colours = true;
    bool texCoords = false;
    std::uint16_t program = 8; // 0x40
    // Given positions (x, y, z per vertex), texture coordinates (u, v per
    // vertex), colours (r, g, b per vertex) or strengths (one per strip);
    // empty: the defaults above.
    std::vector<std::int16_t> points;
    std::vector<std::int16_t> uv;
    std::vector<std::uint8_t> rgb;
    std::vector<std::int16_t> strengths;
};
VifWriter& addStripRun(VifWriter& w, const StripRun& run);

// Corners (x, y, z for 4) and texture coordinates (u, v for 4) of the
// billboards that follow.
VifWriter& billboardCorners(VifWriter& w, const std::array<std::int16_t, 12>& corners,
                            const std::array<std::int16_t, 8>& uv);
// A billboard batch at the anchors (x, y, z each), with colours A (and B) of
// the anchors when given.
VifWriter& billboardRun(VifWriter& w, std::uint32_t quads, std::uint32_t anchors, bool colourA, bool colourB,
                        const std::vector<std::int16_t>& points = {});
VifWriter& glowRun(VifWriter& w, std::uint8_t halo, const std::array<std::uint8_t, 4>& colour,
                   const std::vector<std::int16_t>& points);
// A window glass redraw of `coords` coordinate pairs (4096ths; default
// k, -1 for pair k).
VifWriter& redrawRun(VifWriter& w, std::uint32_t coords, const std::vector<std::int16_t>& uv = {});
// A sprite's description: its tag, corners (x, y, z for 2), its texture
// rectangle words and its blink phase and cycle.
VifWriter& spriteDescription(VifWriter& w, std::uint32_t prim,
                             const std::array<std::int16_t, 6>& corners = {-16, -16, 0, 16, 16, 0},
                             const std::array<std::int16_t, 4>& words = {1024, 0, 512, 256},
                             const std::array<std::int16_t, 2>& blink = {90, 7});
// The sprites' anchors (x, y, z each) and the program that draws them.
VifWriter& spriteRun(VifWriter& w, const std::vector<std::int16_t>& points);

} // namespace varnel::test::lifter
