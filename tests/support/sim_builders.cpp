#include "support/sim_builders.hpp"

#include "sim/hub_lists.hpp"
#include "sim/race_setup.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace varnel::testsupport {

namespace {

constexpr double kRadius = 160.0;
constexpr double kCrossPoint = 128.0; // 8 units at the node scale 1/16

std::uint32_t f32(float value) { return std::bit_cast<std::uint32_t>(value); }

double nodeAngle(double node, std::int32_t nodes) { return 2.0 * std::numbers::pi * node / nodes; }

sim::GridSlot gridSlotAt(double node, std::int32_t nodes, std::int32_t g) {
    const double angle = nodeAngle(node, nodes);
    const double radius = kRadius + (g % 2 == 0 ? 3.0 : -3.0);
    const auto heading = static_cast<float>(std::remainder(-angle, 2.0 * std::numbers::pi));
    return {static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)), heading};
}

// A forward race passes its nodes towards lower numbers: its grid lies at
// the higher numbers behind the start line.
sim::StartLine forwardStartLine(std::int32_t nodes) {
    sim::StartLine line;
    line.firstNode = 0;
    line.checkNodes = {2 * nodes / 3, nodes / 3};
    line.gridOffset = 2;
    for (std::size_t k = 0; k < 14; ++k) line.slotOffsets[k] = 1;
    for (std::int32_t g = 0; g < 14; ++g) line.grid[static_cast<std::size_t>(g)] = gridSlotAt(1.5 + g, nodes, g);
    return line;
}

} // namespace

sim::StartLine reverseStartLine(std::int32_t nodes) {
    sim::StartLine line;
    line.firstNode = nodes - 1;
    line.checkNodes = {nodes / 3, 2 * nodes / 3};
    line.gridOffset = -2;
    for (std::size_t k = 0; k < 14; ++k) line.slotOffsets[k] = -1;
    for (std::int32_t g = 0; g < 14; ++g)
        line.grid[static_cast<std::size_t>(g)] = gridSlotAt(nodes - 2.5 - g, nodes, g);
    return line;
}

std::unique_ptr<sim::SimData> makeSimData(const SimDataShape& shape) {
    auto data = std::make_unique<sim::SimData>();
    const auto nodes = static_cast<std::size_t>(shape.nodes);
    data->course.nodes.resize(nodes);
    data->course.segments.resize(nodes);
    data->course.lanes.resize(nodes);
    data->course.nodeFlags.assign(nodes, 0);
    for (std::size_t i = 0; i < nodes; ++i) {
        const double angle = nodeAngle(static_cast<double>(i), shape.nodes);
        const double c = std::cos(angle), s = std::sin(angle);
        sim::CourseNode& node = data->course.nodes[i];
        node.position = {f32(static_cast<float>(kRadius * c)), f32(0.0f), f32(static_cast<float>(kRadius * s)),
                         f32(1.0f)};
        for (std::size_t g = 0; g < 6; ++g) {
            const double reach = kCrossPoint * (1.0 - 2.0 * static_cast<double>(g) / 5.0);
            node.edges[g] = {static_cast<std::int32_t>(std::lround(reach * c)), 0,
                             static_cast<std::int32_t>(std::lround(reach * s)), 0};
        }
        data->course.segments[i].lengthWord = 256;
        data->course.segments[i].values[6] = 1.0f;
        data->course.lanes[i].values[1] = 1.0f;
    }
    data->course.ringLength = shape.nodes * 256;
    data->startLine = forwardStartLine(shape.nodes);

    auto setF32 = [&](std::size_t word, float value) { data->constants[word] = f32(value); };
    setF32(sim::constants::positionScale, 16.0f);
    setF32(sim::constants::timeStep, shape.timeStep);
    setF32(sim::constants::stepConstant, 0.5f);
    setF32(sim::constants::remainingTimeScale, 1.0f / 60.0f);
    setF32(sim::constants::driverScale, 65536.0f);
    setF32(sim::constants::nodeScale, 1.0f / 16.0f);
    setF32(sim::constants::nodeTolerance, 0.0f);
    setF32(sim::constants::headingOffset, 0.25f);
    setF32(sim::constants::spread, 2.0f);
    setF32(sim::constants::difficultyLevelHard, 1.2f);
    setF32(sim::constants::difficultyLevelEasy, 0.8f);
    setF32(sim::constants::difficultyLevelNormal, 1.0f);
    for (std::size_t i = 0; i < 256; ++i)
        data->constants[sim::constants::ceilingTable + i] = static_cast<std::uint32_t>(i);
    data->arctangent.resize(16384);
    for (std::size_t i = 0; i < data->arctangent.size(); ++i)
        data->arctangent[i] = static_cast<float>(std::atan(static_cast<double>(i) / 16383.0));
    data->timeLimit = 90;
    data->classTableHead = 6;
    for (std::size_t d = 0; d < sim::kSpecs; ++d) {
        data->specHeads[d][13] = f32(0.5f + static_cast<float>(d));
        data->specEngines[d][31] = f32(100.0f + static_cast<float>(d));
    }
    for (std::uint32_t k = 0; k < 14; ++k) {
        sim::BodyRecord& body = data->bodies[k];
        body.corners[1][2] = 0.3f; // the lateral offset of the grid placement
        body.computerDriven = k == 0 ? 0 : 1;
        body.driverIndex = static_cast<std::int32_t>(k == 0 ? 0 : k - 1);
        body.contactBit = k;
        body.bodyHeightOffset = 0.5f;
        body.bodyHeightScale = 16.0f;
        body.player = k; // the status slot
        body.carKind = static_cast<std::int32_t>(k % 17);
        body.suspension[0].probeLift = 0.25f;
        body.mass = 1000.0f + static_cast<float>(k);
        body.handlingRef = static_cast<std::int32_t>(0x101 + k);
        body.engineRef = static_cast<std::int32_t>(0x201 + k); // class row k + 1
        body.driveSpecRef = static_cast<std::int32_t>(k < 2 ? 16 + k : 1 + k);
        body.specRef = static_cast<std::int32_t>(1 + k);
        body.boostSpecRef = static_cast<std::int32_t>(k == 0 ? 1 : k); // computer driver k - 1
        host::CarBody& measures = data->carBodies[k];
        for (std::size_t w = 0; w < measures.words.size(); ++w)
            measures.words[w] = f32(0.05f * static_cast<float>(w + 1) + 0.01f * static_cast<float>(k));
    }
    sim::PadTables& pad = data->pad;
    pad.pressureRows = {{{0, 255}, {16, 240}, {32, 200}}};
    pad.steeringRows = {{{0, 127}, {8, 120}, {16, 100}}};
    pad.wheelUpper = {127, 255, 511, 1023, 2047, 4095};
    pad.wheelLower = {0, 8, 16, 24, 32};
    pad.vibrationPatterns[0] = {{100, 50, 5}, {0, 0, -1}};
    pad.vibrationPatterns[1] = {{80, 80, 3}, {40, 40, 8}, {0, 0, -1}};
    pad.vibrationPatterns[2] = {{-1, 20, 2}, {0, 0, -1}};
    pad.vibrationPatterns[3] = {{10, 10, 1}, {20, 20, 2}, {30, 30, 3}, {0, 0, -1}};
    return data;
}

