/*
 * Loads the menus' platform and turns each frame's command trace into draw entries for it.
 * loadMenuPlatform gathers colours, height, glow and two strip meshes, then buildPlatformMesh
 * flattens the strips into triangles and adds the floor grid. That order matters, since the mesh
 * needs the colours and the grid needs the height as well. The loaded platform is then read by
 * addPlatformDraws, which refills three of the draw lists for each picture.
 */
#include "host/menu_scene/menu_platform.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/file_view.hpp"
#include "assets/game/game_files.hpp"
#include "assets/pictures/game_pictures.hpp"
#include "core/maths.hpp"
#include "host/menu_scene/scene_maths.hpp"
#include "host/menu_scene/trace_commands.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <bit>
#include <cstdio>
#include <string>

namespace varnel::host::live {

namespace {

// This is 1/128, so a colour byte of 0x80 becomes 1.0 and 0xFF becomes about 1.99; colours may
// therefore exceed 1.
constexpr float kColourScale = 0.0078125f;

// Unpacks from the lowest byte up. For example, 0x80402010 gives {0.125, 0.25, 0.5, 1.0}.
std::array<float, 4> colourOf(std::uint32_t word) {
    return {static_cast<float>(word & 0xFFu) * kColourScale, static_cast<float>((word >> 8) & 0xFFu) * kColourScale,
            static_cast<float>((word >> 16) & 0xFFu) * kColourScale,
            static_cast<float>((word >> 24) & 0xFFu) * kColourScale};
}

// Both ranges include their ends: 12 and 15 glow, 11 and 16 do not. The result becomes the vertex
// flag in buildPlatformMesh.
bool glowingIndex(std::uint16_t index) { return (index >= 12 && index <= 15) || (index >= 32 && index <= 38); }

// Reinterprets the bits and does not convert the number: the word 0x3F800000 gives 1.0.
float wordFloat(std::int32_t word) { return std::bit_cast<float>(word); }

} // namespace

// Cuts the top left 64 x 64 texels out of the decoded picture, widens their alpha and stores them
// as a single level. An error is returned to loadMenuPlatform, which carries on without a glow.
core::Outcome<PlatformGlow> loadPlatformGlow(assets::GameFiles& game) {
    using Result = core::Outcome<PlatformGlow>;
    auto picture =
        assets::pictureFromEntry(game, game.release->platformGlowEntry, kPlatformGlowTex0, "the platform's file");
    if (!picture.ok) return Result::passOn(picture);
    const assets::Picture cut = assets::cropWhole(picture.value, 0, 0, kPlatformGlowSize, kPlatformGlowSize);
    std::vector<std::uint32_t> texels = cut.texels();
    for (std::uint32_t& t : texels) t = assets::widenAlpha(t);
    PlatformGlow glow;
    glow.width = kPlatformGlowSize;
    glow.height = kPlatformGlowSize;
    glow.levels.push_back(std::move(texels));
    return glow;
}

// Makes 64 tiles of four vertices and six indices, hence the 256 and 384 reserved. Corners are not
// shared between neighbouring tiles. Positions run from -4 to 4 and texture coordinates from 0 to
// 1, so the first corner is (-4, height, -4) with (0, 0) and the last is (4, height, 4) with (1,
// 1).
assets::FloorGeometry buildFloorGrid(const MenuPlatform& platform) {
    // A colour list too short for this index gives word 0, so the grid's colour is zero in all
    // four channels.
    const std::uint32_t word = platform.colours.size() > kFloorGridColour ? platform.colours[kFloorGridColour] : 0u;
    const std::array<float, 4> colour = colourOf(word);
    assets::FloorGeometry grid;
    grid.vertices.reserve(256);
    grid.indices.reserve(384);
    for (std::uint32_t z = 0; z < 8; ++z) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            const auto base = static_cast<std::uint32_t>(grid.vertices.size());
            const std::array<std::array<std::uint32_t, 2>, 4> corners = {
                {{x, z}, {x, z + 1}, {x + 1, z}, {x + 1, z + 1}}};
            for (const auto& [cx, cz] : corners) {
                assets::FloorVertex v;
                v.x = static_cast<float>(cx) - 4.0f;
                v.y = platform.height;
                v.z = static_cast<float>(cz) - 4.0f;
                v.colour = colour;
                v.u = static_cast<float>(cx) * 0.125f;
                v.v = static_cast<float>(cz) * 0.125f;
                grid.vertices.push_back(v);
            }
            // Corners 1 and 2 form the shared diagonal. The two triangles wind in opposite
            // directions, which matters if back faces are ever culled.
            for (std::uint32_t i : {0u, 1u, 2u, 1u, 2u, 3u}) grid.indices.push_back(base + i);
        }
    }
    return grid;
}

