/*
 * Builds the drawable scene from the game's files, then turns each frame of the cinematic's run
 * into one picture. The build moves the city's parts, the track and the character pack out of
 * their sources as it goes, so the order of its steps matters. At draw time drawCinematicCharacter
 * has the facts filled, the character posed, and the 2D layers and sparks built, then gives them
 * to the drawer. Facts, layers, records and sparks live in the scene and are refilled by the next
 * draw, so draws on one scene must not overlap.
 */
#include "ui/cinematic/cinematic_scene.hpp"

#include "assets/course/course_texture_requests.hpp"
#include "assets/course/reflection_textures.hpp"
#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/texture_requests.hpp"
#include "assets/hud/cinematic_pictures.hpp"
#include "assets/hud/cinematic_tables.hpp"
#include "assets/hud/city_pack.hpp"
#include "assets/model/character_pack.hpp"
#include "assets/model/character_textures.hpp"
#include "assets/model/effects_constants.hpp"
#include "assets/model/model_texture_requests.hpp"
#include "core/contract.hpp"
#include "core/maths.hpp"
#include "render/screen_pass/cinematic_cards.hpp"
#include "sim/events/fault.hpp"
#include "ui/cinematic/cinematic_cars.hpp"
#include "ui/cinematic/cinematic_plan.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <utility>

