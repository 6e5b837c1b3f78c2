// The scenery types' draws and the menus' models, each with its own pictures.

#include "render/scene/scene_stages.hpp"

namespace varnel::render {

using core::Done;
using core::Outcome;

namespace {

std::string num(std::uint64_t v) { return std::to_string(v); }

} // namespace

// Appends one scene picture per map entry and returns the key to scene index lookup for them.
// Nothing is shared between calls: two types that name the same key get a picture each, and a
// lookup holds just the keys of its own type or model.
TexturePictures texturePictures(SceneBuild& build,
                                const std::map<assets::TextureKey, assets::MipTexture, DrawStateLess>& textures) {
    TexturePictures out;
    for (const auto& [key, picture] : textures) {
        // The index is the table's size before the push below, so it names the slot that push
        // fills. With 12 pictures present, the first key gets 12 and the next 13.
        out.emplace(key, static_cast<std::uint32_t>(build.scene.pictures.size()));
        build.scene.pictures.push_back(textureFromLevels(picture));
    }
    return out;
}

// Gives one scene texture index per draw of the part, in draw order, so that entry k of the result
// belongs to list.draws[k]. number and part serve the failure message alone.
Outcome<std::vector<std::uint32_t>> rangeTextures(const assets::ModelPart& list, const TexturePictures& pictures,
                                                  std::uint32_t number, std::uint32_t part) {
    std::vector<std::uint32_t> out;
    for (const assets::PartDraw& range : list.draws) {
        if (!range.state.textured) {
            // An untextured draw still takes a slot; skipping it would shift the textures of the
            // draws behind it.
            out.push_back(kNone);
            continue;
        }
        const auto found = pictures.find(range.state.texture);
        if (found == pictures.end())
            return Outcome<std::vector<std::uint32_t>>::failure(
                "scenery type " + num(number) + ", part " + num(part) + " names a texture (texels at block " +
                num(range.state.texture.baseBlock) + ") its pictures lack");
        out.push_back(found->second);
    }
    return out;
}

// Fills the scene's type table, indexed by type number, from a pack whose types are runs of one
// shared part list. The first failure ends the work, and what earlier entries added to the build
// stays there.
Outcome<Done> sceneryTypes(SceneBuild& build, const assets::SceneryPack& scenery) {
    Scene& scene = build.scene;
    scene.sceneryTypes.resize(kSceneryTypes);
    const auto& parts = scenery.parts.parts;
    for (const assets::SceneryType& entry : scenery.types) {
        if (entry.type >= kSceneryTypes)
            return Outcome<Done>::failure("a scenery type " + num(entry.type) + ", above the game's last (19)");
        // Summed in 64 bits so that a huge firstPart cannot wrap round and pass. First part 6 with
        // 3 parts needs 9 entries: a set of 8 is refused, and the message names part 8 as the last
        // one drawn.
        if (std::uint64_t{entry.firstPart} + entry.partCount > parts.size())
            return Outcome<Done>::failure("scenery type " + num(entry.type) + " draws parts up to " +
                                          num(static_cast<std::uint32_t>(entry.firstPart + entry.partCount - 1)) +
                                          " of a set of " + num(parts.size()));
        const TexturePictures pictures = texturePictures(build, entry.textures);
        scene.sceneryTypes[entry.type].present = true;
        for (std::uint32_t i = 0; i < entry.partCount; ++i) {
            const std::uint32_t p = entry.firstPart + i;
            const assets::ModelPart& part = parts[p];
            auto textures = rangeTextures(part, pictures, entry.type, p);
            if (!textures.ok) return Outcome<Done>::passOn(textures);
            const std::uint32_t mesh = addDrawListMesh(build, part);
            auto pass = blockPass(build, mesh, part, textures.value, 5);
            if (!pass.ok) return Outcome<Done>::wrap("scenery type " + num(entry.type), pass);
            PartDraws draws;
            draws.pass = std::move(pass.value);
            // The second pass over the same mesh depends on the entry's flag. Without it,
            // draws.environment keeps its default value.
            if (entry.flag != 0) {
                auto environment = environmentPassFull(build, mesh, part, 6);
                if (!environment.ok) return Outcome<Done>::wrap("scenery type " + num(entry.type), environment);
                draws.environment = std::move(environment.value);
            }
            // Parts are appended in pack order, so a second entry with the same type number would
            // add its draws behind the first one's.
            scene.sceneryTypes[entry.type].draws.push_back(std::move(draws));
        }
    }
    return Done{};
}

Outcome<Done> menuModels(SceneBuild& build, const std::vector<assets::RenderMenuModel>& models, const SweepMap& sweep) {
    Scene& scene = build.scene;
    for (std::size_t m = 0; m < models.size(); ++m) {
        const assets::RenderMenuModel& model = models[m];
        if (model.base == 0)
            return Outcome<Done>::failure("menu model " + num(m) +
                                          ": its base draw's state is not set (RenderMenuModel::base)");
        // Base 1 selects pass kind 7 and any other non-zero base kind 5. Zero has been refused
        // above, since it means the state was not set.
        const std::uint8_t passKind = model.base == 1 ? 7 : 5;
        const std::string context = "menu engine " + num(m);
        const TexturePictures pictures = texturePictures(build, model.textures);
        std::vector<PartDraws> parts;
        std::vector<CoursePass> sweeps;
        for (std::size_t j = 0; j < model.parts.size(); ++j) {
            const assets::ModelPart& part = model.parts[j];
            auto textures = rangeTextures(part, pictures, static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(j));
            if (!textures.ok) return Outcome<Done>::wrap(context, textures);
            const std::uint32_t mesh = addDrawListMesh(build, part);
            auto pass = blockPass(build, mesh, part, textures.value, passKind);
            if (!pass.ok) return Outcome<Done>::wrap(context, pass);
            // Unlike the scenery types, menu models have no flag to test here: environmentPass
            // runs for every part and receives the part's own environment data.
            auto environment = environmentPass(build, mesh, part, 6, part.environment);
            if (!environment.ok) return Outcome<Done>::wrap(context, environment);
            parts.push_back(PartDraws{std::move(pass.value), std::move(environment.value)});
            if (sweep.present) sweeps.push_back(fixedDrawStatePass(mesh, part, sweep.state));
        }
        scene.menuModels.push_back(std::move(parts));
        // One sweep list is pushed per model and one sweep per part, so menuModelSweeps runs
        // parallel to the lists pushed to menuModels in this loop. Without a sweep nothing is
        // pushed here.
        if (sweep.present) scene.menuModelSweeps.push_back(std::move(sweeps));
    }
    return Done{};
}

} // namespace varnel::render
