// The lighting bake over the scene: gathers the course's normals, sun, sky,
// lamps, emitters, material colours, meshes and tunnel weights.

#include "render/rtdata/light_direction.hpp"
#include "render/rtdata/lighting_bake.hpp"
#include "render/rtdata/material_signals.hpp"
#include "render/rtdata/ray_tracing_setup.hpp"
#include "render/scene/scene.hpp"

#include <optional>

namespace varnel::render {

namespace {

// The brightness a material class gets from the course pipeline.
float albedoFactorOf(std::uint8_t materialClass) {
    switch (materialClass) {
        case 1:
        case 4:
        case 6:
        case 7:
        case 8:
            return 0.6f;
        case 5:
        case 9:
            return 0.8f;
        case 10:
        case 11:
            return 0.7f;
        case 12:
        case 13:
            return 1.0f;
        // Classes 0, 2, 3 and 14 end up here, so a texture without deciding evidence, which keeps
        // class 14, is baked at 0.55.
        default:
            return 0.55f;
    }
}

// Fills the sun fields of the bake and the state together, or leaves both untouched when the
// record yields no direction, so sunAtLoad and sunKnown stay false.
void takeSun(RtLightingBake& bake, const sim::LightFacts& light, RtSceneState& state) {
    std::array<float, 4> direction{};
    std::array<float, 4> colour{};
    if (!lightDirectionOf(light, direction, &colour)) return;
    // Stored before the next line overwrites the variable: the state keeps both the record's own
    // direction and the one with its slope limited.
    state.lightRecordDirection = direction;
    direction = sunDirectionOf(direction);
    bake.sunDirection = direction;
    state.sunDirection = direction;
    bake.sunAtLoad = true;
    state.sunKnown = true;
    state.frameLightWanted = true;
    bake.sunColour = sunColourOf({colour[0], colour[1], colour[2]});
}

// The returned strips hold spans, not copies: their positions view the buffers in the caller's
// vector, which must outlive them.
std::vector<StripInput> stripInputsOf(const Scene& scene, std::vector<std::vector<std::array<float, 3>>>& positions) {
    std::vector<StripInput> strips;
    std::size_t count = 0;
    for (const BlockLamps& lamps : scene.blockLamps) count += lamps.blinkingStrips.size();
    positions.reserve(count);
    for (const BlockLamps& lamps : scene.blockLamps)
        for (const BlinkingStrip& strip : lamps.blinkingStrips) {
            auto& own = positions.emplace_back();
            own.reserve(strip.vertices.size());
            for (const SceneVertex& v : strip.vertices) own.push_back(v.position);
            // White remains when the draw state lies outside the table or names no picture in it.
            Rgb colour{1.0f, 1.0f, 1.0f};
            if (strip.drawState < scene.drawStates.size()) {
                const std::uint32_t t = scene.drawStates[strip.drawState].texture;
                if (t != kNone && t < scene.pictures.size()) colour = meanColourOf(scene.pictures[t]);
            }
            strips.push_back({own, strip.indices, colour});
        }
    return strips;
}

} // namespace

std::shared_ptr<RtLightingBake> RtLightingBake::build(Scene& scene, const sim::LightFacts* light, RtSceneState& state,
                                                      std::span<const CourseNodePoint> nodePoints) {
    auto bake = std::make_shared<RtLightingBake>();
    bake->normalStats = courseNormals(scene, kCourseCreaseCosine);

    // Reads courseHasLamps, so the caller must have set it before the bake; with lamps on the
    // course the record is ignored and the sun fields keep their defaults.
    if (light != nullptr && !state.courseHasLamps) takeSun(*bake, *light, state);

    bake->skyAmbient = skyAmbientOf(skyAverageOf(scene.pictures, scene.reflectionSky));

    std::vector<GlowPoint> glows;
    for (const BlockLamps& lamps : scene.blockLamps)
        for (const CourseGlow& glow : lamps.glows) glows.push_back({glow.position, glow.colour});
    StreetLamps street = streetLampsOf(glows);
    bake->streetLamps = std::move(street.grid);
    bake->streetLampsListed = street.listed;

    // Backs the spans in strips, so it has to stay alive until stripEmitters has returned.
    std::vector<std::vector<std::array<float, 3>>> stripPositions;
    const std::vector<StripInput> strips = stripInputsOf(scene, stripPositions);
    StripEmitters emitters = stripEmitters(strips);
    bake->emitterGrid = std::move(emitters.grid);
    bake->emitterTriangles = std::move(emitters.emitterTriangles);

    const std::vector<MaterialSignal> signals = materialSignals(scene);
    const std::size_t states = scene.drawStates.size();
    bake->albedoFactors.assign(states, 0.0f);
    bake->materialAlbedo.assign(states * 4, 0.0f);
    std::vector<std::optional<Rgb>> means(scene.pictures.size());
    // Each draw state gets two results: a factor that is zeroed for some draws, and an albedo that
    // is filled in for every state.
    for (std::size_t i = 0; i < states; ++i) {
        const DrawState& drawn = scene.drawStates[i];
        const std::uint32_t t = drawn.texture;
        const bool named = t != kNone && t < scene.pictures.size();
        std::uint8_t materialClass = 14;
        // Kind 0 means no draw gave evidence, and such a texture keeps the mixed class 14.
        if (named && t < signals.size() && signals[t].kind != 0) materialClass = signals[t].materialClass;
        const float factor = albedoFactorOf(materialClass);
        // Billboards, decals and untextured states keep the factor 0 from the assign above, though
        // their albedo below is still written.
        if (t != kNone && drawn.billboard == 0 && drawn.decal == 0) bake->albedoFactors[i] = factor;
        // A state without a picture keeps this grey as it is, not scaled by the factor.
        Rgb colour{0.3f, 0.3f, 0.3f};
        if (named) {
            // Averaged on first use and kept, since several draw states can name the same picture.
            if (!means[t]) means[t] = meanColourOf(scene.pictures[t]);
            // For example, a mean red of 0.5 on a class 5 texture gives 0.5 x 0.8 = 0.4.
            colour = {(*means[t])[0] * factor, (*means[t])[1] * factor, (*means[t])[2] * factor};
        }
        for (int c = 0; c < 3; ++c) bake->materialAlbedo[i * 4 + c] = colour[c];
    }

    for (const BlockLamps& lamps : scene.blockLamps) {
        bake->glares += lamps.glares.size();
        for (const BlinkingStrip& strip : lamps.blinkingStrips) {
            ++bake->stripBatches;
            // Whole triangles only: 7 indices count as 2, and the leftover index is dropped.
            bake->stripTriangles += strip.indices.size() / 3;
        }
    }

    std::vector<bool> seen(scene.meshes.size(), false);
    for (const auto& block : scene.blockPasses)
        for (const CoursePass& pass : block) {
            // The range test comes first because it guards the lookup in seen. A mesh drawn by
            // several passes is listed once, at its first appearance, which keeps courseMeshes and
            // courseMeshVertexCounts parallel.
            if (pass.mesh >= scene.meshes.size() || seen[pass.mesh]) continue;
            seen[pass.mesh] = true;
            bake->courseMeshes.push_back(pass.mesh);
            bake->courseMeshVertexCounts.push_back(static_cast<std::uint32_t>(scene.meshes[pass.mesh].vertices.size()));
        }

    // Needs takeSun to have run: without a sun from the record, or without node points,
    // tunnelWeights stays empty.
    if (!nodePoints.empty() && bake->sunAtLoad) {
        std::vector<std::vector<std::array<float, 3>>> positions;
        positions.reserve(bake->courseMeshes.size());
        // Walks courseMeshes in order, so the weights at index i belong to the mesh at
        // courseMeshes[i].
        for (std::uint32_t mesh : bake->courseMeshes) {
            auto& own = positions.emplace_back();
            own.reserve(scene.meshes[mesh].vertices.size());
            for (const SceneVertex& v : scene.meshes[mesh].vertices) own.push_back(v.position);
        }
        std::vector<std::span<const std::array<float, 3>>> views(positions.begin(), positions.end());
        std::vector<NodePoint> points;
        points.reserve(nodePoints.size());
        // Node order is kept, because a point's tunnel share is taken from its neighbours in the
        // sequence.
        for (const CourseNodePoint& p : nodePoints) points.push_back({{p.x, p.y, p.z}, p.inTunnel != 0});
        bake->tunnelWeights = tunnelWeightsOf(views, points);
    }
    return bake;
}

} // namespace varnel::render
