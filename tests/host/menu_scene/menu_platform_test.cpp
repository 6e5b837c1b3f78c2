// The menus' platform: the tile meshes turned into triangles, the floor
// grid, the glow from its upload chain, and the draws a frame's commands ask
// for.
#include "host/menu_scene/menu_platform.hpp"

#include "assets/game/game_files.hpp"
#include "scene_commands.hpp"
#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace varnel::host::live {
namespace {

namespace hb = test::hud;
using ui::menu::kit::CallTrace;

// The colour is an index into the platform's colour list, not a packed colour, so tests can point
// a vertex at a chosen entry or past the end of the list.
assets::MeshVertex vertex(std::int16_t x, std::int16_t y, std::int16_t z, std::uint16_t colour = 0) {
    return {x, y, z, colour};
}

TEST(MenuPlatform, PlatformMeshFromStrips) {
    MenuPlatform platform;
    platform.colours.assign(40, 0);
    // Red is the lowest byte: 0x10, 0x20, 0x40 and 0x80 are 16, 32, 64 and 128, and each divided
    // by 128 gives the 0.125, 0.25, 0.5 and 1.0 expected below. The alpha byte is also kept
    // undivided as the vertex's value.
    platform.colours[1] = 0x80402010u; // alpha 128
    platform.colours[33] = 0x11223344u;
    // A strip of n vertices gives n - 2 triangles, so the two-vertex strip gives none. The
    // five-vertex one carries a different colour index on nearly every vertex, which lets the
    // checks tell which strip vertex landed where.
    platform.tileMeshes[0].strips = {
        {vertex(0, 0, 0), vertex(1, 0, 0)},
        {vertex(10, 20, 30, 1), vertex(1, 2, 3, 33), vertex(4, 5, 6, 2), vertex(7, 8, 9, 99), vertex(0, 0, 1)}};
    platform.tileMeshes[1].strips = {{vertex(1, 1, 1), vertex(2, 2, 2), vertex(3, 3, 3, 12)}};
    buildPlatformMesh(platform);

    const auto& mesh = platform.platformMesh;
    ASSERT_EQ(mesh.vertices.size(), 12u); // 3 triangles of the five, none of the two, one of mesh 1
    for (std::uint32_t i = 0; i < 12; ++i) EXPECT_EQ(mesh.indices[i], i);
    // Triangles keep the strip's order without alternating: 0 1 2, 1 2 3, 2 3 4.
    const auto& v = mesh.vertices;
    // The mesh's axes are turned on the way in: x becomes the negated mesh z, y stays, and z
    // becomes the mesh x, so (10, 20, 30) lands at (-30, 20, 10).
    EXPECT_EQ((std::array<float, 3>{v[0].x, v[0].y, v[0].z}), (std::array<float, 3>{-30.0f, 20.0f, 10.0f}));
    EXPECT_EQ(v[3].x, v[1].x);
    EXPECT_EQ(v[6].x, v[2].x);
    EXPECT_EQ(v[0].colour, (std::array<float, 4>{0.125f, 0.25f, 0.5f, 1.0f}));
    EXPECT_EQ(v[0].value, 128.0f);
    EXPECT_EQ(v[0].flag, 0);
    EXPECT_EQ(v[1].flag, 1);                          // colour index 33
    EXPECT_EQ(v[1].value, 17.0f);                     // 0x11
    EXPECT_EQ(v[5].colour, (std::array<float, 4>{})); // index 99 is past the list
    EXPECT_EQ(v[11].flag, 1);                         // colour index 12
    EXPECT_EQ(platform.tileOffset, 0.0f);
    // Building the platform mesh fills the floor grid as well: 8 by 8 tiles with 4 vertices and 6
    // indices each, 256 and 384.
    EXPECT_EQ(platform.floorGrid.vertices.size(), 256u);
    EXPECT_EQ(platform.floorGrid.indices.size(), 384u);
}

TEST(MenuPlatform, FloorGrid) {
    MenuPlatform platform;
    platform.height = -1.5f;
    // Entry 117 colours the floor, so 118 entries are the shortest list that holds it.
    platform.colours.assign(118, 0);
    platform.colours[117] = 0x40808080u;
    const assets::FloorGeometry grid = buildFloorGrid(platform);
    ASSERT_EQ(grid.vertices.size(), 256u);
    EXPECT_EQ(grid.vertices[0].colour, (std::array<float, 4>{1.0f, 1.0f, 1.0f, 0.5f}));
    // Tile (x 1, z 0): corners (1, 0), (1, 1), (2, 0), (2, 1).
    const auto& corner = grid.vertices[4 + 3];
    // Vertex 7 is the last corner of the second tile, grid point (2, 1). Its place is the grid
    // point less 4, which centres the grid on the origin, and its texture coordinates are the grid
    // point over 8: 2 / 8 and 1 / 8.
    EXPECT_EQ((std::array<float, 5>{corner.x, corner.y, corner.z, corner.u, corner.v}),
              (std::array<float, 5>{-2.0f, -1.5f, -3.0f, 0.25f, 0.125f}));
    // The two triangles share the edge 5-6 and keep strip order, so they wind in opposite
    // directions.
    EXPECT_EQ((std::vector<std::uint32_t>(grid.indices.begin() + 6, grid.indices.begin() + 12)),
              (std::vector<std::uint32_t>{4, 5, 6, 5, 6, 7}));

    // With the floor's entry gone the grid is still built, in zero colour, instead of reading past
    // the list.
    platform.colours.resize(117);
    EXPECT_EQ(buildFloorGrid(platform).vertices[9].colour, (std::array<float, 4>{}));
}

using scene_test::traceOf;
using scene_test::wordOf;

// One draws object goes through every call here. Each call must replace the platforms, tiles and
// car lights of the call before, while the models, which other code fills, stay untouched.
TEST(MenuPlatform, DrawsFromCommands) {
    MenuPlatform glowing;
    glowing.glow.width = glowing.glow.height = 64;
    glowing.glow.levels.emplace_back(64 * 64);
    glowing.tileOffset = 0.5f;
    LightSet lights;
    lights.ambient = {1, 2, 3};

    CallTrace tiles;
    // Sixteen tile commands are one more than a frame keeps. The sixteenth is dropped, and the
    // last kept tile has x 14 plus the platform's offset of 0.5.
    for (std::int32_t i = 0; i < 16; ++i)
        ui::menu::kit::beginCommand(tiles, 0x701, 0).words[1] = wordOf(static_cast<float>(i));
    MenuSceneDraws draws;
    draws.models.push_back({});
    addPlatformDraws(glowing, lights, tiles, draws);
    ASSERT_EQ(draws.tiles.size(), 15u);
    EXPECT_EQ(draws.tiles[14], (std::array<float, 2>{14.5f, 0.0f}));
    EXPECT_EQ(draws.models.size(), 1u); // not the platform's list

    // The 0x706 comes after the 0x702 commands it affects, so the result depends on the whole
    // frame and not on what came before each command. The 0x703 and 0x900 pairs differ in one word
    // each: a 0x703 whose last word is 0 gives no light, nor does a 0x900 naming row 14.
    const CallTrace seated = traceOf({{0x702, {3, wordOf(1.0f), wordOf(2.0f), 0}},
                                      {0x702, {5, wordOf(4.0f), wordOf(5.0f), 0}},
                                      {0x901, {wordOf(7.0f), wordOf(8.0f), wordOf(9.0f), 0}},
                                      {0x703, {6, 0, 0, 1}},
                                      {0x703, {7, 0, 0, 0}},
                                      {0x900, {14, 0, 1, 0}},
                                      {0x900, {2, 0, 1, 0}},
                                      {0x706, {0}},
                                      {0x701, {0, wordOf(1.0f), wordOf(-1.0f), 0}}});
    addPlatformDraws(glowing, lights, seated, draws);
    // A 0x702 gives only y and z, its first word being the row to light, and its platform stands
    // at x 0. A 0x901 gives all three coordinates.
    EXPECT_EQ(draws.platforms, (std::vector<std::array<float, 3>>{{0.0f, 1.0f, 2.0f}, {0.0f, 4.0f, 5.0f}, {7, 8, 9}}));
    ASSERT_EQ(draws.carLights.size(), 3u);
    EXPECT_EQ(draws.carLights[0].row, 3); // the first 0x702 with a 0x706
    EXPECT_EQ(draws.carLights[1].row, 6);
    EXPECT_EQ(draws.carLights[2].row, 2);
    EXPECT_EQ(draws.carLights[0].lights.ambient, lights.ambient);
    EXPECT_EQ(draws.tiles, (std::vector<std::array<float, 2>>{{1.5f, -1.0f}}));

    // No glow: no platforms, the tiles and lights stay; no 0x706: no light from the 0x702.
    MenuPlatform dark;
    const CallTrace unseated = traceOf({{0x702, {3, 0, 0, 0}}, {0x703, {6, 0, 0, 1}}, {0x701, {0}}});
    addPlatformDraws(dark, lights, unseated, draws);
    EXPECT_TRUE(draws.platforms.empty());
    EXPECT_EQ(draws.tiles.size(), 1u);
    ASSERT_EQ(draws.carLights.size(), 1u);
    EXPECT_EQ(draws.carLights[0].row, 6);

    addPlatformDraws(glowing, lights, CallTrace{}, draws);
    EXPECT_TRUE(draws.platforms.empty() && draws.tiles.empty() && draws.carLights.empty());
}

// The glow: a 4-bit picture at the TEX0's blocks, texel (x, y) = (x + y) & 15.
hb::Bytes glowChain() {
    std::vector<std::uint32_t> texels(64 * 64);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) texels[y * 64 + x] = (x + y) & 15;
    std::vector<std::uint32_t> palette(16);
    // Entry k has alpha 8k, at most 120, so widening by 255 / 128 still fits a byte (239). Entry 0
    // is zero in all four channels.
    for (std::uint32_t k = 0; k < 16; ++k) palette[k] = (k * 8) << 24 | k * 0x010101u;
    hb::Bytes gif = test::gs::imageTransfer(0x1A80, 4, test::gs::kPSMT4, 0, 0, 64, 64, texels);
    const hb::Bytes pal = test::gs::paletteTransfer(0x1ED0, palette);
    gif.insert(gif.end(), pal.begin(), pal.end());
    return hb::hudChain(gif);
}

