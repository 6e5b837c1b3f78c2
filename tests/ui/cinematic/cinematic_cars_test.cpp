// The cinematic's cars: the city's ring read from the synthetic disc with
// its refusals, the ring search on rings of our own, a place on the ring,
// the cars' entries in the view's facts and the two cars' requests.
#include "assets/course/course_pack.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/model/car_models.hpp"
#include "support/allocation_count.hpp"
#include "support/car_builders.hpp"
#include "support/race_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "ui/cinematic/cars_light.hpp"
#include "ui/cinematic/cinematic_cars.hpp"
#include "ui/cinematic/cinematic_scene.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace varnel::host {
namespace {

// A ring going round anticlockwise (seen from +y) on whole-number places,
// every edge point 8 units out (A) and in (B), in sixteenths, so that the
// side tests are exact.
std::vector<RingNode> roundRing(std::uint32_t n) {
    std::vector<RingNode> ring(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / n;
        RingNode& r = ring[i];
        r.x = static_cast<float>(std::lround(100.0 * std::cos(angle)));
        r.z = static_cast<float>(std::lround(100.0 * std::sin(angle)));
        r.w = 1.0f;
        const auto ox = static_cast<std::int32_t>(std::lround(128.0 * std::cos(angle)));
        const auto oz = static_cast<std::int32_t>(std::lround(128.0 * std::sin(angle)));
        r.edgeA = {ox, 0, oz};
        r.edgeB = {-ox, 0, -oz};
        r.lengthWord = 256;
        r.widthBelow = 8.0f;
        r.widthAbove = 8.0f;
    }
    return ring;
}

struct Query {
    float x = 0.0f;
    float z = 0.0f;
};

// Halfway along segment k.
Query inside(const std::vector<RingNode>& ring, std::size_t k) {
    const RingNode& a = ring[k];
    const RingNode& b = ring[(k + 1) % ring.size()];
    return {(a.x + b.x) * 0.5f, (a.z + b.z) * 0.5f};
}

TEST(RingSearch, FindsTheSegmentThatHoldsThePoint) {
    const auto ring31 = roundRing(31);
    const auto ring64 = roundRing(64);
    const auto ring160 = roundRing(160);
    const RingNode& node5 = ring64[5];
    struct Case {
        const char* name;
        const std::vector<RingNode>* ring;
        Query q;
        float bound;
        float tolerance;
        std::int32_t expected;
    };
    const Case cases[] = {
        // Step 0 and half 0: node 0 looked at 64 times, the window node 0
        // alone; the walk reaches segment 20 at -11.
        {"31 nodes", &ring31, inside(ring31, 20), 1.0e12f, 1.0f, 20},
        {"31 nodes, the walk's first node", &ring31, inside(ring31, 0), 1.0e12f, 1.0f, 0},
        {"160 nodes, by the scan", &ring160, inside(ring160, 101), 1.0e12f, 1.0f, 101},
        {"160 nodes, across node 0", &ring160, inside(ring160, 159), 1.0e12f, 1.0f, 159},
        // Nothing below the bound: the walk starts from node 0's window and
        // gives up on a segment beyond its reach, answering the candidate.
        {"no coarse hit, out of reach", &ring64, inside(ring64, 40), 0.0f, 1.0f, 0},
        {"no coarse hit, within reach", &ring64, inside(ring64, 7), 0.0f, 1.0f, 7},
        // A point on node 5's cross-section line: segment 4 (tried before 5)
        // holds it when a side test of 0 passes, neither does above that.
        {"on a line, tolerance 0", &ring64, {node5.x, node5.z}, 0.0f, 0.0f, 4},
        {"on a line, tolerance -0", &ring64, {node5.x, node5.z}, 0.0f, -0.0f, 4},
        {"on a line, tolerance above 0", &ring64, {node5.x, node5.z}, 0.0f, 1.0f / 1024.0f, 0},
    };
    for (const Case& c : cases) {
        const auto n = static_cast<std::int32_t>(c.ring->size());
        EXPECT_EQ(findRingSegment(c.q.x, c.q.z, n, c.bound, {1.0f / 16.0f, c.tolerance}, *c.ring), c.expected)
            << c.name;
    }
}

// The synthetic disc's light file, race tables and a track of our own.
class CarsLightRead : public ::testing::Test {
protected:
    void SetUp() override {
        test::race::putRaceTables(disc);
        test::race::putLightFileOf(disc, disc.row().lightFileEntry, 160);
    }
    core::Outcome<std::unique_ptr<CarsLight>> read(assets::CourseTrack track) {
        auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
        EXPECT_TRUE(game.ok) << game.error;
        auto image = assets::parseExecutable(disc.executableBytes());
        EXPECT_TRUE(image.ok) << image.error;
        return readCarsLight(*game.value, image.value, std::move(track));
    }
    static assets::CourseTrack ringTrack(std::uint32_t nodes) {
        auto pack = assets::readCoursePack(test::race::ringCoursePack(nodes, 2, true, true), 2);
        EXPECT_TRUE(pack.ok) << pack.error;
        return {pack.value.headerWord, std::move(pack.value.nodes), std::move(pack.value.segments)};
    }
    test::SyntheticDisc disc;
};

TEST_F(CarsLightRead, ReadsTheRingAndTheSearchWords) {
    auto light = read(ringTrack(160));
    ASSERT_TRUE(light.ok) << light.error;
    const CarsLight& l = *light.value;
    EXPECT_EQ(l.ring.size(), 160u);
    EXPECT_EQ(l.light.nodeCount, 160u);
    EXPECT_EQ(l.searchBound, 1.0e12f);
    EXPECT_EQ(l.edgeScale, 1.0f / 16.0f);
    EXPECT_EQ(l.edgeTolerance, 1.0f);
    // The edge points come from bytes 16 to 21 and 56 to 61 of the node.
    EXPECT_EQ(l.ring[0].edgeA, (std::array<std::int32_t, 3>{128, 0, 0}));
    EXPECT_EQ(l.ring[0].edgeB, (std::array<std::int32_t, 3>{-128, 0, 0}));
    EXPECT_EQ(l.ring[0].lengthWord, 256);
}

TEST_F(CarsLightRead, RefusesATrackTheSearchCannotUse) {
    const auto withSegments = [](assets::CourseTrack t, std::size_t drop) {
        t.segments.resize(t.segments.size() - drop);
        return t;
    };
    auto negativeZero = ringTrack(160);
    negativeZero.segments[17].floats[1] = -0.0f;
    auto zeroLength = ringTrack(160);
    zeroLength.segments[3].lengthWord = 0;
    struct Case {
        const char* name;
        assets::CourseTrack track;
        std::uint32_t lightNodes;
        std::string error;
    };
    const std::string ringText =
        "the city's ring has too few nodes for the search or a segment with a length word or a width of 0";
    Case cases[] = {
        // The segment count is looked at before the light file's.
        {"one segment short", withSegments(ringTrack(4), 1), 160, "the city has 4 nodes and 3 segments"},
        {"no nodes", assets::CourseTrack{}, 160, "the city has 0 nodes and 0 segments"},
        {"light file of another ring", ringTrack(4), 160, "the light file covers 160 nodes and the city has 4"},
        {"30 nodes", ringTrack(30), 30, ringText},
        {"width -0.0", std::move(negativeZero), 160, ringText},
        {"length word 0", std::move(zeroLength), 160, ringText},
    };
    for (Case& c : cases) {
        test::race::putLightFileOf(disc, disc.row().lightFileEntry, c.lightNodes);
        EXPECT_EQ(read(std::move(c.track)).error, c.error) << c.name;
    }
    test::race::putLightFileOf(disc, disc.row().lightFileEntry, 31);
    EXPECT_TRUE(read(ringTrack(31)).ok) << "31 nodes are enough";
}

TEST_F(CarsLightRead, AMissingLightFileSaysWhich) {
    disc.setEntry(disc.row().lightFileEntry, {});
    const auto light = read(ringTrack(160));
    EXPECT_EQ(light.error.rfind("the cars' light", 0), 0u) << light.error;
}

TEST_F(CarsLightRead, APlaceOnTheRingIsAlongAndAcross) {
    auto light = read(ringTrack(160));
    ASSERT_TRUE(light.ok) << light.error;
    const CarsLight& l = *light.value;
    // Halfway along segment 37, in world units (16 to a ring unit): the
    // segment's frame gives half its length over a length word of 256 and
    // nothing across.
    const RingNode& a = l.ring[37];
    const RingNode& b = l.ring[38];
    const float x = (a.x + b.x) * 8.0f;
    const float z = (a.z + b.z) * 8.0f;
    const RingPlace place = locateOnRing(l, x, z);
    EXPECT_EQ(place.segment, 37);
    const float half = std::hypot(b.x - a.x, b.z - a.z) * 0.5f;
    EXPECT_NEAR(place.along, half / 2.56f, 1e-4f);
    EXPECT_NEAR(place.lateral, 0.0f, 1e-4f);
    // A step outward, across: positive lateral over the width above.
    const double angle = 2.0 * std::numbers::pi * 37.5 / 160.0;
    const RingPlace out = locateOnRing(l, x + static_cast<float>(16.0 * 4.0 * std::cos(angle)),
                                       z + static_cast<float>(16.0 * 4.0 * std::sin(angle)));
    EXPECT_EQ(out.segment, 37);
    EXPECT_NE(out.lateral, 0.0f);
    const auto records = carsLightAt(l, x, z);
    using Bits = std::array<std::uint32_t, 16>;
    EXPECT_EQ(std::bit_cast<Bits>(records[0]), std::bit_cast<Bits>(place.light.direction));
    EXPECT_EQ(std::bit_cast<Bits>(records[1]), std::bit_cast<Bits>(place.light.second));
}

// A pose whose bone b is a translation to (b, 2b, 3b) turned a quarter
// about y, so that every part matrix can be told apart.
ui::FigurePose numberedPose() {
    ui::FigurePose pose;
    pose.posed = true;
    for (std::size_t b = 0; b < pose.bones.size(); ++b) {
        const float f = static_cast<float>(b);
        pose.bones[b] = {0.0f, 0.0f, -1.0f, 0.0f, 0.0f,       1.0f,     0.0f,     0.0f,
                         1.0f, 0.0f, 0.0f,  0.0f, 300.0f + f, 2.0f * f, 3.0f * f, 1.0f};
    }
    return pose;
}

TEST_F(CarsLightRead, TheFiguresPlaceAndPoseTheTwoCars) {
    auto light = read(ringTrack(160));
    ASSERT_TRUE(light.ok) << light.error;
    ui::CinematicFrame frame;
    frame.shot = 13;
    frame.figures[1] = numberedPose();
    sim::ViewFacts facts;
    facts.cars[0].drawn = 1; // from an earlier frame: reset
    facts.cars[5].drawn = 1; // past the two: untouched
    fillCinematicCarFacts(*light.value, frame, facts);
    EXPECT_EQ(facts.carCount, 2);
    EXPECT_EQ(facts.cars[5].drawn, 1);

    // An unposed figure: the defaults, but for its model.
    sim::CarFacts unposed;
    unposed.model = 8;
    EXPECT_TRUE(std::memcmp(&facts.cars[0], &unposed, sizeof unposed) == 0);

    const sim::CarFacts& car = facts.cars[1];
    const ui::FigurePose& pose = frame.figures[1];
    EXPECT_EQ(car.model, 4);
    EXPECT_EQ(car.drawn, 1);
    EXPECT_EQ(car.beside, 1);
    EXPECT_EQ(car.body, pose.bones[0]);
    const std::size_t order[] = {0, 2, 1, 4, 3, 6, 5, 8, 7};
    for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(car.otherMatrices[k], pose.bones[order[k]]) << k;
    // Wheel 0 from bone 6: the offset (6, 12, 18) turned into the body's
    // frame (the body's x row is -z).
    EXPECT_EQ(car.wheels[0].point, (sim::Vec4{-18.0f, 12.0f, 6.0f, 1.0f}));
    EXPECT_EQ(car.wheels[3].point, (sim::Vec4{-21.0f, 14.0f, 7.0f, 1.0f}));
    EXPECT_EQ(car.tints, (std::array<std::uint32_t, 7>{0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u,
                                                       0x00FFFFFFu, 0x80000000u}));
    EXPECT_EQ(car.reflection.mode, 3);
    EXPECT_EQ(car.jumps, 13u);
    const auto records = carsLightAt(*light.value, 300.0f, 0.0f);
    const sim::LightFacts expected = sim::initViewFacts(records[0], records[1]);
    EXPECT_EQ(car.carLight.kind, 3);
    EXPECT_TRUE(std::memcmp(&car.carLight, &expected, sizeof expected) == 0);

    // Every drawn tick does this again: without allocating.
    test::takeAllocations();
    test::countAllocations(true);
    fillCinematicCarFacts(*light.value, frame, facts);
    test::countAllocations(false);
    EXPECT_EQ(test::takeAllocations(), 0u);
}

TEST(CinematicCars, ALightFileNamingARecordItLacksFailsTheDraw) {
    // Runs that name records the file does not hold: the light table
    // refuses, and the draw says so instead of throwing.
    CinematicScene scene;
    scene.facts = std::make_unique<sim::ViewFacts>();
    scene.sectionPartCount.fill(1);
    scene.carsLight = std::make_unique<CarsLight>();
    scene.carsLight->ring = roundRing(31);
    scene.carsLight->light.nodeCount = 31;
    scene.carsLight->light.runsA.assign(64, 0xFF);
    scene.carsLight->light.runsB.assign(64, 0xFF);
    for (auto& table : scene.carsLight->light.stationTables) table.assign(64, 0);
    scene.carsLight->searchBound = 1.0e12f;
    scene.carsLight->edgeScale = 1.0f / 16.0f;
    scene.carsLight->edgeTolerance = 1.0f;
    ui::CinematicFrame frame;
    frame.cameraRowValid = true;
    frame.figures[0] = numberedPose();
    const auto drawn = drawCinematicCharacter(scene, frame, 1.0f, 224.0f);
    EXPECT_FALSE(drawn.ok);
    EXPECT_EQ(drawn.error.rfind("the cars' light: ", 0), 0u) << drawn.error;
}

TEST(CinematicCars, AWheelOnTheBodysPlaceIsTheBodysOrigin) {
    // Matrix 6 equal to matrix 0: the offset is zero whatever the rotation
    // (signs of zero aside).
    const sim::Mat4 m{0.6f, 0.0f, -0.8f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.8f, 0.0f, 0.6f, 0.0f, 5.0f, -7.0f, 9.0f, 1.0f};
    const sim::Vec4 p = wheelPoint(m, m);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], 0.0f);
    EXPECT_EQ(p[2], 0.0f);
    EXPECT_EQ(p[3], 1.0f);
}

