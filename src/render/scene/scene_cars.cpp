// The race's cars: the turntable's sweep picture, each model's meshes and
// shadow prism once, and one car set per race car with its draws at five
// levels, its hinges, its light trails and its turntable sweep.

#include "render/scene/scene_stages.hpp"

#include <algorithm>
#include <cmath>

namespace varnel::render {

using core::Done;
using core::Outcome;

namespace {

std::string carNum(std::uint64_t v) { return std::to_string(v); }

} // namespace

SweepMap addMenusMap(SceneBuild& build, const assets::CourseView& assets) {
    if (assets.sweepPicture.levels.empty()) return {};
    Scene& scene = build.scene;
    scene.sweepPicturePresent = true;
    scene.sweepPicture = static_cast<std::uint32_t>(scene.pictures.size());
    scene.pictures.push_back(textureFromLevels(assets.sweepPicture));
    DrawState s = plainDrawState(0);
    s.texture = scene.sweepPicture;
    s.minifyLinear = 1;
    s.blend = 1, s.blendA = 0, s.blendB = 1, s.blendC = 0, s.blendD = 1, s.blendFix = 0;
    s.depthWrite = 0;
    s.decal = 1;
    s.textureAlpha = 1;
    s.wrapU = 1;
    s.wrapV = 1;
    scene.sweepState = build.internDrawState(s);
    return {scene.sweepState, true};
}

SceneMesh shadowPrism(const std::vector<assets::ShadowPiece>& pieces) {
    SceneMesh mesh;
    for (const assets::ShadowPiece& piece : pieces) {
        const std::size_t n = piece.points.size();
        if (n < 3) continue;
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        float sx = 0.0f, sz = 0.0f;
        for (const auto& p : piece.points) sx += p[0], sz += p[2];
        const float cx = sx / static_cast<float>(n);
        const float cz = sz / static_cast<float>(n);
        std::vector<std::pair<float, std::size_t>> keyed;
        keyed.reserve(n);
        for (std::size_t k = 0; k < n; ++k) {
            const float dx = piece.points[k][0] - cx;
            const float dz = piece.points[k][2] - cz;
            const float t = dx / (std::fabs(dz) + std::fabs(dx) + 1e-20f);
            keyed.emplace_back(dz < 0.0f ? t + 3.0f : 1.0f - t, k);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (float height : {0.0f, 21.0f}) {
            for (const auto& [key, k] : keyed) {
                SceneVertex v;
                v.position = {piece.points[k][0], height, piece.points[k][2]};
                mesh.vertices.push_back(v);
            }
        }
        const auto m = static_cast<std::uint32_t>(n);
        for (std::uint32_t k = 0; k + 3 <= m; ++k) {
            mesh.indices.insert(mesh.indices.end(), {base, base + k + 1, base + k + 2});
            mesh.indices.insert(mesh.indices.end(), {base + m, base + m + k + 2, base + m + k + 1});
        }
        for (std::uint32_t j = 0; j < m; ++j) {
            const std::uint32_t jn = (j + 1) % m;
            mesh.indices.insert(mesh.indices.end(), {base + j, base + m + j, base + jn});
            mesh.indices.insert(mesh.indices.end(), {base + jn, base + m + j, base + m + jn});
        }
    }
    return mesh;
}

CarModelDraws carModelDraws(SceneBuild& build, const assets::CarFile& file, std::uint32_t carBaseState) {
    CarModelDraws draws;
    for (const assets::ModelPart& part : file.bodyParts.parts) draws.bodyMeshes.push_back(addDrawListMesh(build, part));
    for (const assets::ModelPart& part : file.wheelParts.parts)
        draws.wheelMeshes.push_back(addDrawListMesh(build, part));
    SceneMesh prism = shadowPrism(file.shadowPieces);
    const auto count = static_cast<std::uint32_t>(prism.indices.size());
    draws.shadow.mesh = build.addMesh(std::move(prism));
    PassDraw d;
    d.indexCount = count;
    d.drawState = carBaseState;
    draws.shadow.draws.push_back(d);
    if (!file.wheelParts.parts.empty()) {
        for (const assets::PartVertex& v : file.wheelParts.parts[0].vertices) {
            const float y = v.position[1], z = v.position[2];
            draws.wheelRadius = std::max(draws.wheelRadius, std::sqrt(y * y + z * z));
        }
    }
    return draws;
}

DrawSelector drawSelector(const assets::LodDraw& record, const std::array<HingeSlot, 2>& hinges) {
    const auto a = static_cast<std::uint8_t>(record.instance & 0xFF);
    switch (record.kind) {
        case 0:
            return {1, a, 1};
        case 1:
            return {1, a, 2};
        case 2:
            return {2, a, 0};
        case 3:
            return {0, 0, 3};
        case 5: {
            const std::uint32_t s = std::min<std::uint32_t>(record.instance + 1u, 2u);
            for (std::uint32_t slot = s; slot-- > 0;)
                if (hinges[slot].present != 0) return {3, static_cast<std::uint8_t>(slot), 0};
            return {0, 0, 0};
        }
        default:
            return {0, 0, 0};
    }
}

std::string carDrawContext(std::uint32_t position, const assets::CarEntry& car, std::uint32_t level,
                           const assets::LodDraw& record) {
    return "car " + carNum(position) + " (model " + std::to_string(car.model) + ") at level " + carNum(level) +
           ": part " + carNum(record.part) + " of the " + (record.set != 0 ? "wheel" : "body") + " set";
}

namespace {

Outcome<std::vector<std::uint32_t>> carBatchTextures(const assets::CarEntry& car, std::uint32_t level,
                                                     const assets::LodDraw& record, const assets::ModelPart& part,
                                                     std::uint32_t firstCarPicture, const std::string& context) {
    std::vector<std::uint32_t> textures;
    for (const assets::PartDraw& range : part.draws) {
        if (!range.state.textured) {
            textures.push_back(kNone);
            continue;
        }
        const auto found =
            assets::lodTextureIndex(car, level, static_cast<std::int32_t>(record.slot), range.state.texture);
        if (!found)
            return Outcome<std::vector<std::uint32_t>>::failure(context + " names a texture (texels at block " +
                                                                carNum(range.state.texture.baseBlock) +
                                                                ") that its draw's state of the texture cache (" +
                                                                carNum(record.slot) + " chains played) does not hold");
        textures.push_back(firstCarPicture + *found);
    }
    return textures;
}

Outcome<Done> carLevelDraws(SceneBuild& build, const assets::CourseView& assets, std::uint32_t position,
                            std::uint32_t level, const CarModelDraws& model, const assets::CarFile& file,
                            std::uint32_t firstCarPicture, CarSet& set) {
    const assets::CarEntry& car = assets.cars.cars[position];
    const std::vector<assets::LodDraw> records =
        assets::lodDrawList(assets.cars.lodTables, static_cast<std::uint32_t>(car.model), level);
    for (std::size_t r = 0; r < records.size(); ++r) {
        const assets::LodDraw& record = records[r];
        bool last = true;
        for (std::size_t later = r + 1; later < records.size() && last; ++later)
            if (records[later].set == record.set && records[later].part == record.part &&
                records[later].instance == record.instance)
                last = false;
        const bool wheels = record.set != 0;
        const auto& parts = wheels ? file.wheelParts.parts : file.bodyParts.parts;
        const std::string context = carDrawContext(position, car, level, record);
        if (record.part >= parts.size())
            return Outcome<Done>::failure(context + ", which the model lacks (it has " + carNum(parts.size()) + ")");
        const assets::ModelPart& part = parts[record.part];
        auto textures = carBatchTextures(car, level, record, part, firstCarPicture, context);
        if (!textures.ok) return Outcome<Done>::passOn(textures);
        const DrawSelector selector = drawSelector(record, set.hinges);
        const std::uint32_t mesh = (wheels ? model.wheelMeshes : model.bodyMeshes)[record.part];
        const std::uint8_t passKind = (record.phase == 1 || record.phase == 2) ? record.phase : 0;
        auto pass = blockPass(build, mesh, part, textures.value, passKind);
        if (!pass.ok) return Outcome<Done>::wrap(context, pass);
        CarDraw draw;
        draw.transformKind = selector.transformKind;
        draw.transformIndex = selector.transformIndex;
        draw.pass = std::move(pass.value);
        draw.drawMode = selector.drawMode;
        draw.flag = record.late != 0 ? 1 : 0;
        if (last) {
            auto environment = environmentPassFull(build, mesh, part, (wheels && (level == 1 || level == 2)) ? 4 : 3);
            if (!environment.ok) return Outcome<Done>::wrap(context, environment);
            draw.environment = std::move(environment.value);
        }
        set.levels[level].push_back(std::move(draw));
    }
    return Done{};
}

Outcome<std::vector<SweepDraw>> turntableSweep(const assets::CarFile& file, std::int32_t model,
                                               const CarModelDraws& draws, const std::array<HingeSlot, 2>& hinges,
                                               std::uint32_t sweepState) {
    std::vector<SweepDraw> out;
    for (const assets::LodDraw& record : assets::fixedDrawList(static_cast<std::uint32_t>(model))) {
        const bool wheels = record.set != 0;
        const auto& parts = wheels ? file.wheelParts.parts : file.bodyParts.parts;
        if (record.part >= parts.size())
            return Outcome<std::vector<SweepDraw>>::failure(
                "model " + std::to_string(model) + "'s turntable sweep names part " + carNum(record.part) + " of the " +
                (wheels ? "wheel" : "body") + " set, which has " + carNum(parts.size()));
        const DrawSelector selector = drawSelector(record, hinges);
        const std::uint32_t mesh = (wheels ? draws.wheelMeshes : draws.bodyMeshes)[record.part];
        out.push_back(SweepDraw{selector.transformKind, selector.transformIndex,
                                fixedDrawStatePass(mesh, parts[record.part], sweepState)});
    }
    return out;
}

} // namespace

Outcome<Done> sceneCars(SceneBuild& build, const assets::CourseView& assets, const SweepMap& sweep) {
    Scene& scene = build.scene;
    DrawState base = plainDrawState(0);
    base.alphaWrite = 1;
    scene.carBaseState = build.internDrawState(base);
    for (std::size_t p = 0; p < 6; ++p)
        for (std::size_t c = 0; c < 3; ++c)
            scene.wheelFacingPoints[p * 3 + c] = assets.cars.wheelFacingPoints.points[p][c];

    const auto firstCarPicture = static_cast<std::uint32_t>(scene.pictures.size());
    for (const assets::MipTexture& picture : assets.cars.textures) scene.pictures.push_back(textureFromLevels(picture));
    scene.reflectionSky = static_cast<std::uint32_t>(scene.pictures.size());
    scene.pictures.push_back(textureFromLevels(assets.reflectionSky));
    for (std::size_t k = 0; k < 3; ++k) {
        scene.reflectionStrips[k] = static_cast<std::uint32_t>(scene.pictures.size());
        scene.pictures.push_back(textureFromLevels(assets.reflectionStrips[k + 1]));
    }

    const assets::MenuReflections& maps = assets.menuReflections;
    const bool cars = !maps.cars.levels.empty();
    const bool engines = !maps.engines.levels.empty();
    if (cars != engines)
        return Outcome<Done>::failure(
            "the menus' reflection maps: one of the cars' and the engines' pictures is missing");
    if (cars) {
        scene.menusMapsPresent = true;
        scene.menusCarsMap = static_cast<std::uint32_t>(scene.pictures.size());
        scene.pictures.push_back(textureFromLevels(maps.cars));
        scene.menusEnginesMap = static_cast<std::uint32_t>(scene.pictures.size());
        scene.pictures.push_back(textureFromLevels(maps.engines));
        if (!maps.awards.levels.empty()) {
            scene.menusAwardsMapPresent = true;
            scene.menusAwardsMap = static_cast<std::uint32_t>(scene.pictures.size());
            scene.pictures.push_back(textureFromLevels(maps.awards));
        }
    }

    std::map<std::int32_t, CarModelDraws> models;
    for (const assets::CarEntry& car : assets.cars.cars) {
        if (static_cast<std::uint32_t>(car.model) > 255)
            return Outcome<Done>::failure("a car of the race is model " + std::to_string(car.model) +
                                          ", outside 0 to 255 (the view's model number is a byte)");
        if (models.count(car.model) != 0) continue;
        const auto file = assets.cars.geometry.find(car.model);
        if (file == assets.cars.geometry.end())
            return Outcome<Done>::failure("a car of the race is model " + std::to_string(car.model) +
                                          ", whose geometry the assets do not hold");
        models.emplace(car.model, carModelDraws(build, file->second, scene.carBaseState));
    }

    for (std::size_t i = 0; i < assets.cars.cars.size(); ++i) {
        const assets::CarEntry& car = assets.cars.cars[i];
        const CarModelDraws& model = models.at(car.model);
        const assets::CarFile& file = assets.cars.geometry.at(car.model);
        CarSet set;
        set.model = static_cast<std::uint8_t>(car.model);
        set.shadow = model.shadow;
        set.wheelRadius = model.wheelRadius;
        set.lightTrails = file.trails;
        for (const assets::PieceHinge& row : assets.cars.hinges) {
            if (row.model != car.model || row.piece > 1) continue;
            HingeSlot& slot = set.hinges[row.piece];
            slot.present = 1;
            slot.flag = row.flags == 1 ? 1 : 0;
            slot.pivot = row.pivot;
            slot.hasAngle = row.hasAngle ? 1 : 0;
            slot.angle = row.angle;
        }
        for (std::uint32_t level = 0; level < kCarLevelCount; ++level) {
            auto done =
                carLevelDraws(build, assets, static_cast<std::uint32_t>(i), level, model, file, firstCarPicture, set);
            if (!done.ok) return done;
        }
        if (sweep.present) {
            auto sweeps = turntableSweep(file, car.model, model, set.hinges, sweep.state);
            if (!sweeps.ok) return Outcome<Done>::passOn(sweeps);
            scene.carSweeps.push_back(std::move(sweeps.value));
        }
        scene.carSets.push_back(std::move(set));
    }
    return Done{};
}

} // namespace varnel::render
