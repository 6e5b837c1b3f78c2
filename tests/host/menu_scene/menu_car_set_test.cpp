// A menus' car set built from a synthetic disc: the model families' order,
// the turntable's shot lists, the failures each step words, and the drawer
// over an empty course view.
#include "host/menu_scene/menu_car_set.hpp"

#include "assets/game/game_files.hpp"
#include "assets/gs/texture_decode.hpp"
#include "host/menu_scene/car_requests.hpp"
#include "render/settings/settings.hpp"
#include "support/car_builders.hpp"
#include "support/course_builders.hpp"
#include "support/course_view_disc.hpp"
#include "support/gs_emit.hpp"
#include "support/menu_builders.hpp"
#include "support/menu_exe_scene.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::host::live {
namespace {

namespace emit = test::gs;
namespace course = test::course;
using course::Bytes;

// Both the disc's course pack and fullPlan use this group, so they must agree for the build to
// find its pack. The failure case spells the number out in its expected text and has to change
// with it.
constexpr int kGroup = 2;

// One untextured part of a strip of four vertices.
Bytes plainSet() {
    return course::partSet(
        {course::partSource({course::partChunk({course::partVertexBlock(4, 0x04, 4, course::partVertices(4, 4))})})},
        {});
}

// A family file: the header, the part set at 16, an empty chain behind it.
Bytes familyFile() {
    Bytes file(16, 0);
    course::set32(file, 0, 2);
    course::set32(file, 4, 16);
    const Bytes set = plainSet();
    file.insert(file.end(), set.begin(), set.end());
    // The words at 4, 8 and 12 are offsets: the part set, the chain, and the end of the file. The
    // last two are known only once the bytes before them are in place, so each is written after an
    // insert.
    course::set32(file, 8, static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), 16, 0);
    course::set32(file, 12, static_cast<std::uint32_t>(file.size()));
    return file;
}

// The palette goes to the CBP address decoded from the same TEX0 value that names the picture, so
// upload and lookup meet at one place. All 256 colours are equal.
Bytes paletteChain(std::uint64_t tex0, std::uint32_t colour) {
    return emit::dmaChain(
        emit::paletteTransfer(assets::gs::decodeTex0(tex0).CBP, std::vector<std::uint32_t>(256, colour)));
}

// The platform, the course pack of the group, the reflections and sweep,
// menu engines 3 and 5, turntable engine 1 with shot list 2, awards 4 and 6.
test::SyntheticDisc sceneDisc() {
    // Engine files stand whole in one entry, whereas turntable engines and awards use two
    // neighbouring entries, the part set at twice the id and its chain right after. Award 4
    // therefore takes offsets 8 and 9. Ids not placed here serve as the missing ones in the
    // failure cases.
    test::SyntheticDisc disc;
    const assets::ReleaseRow& row = disc.row();
    test::menu::addSyntheticSceneExe(disc);
    test::menu::addSyntheticMenuPlatform(disc);
    test::courseview::putCourseAndPack(disc, kGroup, 0);
    disc.setEntry(row.menuCarReflectionEntry, paletteChain(row.menuReflectionTex0, 0x80000001));
    disc.setEntry(row.menuEngineReflectionEntry, paletteChain(row.menuReflectionTex0, 0x80000002));
    disc.setEntry(row.menuAwardReflectionEntry, paletteChain(row.menuReflectionTex0, 0x80000003));
    disc.setEntry(row.sweepPictureEntry, paletteChain(row.sweepPictureTex0, 0x80000004));
    for (std::uint32_t v : {3u, 5u}) disc.setEntry(row.menuEngineFirstEntry + v, familyFile());
    // The turntable's two numbers pick different files: the first, 2, selects this shot list, and
    // the second, 1, selects the engine's shot list and its model.
    disc.setEntry(row.turntableCarPathFirst + 2, test::menu::turntablePathWithTrack(30));
    disc.setEntry(row.turntableEnginePathFirst + 1, test::menu::turntablePath({20, 40}, 2));
    disc.setEntry(row.turntableFamilyFirstEntry + 2, plainSet());
    disc.setEntry(row.turntableFamilyFirstEntry + 3, Bytes(16, 0));
    for (std::uint32_t d : {4u, 6u}) {
        disc.setEntry(row.menuCarFamilyFirstEntry + 2 * d, plainSet());
        disc.setEntry(row.menuCarFamilyFirstEntry + 2 * d + 1, Bytes(16, 0));
    }
    return disc;
}

