#pragma once
// Normals for the course's vertices, which the game's course geometry lacks:
// smoothed across triangles that share a position bit for bit (even across
// meshes), with a crease where neighbouring faces meet at a wider angle than
// the crease cosine allows.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::render {

struct Scene;

struct CourseNormalStats {
    std::uint64_t vertices = 0;
    std::uint64_t weldedPositions = 0;
    std::uint64_t creaseSplits = 0;
    std::uint64_t straddlingVertices = 0;
    std::uint64_t triangles = 0;
    std::uint64_t degenerateTriangles = 0;
};

// A mesh as the normals read it: each vertex's position, and its
// triangle-list indices.
struct NormalMesh {
    std::span<const std::array<float, 3>> positions;
    std::span<const std::uint32_t> indices;
};

struct NormalDraw {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    bool billboard = false; // billboards keep their corner offsets
};

// One course pass: its mesh (an index into the meshes) and its draws in order.
struct NormalPass {
    std::uint32_t mesh = 0;
    std::span<const NormalDraw> draws;
};

// The normal of one vertex that a course triangle names.
struct VertexNormal {
    std::uint32_t mesh = 0;
    std::uint32_t vertex = 0;
    std::array<float, 3> normal{};
};

struct CourseNormals {
    CourseNormalStats stats;
    std::vector<VertexNormal> normals; // in the running vertex order of the meshes met
};

// The passes in course order (every block's pass 0, then its pass 1).
CourseNormals courseNormals(std::span<const NormalMesh> meshes, std::span<const NormalPass> passes, float creaseCosine);

// The same over the scene's course blocks (pass 0, then pass 1 of each): the
// normal of every vertex a course triangle names is written into its
// vertex's offset; other vertices keep theirs.
CourseNormalStats courseNormals(Scene& scene, float creaseCosine);

} // namespace varnel::render
