/*
 * Fills a synthetic disc with cars, a course and its pack, and assembles a complete course view
 * from it. Each read opens the disc and parses the executable again, so a test changes the disc
 * first and then reads. The tests cover the assembled values and the order of the draw states, the
 * check of the course number, and the prefix by which an error names the step that failed.
 */
#include "assets/course/course_view.hpp"

#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "support/car_builders.hpp"
#include "support/course_builders.hpp"
#include "support/course_view_disc.hpp"
#include "support/synthetic_disc.hpp"

#include <functional>
#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

// Group and course differ, so a lookup that used one number in place of the other would go to a
// different entry.
constexpr int kGroup = 2;
constexpr std::uint32_t kCourse = 5;

struct ViewFixture : ::testing::Test {
    test::SyntheticDisc disc;
    void SetUp() override {
        test::cars::putSyntheticCars(disc);
        test::courseview::putCourseViewFiles(disc, kGroup, kCourse);
        test::courseview::putCourseAndPack(disc, kGroup, kCourse);
    }
    // Opens the disc as it is now, which is how changes made after SetUp take effect. A disc that
    // cannot be opened gives an error starting with "opening: ", distinct from the view's own
    // steps.
    core::Outcome<CourseView> read(std::span<const LineUpEntry> cars, std::uint64_t course = kCourse) {
        auto game = GameFiles::create(disc.fileSystem(), disc.row());
        if (!game.ok) return core::Outcome<CourseView>::failure("opening: " + game.error);
        auto exe = parseExecutable(disc.executableBytes());
        // EXPECT and not ASSERT: the fatal form returns without a value, which a function with a
        // result cannot do.
        EXPECT_TRUE(exe.ok) << exe.error;
        return readCourseView(*game.value, exe.value, course, kGroup, cars, 2, {});
    }
};

LineUpEntry packCar(std::int32_t model, std::int32_t colour) {
    LineUpEntry entry;
    entry.model = model;
    entry.colour = colour;
    return entry;
}

TEST_F(ViewFixture, ReadsTheWholeView) {
    // No scenery types: the group's scenery pack is not read, broken as it is.
    disc.setEntry(disc.row().sceneryPackFirstEntry + kGroup, std::vector<std::uint8_t>(8, 0xFF));
    const LineUpEntry cars[] = {packCar(1, 0), packCar(12, 5)};
    auto view = read(cars);
    ASSERT_TRUE(view.ok) << view.error;
    const CourseView& v = view.value;
    EXPECT_EQ(v.course.blocks.size(), 2u);
    EXPECT_EQ(v.redrawTexture.baseBlock, 0x300);
    EXPECT_FALSE(v.courseTextures.keys.empty());
    ASSERT_EQ(v.propsPlaces.size(), 2u);
    EXPECT_EQ(v.propsPlaces[0].kind, 1u);
    EXPECT_EQ(v.reflectionStrips[0].width, 0u);
    EXPECT_EQ(v.reflectionStrips[3].width, 256u);
    EXPECT_TRUE(v.mode3StripsWritten);
    EXPECT_EQ(v.smokeMask.width, 32u);
    EXPECT_EQ(v.effectsConstants.referenceFocalLength, 320.0f);
    EXPECT_TRUE(v.sceneryPack.types.empty());
    EXPECT_EQ(v.cars.cars.size(), 2u);
    EXPECT_EQ(v.cars.geometry.size(), 2u);

    // Draw states: the course's and the props' before the cars'.
    const DrawStateTable& states = v.cars.drawStates;
    const gs::DrawState& props = v.propsTable.parts[0].draws[0].state;
    const gs::DrawState& car = v.cars.geometry.at(1).bodyParts.parts[0].draws[0].state;
    // Both lookups are dereferenced below, so a missing state has to end the test here.
    ASSERT_NE(states.find(props), states.index.end());
    ASSERT_NE(states.find(car), states.index.end());
    EXPECT_LT(states.find(props)->second, states.find(car)->second);
    // Becomes one more than the highest index used by a strip of the course. If the strips use 0
    // and 1 it is 2, and the props' state may then stand at 2 or later; a lower one would mean
    // that the props' states were entered before the course's.
    std::size_t courseStates = 0;
    for (const auto& block : v.course.blocks) {
        for (const auto& pass : block.passes) {
            for (const auto& strip : pass.strips)
                courseStates = std::max<std::size_t>(courseStates, states.find(strip.state)->second + 1);
        }
    }
    EXPECT_LE(courseStates, states.find(props)->second);
}

