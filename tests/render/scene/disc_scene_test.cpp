// Both synthetic races' scenes, built from the assets of the unpacked disc
// read with one reader thread and with eight: one hash each, and the
// scene's invariants on every build.
#include "render/scene/build_scene.hpp"

#include "core/clock.hpp"
#include "load/run_assembly.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/scene_hash.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace varnel::render {
namespace {

// Time moves by one tick per call, starting at 1, so readings depend on the number of calls and
// not on the machine's speed. The counter is mutable because now() is const in the interface.
class CountingClock final : public core::Clock {
public:
    std::int64_t now() const override { return ++ticks_; }
    bool isRealTime() const override { return false; }

private:
    mutable std::int64_t ticks_ = 0;
};

// Every draw inside its mesh, every index naming a vertex, every id in range.
void expectDrawsInside(const Scene& s, const CoursePass& pass, const std::string& where) {
    // A failed ASSERT here leaves only this helper; the caller goes on with its next pass. It has
    // to come first because the next line indexes the meshes with this value.
    ASSERT_LT(pass.mesh, s.meshes.size()) << where;
    const SceneMesh& mesh = s.meshes[pass.mesh];
    for (const PassDraw& d : pass.draws) {
        EXPECT_LE(std::uint64_t{d.firstIndex} + d.indexCount, mesh.indices.size()) << where;
        EXPECT_LT(d.drawState, s.drawStates.size()) << where;
    }
}

// The index check over all meshes runs first and returns at the first bad index. Together with the
// range check on each draw, it shows that a draw inside its mesh's index buffer also reads
// existing vertices.
void expectSceneSound(const Scene& s, std::size_t courseTextures, const std::string& race) {
    for (std::size_t m = 0; m < s.meshes.size(); ++m)
        for (std::uint32_t i : s.meshes[m].indices) ASSERT_LT(i, s.meshes[m].vertices.size()) << race << " mesh " << m;
    for (const auto& block : s.blockPasses)
        for (const CoursePass& p : block) expectDrawsInside(s, p, race + " block pass");
    for (const CoursePass& p : s.skyPasses) expectDrawsInside(s, p, race + " sky");
    for (const CoursePass& p : s.propParts) expectDrawsInside(s, p, race + " props");
    for (const CarSet& c : s.carSets) {
        for (const auto& level : c.levels)
            for (const CarDraw& d : level) {
                expectDrawsInside(s, d.pass, race + " car");
                // A car draw may have no environment pass. Its mesh id is then left unchecked,
                // since an empty pass need not name a mesh.
                if (!d.environment.draws.empty()) expectDrawsInside(s, d.environment, race + " car environment");
            }
        expectDrawsInside(s, c.shadow, race + " shadow");
    }
    for (const SceneryType& t : s.sceneryTypes)
        for (const PartDraws& p : t.draws) expectDrawsInside(s, p.pass, race + " scenery");
    for (const BlockLamps& l : s.blockLamps) {
        for (const CourseGlare& g : l.glares) EXPECT_LT(g.drawState, s.drawStates.size()) << race;
        // Blinking strips carry their own vertices, so their indices are checked against the strip
        // and not against a scene mesh.
        for (const BlinkingStrip& b : l.blinkingStrips)
            for (std::uint32_t i : b.indices) EXPECT_LT(i, b.vertices.size()) << race;
    }
    for (const DrawState& d : s.drawStates) EXPECT_TRUE(d.texture == kNone || d.texture < s.pictures.size()) << race;
    // No two equal states, but for the animation chains' bases (their own copies).
    std::set<std::uint32_t> bases;
    // A base is excused only as the later state of a pair. If state 9 is a base equal to state 3,
    // the pair is passed over; if state 3 is the base and state 9 an ordinary copy of it, the
    // check fails.
    for (const AnimationChain& c : s.animation.chains) bases.insert(c.drawState);
    for (std::size_t a = 0; a < s.drawStates.size(); ++a)
        for (std::size_t b = a + 1; b < s.drawStates.size(); ++b)
            if (bases.count(static_cast<std::uint32_t>(b)) == 0 &&
                !(s.drawStates[b].texture != s.drawStates[a].texture)) {
                EXPECT_FALSE(s.drawStates[a] == s.drawStates[b]) << race << " states " << a << " and " << b;
            }
    // The course's textures come first, as RGBA now.
    ASSERT_GE(s.pictures.size(), courseTextures) << race;
    // Each level must hold one texel per pixel, so a 64 x 32 level needs 2,048 entries. The width
    // is widened first so that the product is formed in size_t.
    for (std::size_t t = 0; t < courseTextures; ++t)
        for (const SceneTextureLevel& l : s.pictures[t].levels)
            EXPECT_EQ(l.texels.size(), std::size_t{l.width} * l.height) << race << " course texture " << t;
}

class DiscScene : public ::testing::Test {
protected:
    // The disc is written once and shared by the tests of this suite. The result is kept in a flag
    // instead of being asserted, so a disc that could not be written leads to skipped tests, not
    // failed ones.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        written_ = test::writeDemoDisc(*dir_ / "disc");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        // A skip raised in SetUp keeps the test body from running, so no test tries to read a disc
        // that was not written.
        if (!written_) GTEST_SKIP() << "run through ctest, which names the build folder";
    }
    static core::Outcome<load::AssembledRace> assemble(const host::RaceStart& words, int threads) {
        // Every assembly gets a new clock, so its ticks start over and do not carry on from an
        // earlier run.
        CountingClock clock;
        return load::assembleRace(*dir_ / "disc", words, 0, threads, clock,
                                  load::AssembleOptions{false, false, false, {}});
    }
    static inline test::TempDir* dir_ = nullptr;
    static inline bool written_ = false;
};

