/*
 * Builds the scenes and command streams that the execute tests draw, and turns a colour read-back
 * into bytes that can be compared. A test takes a scene, fills a stream for it and adds draws,
 * which refer to meshes, draw states and transforms by index, so the order in which the scenes
 * append these matters to the callers. plainStream resets the transforms and rows of a stream,
 * while cameraStream only appends and needs a fresh one. Both put the identity at transform 0,
 * which draws without a placement of their own use.
 */
#include "execute_fixtures.hpp"

#include "core/hash.hpp"
#include "rhi/cpu/kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace varnel::render::fixtures {

namespace {

using Vec3 = std::array<float, 3>;

// The vector must not be zero: its length is the divisor.
Vec3 normalised(Vec3 v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}
Vec3 cross(Vec3 a, Vec3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
float dot(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A camera at `eye` looking at `at` (+y is down): view x projection for row
// vectors, reversed depth.
Matrix16 cameraClip(Vec3 eye, Vec3 at, std::uint32_t kW, std::uint32_t kH) {
    // The three axes are forward, right and down. The right axis comes from crossing +y with
    // forward, so a camera looking straight up or down has no right axis and is not supported, nor
    // is an eye that equals its target.
    const Vec3 r2 = normalised({at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]});
    const Vec3 r0 = normalised(cross({0, 1, 0}, r2));
    const Vec3 r1 = cross(r2, r0);
    // The horizontal scale makes up for the picture's shape: at 320 x 224 it is 1.6 * 224 / 320 =
    // 1.12.
    const float n = 8.0f, f = 32000.0f, sy = 1.6f, sx = sy * static_cast<float>(kH) / static_cast<float>(kW);
    // Depth is (z * ds + off) / z, which gives 1 at the near distance of 8 and 0 at the far
    // distance of 32000.
    const float ds = -n / (f - n), off = n * f / (f - n);
    Matrix16 view{r0[0], r1[0], r2[0], 0, r0[1],         r1[1],         r2[1],         0,
                  r0[2], r1[2], r2[2], 0, -dot(eye, r0), -dot(eye, r1), -dot(eye, r2), 1};
    // The minus before sy turns the downward y of the world into the upward y of clip space, and
    // the 1 in the third row copies the view depth into w for the divide.
    const Matrix16 projection{sx, 0, 0, 0, 0, -sy, 0, 0, 0, 0, ds, 1, 0, 0, off, 0};
    Matrix16 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum = sum + view[r * 4 + k] * projection[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    return out;
}

} // namespace

// Gives other files the camera above, which is local to this one.
Matrix16 lookAtClip(const std::array<float, 3>& eye, const std::array<float, 3>& at, std::uint32_t width,
                    std::uint32_t height) {
    return cameraClip(eye, at, width, height);
}

void cameraStream(const Scene& scene, CommandStream& s, std::uint32_t kW, std::uint32_t kH) {
    Matrix16 identity{};
    for (int i = 0; i < 4; ++i) identity[static_cast<std::size_t>(i * 5)] = 1.0f;
    StreamCamera& c = s.camera;
    // World units are sixteenths of a metre: 30 metres up, 150 out from the
    // ring's centre, looking across it.
    const Vec3 eye{0.0f, -480.0f, -2400.0f};
    // The current, steady and previous matrices are all equal, so the camera itself adds neither
    // jitter nor motion.
    c.clip = c.clipSteady = c.previousClipSteady = cameraClip(eye, {0.0f, 0.0f, 640.0f}, kW, kH);
    // The sky's camera keeps only the eye's height, divided by 512: -480 becomes -0.9375.
    c.skyClip = c.skyClipSteady = c.previousSkyClipSteady =
        cameraClip({0.0f, eye[1] / 512.0f, 0.0f}, {0, 0, 190.0f}, kW, kH);
    c.outputWidth = kW;
    c.outputHeight = kH;
    c.fogColour = 0x00D0A070u;
    c.fogRecord = {c.fogColour, 0, 0, 0};
    // This has to be the first transform in the stream, because the sky and course draws below
    // name transform 0.
    s.transforms.push_back({identity, identity});
    s.litConstants.push_back({});
    // Copies each draw of a pass into one row of the stream. The draw state's index becomes the
    // command's material.
    const auto draws = [&](std::size_t row, const CoursePass& pass, std::uint32_t transform) {
        for (const PassDraw& d : pass.draws) {
            DrawCommand command;
            command.mesh = static_cast<std::int32_t>(pass.mesh);
            command.firstIndex = d.firstIndex;
            command.indexCount = d.indexCount;
            command.material = static_cast<std::int32_t>(d.drawState);
            command.transform = transform;
            s.rows[row].push_back(command);
        }
    };
    for (const CoursePass& p : scene.skyPasses) draws(0, p, 0);
    for (const auto& block : scene.blockPasses) {
        draws(1, block[0], 0);
        draws(2, block[1], 0);
    }
    for (const PropPlacement& place : scene.propPlacements) {
        // A placement whose kind has no parts is left out, as its index would run past the end of
        // propParts.
        if (place.kind >= scene.propParts.size()) continue;
        Matrix16 m{};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) m[static_cast<std::size_t>(r * 4 + k)] = place.transform[r][k];
        // The transform is pushed once for a placement and shared by all its draws. Both matrices
        // of the pair are the same, so the prop stands still.
        draws(6, scene.propParts[place.kind], s.pushTransform({m, m}));
    }
}

Scene quadScene() {
    Scene scene;
    SceneMesh mesh;
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& c : corners) {
        SceneVertex v;
        v.position = {c[0], c[1], 0.5f};
        v.colour = {1.0f, 1.0f, 1.0f, 1.0f};
        // v runs against y, so the corner at y = 0.5, the top of the screen, gets v = 0, the first
        // row of texels.
        v.uv = {c[0] + 0.5f, 0.5f - c[1]};
        mesh.vertices.push_back(v);
    }
    mesh.indices = {0, 1, 2, 0, 2, 3};
    scene.meshes.push_back(mesh);