// Courses are numbered from 0, so the count itself is the first number refused. The message counts
// from 1, hence count + 1.
TEST_F(ViewFixture, CourseNumberIsCheckedFirst) {
    const auto count = disc.row().courseFileCount;
    EXPECT_EQ(read({}, count).error,
              "the course: the release has " + std::to_string(count) + " courses, not " + std::to_string(count + 1));
}

TEST_F(ViewFixture, EachStepNamesItself) {
    const ReleaseRow& row = disc.row();
    struct Case {
        // A std::function, because the lambdas capture the row and so cannot be plain function
        // pointers.
        std::function<void(test::SyntheticDisc&)> spoil;
        std::string prefix;
    };
    // Each case damages one input and leaves the others whole, so the prefix has to be that
    // step's. The same entry can fail at different steps: 64 stored bytes of 0xFF already fail as
    // the course file, while an empty entry is read and then fails as the geometry.
    const Case cases[] = {
        {[&](auto& d) { d.setStoredEntry(row.courseFiles[kCourse], std::vector<std::uint8_t>(64, 0xFF), 4096); },
         "the course file: "},
        {[&](auto& d) { d.setEntry(row.courseFiles[kCourse], {}); }, "the course geometry: "},
        {[&](auto& d) {
             // The geometry is valid here and only the 32 chain bytes behind it are bad, so the
             // read gets past the geometry and stops at the textures.
             d.setEntry(row.courseFiles[kCourse], test::course::courseFile(test::course::stripCourseModel(2), {},
                                                                           std::vector<std::uint8_t>(32, 0xFF)));
         },
         "the course's textures: "},
        {[&](auto& d) { d.setStoredEntry(row.propsFirstEntry + kCourse, std::vector<std::uint8_t>(64, 0xFF), 4096); },
         "the props file: "},
        {[&](auto& d) { d.setEntry(row.propsFirstEntry + kCourse, {}); }, "the props: "},
        {[&](auto& d) { d.putFileBytes(row.redrawCodeOffset, std::vector<std::uint8_t>(24, 0)); },
         "the redraw texture: the instructions"},
        {[&](auto& d) { d.put32(row.propPlacementLists + 4 * kGroup, 0); }, "the props' places: "},
        {[&](auto& d) { d.setEntry(row.coursePackFirstEntry + kGroup, {}); }, "the course pack: "},
        {[&](auto& d) { d.setEntry(row.reflectionBaseEntry, {}); }, "the reflection pictures: "},
        {[&](auto& d) { d.setEntry(row.smokeEntry, {}); }, "the smoke pictures: "},
        {[&](auto& d) { d.putFloat(row.gp - row.effectsConstantOffsets[0], 0.0f); }, "the effects' constants: "},
    };
    for (const Case& c : cases) {
        // The whole disc is copied and put back after the case; otherwise the damage would add up
        // and an earlier step would hide the later ones.
        test::SyntheticDisc saved = disc;
        c.spoil(disc);
        auto view = read({});
        EXPECT_EQ(view.error.rfind(c.prefix, 0), 0u) << "[" << view.error << "]";
        // Holds for the late steps too: the course read before them is dropped with the failure.
        EXPECT_TRUE(view.value.course.blocks.empty());
        disc = saved;
    }
    // The disc is whole again at this point. Models run from 0 to 17, so 18 is the first refused.
    const LineUpEntry badCar[] = {packCar(18, 0)};
    EXPECT_EQ(read(badCar).error, "car 0 (model 18): the disc has 18 models");
}

} // namespace
} // namespace varnel::assets
