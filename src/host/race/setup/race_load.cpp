// The race load: from a race's set-up to the race prepared for its stage.

#include "host/race/setup/race_load.hpp"

#include "host/race/material_table.hpp"
#include "host/race/setup/session_opening.hpp"
#include "load/run_assembly.hpp"
#include "load/sound_ramp_steps.hpp"
#include "render/frame/scene_drawer.hpp"
#include "render/rtdata/light_direction.hpp"
#include "sim/physics/course_lookup.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/view/light_lookups.hpp"
#include "sim/view/reflection_lookups.hpp"

#include <bit>
#include <optional>
#include <vector>

#include <filesystem>
#include <memory>
#include <utility>

namespace varnel::host {

namespace {

// The ray-traced lighting's stations: one point a course node (its position
// times 16, and whether the car's reflection there is of mode 1), and the
// light of the first station from the viewed car's node on whose light a
// direction can be had and which is not reflective (else the first tried).
void lightStations(render::SceneDrawer& drawer, const RaceSession& session, const sim::LightData& light,
                   const sim::ReflectionModes& modes) {
    const std::uint32_t n = light.nodeCount;
    // With no nodes the drawer is left untouched; the walk further down takes a node modulo n,
    // which zero would break.
    if (n == 0) return;
    const sim::RaceState& state = session.state();
    // Word 8 wins when it is not zero, else word 23 is used. A number outside 1 to 14 ends the
    // work here, before carRef is asked for it.
    const std::uint32_t viewed = state.hub[8] != 0 ? state.hub[8] : state.hub[23];
    if (viewed < 1 || viewed > 14) return;
    const sim::CarRecord& car = sim::carRef(state, viewed);
    const sim::CourseRing& course = session.simData().course;

    std::vector<render::CourseNodePoint> points;
    points.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // The count comes from the light data but the positions from the course, so the two are
        // compared before indexing. A longer light table raises a SimFault, which passes through
        // prepareRace as an exception and not as a failed outcome.
        if (i >= course.nodes.size()) throw sim::SimFault(sim::kNodeOutsideCourse);
        const sim::CourseNode& node = course.nodes[i];
        render::CourseNodePoint point;
        // The position words hold the bits of a float, so they are reinterpreted and not
        // converted: 0x3F800000 reads as 1.0 and becomes 16.0.
        point.x = std::bit_cast<float>(node.position[0]) * 16.0f;
        point.y = std::bit_cast<float>(node.position[1]) * 16.0f;
        point.z = std::bit_cast<float>(node.position[2]) * 16.0f;
        // The reflection is asked for as if the viewed car stood exactly on node i. The move is
        // made on a copy, so the session's own record keeps its place.
        sim::CarRecord at = car;
        at.node = static_cast<std::int32_t>(i);
        at.segmentFraction = 0.0f;
        point.inTunnel = sim::carReflection(modes, state, course, at).mode == 1 ? 1 : 0;
        points.push_back(point);
    }

    std::optional<sim::LightFacts> first;
    std::optional<sim::LightFacts> chosen;
    // Goes round the ring at most once from the car's node, wrapping at the end: with 100 nodes
    // and the car at 98 the order is 98, 99, 0, 1. The walk can reach any node, so the points are
    // completed in a loop of their own first.
    for (std::uint32_t j = 0; j < n && !chosen; ++j) {
        const std::uint32_t k = (static_cast<std::uint32_t>(car.node) + j) % n;
        const sim::CarLight lit = sim::lightTable(light, k, car.lateralRatio, car.segmentFraction);
        sim::LightFacts facts = sim::initViewFacts(lit.direction, lit.second);
        facts.kind = 3;
        if (!first) first = facts;
        std::array<float, 4> direction{};
        if (points[k].inTunnel == 0 && render::lightDirectionOf(facts, direction, nullptr)) chosen = facts;
    }
    drawer.lightRecord = chosen ? chosen : first;
    drawer.nodePoints = std::move(points);
}

} // namespace

std::function<void(float)> progressPart(std::function<void(float)> parent, float from, float to) {
    if (!parent) return {};
    // The returned callback owns the parent. With from 0 and to 0.96, a stage that is half done
    // reports 0.48.
    return [parent = std::move(parent), from, to](float x) { parent(from + (to - from) * x); };
}

