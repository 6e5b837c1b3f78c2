#include "support/sim_builders.hpp"

#include "sim/race/race_setup.hpp"
#include "sim/state/hub_lists.hpp"

#include <algorithm>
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
    data->stepConstant = 0.5f;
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

void setRing(sim::SimData& data, const RingShape& shape) {
    const auto nodes = static_cast<std::size_t>(shape.nodes);
    sim::CourseRing& course = data.course;
    course.nodes.assign(nodes, {});
    course.segments.assign(nodes, {});
    course.lanes.assign(nodes, {});
    course.nodeFlags.assign(nodes, 0);
    course.ringLength = shape.nodes * 256;
    const float halfWidth = static_cast<float>(shape.crossX[0]) * shape.scale;
    for (std::size_t i = 0; i < nodes; ++i) {
        sim::CourseNode& node = course.nodes[i];
        node.position = {0, 0, std::bit_cast<std::uint32_t>(shape.spacing * static_cast<float>(i)), 0};
        for (std::size_t k = 0; k < 6; ++k) {
            const std::uint32_t surface = k < 5 ? shape.surfaces[k] : 0u;
            node.edges[k] = {shape.crossX[k], shape.crossY[k], 0, static_cast<std::int32_t>(surface)};
        }
        if (shape.rightWallEveryNode) node.edges[5][3] |= 0x8000;
        // Heading +z: yaw pi/2; the walls two units outside the edges.
        sim::CourseSegment& segment = course.segments[i];
        segment.lengthWord = 256;
        segment.values = {0.0f,       halfWidth,     halfWidth, halfWidth + 2.0f, halfWidth + 2.0f,
                          1.5707964f, shape.spacing, 0.0f};
        course.lanes[i].values[1] = 1.0f;
    }
    for (const auto& [node, point] : shape.walls)
        course.nodes.at(static_cast<std::size_t>(node)).edges.at(static_cast<std::size_t>(point))[3] |= 0x8000;
    for (std::int32_t node : shape.tunnelNodes) course.nodeFlags.at(static_cast<std::size_t>(node)) |= kTunnelFlag;
    for (std::int32_t node : shape.jumpNodes) course.nodeFlags.at(static_cast<std::size_t>(node)) |= kJumpFlag;
    for (std::int32_t node : shape.landingNodes) course.nodeFlags.at(static_cast<std::size_t>(node)) |= kLandingFlag;
    auto setF32 = [&](std::size_t word, float value) { data.constants[word] = std::bit_cast<std::uint32_t>(value); };
    setF32(sim::constants::ringScale, shape.scale);
    setF32(sim::constants::ringTolerance, shape.tolerance);
    setF32(sim::constants::stripScale, shape.scale);
    setF32(sim::constants::stripTolerance, shape.tolerance);
}

std::unique_ptr<sim::SimData> makeRingSimData(const RingShape& shape) {
    auto data = makeSimData({.nodes = shape.nodes});
    setRing(*data, shape);
    return data;
}

namespace {

// The view data's constants alone: no draw data, shots or scenery.
sim::ViewData viewConstants() {
    sim::ViewData view;
    view.projectionScale = 512.0f;
    view.cameraConstant = 1.25f;
    view.demoViewConstant = 0x3F800000u;
    return view;
}

} // namespace

sim::ViewData makeViewData(std::int32_t nodes) { return makeCourseViewData(nodes); }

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

sim::EngineData testEngineData() {
    sim::EngineData data{};
    for (std::size_t i = 0; i < 20; ++i) {
        const auto x = static_cast<float>(i);
        data.torqueCurve[i] = 100.0f + 40.0f * x - x * x;
    }
    for (std::size_t i = 0; i < 8; ++i) data.gearRatio[i] = 3.0f - 0.4f * static_cast<float>(i);
    data.finalDrive = 4.0f;
    data.gearCount = 6;
    data.maxRpm = 8000.0f;
    data.idleRpm = 1000.0f;
    data.rpmScale = 0.5f;
    data.inertia = 2.0f;
    data.engineBrake = 0.01f;
    data.upshiftRpm = {6000.0f, 6000.0f, 6000.0f, 6000.0f, 6000.0f, 6000.0f, 6000.0f, 2000.0f};
    data.brakeFactor = 2.0f;
    return data;
}