sim::ViewData makeViewData() {
    sim::ViewData view;
    view.projectionScale = 512.0f;
    view.cameraConstant = 1.25f;
    view.demoViewConstant = 0x3F800000u;
    return view;
}

sim::RaceConfig defaultTestRaceConfig() {
    sim::RaceConfig config;
    config.mode = 0;
    config.difficulty = 1;
    config.surfaceWord = 2;
    config.lapThreshold = 3;
    config.carCount = 14;
    config.bestSections = {2147483647, 2147483647, 2147483647};
    config.bestLap = 59765;
    config.libraryRandom = 1;
    config.seed = 1;
    return config;
}

sim::RaceConfig raceConfigFor(std::int32_t mode, std::int32_t classWord) {
    sim::RaceConfig config = defaultTestRaceConfig();
    config.mode = mode;
    config.classWord = classWord;
    if (mode == 6) config.carCount = classWord != 0 ? 6 : 2;
    if (mode == 2 || mode == 3) config.carCount = 1;
    if (mode == 8) config.carCount = 6;
    return config;
}

void fitBodiesToRace(sim::SimData& data, const sim::RaceConfig& config) {
    std::array<std::uint32_t, 677> hub{};
    hub[sim::hub::carCount] = static_cast<std::uint32_t>(config.carCount);
    const sim::LineUpDescriptor descriptor{config.mode, config.classWord,
                                           static_cast<std::int32_t>(data.classTableHead)};
    if (!sim::hubListEntry(hub, descriptor)) return;
    const auto players = static_cast<std::int32_t>(hub[sim::hub::playerCount]);
    std::uint32_t random = config.seed;
    const sim::ComputerCarPlan plan = sim::computerCarPlan(
        config.mode, config.classWord, players, static_cast<std::int32_t>(hub[sim::hub::computerCount]), random);
    for (std::int32_t i = 0; i < plan.count; ++i) {
        const auto b = static_cast<std::size_t>(players + i);
        if (b < data.bodies.size())
            data.bodies[b].boostSpecRef = (plan.entries[static_cast<std::size_t>(i)].driver + 1) & 0xFF;
    }
}

TestRace setUpTestRace(const sim::RaceConfig& config, const SimDataShape& shape) {
    TestRace race;
    race.data = makeSimData(shape);
    fitBodiesToRace(*race.data, config);
    race.state = sim::makeRaceState();
    race.config = config;
    race.viewData = makeViewData();
    race.view = sim::makeViewRecord(race.viewData, {});
    sim::setUpRace(*race.state, *race.data, config, config.seed, race.events);
    return race;
}

void stepTicks(TestRace& race, std::uint32_t count, const sim::PadPair& pads) {
    for (std::uint32_t k = 0; k < count; ++k) {
        race.events.clear();
        const sim::TickInput input = sim::TickInput::make(0, pads, race.ticks);
        sim::tickRace(*race.state, *race.data, race.viewData, race.view, race.controls, input, race.events);
        ++race.ticks;
    }
}

std::uint32_t hubWord(const sim::RaceState& state, std::size_t word) { return state.hub.at(word); }

void setHubWord(sim::RaceState& state, std::size_t word, std::uint32_t value) { state.hub.at(word) = value; }

std::uint32_t carWord(const sim::RaceState& state, std::uint32_t car, std::size_t word) {
    std::uint32_t value = 0;
    const auto* base = reinterpret_cast<const unsigned char*>(&state.cars.at(car - 1));
    std::memcpy(&value, base + 4 * word, 4);
    return value;
}

void setCarWord(sim::RaceState& state, std::uint32_t car, std::size_t word, std::uint32_t value) {
    auto* base = reinterpret_cast<unsigned char*>(&state.cars.at(car - 1));
    std::memcpy(base + 4 * word, &value, 4);
}

float carFloat(const sim::RaceState& state, std::uint32_t car, std::size_t word) {
    return std::bit_cast<float>(carWord(state, car, word));
}

} // namespace varnel::testsupport