namespace varnel::host {

using core::Done;
using core::Outcome;

namespace {

using SceneResult = Outcome<std::unique_ptr<CinematicScene>>;

// Carries a failure over to the scene's result type with its text as it is, for steps whose
// message needs no further prefix.
template <class U> SceneResult unchanged(const Outcome<U>& failed) {
    return SceneResult::failure(std::string(failed.error));
}

// Gives the float's bit pattern, not its rounded value: 1.0f becomes 0x3F800000. The word fields
// of the facts hold floats in this form.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A section is drawn whole through the view's list of course parts.
Outcome<Done> checkCitySections(const assets::CityPack& city) {
    // Checking every section at load turns an oversized one into a load error. Otherwise
    // fillCinematicFacts would meet it in the middle of the cinematic, where it is a contract
    // violation.
    for (std::size_t i = 0; i < assets::kCitySections; ++i) {
        const std::size_t parts = city.sections[i].model.blocks.size();
        if (parts > sim::kFactsBlocks) {
            return Outcome<Done>::failure("the city's section " + std::to_string(i) + " has " + std::to_string(parts) +
                                          " parts, more than the " + std::to_string(sim::kFactsBlocks) +
                                          " a view draws");
        }
    }
    return Done{};
}

// The city's ten sections as course parts at the end of the course view's
// part list, and the first section's sky as the view's sky.
void addCityParts(assets::CityPack& city, assets::CourseView& view, CinematicScene& scene) {
    // The sections lie end to end in one part list, and the start is noted before the parts are
    // appended. If the first two sections have 5 and 3 parts and the list was empty, their starts
    // are 0 and 5 and their counts 5 and 3.
    for (std::size_t i = 0; i < assets::kCitySections; ++i) {
        std::vector<assets::CourseBlock>& parts = city.sections[i].model.blocks;
        scene.sectionFirstPart[i] = static_cast<std::uint16_t>(view.course.blocks.size());
        scene.sectionPartCount[i] = static_cast<std::uint16_t>(parts.size());
        std::move(parts.begin(), parts.end(), std::back_inserter(view.course.blocks));
        // The move leaves emptied blocks behind; clearing drops them, so the city's sections hold
        // no parts from here on.
        parts.clear();
    }
    view.course.skyRecords = std::move(city.sections[0].skyRecords);
}

} // namespace

std::int32_t appendSheet(std::vector<assets::RgbaSheet>& sheets, assets::RgbaSheet sheet) {
    sheets.push_back(std::move(sheet));
    // The first sheet gets 0x80000000 and the second 0x80000001. As signed numbers these are far
    // below zero, so they stay apart from the -1 that stands for no sheet.
    return static_cast<std::int32_t>(kSheetHandleBase + static_cast<std::uint32_t>(sheets.size() - 1));
}

Outcome<ui::CinematicState> readCinematicPlan(const std::string& disc) {
    using Result = Outcome<ui::CinematicState>;
    auto game = assets::openGame(std::filesystem::path(disc), {});
    if (!game.ok) return Result::wrap("the cinematic", game);
    auto data = readCheckedPlan(*game.value);
    // The text already begins "the cinematic's plan", so it is passed on without a second prefix.
    if (!data.ok) return Result::passOn(data);
    return Result(std::move(data.value.state));
}

SceneResult loadCinematicScene(const std::string& disc, const render::Settings& settings, std::uint32_t threads,
                               render::CompressionDevice compression) {
    auto game = assets::openGame(std::filesystem::path(disc), {});
    if (!game.ok) return SceneResult::wrap("the cinematic", game);
    // The script is not checked here. startCinematic runs readCinematicPlan, which does check it,
    // before it sets up the loader that calls this.
    auto data = ui::readCinematicData(*game.value);
    if (!data.ok) return SceneResult::wrap("the cinematic's plan", data);
    auto scene = buildCinematicScene(*game.value, data.value, settings, threads, compression);
    if (!scene.ok) return SceneResult::wrap("the cinematic's city", scene);
    return scene;
}

// Any failure returns at once and the half-built scene is freed with its pointer, so a caller gets
// either a complete scene or an error.
SceneResult buildCinematicScene(assets::GameFiles& game, const ui::CinematicData& data,
                                const render::Settings& settings, std::uint32_t threads,
                                render::CompressionDevice compression) {
    const assets::ReleaseRow& row = *game.release;
    auto boot = assets::readGameFile(*game.files, row.bootFile);
    if (!boot.ok) return unchanged(boot);
    auto executable = assets::parseExecutable(std::move(boot.value));
    if (!executable.ok) return unchanged(executable);
    const assets::ExecutableImage& exe = executable.value;
    const auto projection = assets::readCinematicProjection(exe, row);
    if (!projection.ok) return unchanged(projection);

    auto cityBytes = game.archive->readUnpacked(row.cinematicEntry);
    if (!cityBytes.ok) return SceneResult::wrap("the city's pack", cityBytes);
    const auto cityView = assets::readCityPack(cityBytes.value);
    if (!cityView.ok) return SceneResult::wrap("the city's pack", cityView);
    auto city = assets::readCity(cityView.value, threads);
    if (!city.ok) return SceneResult::wrap("the city", city);
    // This has to come before addCityParts, which empties the very lists whose sizes are counted
    // here.
    if (auto sections = checkCitySections(city.value); !sections.ok) return unchanged(sections);

    auto scene = std::make_unique<CinematicScene>();
    assets::CourseView view;
    addCityParts(city.value, view, *scene);

    // The requests are gathered from view.course, so addCityParts must have put the sky records
    // there first.
    auto requests = assets::skyTextureRequests(view.course);
    if (!requests.ok) return SceneResult::wrap("the city's texture requests", requests);
    // Its failures already begin "the redraw texture: ".
    const auto redraw = assets::readRedrawTexture(*game.files, row, true);
    if (!redraw.ok) return unchanged(redraw);
    std::vector<assets::TextureRequest> all = std::move(requests.value.requests);
    // The redraw texture joins the sky's requests so that one courseTextures call answers them
    // all.
    all.push_back(assets::TextureRequest{redraw.value, 0});
    const std::span<const std::uint8_t> chains[] = {cityView.value.sections[2]};
    auto textures = assets::courseTextures(chains, all, threads, false);
    if (!textures.ok) return SceneResult::wrap("the city's textures", textures);
    view.redrawTexture = redraw.value;
    view.courseTextures = std::move(textures.value);

    // The course's draw states first, then the cars'.
    assets::DrawStateTable& states = view.cars.drawStates;
    // The table belongs to view.cars, which readCarModels is handed further down. These loops must
    // stay ahead of that call to keep the course's states in front.
    for (const assets::CourseBlock& block : view.course.blocks) {
        for (const assets::gs::LiftedProgram& pass : block.passes) states.addLiftedProgram(pass);
    }
    for (const assets::gs::LiftedProgram& sky : view.course.skyRecords) states.addLiftedProgram(sky);

    const auto effects = assets::readEffectsConstants(exe, row);
    if (!effects.ok) return SceneResult::wrap("the effects' constants", effects);
    view.effectsConstants = effects.value;
    if (auto sky = assets::readCinematicReflections(game, row.reflectionBaseEntry, view.cinematicReflections); !sky.ok)
        return SceneResult::wrap("the cars' reflection sky", sky);
    // The cars' reflection mode 3 samples the scene's reflection sky.
    view.reflectionSky = view.cinematicReflections.sky;

    auto packBytes = game.archive->readUnpacked(row.cinematicEntry2);
    if (!packBytes.ok) return SceneResult::wrap("the character's pack", packBytes);
    auto pack = assets::readCharacterPack(packBytes.value);
    if (!pack.ok) return SceneResult::wrap("the character", pack);
    auto characterTextures = assets::readCharacterTextures(packBytes.value, pack.value, exe, row);
    if (!characterTextures.ok) return SceneResult::wrap("the character's draw", characterTextures);
    view.characterData = std::make_shared<const assets::CharacterTextures>(std::move(characterTextures.value));

    const auto requestsOfCars = cinematicCarRequests();
    if (auto cars =
            assets::readCarModels(game, exe, nullptr, requestsOfCars, static_cast<std::int32_t>(threads), view.cars);
        !cars.ok)
        return SceneResult::wrap("the cars", cars);

    // The city's track is moved into the light here, so nothing after this may read it from the
    // city.
    auto light = loadCarsLight(game, exe, std::move(city.value.track));
    if (!light.ok) return unchanged(light);
    scene->carsLight = std::move(light.value);
    scene->cardPictures = data.cardPictures;
    // The sheet handles kept in scene->banner are indexes into this object's pictures. It
    // therefore goes to the drawer only after readBannerChain has filled it, and its pictures must
    // keep their order.
    assets::RaceHud runAssets;

    if (auto banner = readBannerChain(packBytes.value, data, runAssets, scene->banner); !banner.ok)
        return unchanged(banner);
    // The drawer and the skin data below both read the character pack in place, so they have to be
    // made before the poser takes the pack by move.
    auto drawer = render::makeSceneDrawer(view, std::move(runAssets), settings, 1, false, &pack.value);
    if (!drawer.ok) return unchanged(drawer);
    scene->drawer = std::move(drawer.value);
    // Without character geometry in the drawer's scene, the skin data keeps its default value.
    if (scene->drawer->scene.characterGeometry != nullptr)
        scene->skinData = ui::makeCharacterSkinData(pack.value, *scene->drawer->scene.characterGeometry);
    // The poser gets its own copy of the textures, because the set shared with the view is const.
    auto poser = ui::checkSceneCharacter(std::move(pack.value), assets::CharacterTextures(*view.characterData),
                                         ui::sceneCharacterOf(scene->drawer->scene));
    if (!poser.ok) return unchanged(poser);
    scene->poser = std::move(poser.value);

    for (std::size_t k = 0; k < 3; ++k) {
        // Brings a 0 to 255 component into the 0 to 1 range: 51 becomes 0.2 and 255 becomes 1.0.
        scene->fogColour[k] = static_cast<float>(static_cast<std::int32_t>(projection.value.sceneColour[k])) / 255.0f;
    }
    // Allocated once here; fillCinematicFacts writes into the same object for each frame and
    // expects it to exist.
    scene->facts = std::make_unique<sim::ViewFacts>();
    if (compression.samplesBc7) scene->drawer->compressTextures(compression);
    return SceneResult(std::move(scene));
}

// The banner is appended first and the used card pictures follow in number order. On an empty
// sheet list the banner gets index 0 and the first used card index 1. The handles are valid only
// for the sheet list passed in here.
Outcome<Done> readBannerChain(std::span<const std::uint8_t> characterPack, const ui::CinematicData& data,
                              assets::RaceHud& assets, BannerSheets& banner) {
    // Its failures already begin "the banner: ".
    auto chain = assets::readBanner(characterPack);
    if (!chain.ok) return Outcome<Done>::passOn(chain);
    if (chain.value.size() != 1) {
        return Outcome<Done>::failure("the banner chain holds " + std::to_string(chain.value.size()) +
                                      " pictures, not 1");
    }
    const assets::Picture& picture = chain.value.front().picture;
    banner.bannerSheet = appendSheet(assets.pictures, {picture.width, picture.height, picture.rgbaBytes()});
    // Starting from empty keeps a card's place in this list equal to its picture number.
    banner.cardSheets.clear();
    const ui::CinematicState& state = data.state;
    for (std::size_t n = 0; n < data.cardPictures.size(); ++n) {
        const bool numbered =
            std::find(state.pictureNumbers.begin(), state.pictureNumbers.end(), n) != state.pictureNumbers.end();
        if (!numbered && n != state.particlePicture) {
            // An unused picture still takes a place. With four pictures of which 0 and 3 are used,
            // the list is handle, -1, -1, handle; skipping the gaps would make slot 3 point at
            // nothing.
            banner.cardSheets.push_back(-1);
            continue;
        }
        const ui::CardPicture& card = data.cardPictures[n];
        // The pixels are copied, so the alpha change below does not reach the caller's card
        // pictures.
        assets::RgbaSheet sheet{card.width, card.height, card.rgba};
        if (numbered) {
            // Alpha is the fourth byte of each pixel, at 3, 7, 11 and so on. The particle picture
            // keeps its own alpha unless it is also among the numbered ones, in which case it
            // turns opaque too.
            for (std::size_t a = 3; a < sheet.rgba.size(); a += 4) sheet.rgba[a] = 255;
        }
        banner.cardSheets.push_back(appendSheet(assets.pictures, std::move(sheet)));
    }
    return Done{};
}

// The 4000 and 50000 are the near and far distances that fillCinematicFacts gives the fog. For f =
// 530, b is 4000; with e = 4000 the cut is 50000 - 46000 * 530 / 4000 = 43905.
float fogCut(float f) {
    const float b = (f - 530.0f) + 4000.0f;
    // NaN is caught before the conversion to an integer, and the answer is the far distance.
    if (std::isnan(b)) return 50000.0f;
    std::int32_t e = core::consoleWord(b);
    // The upper bound keeps e below 50000, so the factor 50000 - fe is never less than 10. For f =
    // 50000, b is 53470 and e stops at 49990.
    e = std::clamp(e, 0, 49990);
    // An f of -3470 or less makes b zero or negative. Returning here keeps the division below away
    // from zero.
    if (e <= 0) return 50000.0f;
    const float fe = static_cast<float>(e);
    return 50000.0f - ((50000.0f - fe) * f) / fe;
}

// A false result leaves the facts as the previous drawn frame left them, so they must not be drawn
// from then. The lap count and last tick are brought up to date either way.
bool fillCinematicFacts(CinematicScene& scene, const ui::CinematicFrame& frame) {
    // A tick lower than the last one means that the run has started over. Because this stands
    // ahead of the early return, a restart is counted even on a frame that draws no scene.
    if (frame.tick < scene.lastTick) ++scene.laps;
    scene.lastTick = frame.tick;
    // The chunk indexes the ten-entry section arrays below, so it is tested before any use.
    if (!frame.cameraRowValid || frame.sceneChunk >= assets::kCitySections) return false;
    sim::ViewFacts& facts = *scene.facts;

    const ui::ShotCamera& shot = frame.camera;
    facts.camera.matrix = shot.cameraToWorld;
    facts.camera.fieldOfViewY = shot.verticalFov;
    facts.camera.fieldOfViewX = shot.horizontalFov;
    // The two words already hold float bit patterns; a numeric cast would give quite different
    // values.
    facts.camera.factor = std::bit_cast<float>(shot.k2);
    facts.camera.viewScale = std::bit_cast<float>(shot.k3);
    facts.camera.mode = shot.unusedByte;
    // Each lap moves the number on by 64, so the same shot in the next lap counts as a new place:
    // shot 5 is 5 in lap 0 and 69 in lap 1. This holds apart as long as shot numbers stay below
    // 64.
    facts.camera.placeCount = scene.laps * 64 + frame.shot;
    facts.raceWord = scene.laps;

    const std::uint16_t n = scene.sectionPartCount[frame.sceneChunk];
    // The load has already refused such a section, so this only guards the fixed array against a
    // scene built some other way.
    if (n > facts.blocks.size()) core::contractViolated("a city section holds more parts than a view draws");
    facts.blockCount = n;
    for (std::uint16_t i = 0; i < n; ++i) {
        // Blocks are named by their number in the whole course list: a section starting at 5 with
        // 3 parts gives 5, 6 and 7. Entries past blockCount may still hold an earlier frame's
        // parts.
        facts.blocks[i] =
            sim::BlockFacts{static_cast<std::uint16_t>(scene.sectionFirstPart[frame.sceneChunk] + i), 0, 0};
    }

    facts.fog.near = 4000.0f;
    facts.fog.far = 50000.0f;
    facts.fog.red = scene.fogColour[0];
    facts.fog.green = scene.fogColour[1];
    facts.fog.blue = scene.fogColour[2];
    facts.fog.limit = fogCut(std::bit_cast<float>(frame.focal));

    if (scene.carsLight != nullptr) fillCinematicCarFacts(*scene.carsLight, frame, facts);

    // The view record's copies: the depth of field, then (past the two fade
    // colours) the grade with the flash and the particles' fade.
    const ui::ViewShotRecord& record = frame.viewRecord;
    facts.flyoverState.first = record.present;
    // The frame's two words are stored as they come, while the rectangle's floats are turned into
    // bit patterns to match.
    facts.flyoverState.words = {frame.k2,
                                frame.k3,
                                bits(record.rectangle[0]),
                                bits(record.rectangle[1]),
                                bits(record.rectangle[2]),
                                bits(record.rectangle[3])};
    facts.otherByte = 1;
    for (std::size_t k = 0; k < 6; ++k) facts.otherWords[k] = bits(record.grade[k]);
    // Converting to float before dividing keeps the fraction: a flash of 64 gives 0.5 and 128
    // gives 1.0.
    facts.otherWords[6] = bits(static_cast<float>(frame.flash) / 128.0f);
    facts.otherWords[7] = bits(static_cast<float>(frame.particleFade) / 128.0f);
    return true;
}

void cinematicSparks(const ui::CinematicFrame& frame, std::vector<render::ExtraSpark>& out) {
    out.clear();
    for (const ui::SparkRecord& r : frame.sparks) {
        render::ExtraSpark spark;
        // The nine floats are three points in a row, with three coordinates each.
        spark.head = {r.points[0], r.points[1], r.points[2]};
        spark.middle = {r.points[3], r.points[4], r.points[5]};
        spark.tail = {r.points[6], r.points[7], r.points[8]};
        spark.brightness = r.brightness;
        out.push_back(spark);
    }
}

void characterScreenRecords(const ui::CinematicFrame& frame, render::CharacterScreenRecords& out) {
    out.barsShown = 0;
    out.bannerLevel = frame.titleLevel;
    // Resizing leaves the surviving entries with their old contents, so every field the drawing
    // uses has to be written in the loop.
    out.glints.resize(frame.flares.size());
    for (std::size_t i = 0; i < frame.flares.size(); ++i) {
        const ui::FlareSprite& f = frame.flares[i];
        render::CinematicGlint& g = out.glints[i];
        g.x = f.x;
        g.y = f.y;
        g.w = f.size;
        g.h = f.innerSize;
        // Red is in the lowest byte: 0x80402010 gives red 0x10, green 0x20, blue 0x40 and alpha
        // 0x80.
        g.r = static_cast<std::uint8_t>(f.colour);
        g.g = static_cast<std::uint8_t>(f.colour >> 8);
        g.b = static_cast<std::uint8_t>(f.colour >> 16);
        g.a = static_cast<std::uint8_t>(f.colour >> 24);
        g.slot = f.picture;
    }
    out.cellGroups.resize(frame.particles.size());
    for (std::size_t i = 0; i < frame.particles.size(); ++i) {
        const ui::ParticleLayer& layer = frame.particles[i];
        render::CinematicCellGroup& group = out.cellGroups[i];
        group.alpha = layer.level;
        group.r = layer.fade;
        group.g = layer.alpha;
        group.b = layer.alphaAgain;
        // Each particle's four values are laid flat, so particle 2 fills cells 8 to 11.
        for (std::size_t p = 0; p < layer.particles.size(); ++p)
            for (std::size_t k = 0; k < 4; ++k) group.cells[4 * p + k] = layer.particles[p][k];
    }
    out.cellSlot = frame.particlePicture;
}

void cinematicPictureTable(const BannerSheets& banner, render::CinematicPictureTable& out) {
    out.banner = banner.bannerSheet;
    // The -1 gaps are copied too, so a glint's slot or the cell slot can be used directly as a
    // picture number.
    out.slots.assign(banner.cardSheets.begin(), banner.cardSheets.end());
}

// A null stream in a good result means that the frame has no scene, which callers must tell apart
// from a failure. In that case the pose, layers and sparks are not touched and keep what the last
// drawn frame gave them.
Outcome<const render::CommandStream*> drawCinematicCharacter(CinematicScene& scene, const ui::CinematicFrame& frame,
                                                             float scale, float line) {
    using Result = Outcome<const render::CommandStream*>;
    // A light file whose runs name a record it does not hold refuses the
    // cars' light at draw time.
    try {
        if (!fillCinematicFacts(scene, frame)) return Result(nullptr);
    } catch (const sim::SimFault& fault) {
        return Result::failure("the cars' light: " + std::string(fault.what()));
    }
    render::SceneDrawer& drawer = *scene.drawer;
    const float aspect = static_cast<float>(drawer.settings.width) / static_cast<float>(drawer.settings.height);
    if (scene.poser != nullptr) {
        // The pose is written into scene.characterTick, which is handed to drawView below, so
        // posing must come first.
        if (auto posed = scene.poser->poseFrame(frame, scene.characterTick, scene.skinMode); !posed.ok)
            return Result::wrap("the character", posed);
    }
    drawer.setOutputScale(scale, line);
    characterScreenRecords(frame, scene.screenRecords);
    cinematicPictureTable(scene.banner, scene.pictureTable);
    const render::PicturePlacement placement{scale, line};
    // Both layers are built from the same records and picture table, which the two calls above
    // have to refresh first.
    render::buildCharacterOverlay(scene.preGradeLayer, scene.screenRecords, aspect, scene.pictureTable, placement);
    render::buildCharacterScreen(scene.screenLayer, scene.screenRecords, aspect, scene.pictureTable, placement);
    cinematicSparks(frame, scene.sparks);
    // The character is posed even when the frame has no light, but it is drawn only when the light
    // is present.
    render::CharacterTick* character =
        scene.poser != nullptr && frame.light.present != 0 ? &scene.characterTick : nullptr;
    // An empty pre-grade layer is passed as null, while the screen layer is passed even when it
    // has no quads.
    const render::HudLayer* preGrade = scene.preGradeLayer.quads.empty() ? nullptr : &scene.preGradeLayer;
    return drawer.drawView(*scene.facts, *scene.facts, 1.0f, &scene.screenLayer, character, preGrade, nullptr, nullptr,
                           scene.sparks);
}

} // namespace varnel::host
