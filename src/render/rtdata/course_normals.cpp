/*
 * Computes vertex normals in stages that pass plain index arrays along: meshes are joined into one
 * vertex numbering, triangles are gathered once each, equal positions are welded, and the faces
 * around each position are sorted into smoothing groups. Each vertex then takes the direction of
 * one group. A corner number, triangle times 3 plus 0, 1 or 2, ties the later stages together. The
 * Scene overload only gathers input for the span version and writes its results back. Groups form
 * in encounter order, so the order of passes and draws can affect the result.
 */
#include "render/rtdata/course_normals.hpp"

#include "render/scene/scene.hpp"

#include <bit>
#include <cmath>
#include <unordered_map>

namespace varnel::render {

namespace {

using Vec = std::array<float, 3>;

// Compares bits, not values: 0.0 and -0.0 are different positions, and equality agrees with the
// hash, which reads the same bits.
struct PositionKey {
    std::uint32_t bits[3];
    bool operator==(const PositionKey& o) const {
        return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2];
    }
};

// Mixes the three words in order, then folds high bits into the low ones. A collision costs only
// time, since the key comparison still decides.
struct PositionHash {
    std::size_t operator()(const PositionKey& k) const {
        std::uint64_t h = 0xcbf29ce484222325ULL;
        for (std::uint32_t b : k.bits) h = (h ^ b) * 0x100000001b3ULL;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

float length(const Vec& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
float dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The normal is a running sum of unnormalised face normals, so large faces pull harder than small
// ones, and its length must be divided out before any angle test.
struct Group {
    Vec normal{};
    float weight = 0.0f;
};

} // namespace

CourseNormals courseNormals(std::span<const NormalMesh> meshes, std::span<const NormalPass> passes,
                            float creaseCosine) {
    CourseNormals out;
    CourseNormalStats& stats = out.stats;

    // 1-2: the meshes met, their bases in one numbering, and the positions.
    constexpr std::uint32_t kUnlisted = 0xFFFFFFFFu;
    std::vector<std::uint32_t> base(meshes.size(), kUnlisted);
    std::vector<std::uint32_t> listed;
    std::vector<Vec> positions;
    std::vector<std::uint32_t> meshOf;
    for (const NormalPass& pass : passes) {
        // A mesh named by several passes adds its vertices once. If mesh 2 with four vertices
        // comes first and mesh 0 next, their bases are 0 and 4.
        if (pass.mesh >= meshes.size() || base[pass.mesh] != kUnlisted) continue;
        base[pass.mesh] = static_cast<std::uint32_t>(positions.size());
        listed.push_back(pass.mesh);
        for (const Vec& p : meshes[pass.mesh].positions) {
            positions.push_back(p);
            meshOf.push_back(pass.mesh);
        }
    }
    const auto vertexCount = static_cast<std::uint32_t>(positions.size());
    stats.vertices = vertexCount;

    // 3: the triangles, each triangle number of a mesh taken once.
    std::vector<std::vector<bool>> taken(meshes.size());
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (const NormalPass& pass : passes) {
        if (pass.mesh >= meshes.size()) continue;
        const NormalMesh& mesh = meshes[pass.mesh];
        std::vector<bool>& marks = taken[pass.mesh];
        // The extra mark keeps the list non-empty even for a mesh without indices, so empty()
        // means that the mesh has not been visited yet.
        if (marks.empty()) marks.resize(mesh.indices.size() / 3 + 1, false);
        for (const NormalDraw& draw : pass.draws) {
            if (draw.indexCount < 3 || draw.billboard) continue;
            // Added in 64 bits so that a large first index plus count cannot wrap round.
            const std::uint64_t end = std::uint64_t{draw.firstIndex} + draw.indexCount;
            // Stops at the end of the draw or of the mesh's indices, whichever comes first, and
            // drops an incomplete last triangle: first index 6 with count 7 ends at 13 and yields
            // the triangles at 6 and 9.
            for (std::uint64_t j = draw.firstIndex; j + 2 < end && j + 2 < mesh.indices.size(); j += 3) {
                const std::uint64_t number = j / 3;
                // A triangle drawn again by another draw or pass is skipped, or its face would
                // count twice in the sums.
                if (marks[number]) continue;
                marks[number] = true;
                const std::uint32_t b = base[pass.mesh];
                triangles.push_back({mesh.indices[j] + b, mesh.indices[j + 1] + b, mesh.indices[j + 2] + b});
            }
        }
    }
    stats.triangles = triangles.size();

    // 4: welding, bit for bit.
    std::unordered_map<PositionKey, std::uint32_t, PositionHash> ids;
    std::vector<std::uint32_t> weld(vertexCount);
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        const PositionKey key{{std::bit_cast<std::uint32_t>(positions[v][0]),
                               std::bit_cast<std::uint32_t>(positions[v][1]),
                               std::bit_cast<std::uint32_t>(positions[v][2])}};
        // The map's size before insertion is the next free number. A position seen before keeps
        // its first number, because emplace does not replace an entry.
        weld[v] = ids.emplace(key, static_cast<std::uint32_t>(ids.size())).first->second;
    }
    stats.weldedPositions = ids.size();

    // 5: face normals, and each welded position's corners in triangle order.
    std::vector<Vec> face(triangles.size());
    std::vector<float> faceLength(triangles.size(), 0.0f);
    std::vector<bool> usable(triangles.size(), false);
    // Corners are filed twice: by welded position to form groups across meshes, and by original
    // vertex to choose among those groups later.
    std::vector<std::vector<std::uint32_t>> cornersAt(ids.size());
    std::vector<std::vector<std::uint32_t>> cornersOf(vertexCount);
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const auto& tri = triangles[t];
        if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount) continue;
        const Vec& a = positions[tri[0]];
        const Vec& b = positions[tri[1]];
        const Vec& c = positions[tri[2]];
        const Vec e1 = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const Vec e2 = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of two edges; its length is twice the triangle's area, which supplies
        // the area weighting.
        const Vec n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float l = length(n);
        // The negated test rejects NaN lengths as well as tiny ones. Such a triangle files no
        // corners and so influences no group.
        if (!(l > 1e-9f)) {
            ++stats.degenerateTriangles;
            continue;
        }
        face[t] = n;
        faceLength[t] = l;
        usable[t] = true;
        for (std::uint32_t k = 0; k < 3; ++k) {
            // Dividing by 3 gives the triangle back: triangle 4, corner 2 is 14, and 14 / 3 is 4.
            const auto corner = static_cast<std::uint32_t>(t * 3 + k);
            cornersAt[weld[tri[k]]].push_back(corner);
            cornersOf[tri[k]].push_back(corner);
        }
    }

