// The ray-tracing geometry table over small hand-made scenes: which draws
// become ranges, how rows share their lists, the car slots and levels, the
// instance capacity and the row keys.
#include "render/rtdata/geometry_table.hpp"

#include <gtest/gtest.h>

namespace varnel::render {
namespace {

// Draw states 0 plain, 1 blended, 2 billboard, 3 alpha-tested, 4 blended and alpha-tested.
Scene stateScene() {
    Scene scene;
    scene.drawStates.resize(5);
    scene.drawStates[1].blend = 1;
    scene.drawStates[2].billboard = 1;
    scene.drawStates[3].alphaTest = 1;
    scene.drawStates[4].blend = 1;
    scene.drawStates[4].alphaTest = 1;
    for (int m = 0; m < 3; ++m) {
        SceneMesh mesh;
        mesh.vertices.resize(10 + m);
        mesh.indices.assign(30, 0);
        scene.meshes.push_back(std::move(mesh));
    }
    return scene;
}

PassDraw draw(std::uint32_t first, std::uint32_t count, std::uint32_t state, std::uint8_t colourType = 0) {
    PassDraw d;
    d.firstIndex = first;
    d.indexCount = count;
    d.drawState = state;
    d.tableColourType = colourType;
    return d;
}

CarDraw carDraw(std::uint8_t kind, std::uint8_t index, std::uint32_t mesh, std::uint32_t state) {
    CarDraw d;
    d.transformKind = kind;
    d.transformIndex = index;
    d.pass.mesh = mesh;
    d.pass.draws = {draw(0, 3, state)};
    return d;
}

TEST(GeometryTable, RowKeysPlaceEachFieldInItsBytes) {
    const std::uint64_t key = rtRowKey(1, 3, 4, 2);
    EXPECT_EQ(key >> 56, 1u);
    EXPECT_EQ((key >> 48) & 0xFF, 2u);
    EXPECT_EQ((key >> 32) & 0xFFFF, 3u);
    EXPECT_EQ((key >> 16) & 0xFFFF, 0u);
    EXPECT_EQ(key & 0xFFFF, 4u);
    EXPECT_EQ(rtRowKey(0xFF, 0xFFFF, 0xFFFF, 0xFF), 0xFFFFFFFF0000FFFFull);
}

TEST(GeometryTable, TheCourseTakesItsTraceableDraws) {
    Scene scene = stateScene();
    PassDraw glass = draw(3, 3, 0);
    glass.windowGlass = 1;
    CoursePass first{0, {draw(0, 6, 0, 7), draw(6, 3, 1), draw(9, 3, 2), glass, draw(12, 2, 0), draw(15, 3, 3, 2)}};
    CoursePass second{9, {draw(0, 3, 0)}}; // no such mesh: skipped with its draws
    CoursePass third{1, {draw(3, 4, 4)}};  // blended: not traced on the course
    scene.blockPasses.push_back({first, second});
    scene.blockPasses.push_back({third, CoursePass{2, {draw(0, 3, 3)}}});
    const RtGeometryTable table = rtGeometryTable(scene, 1);
    ASSERT_EQ(table.find(0, 0, 0, 0), std::optional<std::uint32_t>(0));
    ASSERT_EQ(table.rows.size(), 1u);
    const std::vector<RtGeometry> expected = {
        {0, 0, 6, 10, 1}, {0, 15, 3, 10, 0}, {2, 0, 3, 12, 0}}; // alpha-tested without blending is not opaque
    EXPECT_EQ(table.geometries.at(0), expected);
    const std::vector<RtMaterialRow> materials = {{0, 0, 0, 7}, {0, 15, 3, 2}, {2, 0, 3, 0}};
    EXPECT_EQ(table.materials, materials);
    EXPECT_EQ(table.instanceCapacity, 1u);

    // A draw state outside the table names nothing to trace.
    Scene stray = stateScene();
    stray.blockPasses.push_back({CoursePass{0, {draw(0, 3, 99), draw(3, 3, 0)}}, CoursePass{}});
    const RtGeometryTable strayTable = rtGeometryTable(stray, 1);
    ASSERT_EQ(strayTable.geometries.size(), 1u);
    EXPECT_EQ(strayTable.geometries[0], (std::vector<RtGeometry>{{0, 3, 3, 10, 1}}));

    // A course of nothing traceable has no row.
    Scene blank = stateScene();
    blank.blockPasses.push_back({CoursePass{0, {draw(0, 3, 1), draw(3, 3, 2), glass, draw(6, 2, 0)}}, CoursePass{}});
    EXPECT_FALSE(rtGeometryTable(blank, 1).find(0, 0, 0, 0));
}

TEST(GeometryTable, EqualListsShareOneStructure) {
    Scene scene = stateScene();
    const CoursePass part{1, {draw(0, 3, 0), draw(3, 3, 1)}}; // props take blended draws
    scene.propParts = {part, part, CoursePass{1, {draw(0, 3, 0)}}, CoursePass{0, {draw(0, 3, 2)}}};
    scene.propPlacements.resize(7);
    const RtGeometryTable table = rtGeometryTable(scene, 1);
    ASSERT_EQ(table.rows.size(), 3u); // the billboard-only part has no row
    EXPECT_FALSE(table.find(2, 3, 0, 0));
    EXPECT_EQ(table.find(2, 0, 0, 0), std::optional<std::uint32_t>(0));
    EXPECT_EQ(table.find(2, 1, 0, 0), std::optional<std::uint32_t>(1));
    EXPECT_EQ(table.rows[0].geometryList, table.rows[1].geometryList);
    // A shorter list is a structure of its own; materials are stored per row.
    EXPECT_NE(table.rows[2].geometryList, table.rows[0].geometryList);
    EXPECT_EQ(table.geometries.size(), 2u);
    EXPECT_EQ(table.materials.size(), 5u);
    EXPECT_EQ(table.rows[1].firstMaterial, 2u);
    EXPECT_EQ(table.rows[2].firstMaterial, 4u);
    EXPECT_EQ(table.instanceCapacity, 7u + 1u);

    // One present scenery type adds 321 instead of 1; its parts are rows.
    scene.sceneryTypes.resize(kSceneryTypes);
    scene.sceneryTypes[4].present = true;
    scene.sceneryTypes[4].draws.resize(2);
    scene.sceneryTypes[4].draws[1].pass = part;
    const RtGeometryTable withScenery = rtGeometryTable(scene, 1);
    EXPECT_EQ(withScenery.instanceCapacity, 7u + 321u);
    EXPECT_FALSE(withScenery.find(3, 4, 0, 0));
    const auto sceneryRow = withScenery.find(3, 4, 1, 0);
    ASSERT_TRUE(sceneryRow);
    EXPECT_EQ(withScenery.rows[*sceneryRow].geometryList, withScenery.rows[0].geometryList);
}

TEST(GeometryTable, CarSlotsAndLevels) {
    Scene scene = stateScene();
    CarSet car;
    for (std::uint32_t level = 0; level < kCarLevelCount; ++level) {
        auto& draws = car.levels[level];
        draws.push_back(carDraw(0, 0, 0, 0)); // body: slot 0
        draws.push_back(carDraw(1, 2, 1, 0)); // slot 3
        draws.push_back(carDraw(3, 1, 2, 1)); // a hinge: slot 10, blended draws taken
        draws.push_back(carDraw(7, 0, 1, 0)); // another kind: slot 0
        CarDraw glass = carDraw(2, 0, 0, 0);
        glass.flag = 1;
        draws.push_back(glass);
        CarDraw mode = carDraw(2, 1, 0, 0);
        mode.drawMode = 2;
        draws.push_back(mode);
        if (level == 0) draws.push_back(carDraw(2, 3, 0, 2)); // slot 8 holds only a billboard: counted, no row
        draws.push_back(carDraw(3, 4, 0, 0));                 // a hinge past the two slots: no slot at all
    }
    scene.carSets.push_back(car);
    scene.carSets.push_back(CarSet{});

    struct Case {
        std::int32_t asked;
        std::uint32_t levels;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{9, 5}}) {
        const RtGeometryTable table = rtGeometryTable(scene, c.asked);
        EXPECT_EQ(table.rows.size(), 3u * c.levels) << c.asked;
        for (std::uint8_t level = 0; level < 6; ++level) {
            const bool wanted = level < c.levels;
            EXPECT_EQ(table.find(1, 0, 0, level).has_value(), wanted) << c.asked << " level " << int(level);
            EXPECT_EQ(table.find(1, 0, 3, level).has_value(), wanted);
            EXPECT_EQ(table.find(1, 0, 10, level).has_value(), wanted);
            EXPECT_FALSE(table.find(1, 0, 8, level));
            EXPECT_FALSE(table.find(1, 0, 5, level));
        }
        // The body slot: the body draw, then the draw of an unknown kind.
        const RtGeometryRow& body = table.rows[*table.find(1, 0, 0, 0)];
        ASSERT_EQ(table.geometries[body.geometryList].size(), 2u);
        EXPECT_EQ(table.geometries[body.geometryList][1].mesh, 1u);
        // Four slots at level 0 (one of them empty of ranges); the second car has none.
        EXPECT_EQ(table.instanceCapacity, 4u + 1u) << c.asked;
        // Every level draws the same ranges: one list per slot.
        EXPECT_EQ(table.geometries.size(), 3u);
    }
}

} // namespace
} // namespace varnel::render
