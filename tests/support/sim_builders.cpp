#include "support/sim_builders.hpp"

#include <bit>
#include <cmath>

namespace varnel::testsupport {

std::unique_ptr<sim::SimData> makeSimData(const SimDataShape& shape) {
    auto data = std::make_unique<sim::SimData>();
    const auto nodes = static_cast<std::size_t>(shape.nodes);
    data->course.nodes.resize(nodes);
    data->course.segments.resize(nodes);
    data->course.lanes.resize(nodes);
    data->course.nodeFlags.assign(nodes, 0);
    for (std::size_t i = 0; i < nodes; ++i) {
        data->course.segments[i].lengthWord = 256;
        data->course.segments[i].values[6] = 1.0f;
        data->course.lanes[i].values[1] = 1.0f;
    }
    data->course.ringLength = shape.nodes * 256;
    auto setF32 = [&](std::size_t word, float value) { data->constants[word] = std::bit_cast<std::uint32_t>(value); };
    setF32(sim::constants::positionScale, 16.0f);
    setF32(sim::constants::timeStep, shape.timeStep);
    setF32(sim::constants::stepConstant, 0.5f);
    setF32(sim::constants::driverScale, 65536.0f);
    for (std::size_t i = 0; i < 256; ++i)
        data->constants[sim::constants::ceilingTable + i] = static_cast<std::uint32_t>(i);
    data->arctangent.resize(16384);
    for (std::size_t i = 0; i < data->arctangent.size(); ++i)
        data->arctangent[i] = static_cast<float>(std::atan(static_cast<double>(i) / 16383.0));
    for (std::uint32_t k = 0; k < 14; ++k) {
        sim::BodyRecord& body = data->bodies[k];
        body.computerDriven = k == 0 ? 0 : 1;
        body.driverIndex = static_cast<std::int32_t>(k == 0 ? 0 : k - 1);
        body.contactBit = k;
        body.player = k;
        body.carKind = static_cast<std::int32_t>(k % 17);
        body.mass = 1000.0f + static_cast<float>(k);
        body.handlingRef = static_cast<std::int32_t>(0x101 + k);
        body.engineRef = static_cast<std::int32_t>(0x201 + k);
        body.driveSpecRef = static_cast<std::int32_t>(1 + k);
        body.specRef = static_cast<std::int32_t>(1 + k);
        body.boostSpecRef = static_cast<std::int32_t>(1 + k);
    }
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

} // namespace varnel::testsupport