TEST(CinematicCars, TheTwoRequestsReadWithoutACoursePack) {
    const auto requests = cinematicCarRequests();
    struct Expected {
        std::int32_t model;
        std::uint32_t units, tens;
        std::array<std::array<std::uint8_t, 3>, 4> colours;
    };
    const Expected expected[] = {
        {8, 8, 0, {{{0xA3, 0x30, 0x30}, {0x87, 0x87, 0x87}, {0xC8, 0xC8, 0xC8}, {0x14, 0x14, 0x14}}}},
        {4, 5, 1, {{{0x3F, 0x50, 0x9D}, {0xC8, 0xC8, 0xC8}, {0xC8, 0xC8, 0xC8}, {0xC8, 0xC8, 0xC8}}}},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const assets::LineUpEntry& r = requests[i];
        EXPECT_EQ(r.model, expected[i].model) << i;
        EXPECT_EQ(r.variant, 0) << i;
        EXPECT_LT(r.colour, 0) << i;
        EXPECT_TRUE(r.hasNumber) << i;
        EXPECT_EQ(r.number % 10, expected[i].units) << i;
        EXPECT_EQ(r.number / 10 % 10, expected[i].tens) << i;
        EXPECT_EQ(r.ownColours.colours, expected[i].colours) << i;
    }

    // Both pass the colour step with no course pack, and come out in
    // request order.
    test::SyntheticDisc disc;
    test::cars::putSyntheticCars(disc);
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    auto image = assets::parseExecutable(disc.executableBytes());
    ASSERT_TRUE(image.ok) << image.error;
    assets::CarModels models;
    const auto read = assets::readCarModels(*game.value, image.value, nullptr, requests, 2, models);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(models.cars.size(), 2u);
    EXPECT_EQ(models.cars[0].model, 8);
    EXPECT_EQ(models.cars[1].model, 4);
}

} // namespace
} // namespace varnel::host