// Two sections, one for each tile mesh. Only the first has enough vertices for a triangle, so the
// loaded platform mesh has exactly 3 vertices.
hb::Bytes tilePack() {
    return hb::pack({hb::stripMesh({{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}}}), hb::stripMesh({{{0, 0, 0, 1}}})});
}

TEST(MenuPlatform, LoadsFromTheDisc) {
    test::SyntheticDisc disc;
    // The height is read from the executable, so it has to be written before the image is taken.
    // It must then reach both the platform and the y of the floor's vertices.
    disc.putFloat(kPlatformHeightAddress, -0.25f);
    disc.setEntry(disc.row().platformBlockPackEntry, tilePack());
    disc.setEntry(disc.row().platformGlowEntry, glowChain());
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    const assets::ExecutableImage image = disc.executableImage();

    auto platform = loadMenuPlatform(*game.value, image, {0x80FFFFFFu, 0x10u});
    ASSERT_TRUE(platform.ok) << platform.error;
    EXPECT_EQ(platform.value.height, -0.25f);
    EXPECT_EQ(platform.value.colours.size(), 2u);
    EXPECT_EQ(platform.value.platformMesh.vertices.size(), 3u);
    EXPECT_EQ(platform.value.floorGrid.vertices[0].y, -0.25f);
    ASSERT_EQ(platform.value.glow.levels.size(), 1u);
    ASSERT_EQ(platform.value.glow.levels[0].size(), 64u * 64u);
    EXPECT_EQ(platform.value.glow.width, 64u);
    // Texel (3, 2) is index 5: alpha 40 widened to 40 * 255 >> 7; texel (15, 1) is index 0, colour 0.
    EXPECT_EQ(platform.value.glow.levels[0][2 * 64 + 3], (40u * 255u >> 7) << 24 | 0x050505u);
    EXPECT_EQ(platform.value.glow.levels[0][1 * 64 + 15], 0u);
}