// Each race yields four hashes: two builds from the one-thread assembly, then two from the
// eight-thread one. If hash 1 differs from hash 0, the build itself does not repeat; if only
// hashes 2 and 3 differ, the thread count changed the assembled race.
TEST_F(DiscScene, BothRacesBuildOneSceneAtOneAndEightThreads) {
    const struct {
        const char* name;
        host::RaceStart words;
        std::size_t cars;
    } races[] = {{"the default race", test::defaultRaceWords(), 14}, {"the free run", test::freeRunWords(), 1}};
    for (const auto& race : races) {
        std::vector<std::uint64_t> hashes;
        for (int threads : {1, 8}) {
            auto assembled = assemble(race.words, threads);
            ASSERT_TRUE(assembled.ok) << race.name << ": " << assembled.error;
            // The second build reuses the same assembled course, so it would also show a build
            // that leaves its input changed.
            for (int twice = 0; twice < 2; ++twice) {
                const auto built = buildScene(assembled.value.course, 0, false, nullptr, false);
                ASSERT_TRUE(built.ok) << race.name << ": " << built.error;
                const Scene& s = built.value.scene;
                EXPECT_EQ(s.carSets.size(), race.cars) << race.name;
                // The list keeps all 20 entries whether or not a type is present, and this disc
                // has only type 3. The size is asserted because the loop below indexes up to 19.
                ASSERT_EQ(s.sceneryTypes.size(), 20u);
                for (std::uint32_t t = 0; t < 20; ++t) EXPECT_EQ(s.sceneryTypes[t].present, t == 3) << race.name << t;
                expectSceneSound(s, assembled.value.course.courseTextures.keys.size(), race.name);
                // The crop is hashed with the scene, so a difference in the crop alone also fails
                // the comparison.
                hashes.push_back(test::sceneHash(s, built.value.crop));
                // The summary is printed for the first build only, since the other three must
                // match it anyway.
                if (threads == 1 && twice == 0) {
                    std::printf("%s: scene %016llx; %zu meshes, %zu draw states, %zu pictures, %zu blocks, %zu sky "
                                "passes, %zu car sets, %zu props parts, %zu placements, %zu chains\n  crop: %s\n",
                                race.name, static_cast<unsigned long long>(hashes.back()), s.meshes.size(),
                                s.drawStates.size(), s.pictures.size(), s.blockPasses.size(), s.skyPasses.size(),
                                s.carSets.size(), s.propParts.size(), s.propPlacements.size(),
                                s.animation.chains.size(), built.value.crop.describe().c_str());
                }
            }
        }
        for (std::size_t k = 1; k < hashes.size(); ++k) EXPECT_EQ(hashes[k], hashes[0]) << race.name << " build " << k;
    }
}

} // namespace
} // namespace varnel::render
