#include "support/race_load_builders.hpp"

#include "support/car_builders.hpp"
#include "support/course_builders.hpp"
#include "support/race_builders.hpp"

namespace varnel::test {

namespace {

constexpr std::uint32_t kRows = 0x2E27C8;
constexpr std::uint32_t kWheelWords = 0x2E27F8;
constexpr std::uint32_t kPatternTable = 0x2E2688;

} // namespace

PadTablesSpec defaultPadTables() {
    PadTablesSpec spec;
    for (std::size_t r = 0; r < 6; ++r) {
        const auto base = static_cast<std::int32_t>((r + 1) * 100);
        spec.rows[r] = {base, base + 1};
    }
    for (std::size_t w = 0; w < spec.wheelWords.size(); ++w) spec.wheelWords[w] = static_cast<std::int32_t>(10 + w);
    for (std::size_t k = 0; k < 4; ++k) {
        // Below the pattern table: the bytes from 0x2E2698 to 0x2E27C7 are
        // the controller set-up's preset tables.
        spec.patternAddresses[k] = 0x2E2600 + 0x20 * static_cast<std::uint32_t>(k);
        // Pattern k: k + 1 steps, then its end (a negative tick count).
        for (std::size_t s = 0; s <= k + 1; ++s) {
            const auto level = static_cast<std::int8_t>(k + 1);
            const auto ticks = static_cast<std::int16_t>(s == k + 1 ? -1 : 5 * (s + 1));
            spec.patterns[k].push_back({level, static_cast<std::int8_t>(-level), ticks});
        }
    }
    return spec;
}

void putPadTables(SyntheticDisc& disc, const PadTablesSpec& spec) {
    for (std::uint32_t r = 0; r < 6; ++r) {
        disc.put32(kRows + 8 * r, static_cast<std::uint32_t>(spec.rows[r][0]));
        disc.put32(kRows + 8 * r + 4, static_cast<std::uint32_t>(spec.rows[r][1]));
    }
    for (std::uint32_t w = 0; w < spec.wheelWords.size(); ++w)
        disc.put32(kWheelWords + 4 * w, static_cast<std::uint32_t>(spec.wheelWords[w]));
    for (std::uint32_t k = 0; k < 4; ++k) {
        disc.put32(kPatternTable + 4 * k, spec.patternAddresses[k]);
        std::uint32_t at = spec.patternAddresses[k];
        for (const PatternStep& step : spec.patterns[k]) {
            disc.put8(at, static_cast<std::uint8_t>(step.firstMotor));
            disc.put8(at + 1, static_cast<std::uint8_t>(step.secondMotor));
            disc.put16(at + 2, static_cast<std::uint16_t>(step.ticks));
            at += 4;
        }
    }
}

void putCameraPathSelector(SyntheticDisc& disc, std::uint32_t entry) {
    const assets::ReleaseRow& row = disc.row();
    const std::uint32_t words = row.cameraPathRows * row.cameraPathColumns * 2;
    for (std::uint32_t i = 0; i < words; ++i) disc.put32(row.cameraPathTable + 4 * i, entry);
}

namespace {

// The flyover over the ring road (160 nodes, 3.14 metres apart; the race
// runs towards lower node numbers, its grid on nodes 0 to 17, the player at
// the back on node 13). Heights are in world units (16 a metre, up is
// negative); a lateral reach of 0.1 is some 6 metres from the road's middle
// (inward when positive, outward when negative).
std::vector<course::FlyoverShot> flyoverShots() {
    using P = course::FlyoverPoint;
    std::vector<course::FlyoverShot> shots(5);
    // High behind the field, closing on the grid.
    shots[0].cameraA = {3, 44.0f, -400.0f, 0.05f};
    shots[0].cameraB = {3, 32.0f, -240.0f, 0.05f};
    shots[0].targetA = {3, 8.0f, 0.0f, 0.0f};
    shots[0].targetB = {3, 6.0f, 0.0f, 0.0f};
    shots[0].startNode = 44.0f;
    // Low along the outside of the field, from its back to the start line.
    shots[1].cameraA = {3, 22.0f, -40.0f, -0.09f};
    shots[1].cameraB = {3, 6.0f, -40.0f, -0.09f};
    shots[1].targetA = {3, 14.0f, -16.0f, 0.0f};
    shots[1].targetB = {3, -2.0f, -16.0f, 0.0f};
    shots[1].startNode = 22.0f;
    // Ahead of the start, looking back at the field as the camera rises.
    shots[2].cameraA = {3, -5.0f, -40.0f, 0.04f};
    shots[2].cameraB = {3, -3.0f, -112.0f, -0.04f};
    shots[2].targetA = {3, 3.0f, -16.0f, 0.0f};
    shots[2].targetB = {3, 7.0f, 0.0f, 0.0f};
    shots[2].startNode = 155.0f;
    // Down behind the player's car.
    shots[3].cameraA = {4, 10.0f, -160.0f, 0.0f};
    shots[3].cameraB = {4, 6.0f, -80.0f, 0.0f};
    shots[3].targetA = {4, -6.0f, -16.0f, 0.0f};
    shots[3].targetB = {4, -6.0f, -16.0f, 0.0f};
    shots[3].startNode = 19.0f;
    shots[4].cameraA = shots[3].cameraB;
    shots[4].cameraB = {4, 4.0f, -48.0f, 0.0f};
    shots[4].targetA = shots[3].targetB;
    shots[4].targetB = P{4, -4.0f, -16.0f, 0.0f};
    shots[4].startNode = 17.0f;
    return shots;
}

// A shot of the demo's record views: the camera above and behind the
// followed car looking ahead of it along the lanes (points counted from the
// car's node), zoom 360 and roll 0, so that the demo's first tick, which
// plays one before the follow view holds the camera, has a camera of
// numbers. Its entry's words are the demo's own scale: 4 nodes of lead-in,
// easing 0.5 and 0.5, 60 ticks. Kind bit 0 gives it a second point (lower
// and closer, the camera easing down to it), bit 1 the block of cut words.
std::vector<std::uint8_t> demoShotBody(std::uint32_t kind) {
    using P = course::FlyoverPoint;
    const P cameraA{4, 12.0f, -96.0f, 0.02f};
    const P cameraB{4, 8.0f, -48.0f, 0.0f};
    const P target{4, -6.0f, -16.0f, 0.0f};
    std::vector<std::uint8_t> body;
    const auto putPoint = [&body](const P& camera, const P& aim) {
        course::putFloats(body, {camera.x, camera.y, camera.z, 360.0f, aim.x, aim.y, aim.z, 0.0f});
    };
    if ((kind & 1) != 0) {
        for (const P* point : {&cameraA, &target, &cameraB, &target}) put32(body, point->kind);
        putPoint(cameraA, target);
        putPoint(cameraB, target);
        course::putFloats(body, {4.0f, 0.5f, 0.5f, 60.0f});
    } else {
        put32(body, cameraA.kind);
        put32(body, target.kind);
        course::putFloats(body, {4.0f, 0.5f});
        putPoint(cameraA, target);
    }
    if ((kind & 2) != 0) {
        put16(body, 7);
        put16(body, 8);
        for (int i = 0; i < 7; ++i) putF32(body, 0.0f);
    }
    return body;
}

} // namespace

std::vector<std::uint8_t> raceCameraPath(std::span<const std::uint16_t> introEnds, std::uint32_t demoShots) {
    const std::vector<course::FlyoverShot> flyover = flyoverShots();
    std::vector<course::CameraShotSpec> intro;
    std::uint16_t start = 0;
    for (std::size_t k = 0; k < introEnds.size(); ++k) {
        // The shot's length in ticks, then the clock word it ends at.
        const auto length = static_cast<std::uint16_t>(introEnds[k] > start ? introEnds[k] - start : 1);
        intro.push_back({1, length, introEnds[k], course::flyoverShotBody(flyover[k % flyover.size()])});
        start = introEnds[k];
    }
    std::vector<course::CameraShotSpec> demo;
    for (std::uint32_t k = 0; k < demoShots; ++k)
        demo.push_back(
            {k % 4, static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(100 + k), demoShotBody(k % 4)});
    return course::cameraPathFile({course::cameraPathSection(intro), course::cameraPathSection(demo),
                                   course::cameraPathSection(demo), course::cameraPathSection(demo)});
}

void putSyntheticRace(SyntheticDisc& disc) {
    cars::putSyntheticCars(disc);
    disc.setEntry(255, race::ringCoursePack(160, 2));
    disc.putFloat(0x332B14, -0.5f);
    disc.putFloat(0x332B18, -0.25f);
    const std::int32_t models[] = {4, 5, 6, 9, 14, 17};
    disc.setEntry(78, race::classTable(12, models));
    race::putRaceTables(disc);
    putPadTables(disc, defaultPadTables());
    const std::uint16_t ends[] = {30, 60, 90, 105, 120};
    disc.setEntry(470, raceCameraPath(ends));
    putCameraPathSelector(disc, 470);
}

} // namespace varnel::test