void setEngineData(sim::SimData& simData, std::size_t index, const sim::EngineData& data) {
    simData.specEngines.at(index) = std::bit_cast<std::array<std::uint32_t, 44>>(data);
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
    race.viewData = makeViewData(shape.nodes);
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

// ---- Cars' sound on a ring course

namespace {

float ringRadius(const sim::SimData& data) { return 2.0f * static_cast<float>(data.course.nodeCount()); }

} // namespace

void setUpSoundRing(sim::SimData& data) {
    const std::int32_t n = data.course.nodeCount();
    const float radius = ringRadius(data);
    for (std::int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double a = 2.0 * 3.14159265358979 * i / n;
        const auto x = static_cast<float>(radius * std::cos(a));
        const auto z = static_cast<float>(radius * std::sin(a));
        sim::CourseNode& node = data.course.nodes[k];
        node.position = {std::bit_cast<std::uint32_t>(x), 0u, std::bit_cast<std::uint32_t>(z), 0u};
        node.edges[0] = {static_cast<std::int32_t>(6 * std::cos(a)), 0, static_cast<std::int32_t>(6 * std::sin(a)), 0};
        node.edges[5] = {-node.edges[0][0], 0, -node.edges[0][2], 0};
        data.course.segments[k].values[0] = static_cast<float>(a);
        std::uint32_t word = static_cast<std::uint32_t>(i % 4) | static_cast<std::uint32_t>(i % 3) << 4;
        if (i % 10 == 0) word |= 0x80000000u;
        word |= static_cast<std::uint32_t>(i % 16) << 8; // skid bits
        data.course.nodeFlags[k] = word;
    }
}

void placeSoundCars(sim::RaceState& state, const sim::SimData& data, std::uint32_t cars, std::uint32_t tick) {
    const std::int32_t n = data.course.nodeCount();
    const float radius = ringRadius(data);
    const float step = 2.0f * 3.14159265f / static_cast<float>(n);
    for (std::uint32_t c = 0; c < cars && c < state.carSounds.size(); ++c) {
        const float rate = 0.2f + 0.01f * static_cast<float>(c);
        const float along = 3.0f * static_cast<float>(c) + rate * static_cast<float>(tick);
        const float a = along * step;
        const float speed = rate * step * radius * 60.0f;
        sim::CarSoundFacts& f = state.carSounds[c];
        f.position = {radius * std::cos(a), 0.0f, radius * std::sin(a), 1.0f};
        f.velocity = {-speed * std::sin(a), 0.0f, speed * std::cos(a), 0.0f};
        f.rotation = {0.0f, a, 0.0f, 0.0f};
        f.speed = speed;
        f.load = 0.5f;
        const auto node = static_cast<std::int32_t>(along) % n;
        f.node = static_cast<std::uint16_t>(node);
        f.nextNode = static_cast<std::uint16_t>((node + 1) % n);
        f.rpmWord = static_cast<std::uint16_t>(300 + (tick * 7 + c * 50) % 800);
        f.engineSet = static_cast<std::uint8_t>((tick / 200 + c) % 2);
        f.carState = static_cast<std::uint8_t>(c % 3 == 0 ? 2 : 0);
        f.rowPitch = 0x4000;
        f.rowRpm = static_cast<std::uint16_t>(1000 + c * 100);
        f.surface = static_cast<std::uint8_t>((tick / 50) % 5);
        if (tick % 37 == c) f.tyreByte = static_cast<std::uint8_t>(200 + c);
        if (tick % 97 == c) f.eventByte = static_cast<std::uint8_t>(1 + tick % 2);
        f.windShade = 0.25f;
    }
    state.viewNodes[0].active = 1;
    state.viewNodes[0].node = state.carSounds[0].node;
    state.viewNodes[0].value = static_cast<float>(static_cast<std::int32_t>(tick % 21) - 10) / 10.0f;
    if (tick % 113 == 5) state.viewNodes[0].marker = 2;
    if (tick % 131 == 7) state.viewNodes[0].marker = 99;
}

// ---- Car motion -------------------------------------------------------------

void setMotionConstants(sim::SimData& data) {
    auto setF32 = [&](std::size_t word, float value) { data.constants[word] = std::bit_cast<std::uint32_t>(value); };
    const std::size_t at = sim::constants::motionConstants;
    setF32(at, 0.001f);
    for (std::size_t k = 0; k < 3; ++k) {
        setF32(at + 1 + 4 * k, 100.0f);
        setF32(at + 2 + 4 * k, 0.0f);
        setF32(at + 3 + 4 * k, -100.0f);
        setF32(at + 4 + 4 * k, 0.0f);
    }
    setF32(at + 13, -1.0f);
    setF32(at + 14, 1.0f);
    setF32(at + 15, 2.0f);
    setF32(at + 16, 0.5f);
    setF32(sim::constants::turnThreshold, 0.0001f);
    setF32(sim::constants::turnThresholdYaw, 0.0001f);
    setF32(sim::constants::bumpConstants, 1000.0f); // no bumps below it
    const std::array<float, 4> front{5.0f, 0.5f, 0.2f, 0.6f};
    for (std::size_t k = 0; k < 4; ++k) setF32(sim::constants::frontWheelConstants + k, front[k]);
    setF32(sim::constants::edgeScale, 0.0625f);
    setF32(sim::constants::wallFriction, 0.5f);
    for (std::size_t k = 0; k < 4; ++k) setF32(sim::constants::spinDeadZones + k, 0.001f);
    for (std::size_t k = 0; k < 20; ++k) setF32(sim::constants::spinLimit + k, 3.0f);
    const std::array<float, 6> handling{50.0f, 0.5f, 0.25f, 0.1f, 1.0f, 0.1f};
    for (auto& block : data.specSpeedBlocks) {
        for (std::size_t k = 0; k < 6; ++k) block[k] = std::bit_cast<std::uint32_t>(handling[k]);
    }
}

void settleCar(sim::RaceState& state, sim::SimData& data, std::uint32_t car, std::int32_t node, float height) {
    sim::CarRecord& record = state.cars.at(car - 1);
    const sim::CourseNode& at = data.course.nodes.at(static_cast<std::size_t>(node));
    const float z = std::bit_cast<float>(at.position[2]) + 1.0f;
    record.position = {0.0f, -height, z, 1.0f};
    record.lastPosition = record.position;
    record.angles = {0.0f, 0.0f, 0.0f, 1.0f};
    record.previousAngles = record.angles;
    record.orientation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.0f, -height, z, 1};
    record.orientationInverse = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    record.upInCar = {0.0f, 1.0f, 0.0f, 0.0f};
    record.node = node;
    record.previousNode = node;
    sim::BodyRecord& body = data.bodies.at(car - 1);
    const std::array<float, 4> xs{0.8f, -0.8f, 0.8f, -0.8f};
    const std::array<float, 4> zs{1.2f, 1.2f, -1.2f, -1.2f};
    for (std::size_t w = 0; w < 4; ++w) {
        body.suspension[w].anchor = {xs[w], 0.5f, zs[w], 1.0f};
        body.suspension[w].probeLift = 0.0f;
        body.suspension[w].restLength = 0.5f;
        body.suspension[w].springWord = 1.0f;
        record.wheels[w].suspension = 0.5f;
    }
    body.bodyHeightOffset = 0.0f;
    body.bodyHeightScale = 1.0f;
}