// The plan names no cars, so the car table and body files are not needed until a test adds some.
// Its other ids match what sceneDisc places.
MenuCarPlan fullPlan() {
    MenuCarPlan plan;
    plan.group = kGroup;
    plan.engines = {3, 5};
    plan.turntable = MenuTurntable{2, 1, true};
    plan.awards = {4, 6};
    return plan;
}

core::Outcome<std::unique_ptr<MenuCarSet>> build(test::SyntheticDisc& disc, const MenuCarPlan& plan) {
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    EXPECT_TRUE(game.ok) << game.error;
    // An EXPECT does not stop the function, so without this return the null game would be
    // dereferenced below.
    if (!game.ok) return core::Outcome<std::unique_ptr<MenuCarSet>>::failure("no game");
    const std::vector<std::uint32_t> colours(128, 0x80808080u);
    // The game files, the colours and the executable image end with this function while the set
    // goes on, so the set must not point into them.
    return buildMenuCarSet(*game.value, disc.executableImage(), colours, plan, render::Settings{}, 2,
                           render::CompressionDevice{});
}

TEST(MenuCarSet, FamiliesInOrder) {
    test::SyntheticDisc disc = sceneDisc();
    auto set = build(disc, fullPlan());
    ASSERT_TRUE(set.ok) << set.error;
    const MenuCarSet& s = *set.value;
    EXPECT_EQ(s.plan, fullPlan());
    EXPECT_TRUE(s.bodies.empty());
    EXPECT_EQ(s.engines, (std::vector<std::uint32_t>{3, 5}));
    // Models are numbered by family: engines 3 and 5 take 0 and 1, the turntable's engine takes 2,
    // and the awards start at 3.
    EXPECT_EQ(s.turntableModel, 2u);
    EXPECT_EQ(s.firstAwardModel, 3u);
    EXPECT_EQ(s.awards, (std::vector<std::uint32_t>{4, 6}));
    EXPECT_TRUE(s.hasTurntable);
    EXPECT_EQ(s.turntableShots.shotFrameCount(), 30u);
    EXPECT_EQ(s.turntableEngineShots.shots.size(), 2u);
    EXPECT_FALSE(s.platform.platformMesh.indices.empty());
    ASSERT_NE(s.drawer, nullptr);

    // No turntable: no shot lists read, even when they are missing.
    MenuCarPlan still = fullPlan();
    still.turntable.reset();
    // The emptied shot list would fail a build that read it, so success shows that it is skipped.
    disc.setEntry(disc.row().turntableCarPathFirst + 2, Bytes{});
    auto plain = build(disc, still);
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_FALSE(plain.value->hasTurntable);
    // Here 0 is also the index of the first engine, so hasTurntable must be tested before this
    // number is used. Without the turntable the awards move up to 2.
    EXPECT_EQ(plain.value->turntableModel, 0u);
    EXPECT_EQ(plain.value->firstAwardModel, 2u);
}

TEST(MenuCarSet, CarsAndTheirBodies) {
    test::SyntheticDisc disc = sceneDisc();
    test::cars::putSyntheticCars(disc);
    // Car ids 4 and 6 name models 2 and 1; the one variant goes to the first car.
    disc.put16(carTableAddress(disc.row()) + kCarTableRowBytes * 4, 2);
    // The model numbers run against the order of the car ids, so the bodies below show that the
    // plan's order is kept and that the ids went through the table.
    disc.put16(carTableAddress(disc.row()) + kCarTableRowBytes * 6, 1);
    MenuCarPlan plan = fullPlan();
    plan.cars = {4, 6};
    plan.variants = {1};
    auto set = build(disc, plan);
    ASSERT_TRUE(set.ok) << set.error;
    ASSERT_EQ(set.value->bodies.size(), 2u);
    EXPECT_EQ(set.value->bodies[0].model, 2u);
    EXPECT_EQ(set.value->bodies[1].model, 1u);
    ASSERT_NE(set.value->drawer, nullptr);
    // Two engines, one turntable engine and two awards make five; the two cars are counted in
    // bodies and not here.
    EXPECT_EQ(set.value->drawer->scene.menuModels.size(), 5u);
}