// Can be run again on the same platform, as the mesh is cleared first. The strips' integer
// positions are turned a quarter about the y axis while they are copied.
void buildPlatformMesh(MenuPlatform& platform) {
    const core::Matrix4 turn = fullProduct(core::rotationY(-1.5707964f), kIdentity4);
    platform.tileOffset = turn[4 * 1 + 2];
    platform.platformMesh = {};
    for (const assets::StripMesh& mesh : platform.tileMeshes) {
        for (const std::vector<assets::MeshVertex>& strip : mesh.strips) {
            // Each vertex from the third on closes a triangle with the two before it, so a strip
            // of 5 gives 3 triangles and 9 separate vertices. Strips shorter than three give
            // nothing, and starting at 2 keeps k - 2 from wrapping below zero.
            for (std::size_t k = 2; k < strip.size(); ++k) {
                for (std::size_t corner = k - 2; corner <= k; ++corner) {
                    const assets::MeshVertex& m = strip[corner];
                    platform.platformMesh.indices.push_back(
                        static_cast<std::uint32_t>(platform.platformMesh.vertices.size()));
                    const core::Vector4 p = core::transformPoint(
                        turn, {static_cast<float>(m.x), static_cast<float>(m.y), static_cast<float>(m.z), 1.0f});
                    const std::uint32_t word =
                        m.colourIndex < platform.colours.size() ? platform.colours[m.colourIndex] : 0u;
                    assets::FloorVertex v;
                    v.x = p[0];
                    v.y = p[1];
                    v.z = p[2];
                    v.colour = colourOf(word);
                    v.flag = glowingIndex(m.colourIndex) ? 1 : 0;
                    // The top byte is kept here unscaled, from 0 to 255, beside the scaled copy in
                    // the colour's fourth channel.
                    v.value = static_cast<float>(word >> 24);
                    platform.platformMesh.vertices.push_back(v);
                }
            }
        }
    }
    platform.floorGrid = buildFloorGrid(platform);
}

core::Outcome<MenuPlatform> loadMenuPlatform(assets::GameFiles& game, const assets::ExecutableImage& image,
                                             std::vector<std::uint32_t> colours) {
    using Result = core::Outcome<MenuPlatform>;
    const std::uint32_t packEntry = game.release->platformBlockPackEntry;
    auto pack = game.archive->readUnpacked(packEntry);
    if (!pack.ok) return Result::wrap("the menus' block pack " + std::to_string(packEntry), pack);
    MenuPlatform platform;
    platform.colours = std::move(colours);

    assets::ExeCursor cursor(image);
    platform.height = cursor.readFloat(kPlatformHeightAddress);
    // The cursor reports a failed read through its outcome, so the height must not be relied on
    // before this check.
    if (auto read = cursor.outcome(); !read.ok) return Result::wrap("the platform's height", read);

    // A missing glow is not fatal: it is reported and its levels stay empty, which
    // addPlatformDraws takes as the sign to leave the glowing platforms out. The other reads in
    // this function end the load when they fail.
    auto glow = loadPlatformGlow(game);
    if (glow.ok)
        platform.glow = std::move(glow.value);
    else
        std::fprintf(stderr, "menus: the platform's glow is not drawn: %s\n", glow.error.c_str());

    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::string context = "the floor tile mesh " + std::to_string(i);
        auto section = assets::packSection(pack.value, i);
        if (!section.ok) return Result::wrap(context, section);
        auto mesh = assets::readStripMesh(section.value);
        if (!mesh.ok) return Result::wrap(context, mesh);
        platform.tileMeshes[i] = std::move(mesh.value);
    }
    buildPlatformMesh(platform);
    return platform;
}

void addPlatformDraws(const MenuPlatform& platform, const LightSet& carLights, const ui::menu::kit::CallTrace& trace,
                      MenuSceneDraws& draws) {
    draws.platforms.clear();
    draws.tiles.clear();
    draws.carLights.clear();
    const ui::menu::kit::CommandRecord* firstSeat = firstCommand(trace, 0x702);
    const bool seated = lastCommand(trace, 0x706) != nullptr;
    // Rows outside 0 to kMaxCarRows - 1 are dropped before the number is narrowed to eight bits.
    // Repeated rows are not merged, so one row can get several entries.
    const auto addLight = [&](std::int32_t row) {
        if (row >= 0 && row < static_cast<std::int32_t>(kMaxCarRows))
            draws.carLights.push_back({static_cast<std::uint8_t>(row), carLights});
    };
    // The first 0x702 command gives its row a light only if the trace also holds a 0x706 command
    // somewhere.
    if (firstSeat != nullptr && seated) addLight(firstSeat->words[0]);

    const bool glowing = !platform.glow.levels.empty();
    std::size_t platforms = 0;
    std::size_t tiles = 0;
    for (const auto& c : trace.commands) {
        switch (c.code) {
            case 0x701:
                // The first coordinate is shifted by the platform's offset. The second word is
                // passed on with its bits untouched, because sceneFactsOf in the painter turns
                // that float back into an integer.
                if (tiles < kMaxTiles)
                    draws.tiles.push_back({wordFloat(c.words[1]) + platform.tileOffset, wordFloat(c.words[2])});
                ++tiles;
                break;
            case 0x702:
                if (glowing && platforms < kMaxPlatforms) {
                    // This command carries no first coordinate, so 0 is used; 0x901 below brings
                    // all three. Both share one count against kMaxPlatforms, and entries past the
                    // limit are dropped.
                    draws.platforms.push_back({0.0f, wordFloat(c.words[1]), wordFloat(c.words[2])});
                    ++platforms;
                }
                break;
            case 0x901:
                if (glowing && platforms < kMaxPlatforms) {
                    draws.platforms.push_back({wordFloat(c.words[0]), wordFloat(c.words[1]), wordFloat(c.words[2])});
                    ++platforms;
                }
                break;
            case 0x703:
                if (c.words[3] != 0) addLight(c.words[0]);
                break;
            case 0x900:
                if (c.words[2] != 0) addLight(c.words[0]);
                break;
            default:
                break;
        }
    }
}

} // namespace varnel::host::live