// ---- View data of a whole course ---------------------------------------------

sim::ViewData makeCourseViewData(std::int32_t nodes) {
    sim::ViewData view = viewConstants();
    const auto n = static_cast<std::size_t>(nodes);
    auto& constants = view.cameraConstants.values;
    constants[0] = 512.0f;
    constants[1] = 512.0f;
    constants[8] = view.projectionScale;
    constants[9] = 1000.0f;
    constants[22] = 448.0f;
    constants[49] = 384.0f;
    constants[60] = 320.0f;
    constants[68] = view.cameraConstant;
    constants[152] = std::bit_cast<float>(view.demoViewConstant);

    sim::DrawData& draw = view.drawData;
    draw.visibilityWord = 0;
    draw.scalars = {std::bit_cast<float>(0x40C90FDBu), std::bit_cast<float>(0x3F490FDBu), 1.0f, 10000.0f, 0.5f};
    for (std::size_t r = 0; r < draw.tableA.size(); ++r) {
        const auto scale = static_cast<float>(r + 1);
        draw.tableA[r] = {0.1f * scale, 0.2f * scale, 0.4f * scale, 0.8f * scale, 2.0f};
    }
    const std::size_t sections = (n + 19) / 20;
    for (std::size_t g = 0; g < sections; ++g) {
        for (std::size_t s = 0; s < 8; ++s) {
            sim::VisibilityList list;
            list.word = static_cast<std::uint32_t>(3 + (g + s) % 4);
            list.bytes = {2, 1, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(s)};
            for (std::size_t k = 0; k < 8; ++k) list.blocks.push_back(static_cast<std::uint16_t>(16 * (8 * g + s) + k));
            draw.visibility.push_back(std::move(list));
        }
    }

    sim::LightData& light = draw.light;
    light.nodeCount = static_cast<std::uint32_t>(nodes);
    for (std::size_t r = 0; r < 3; ++r) {
        sim::LightRecord direction{};
        sim::LightRecord second{};
        for (std::size_t k = 0; k < 16; ++k) direction[k] = static_cast<float>(k / 4) * static_cast<float>(r + 1);
        for (std::size_t c = 0; c < 4; ++c) second[12 + c] = 0.1f * static_cast<float>(r + 1);
        light.directionMatrices.push_back(direction);
        light.secondMatrices.push_back(second);
    }
    const auto runs = [](std::size_t first, std::size_t count) {
        std::vector<std::uint8_t> table;
        for (std::size_t left = count; left > 0;) {
            const std::size_t run = std::min<std::size_t>(left, 255);
            table.push_back(static_cast<std::uint8_t>(first));
            table.push_back(static_cast<std::uint8_t>(run));
            left -= run;
        }
        return table;
    };
    light.runsA = runs(0, n / 2);
    for (std::uint8_t b : runs(1, n - n / 2)) light.runsA.push_back(b);
    light.runsB = runs(1, n / 4);
    for (std::uint8_t b : runs(2, n - n / 4)) light.runsB.push_back(b);
    for (std::size_t k = 0; k < 5; ++k) {
        std::vector<std::uint8_t>& table = light.stationTables[k];
        table.assign((n + 1) / 2, 0);
        for (std::size_t node = 0; node < n; ++node) {
            const auto nibble = static_cast<std::uint8_t>(k + node % 4);
            table[node / 2] = static_cast<std::uint8_t>(table[node / 2] | (node % 2 == 0 ? nibble : nibble << 4));
        }
    }
    light.tintScale = {128.0f, 128.0f, 128.0f, 128.0f};

    draw.fog.words = {0x11, 0x22, 0x33, 0x44};
    const std::array<std::int32_t, 4> keys = {nodes, 3 * nodes / 4, nodes / 4, 0};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        sim::FogKeyframe frame;
        frame.key = keys[i];
        for (std::size_t j = 0; j < 4; ++j) {
            frame.first[j] = static_cast<float>(10 * (i + 1) + j);
            frame.second[j] = static_cast<float>(100 * (i + 1) + j);
        }
        draw.fog.keyframes.push_back(frame);
    }

    for (std::uint32_t q = 0; q < 4; ++q) {
        draw.reflectionModes.groupFirstRow.push_back(static_cast<std::uint32_t>(draw.reflectionModes.rows.size()));
        draw.reflectionModes.rows.push_back({0.0f, 40.0f, q});
        draw.reflectionModes.rows.push_back({40.0f, 100.0f, 1});
        draw.reflectionModes.rows.push_back({100.0f, 4000.0f, 2});
    }

    for (std::uint32_t k = 0; k < 2; ++k) {
        sim::IntroShot intro;
        intro.number = k;
        intro.second = 30 * (k + 1);
        intro.shot.kind = static_cast<std::uint8_t>(k);
        view.introShots.push_back(intro);
    }
    for (std::size_t section = 0; section < view.demoShots.size(); ++section) {
        sim::DemoShot shot;
        shot.number = static_cast<std::uint16_t>(section);
        shot.second = static_cast<std::uint16_t>(120 * (section + 1));
        view.demoShots[section].push_back(shot);
    }
    sim::SceneryObject object;
    object.words[sim::SceneryObject::kType] = 3;
    object.words[sim::SceneryObject::kFirstLightNode] = 1;
    view.scenery.objects.push_back(object);
    return view;
}