    // The draw states are used by index: 0 is opaque, 1 blends and 2 is textured. Tests append
    // their own from 3 on, so a state added here would shift theirs.
    DrawState opaque;
    opaque.depthFunction = 5;
    opaque.depthWrite = 1;
    opaque.colourWrite = 1;
    opaque.alphaMark = 1;
    opaque.alphaWrite = 1;
    scene.drawStates.push_back(opaque);
    DrawState blend = opaque;
    blend.alphaMark = 0;
    blend.blend = 1;
    blend.blendB = 1;
    blend.blendD = 1;
    scene.drawStates.push_back(blend);
    // Copied from the opaque state, not from the blending one. Texture 0 is the picture added
    // below.
    DrawState textured = opaque;
    textured.texture = 0;
    scene.drawStates.push_back(textured);

    SceneTexture t;
    SceneTextureLevel level;
    level.width = 2;
    level.height = 2;
    // Red is in the lowest byte, so the texels are red and green in the first row, blue and white
    // in the second.
    level.texels = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    t.levels.push_back(level);
    scene.pictures.push_back(t);
    return scene;
}

// Adds a part of 2 rows by 4 columns of squares as mesh 1, after the quad. No vertices are shared,
// so 8 squares of 6 make 48 vertices and indices, the count the draw below names.
Scene carPartScene() {
    Scene scene = quadScene();
    SceneMesh part;
    for (std::uint32_t row = 0; row < 2; ++row)
        for (std::uint32_t column = 0; column < 4; ++column) {
            const float x0 = -0.6f + 0.3f * static_cast<float>(column), x1 = x0 + 0.3f;
            const float y0 = -0.5f + 0.5f * static_cast<float>(row), y1 = y0 + 0.5f;
            const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
            for (const auto& c : corners) {
                SceneVertex v;
                v.position = {c[0], c[1], 0.6f};
                // Alpha depends on the row alone: 1 in the first, 0.5 in the second, so half the
                // part is opaque. Red rises from 0.25 to 0.75 over the columns.
                v.colour = {0.25f + 0.5f * static_cast<float>(column) / 3.0f, 0.5f, 0.75f, row == 0 ? 1.0f : 0.5f};
                part.indices.push_back(static_cast<std::uint32_t>(part.vertices.size()));
                part.vertices.push_back(v);
            }
        }
    scene.meshes.push_back(part);
    CarSet car;
    CarDraw body;
    body.pass.mesh = 1;
    // First index 0, 48 indices, draw state 1, the blending one.
    body.pass.draws = {PassDraw{0, 48, 1}};
    car.levels[0] = {body};
    scene.carSets.push_back(car);
    return scene;
}

// Identity matrices let vertex positions serve as clip positions. Only the transforms and rows are
// emptied; other lists in the stream, such as litConstants, keep what they had.
void plainStream(CommandStream& stream, std::uint32_t width, std::uint32_t height) {
    Matrix16 identity{};
    for (int i = 0; i < 4; ++i) identity[static_cast<std::size_t>(i * 5)] = 1.0f;
    StreamCamera& c = stream.camera;
    c.clip = c.clipSteady = c.previousClipSteady = identity;
    c.skyClip = c.skyClipSteady = c.previousSkyClipSteady = identity;
    c.outputWidth = width;
    c.outputHeight = height;
    c.fogColour = 0x00C08040u;
    c.fogRecord = {0x00C08040u, 0, 0, 0};
    stream.transforms.clear();
    stream.transforms.push_back({identity, identity});
    for (auto& row : stream.rows) row.clear();
}

ScenePicture sceneColourPicture(const std::vector<std::uint8_t>& halves) {
    ScenePicture p;
    // Two bytes of half float become one byte, for alpha as for the colours.
    p.rgba.resize(halves.size() / 2);
    for (std::size_t i = 0; i < p.rgba.size(); ++i) {
        std::uint16_t h;
        std::memcpy(&h, &halves[i * 2], 2);
        // Values outside 0 to 1 are cut off before rounding, so 1.5 and 1.0 both give 255, and the
        // digest below cannot tell them apart.
        const float v = std::clamp(rhi::cpu::floatFromHalf(h), 0.0f, 1.0f);
        p.rgba[i] = static_cast<std::uint8_t>(std::lround(v * 255.0f));
    }
    p.digest = core::fnv1a64(p.rgba, core::kFnv1a64Basis);
    return p;
}

// Draws both triangles of mesh 0, the quad. The material is an index into the scene's draw states.
DrawCommand quadDraw(std::int32_t material) {
    DrawCommand c;
    c.mesh = 0;
    c.firstIndex = 0;
    c.indexCount = 6;
    c.material = material;
    return c;
}

} // namespace varnel::render::fixtures