// Failures are told apart by the start of their text, which names the pack or the tile mesh at
// fault; what follows comes from the reader below and is not pinned.
TEST(MenuPlatform, LoadFailures) {
    struct Case {
        const char* name;
        bool glow;
        hb::Bytes packBytes;
        std::uint32_t packEntry; // 0: the release's
        std::string text;        // the failure's start; empty: loads
    };
    const hb::Bytes oneSection = hb::pack({hb::stripMesh({{}})});
    // The first section is the same as in the one-section pack, so loading gets past mesh 0 and
    // the error names mesh 1.
    const hb::Bytes badMesh = hb::pack({hb::stripMesh({{}}), hb::Bytes{1}});
    Case cases[] = {
        {"an entry past the archive", true, tilePack(), 5000, "the menus' block pack 5000: "},
        {"an empty block pack", true, {}, 0, "the floor tile mesh 0: "},
        {"one section", true, oneSection, 0, "the floor tile mesh 1: "},
        {"a bad second mesh", true, badMesh, 0, "the floor tile mesh 1: "},
        {"no glow still loads", false, tilePack(), 0, ""},
    };
    for (const Case& c : cases) {
        assets::ReleaseRow row = assets::kReleaseTable[0];
        test::SyntheticDisc disc(row);
        disc.putFloat(kPlatformHeightAddress, 1.0f);
        disc.setEntry(row.platformBlockPackEntry, c.packBytes);
        if (c.glow) disc.setEntry(row.platformGlowEntry, glowChain());
        // The entry is changed only after the disc has been filled through the original one, so
        // the disc stays whole and just the row given to the game files points past the archive.
        if (c.packEntry != 0) row.platformBlockPackEntry = c.packEntry;
        auto game = assets::GameFiles::create(disc.fileSystem(), row);
        ASSERT_TRUE(game.ok) << game.error;
        const assets::ExecutableImage image = disc.executableImage();
        const auto platform = loadMenuPlatform(*game.value, image, {});
        if (c.text.empty()) {
            ASSERT_TRUE(platform.ok) << c.name << ": " << platform.error;
            // A missing glow is no failure: the levels stay empty, the state in which the draws
            // leave out the platforms but keep tiles and lights.
            EXPECT_TRUE(platform.value.glow.levels.empty()) << c.name;
        } else {
            ASSERT_FALSE(platform.ok) << c.name;
            // rfind from position 0 can match only at the start, which makes this a prefix check.
            EXPECT_EQ(platform.error.rfind(c.text, 0), 0u) << c.name << ": " << platform.error;
        }
    }
}

} // namespace
} // namespace varnel::host::live