// ---- Computer drivers' fixtures ----

void setDrivingLines(sim::SimData& data, float centre, float leftWidth, float rightWidth, float length) {
    for (sim::CourseLane& lane : data.course.lanes) {
        lane.offsets = {0, 0, 0};
        lane.values[1] = length;
        lane.values[3] = centre;
        lane.values[4] = leftWidth;
        lane.values[5] = rightWidth;
    }
}

void setCamberWalls(sim::SimData& data, float wallLeft, float wallRight) {
    for (sim::CourseSegment& segment : data.course.segments) {
        segment.values[3] = wallLeft;
        segment.values[4] = wallRight;
    }
}

void listNeighbour(sim::RaceState& state, std::uint32_t car, std::uint32_t other, std::int32_t gap, float lateral) {
    sim::CarRecord& record = state.cars.at(car - 1);
    auto& cars = gap >= 0 ? record.aheadCars : record.behindCars;
    auto& gaps = gap >= 0 ? record.aheadGaps : record.behindGaps;
    std::size_t j = 0;
    while (j < cars.size() && cars[j] != 0) ++j;
    cars.at(j) = static_cast<std::int32_t>(other);
    gaps.at(j) = gap;
    state.cars.at(other - 1).lateralOffset = lateral;
}

void setLeader(sim::RaceState& state, std::uint32_t car, std::int32_t key) {
    state.hub[sim::hub::playerCars] = car;
    state.cars.at(car - 1).rankKey = key;
}

