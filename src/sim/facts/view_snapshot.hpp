#pragma once
// The race session's view-side memory for the frame facts: what one tick's
// facts must remember for the next (the last serial, the cars' and scenery
// objects' last positions and cut counters, the wheels' last angles, the two
// HUD states) and the copies of the view data and set-up words the facts
// read every tick. Made once per race before the first tick; changed only by
// the draw frames build.

#include "sim/facts/frame_facts.hpp"
#include "sim/state/view_records.hpp"
#include "sim/view/beacon_tables.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

// What makeViewSnapshot reads; the race session gathers it from its copy of
// the view data, its set-up words and its configuration.
struct ViewSnapshotSource {
    std::array<std::uint8_t, 14> drawnModels{}; // the model each car is drawn as
    std::uint32_t raceWord = 0;                 // the set-up's view generation
    float projectionScale = 0.0f;               // camera constant 8
    std::uint32_t hudKind = 0;
    std::array<std::uint32_t, 4> playerWords{}; // view 0's two, then view 1's
    BillboardWeight billboardWeight{};
    std::array<std::array<float, 3>, 18> effectRows{}; // the draw data's tableB
    std::array<float, 18> effectScales{};              // the draw data's tableC
    BeaconTable beacons{};
    float lastBeaconFloat = 0.0f; // the last of the scenery's seven beacon floats
    std::array<std::uint8_t, 4> beaconColour{};
    std::uint32_t hudArg = 0;           // the configuration's word for the HUD's list markers
    std::uint32_t extraNodes = 0;       // neighbouring course nodes that widen each view's list
    const DrawData* drawData = nullptr; // the session's draw data, or none
};

// One slot of the scenery event pool as the last frame saw it.
struct ObjectMemory {
    std::uint8_t wasPresent = 0;
    std::int32_t lastObject = -1;
    std::int32_t lastType = 0;
    std::int32_t lastFrame = -1;
    Vec4 lastPosition{};
    std::uint32_t cuts = 0;
};

// One car as the last frame saw it.
struct CarMemory {
    Vec4 lastPosition{};
    std::array<float, 4> lastAngles{}; // one per wheel
    std::uint32_t jumps = 0;
};

struct ViewSnapshot {
    std::array<std::uint8_t, 14> drawnModels{};
    std::array<CarMemory, 14> carMemories{};
    std::uint64_t lastSerial = ~std::uint64_t{0};
    std::array<ObjectMemory, 64> objectMemories{};
    std::uint32_t raceWord = 0;
    float projectionScale = 0.0f;
    BillboardWeight billboardWeight{};
    std::array<std::array<float, 3>, 18> effectRows{};
    std::array<float, 18> effectScales{};
    BeaconTable beacons{};
    float lastBeaconFloat = 0.0f;
    std::array<std::uint8_t, 4> beaconColour{};
    std::uint32_t extraNodes = 0;
    const DrawData* drawData = nullptr;
    std::uint32_t hudArg = 0;
    std::array<std::uint32_t, 4> playerWords{};
    HudFacts secondHud{};
    std::uint8_t secondHudReady = 0;
    HudFacts firstHud{};
    std::uint8_t haveLast = 0;
};

// A new snapshot: nothing remembered, the first HUD state of the source's
// kind and view 0's player words. It cannot fail.
ViewSnapshot makeViewSnapshot(const ViewSnapshotSource& source);

} // namespace varnel::sim
