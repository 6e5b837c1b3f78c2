// The props file's parts as passes and the placed props with their transforms.

#include "core/maths.hpp"
#include "render/scene/scene_stages.hpp"

namespace varnel::render {

using core::Done;
using core::Outcome;

namespace {

bool acceptedKind(std::uint32_t kind) { return kind <= 7 || kind == 12 || kind == 20 || kind == 21; }

bool keyIsZero(const assets::TextureKey& key) { return key == assets::TextureKey{}; }

} // namespace

Outcome<std::vector<std::uint32_t>> propPartTextures(const assets::ModelPart& part, const CourseTextureTable& table,
                                                     std::uint32_t number) {
    std::vector<std::uint32_t> textures;
    textures.reserve(part.draws.size());
    for (const assets::PartDraw& range : part.draws) {
        if (range.state.textured && !keyIsZero(range.state.texture)) {
            auto index = courseTextureIndex(table, range.state.texture);
            if (!index.ok)
                return Outcome<std::vector<std::uint32_t>>::wrap("prop part " + std::to_string(number), index);
            textures.push_back(index.value);
        } else {
            textures.push_back(kNone);
        }
    }
    return textures;
}

PropPlacement propPlacement(const assets::PropPlacement& p) {
    const core::SineCosine sc = core::sinCos(p.angle);
    PropPlacement out;
    out.kind = p.kind;
    // 0 - sin a, not -sin a: an angle of 0 leaves +0.0 there.
    out.transform = {{{sc.cosine, 0.0f, 0.0f - sc.sine, 0.0f},
                      {0.0f, 1.0f, 0.0f, 0.0f},
                      {sc.sine, 0.0f, sc.cosine, 0.0f},
                      {p.x, p.y, p.z, 1.0f}}};
    return out;
}

Outcome<Done> sceneProps(SceneBuild& build, const assets::CourseView& assets, const CourseTextureTable& table) {
    const auto& parts = assets.propsTable.parts;
    if (!assets.propsPlaces.empty()) {
        for (const assets::PropPlacement& p : assets.propsPlaces)
            if (!acceptedKind(p.kind))
                return Outcome<Done>::failure("a prop placement of kind " + std::to_string(p.kind) +
                                              ", which the game's draw handles as the part it drew last "
                                              "(docs/behaviour/course-draw-passes.md 9.1)");
        if (parts.size() <= 19)
            return Outcome<Done>::failure("the props file has " + std::to_string(parts.size()) +
                                          " parts, and a lamp, a board or a sign can name part 19");
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto textures = propPartTextures(parts[i], table, static_cast<std::uint32_t>(i));
        if (!textures.ok) return Outcome<Done>::passOn(textures);
        const std::uint32_t mesh = addDrawListMesh(build, parts[i]);
        auto pass = blockPass(build, mesh, parts[i], textures.value, 0);
        if (!pass.ok) return Outcome<Done>::wrap("props part " + std::to_string(i), pass);
        build.scene.propParts.push_back(std::move(pass.value));
    }
    for (const assets::PropPlacement& p : assets.propsPlaces) build.scene.propPlacements.push_back(propPlacement(p));
    return Done{};
}

} // namespace varnel::render