// ---- Demo camera tables ----

sim::DemoShot demoShot(const DemoEntryShape& shape) {
    sim::DemoShot shot;
    shot.number = shape.upper;
    shot.second = shape.lower;
    shot.shot.kind = shape.chained ? 1 : 0;
    shot.shot.words = {std::bit_cast<std::uint32_t>(shape.length), std::bit_cast<std::uint32_t>(shape.easeA),
                       std::bit_cast<std::uint32_t>(shape.easeB)};
    shot.shotValue = shape.chained ? shape.duration : 0.0f;
    return shot;
}

sim::DemoShotLists demoTables() {
    sim::DemoShotLists tables;
    tables[0] = {demoShot({.upper = 40, .lower = 20}), demoShot({.upper = 10, .lower = 50})};
    tables[1] = {demoShot({.upper = 63, .lower = 32, .chained = true, .length = 4.0f, .easeA = 0.5f, .duration = 8.0f}),
                 demoShot({.upper = 31, .lower = 0, .chained = true, .length = 4.0f})};
    return tables;
}

void fillParticlePools(sim::RaceState& state) {
    auto fill = [](sim::ParticleRecord& p, std::size_t k) {
        const float f = static_cast<float>(k);
        p = sim::ParticleRecord{};
        p.position = {f, 2.0f * f, -f, 1.0f + f / 1024.0f};
        p.life = 1.0f;
        p.size = 2.0f;
        p.phase = 3;
        p.tint = {static_cast<std::uint8_t>(k), 100, 200};
        p.alpha = 64;
        p.spinAngles = {static_cast<std::int16_t>(k), 1, 2, 3};
    };
    for (std::size_t k = 0; k < state.particlesA.size(); ++k) fill(state.particlesA[k], k);
    for (std::size_t k = 0; k < state.particlesB.size(); ++k) fill(state.particlesB[k], 512 + k);
}

void fillScenerySlots(sim::SceneryEventPool& pool) {
    constexpr std::array<std::int32_t, 16> kTypesWithParts{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 19};
    for (std::size_t j = 0; j < pool.slots.size(); ++j) {
        sim::SceneryEventSlot& slot = pool.slots[j];
        slot.inUse = 1;
        slot.type = kTypesWithParts[j % kTypesWithParts.size()];
        slot.object = static_cast<std::int32_t>(j);
        slot.pointCount = 5;
        slot.previousFrame = 0;
        slot.lampMask = 0x1F;
        slot.lightValid = j % 2 == 0 ? 1 : 0;
        for (std::size_t k = 0; k < 16; ++k) {
            slot.light.direction[k] = 0.125f * static_cast<float>(k);
            slot.light.second[k] = 0.0625f * static_cast<float>(k);
        }
        for (std::size_t k = 0; k < slot.points.size(); ++k) {
            slot.points[k].matrix.fill(static_cast<float>(j) + static_cast<float>(k) / 8.0f);
            slot.points[k].matrix[12] = 100.0f * static_cast<float>(j);
            slot.points[k].matrix[13] = 0.0f;
            slot.points[k].matrix[14] = 0.0f;
            slot.points[k].matrix[15] = 1.0f;
        }
    }
}

void fillStatusRecords(sim::RaceState& state) {
    for (std::size_t s = 0; s < state.statusSlots.size(); ++s) {
        sim::StatusSlot& slot = state.statusSlots[s];
        const auto level = [s](std::int32_t k) { return static_cast<std::int32_t>(16 * s) + k; };
        slot.brakeGlow = 128 - 8 * static_cast<std::int32_t>(s);
        slot.fadeA = level(1);
        slot.fadeB = level(2);
        slot.blink = level(3);
        slot.blinkTicks = level(4);
        slot.fadeC = level(5);
        slot.fadeD = level(6);
        slot.fadeE = level(7);
        slot.level = 0.5f + static_cast<float>(s);
        slot.ceiling = static_cast<std::int8_t>(s % 18);
    }
}

} // namespace varnel::testsupport