TEST(MenuCarSet, Failures) {
    const auto starts = [](const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; };
    // A case damages the disc, changes the plan, or does both, and then gives the start and end of
    // the expected error. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    struct Case {
        const char* name;
        void (*spoil)(test::SyntheticDisc&);
        void (*change)(MenuCarPlan&);
        const char* head;
        const char* tail;
    };
    const Case cases[] = {
        {"no course pack", [](test::SyntheticDisc& d) { d.setEntry(d.row().coursePackFirstEntry + kGroup, Bytes{}); },
         [](MenuCarPlan&) {}, "the course pack of group 2: ", ""},
        // An id past the archive's entries: the read itself fails.
        {"engine entry", [](test::SyntheticDisc&) {},
         [](MenuCarPlan& p) {
             // Engine 3 is good and comes first, so the failure arises after part of the work is
             // done and must still name the right engine.
             p.engines = {3, 700000};
         },
         "the file of menu engine 700000: ", ""},
        // Engine 7's entry is there but does not unpack.
        {"engine 7's entry",
         [](test::SyntheticDisc& d) { d.setStoredEntry(d.row().menuEngineFirstEntry + 7, Bytes(64, 0xFF), 4096); },
         [](MenuCarPlan& p) {
             // The 64 stored bytes of 0xFF are declared to unpack to 4096, so the failure comes
             // from the unpacking and not from a missing entry.
             p.engines = {3, 7};
         },
         "the file of menu engine 7: ", ""},
        {"engine header", [](test::SyntheticDisc& d) { d.setEntry(d.row().menuEngineFirstEntry + 7, Bytes(32, 0xFF)); },
         [](MenuCarPlan& p) { p.engines = {7}; }, "a menu model: ", " (engine 7)"},
        {"turntable engine", [](test::SyntheticDisc& d) { d.setEntry(d.row().turntableFamilyFirstEntry + 2, Bytes{}); },
         [](MenuCarPlan&) {}, "a menu model: ", " (the turntable's engine 1)"},
        {"award", [](test::SyntheticDisc&) {},
         [](MenuCarPlan& p) {
             // Award 4 is on the disc and award 9 is not, so the error has to name the second one.
             p.awards = {4, 9};
         },
         "a menu model: ", " (award 9)"},
        {"reflections", [](test::SyntheticDisc& d) { d.setEntry(d.row().menuAwardReflectionEntry, Bytes{}); },
         [](MenuCarPlan&) {}, "the menus' reflection maps: ", ""},
        {"car table", [](test::SyntheticDisc&) {}, [](MenuCarPlan& p) { p.cars = {0x7FFFFF}; }, "the car table: ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SyntheticDisc disc = sceneDisc();
        // The damage goes in before build, which opens the game files from the disc. Disc and plan
        // are made afresh per case, so no damage carries over.
        c.spoil(disc);
        MenuCarPlan plan = fullPlan();
        c.change(plan);
        auto set = build(disc, plan);
        ASSERT_FALSE(set.ok);
        EXPECT_EQ(set.value, nullptr); // never a part of a set
        EXPECT_TRUE(starts(set.error, c.head)) << set.error;
        const std::string tail = c.tail;
        // Taking the smaller length keeps the unsigned subtraction from wrapping when the error is
        // shorter than the tail. An empty tail compares two empty strings and so passes for any
        // error.
        EXPECT_EQ(set.error.substr(set.error.size() - std::min(tail.size(), set.error.size())), tail) << set.error;
    }
}

TEST(MenuCarSet, EmptyScene) {
    // This scene is made from the settings alone, with no disc, plan or game files.
    auto drawer = makeEmptyMenuScene(render::Settings{});
    ASSERT_TRUE(drawer.ok) << drawer.error;
    EXPECT_NE(drawer.value, nullptr);
}

} // namespace
} // namespace varnel::host::live