render::Settings raceRenderSettings(const RaceOptions& options) {
    render::Settings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.taa = options.antiAliasing;
    settings.jitter = true;
    settings.jitterPhases = 8;
    // The toggles write into the same settings, so the two screen-fill values are set after them
    // and hold whatever the toggles do.
    options.graphicsToggles(settings);
    settings.screenFillZoom = 1.0f;
    settings.screenFillLine = 224.0f;
    return settings;
}

core::Outcome<PreparedRace> prepareRace(RaceSetUp setUp, const RaceOptions& options, const std::string& disc,
                                        const core::Clock& clock, RaceKind kind,
                                        const std::function<void(float)>& progress) {
    using Result = core::Outcome<PreparedRace>;
    PreparedRace race;
    // Only played races take the camera choices of the options; demos keep the set-up as it was
    // made. This comes before the session is opened, since the session is built from the adjusted
    // set-up.
    if (kind == RaceKind::played) {
        setUp = withSecondPad(setUp, options.debugCameraCycle);
        setUp = withFlagByte(setUp, options.extraChaseCamera ? 1 : 0);
    }

    const auto hud = chooseRaceHud(setUp);
    if (!hud.ok) return Result::passOn(hud);

    // The third flag is false for chosenDemo alone, the kind that loads without the cars' sound.
    load::AssembleOptions assembly{false, true, kind != RaceKind::chosenDemo, {}};
    // The assembly fills the bar up to 0.96. The drawer, the materials, the session and the mixer
    // report nothing, so the last 0.04 comes in one step at the end.
    if (progress) assembly.progress = progressPart(progress, 0.0f, 0.96f);
    auto assembled = load::assembleRace(std::filesystem::path(disc), setUp.start, static_cast<int>(hud.value.kind),
                                        static_cast<int>(options.threads), clock, std::move(assembly));
    if (!assembled.ok) return Result::passOn(assembled);
    // The parts are used up piece by piece: the HUD art moves into the drawer, the session is
    // opened from what remains, and the samples move into the mixer. A new step that reads a part
    // has to come before the one that moves it.
    load::AssembledRace& parts = assembled.value;
    if (kind == RaceKind::played && options.autodrive) parts.sim->autopilot = 1;
    race.loadTimes = parts.times;

    // Only the success of this call matters here. Its value is not kept, so refused volume steps
    // stop the load before the scene is built.
    const auto steps = soundRampSteps(parts.sim->sound, setUp.start.volumeSteps);
    if (!steps.ok) return Result::passOn(steps);

    const render::Settings settings = raceRenderSettings(options);
    const std::int64_t sceneStart = clock.now();
    auto drawer = render::makeSceneDrawer(parts.course, std::move(parts.hud), settings, 0, false, nullptr);
    if (!drawer.ok) return Result::passOn(drawer);
    race.drawer = std::move(drawer.value);

    // The lighting's inputs are copies: the view data moves on to the session.
    sim::LightData light;
    sim::ReflectionModes modes;
    if (settings.rtLighting) {
        light = parts.view.drawData.light;
        modes = parts.view.drawData.reflectionModes;
    }
    race.sceneTime = clock.now() - sceneStart;

    // One table serves two users. The lighting copies the class of each word into the drawer
    // first, because the debug materials then take the whole table by move.
    if (settings.rtLighting || options.rtDebugMaterials) {
        auto table = materialTable(disc, setUp.start, race.drawer->scene, parts.course);
        if (!table.ok) return Result::passOn(table);
        if (settings.rtLighting) {
            race.drawer->materialClasses.clear();
            race.drawer->materialClasses.reserve(table.value.classWords.size());
            for (const render::MaterialClassWord& word : table.value.classWords)
                race.drawer->materialClasses.push_back(word.materialClass);
        }
        if (options.rtDebugMaterials) race.materials = std::move(table.value);
    }

    auto session = openRaceSession(
        setUp, static_cast<std::uint8_t>(kind), hud.value, parts,
        SessionViewOptions{options.drawDistance, options.rearMirror ? std::uint8_t{1} : std::uint8_t{0}});
    if (!session.ok) return Result::passOn(session);
    race.session = std::move(session.value);
    // This waits for the session, whose state tells which car is viewed and where it stands.
    if (settings.rtLighting) lightStations(*race.drawer, *race.session, light, modes);

    race.mixer = std::make_unique<audio::TickMixer>(std::move(parts.samples));
    race.setUp = std::move(setUp);
    if (progress) progress(1.0f);
    return race;
}

} // namespace varnel::host