    // 6: smoothing groups per welded position.
    std::vector<Group> groups;
    std::vector<std::uint32_t> groupOf(triangles.size() * 3, 0);
    for (const std::vector<std::uint32_t>& corners : cornersAt) {
        // Only groups from here on belong to the current position, so faces at different positions
        // never share one.
        const auto firstGroup = static_cast<std::uint32_t>(groups.size());
        for (std::uint32_t corner : corners) {
            const Vec& n = face[corner / 3];
            const float l = faceLength[corner / 3];
            std::uint32_t chosen = 0xFFFFFFFFu;
            float sign = 1.0f;
            for (auto g = firstGroup; g < groups.size(); ++g) {
                const float d = dot(groups[g].normal, n);
                // The absolute value ignores winding. With a crease cosine of 0.5, a group at (0,
                // 0, 1) meeting a face of (0, 0, -2) gives 2 / (1 * 2) = 1, so the face joins with
                // sign -1 and the sum becomes (0, 0, 3) instead of partly cancelling.
                if (std::fabs(d) / (length(groups[g].normal) * l) >= creaseCosine) {
                    chosen = g;
                    sign = d < 0.0f ? -1.0f : 1.0f;
                    // The first group that fits is taken, not the closest one.
                    break;
                }
            }
            // The first face of a group sets which way its normal points; later faces are flipped
            // to agree.
            if (chosen == 0xFFFFFFFFu) {
                chosen = static_cast<std::uint32_t>(groups.size());
                groups.push_back(Group{});
            }
            for (int c = 0; c < 3; ++c) groups[chosen].normal[c] += sign * n[c];
            groups[chosen].weight += l;
            groupOf[corner] = chosen;
        }
        if (groups.size() - firstGroup > 1) ++stats.creaseSplits;
    }

    // 7-8: each vertex takes its heaviest group; every vertex a triangle names is written.
    std::vector<bool> named(vertexCount, false);
    // Degenerate triangles count here too, so a vertex used only by them is still written, with a
    // zero normal.
    for (const auto& tri : triangles)
        for (std::uint32_t v : tri)
            if (v < vertexCount) named[v] = true;
    std::vector<std::pair<std::uint32_t, float>> sums;
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        sums.clear();
        for (std::uint32_t corner : cornersOf[v]) {
            const std::uint32_t g = groupOf[corner];
            bool found = false;
            for (auto& [group, sum] : sums)
                if (group == g) {
                    // Weighs the group by this vertex's own faces only, not by all the faces
                    // welded at the position.
                    sum += faceLength[corner / 3];
                    found = true;
                }
            if (!found) sums.emplace_back(g, faceLength[corner / 3]);
        }
        if (sums.size() > 1) ++stats.straddlingVertices;
        Vec normal = {0.0f, 0.0f, 0.0f};
        if (!sums.empty()) {
            std::size_t best = 0;
            // The strict comparison keeps the group met first when two weigh the same.
            for (std::size_t k = 1; k < sums.size(); ++k)
                if (sums[k].second > sums[best].second) best = k;
            const Vec& g = groups[sums[best].first].normal;
            const float l = length(g);
            if (l != 0.0f) normal = {g[0] / l, g[1] / l, g[2] / l};
        }
        // Subtracting the base returns to the mesh's own numbering: vertex 6 of a mesh based at 4
        // is its vertex 2.
        if (named[v]) out.normals.push_back({meshOf[v], v - base[meshOf[v]], normal});
    }
    return out;
}

CourseNormalStats courseNormals(Scene& scene, float creaseCosine) {
    // Positions are copied out only for the meshes the course names.
    std::vector<std::vector<Vec>> positions(scene.meshes.size());
    std::vector<NormalMesh> meshes(scene.meshes.size());
    std::vector<std::vector<NormalDraw>> draws;
    draws.reserve(scene.blockPasses.size() * 2);
    std::vector<NormalPass> passes;
    for (const auto& block : scene.blockPasses)
        for (const CoursePass& pass : block) {
            std::vector<NormalDraw>& own = draws.emplace_back();
            for (const PassDraw& draw : pass.draws) {
                // A draw state outside the scene's table counts as not a billboard, so its
                // triangles are included.
                const bool billboard =
                    draw.drawState < scene.drawStates.size() && scene.drawStates[draw.drawState].billboard != 0;
                own.push_back({draw.firstIndex, draw.indexCount, billboard});
            }
            // The pass views own's storage, so every draw must be added before this point; a later
            // push_back could move the storage and leave the view dangling.
            passes.push_back({pass.mesh, own});
            // The pass is already listed by now, so a mesh used again skips only the copying. A
            // mesh number out of range is passed on, and the span version ignores it.
            if (pass.mesh >= scene.meshes.size() || !positions[pass.mesh].empty()) continue;
            const SceneMesh& mesh = scene.meshes[pass.mesh];
            positions[pass.mesh].reserve(mesh.vertices.size());
            for (const SceneVertex& v : mesh.vertices) positions[pass.mesh].push_back(v.position);
            meshes[pass.mesh] = {positions[pass.mesh], mesh.indices};
        }
    const CourseNormals made = courseNormals(meshes, passes, creaseCosine);
    // Replaces the whole offset, and happens only after all normals are computed.
    for (const VertexNormal& n : made.normals) scene.meshes[n.mesh].vertices[n.vertex].offset = n.normal;
    return made.stats;
}

} // namespace varnel::render
