// The character poser on the synthetic disc's character: frames without the
// character, tracks and rows, vertex animations and morph tables, hidden
// parts, the plain flag, strip batches, the GPU mode's jobs and the
// refusals of the poser's making.
#include "ui/character_poser.hpp"

#include "assets/game/game_files.hpp"
#include "render/execute/character_skin.hpp"
#include "render/scene/character_stage.hpp"
#include "support/character_builders.hpp"
#include "support/cinematic_services.hpp"
#include "support/scene_characters.hpp"
#include "support/synthetic_disc.hpp"
#include "ui/character_skin_choice.hpp"
#include "ui/cinematic_run/cinematic_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel::ui {
namespace {

namespace sb = test::scene;

// A scene holding the pack's character (its draw states and geometry).
struct PoserScene {
    render::SceneBuild build;
    SceneCharacter character;

    // Makes the geometry from the pack given here, then reads the character back out of the filled
    // build, so the two calls must keep this order. A test that changes a part's strips needs a
    // scene of its own made from the changed pack, since the index ranges follow the strips.
    explicit PoserScene(const assets::CharacterPack& pack) {
        const auto built = render::characterGeometry(build, *sb::discCharacter().data, &pack);
        EXPECT_TRUE(built.ok) << built.error;
        character = sceneCharacterOf(build.scene);
    }
};

// Makes a poser over copies of the pack and the textures, so the caller's pack stays as it was.
// When the making is refused, the refusal's text is recorded as a test failure and null comes
// back; callers that go on to pose assert on the pointer first.
std::unique_ptr<CharacterPoser> poserFor(const assets::CharacterPack& pack, const SceneCharacter& character) {
    auto made = checkSceneCharacter(assets::CharacterPack(pack), assets::CharacterTextures(*sb::discCharacter().data),
                                    character);
    EXPECT_TRUE(made.ok) << made.error;
    return made.ok ? std::move(made.value) : nullptr;
}

// The first check frame without its vertex animation: track 0, row 0,
// every part and the shadow shown.
CinematicFrame plainFrame() {
    CinematicFrame f = makeSkinCheckFrames()[0];
    // 0xFF stands for no vertex animation. With it the GPU jobs name source set -1, so a test that
    // wants a blended part has to put an animation or a morph table back in.
    f.light.vertexAnimation = 0xFF;
    return f;
}

// Unpacks the jobs of a GPU tick in their order, so that tests can check fields by name instead of
// packed words. A CPU tick has no jobs and gives an empty list.
std::vector<render::CharacterSkinPart> jobsOf(const render::CharacterTick& tick) {
    std::vector<render::CharacterSkinPart> jobs;
    for (const auto& words : tick.skinParts) jobs.push_back(render::decodeSkinPart(words));
    return jobs;
}

// Compares the draws in order by material and index range. Passing both ends of both lists makes
// lists of different lengths unequal instead of reading past the shorter one.
bool sameDraws(const std::vector<render::CharacterDraw>& a, const std::vector<render::CharacterDraw>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.material == y.material && x.firstIndex == y.firstIndex && x.indexCount == y.indexCount;
    });
}

// Compares the ticks field by field, exactly and in order, with no tolerance for rounding.
// Comparing with a newly made tick is how the tests below check that a tick was cleared.
bool sameTicks(const render::CharacterTick& a, const render::CharacterTick& b) {
    bool ranges = a.slotRanges.size() == b.slotRanges.size();
    // The sizes are compared first and the loop stops at the first difference, so b is never
    // indexed past its end.
    for (std::size_t k = 0; ranges && k < a.slotRanges.size(); ++k)
        ranges = a.slotRanges[k].first == b.slotRanges[k].first && a.slotRanges[k].count == b.slotRanges[k].count;
    return ranges && sameDraws(a.draws, b.draws) && a.table == b.table && a.skinParts == b.skinParts &&
           a.matrices == b.matrices && a.tints == b.tints;
}

// Gives each test its own pack, scene and poser made from the disc's character. Tests change
// copies of the pack, or change the scene's character and then make the poser again.
class CharacterPoserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test's body from running, so the tests may use the
        // poser without checking it again. One that replaces the poser or makes a second has to
        // look after that itself.
        ASSERT_NE(sb::discCharacter().pack, nullptr);
        pack = *sb::discCharacter().pack;
        scene = std::make_unique<PoserScene>(pack);
        poser = poserFor(pack, scene->character);
        ASSERT_NE(poser, nullptr);
    }
    // The slot and index ranges the poser's output is checked against. They belong to the
    // unchanged pack, so a test with changed strips reads the ranges of its own scene instead.
    const render::SceneCharacterGeometry& geometry() const { return *scene->character.geometry; }

    assets::CharacterPack pack;
    std::unique_ptr<PoserScene> scene;
    // Declared after the scene, so it is destroyed before it.
    std::unique_ptr<CharacterPoser> poser;
};

TEST_F(CharacterPoserTest, AFrameWithoutTheCharacterIsAnEmptyTick) {
    for (const std::uint32_t mode : {kPoseCpu, kPoseGpu}) {
        render::CharacterTick tick;
        // The tick is filled first and shown to hold draws. Without this, the comparison with an
        // empty tick further down would pass even if poseFrame left its output alone.
        ASSERT_TRUE(poser->poseFrame(plainFrame(), tick, mode).ok);
        ASSERT_FALSE(tick.draws.empty());
        CinematicFrame none = plainFrame();
        none.light.present = 0;
        ASSERT_TRUE(poser->poseFrame(none, tick, mode).ok) << mode;
        EXPECT_TRUE(sameTicks(tick, render::CharacterTick{})) << mode;
    }
}

TEST_F(CharacterPoserTest, CpuTickHoldsTheShadowThenTheShownPartsAndTheirDraws) {
    render::CharacterTick tick;
    ASSERT_TRUE(poser->poseFrame(plainFrame(), tick, kPoseCpu).ok);
    // The shadow and the 44 parts, one range each, as the plain frame hides nothing.
    ASSERT_EQ(tick.slotRanges.size(), 45u);
    EXPECT_EQ(tick.slotRanges[0].first, geometry().shadow.firstSlot);
    for (std::uint32_t i = 0; i < 44; ++i) EXPECT_EQ(tick.slotRanges[1 + i].first, geometry().parts[i].firstSlot);
    // With everything shown, the table has one row for each slot of the character; hidden parts
    // make it shorter.
    EXPECT_EQ(tick.table.size(), geometry().slotCount);
    EXPECT_TRUE(tick.skinParts.empty());
    for (const auto& list : tick.matrices) EXPECT_TRUE(list.empty());
    // The shadow's slots: x, y, z and nothing else; a part's colour has its
    // fourth channel at 255 x 2^-7 at least.
    for (std::uint32_t k = 0; k < geometry().shadow.slotCount; ++k)
        for (std::size_t w = 3; w < 10; ++w) EXPECT_EQ(tick.table[k][w], 0u);
    // The table is packed in the order of the ranges, with the shadow's rows first. The row at the
    // shadow's slot count is therefore the first one of part 0.
    const auto& slot = tick.table[geometry().shadow.slotCount];
    EXPECT_GE(render::skin::floatOf(slot[7]), 1.9921875f);
    // The shadow's draw first.
    ASSERT_FALSE(tick.draws.empty());
    EXPECT_EQ(tick.draws[0].material, scene->character.shadowDrawState);
    EXPECT_EQ(tick.draws[0].firstIndex, geometry().shadow.firstIndex);
}

TEST_F(CharacterPoserTest, GpuTickHasNoTableAndOneJobAShownPart) {
    CinematicFrame f = plainFrame();
    // One part is hidden so that the job count shows that a hidden part leaves no empty job
    // behind.
    f.light.hidden[7] = 1;
    render::CharacterTick cpu, gpu;
    ASSERT_TRUE(poser->poseFrame(f, cpu, kPoseCpu).ok);
    ASSERT_TRUE(poser->poseFrame(f, gpu, kPoseGpu).ok);
    EXPECT_TRUE(gpu.table.empty());
    EXPECT_TRUE(gpu.slotRanges.empty());
    const auto jobs = jobsOf(gpu);
    ASSERT_EQ(jobs.size(), 44u); // 43 shown parts and the shadow
    // Number 44, one past the last part's 43, marks the shadow's job. It comes first, as the
    // shadow's range does in a CPU tick.
    EXPECT_EQ(jobs[0].part, 44u);
    EXPECT_EQ(jobs[0].castsShadow, 1u);
    EXPECT_EQ(jobs[0].lit, 0u);
    for (std::size_t k = 1; k < jobs.size(); ++k) {
        EXPECT_NE(jobs[k].part, 7u);
        EXPECT_EQ(jobs[k].lit, 1u);
        // A set of -1 means that the part's vertices come from no vertex animation or morph set;
        // the plain frame asks for neither.
        EXPECT_EQ(jobs[k].source.set, -1);
    }
    // The matrix lists have 64 entries each in GPU mode, where the CPU tick leaves them empty.
    for (const auto& list : gpu.matrices) EXPECT_EQ(list.size(), 64u);
    EXPECT_EQ(gpu.tints[3][3], 0.9f);
    // The draws must not depend on where the skinning is done: both modes draw the same index
    // ranges with the same states.
    EXPECT_TRUE(sameDraws(cpu.draws, gpu.draws));
}

TEST_F(CharacterPoserTest, AHiddenPartGetsNoSlotsNoJobAndNoDraws) {
    CinematicFrame f = plainFrame();
    f.light.hidden[5] = 1;
    f.light.shadowShown = 0;
    render::CharacterTick tick;
    ASSERT_TRUE(poser->poseFrame(f, tick, kPoseCpu).ok);
    // 44 parts less the hidden one; the shadow would have been the 44th range.
    ASSERT_EQ(tick.slotRanges.size(), 43u);
    EXPECT_EQ(tick.slotRanges[0].first, geometry().parts[0].firstSlot); // no shadow first
    const render::CharacterPartRanges& five = geometry().parts[5];
    for (const auto& r : tick.slotRanges) EXPECT_NE(r.first, five.firstSlot);
    for (const auto& d : tick.draws) {
        // A draw belongs to the part when its first index falls inside the part's index range. The
        // end is exclusive, because a neighbouring part's draws may begin there.
        EXPECT_FALSE(d.firstIndex >= five.firstIndex && d.firstIndex < five.firstIndex + five.indexCount);
        EXPECT_NE(d.material, scene->character.shadowDrawState);
    }
    // The table closes up over what is hidden: its size drops by exactly the slots of part 5 and
    // of the shadow, and no blank rows stand in for them.
    EXPECT_EQ(tick.table.size(), geometry().slotCount - five.slotCount - geometry().shadow.slotCount);
}

// 44 is one past the last part and means none found yet; it also ends the search at the first part
// that fits.
TEST_F(CharacterPoserTest, PlainPartsDrawOnceWithoutReflection) {
    // A part with a reflection picture and a second state.
    std::uint32_t part = 44;
    for (std::uint32_t i = 0; i < 44 && part == 44; ++i)
        if (scene->character.parts[i].reflectionDrawState != render::kNone &&
            sb::discCharacter().data->parts[i].records[0].present)
            part = i;
    ASSERT_LT(part, 44u) << "the disc's character has a reflective part";
    // The second state is made equal to the first, so each batch is drawn twice whatever the
    // disc's material holds. The poser is then made again from the changed character.
    scene->character.parts[part].secondDrawState = scene->character.parts[part].drawState;
    poser = poserFor(pack, scene->character);
    const render::CharacterPartRanges& r = geometry().parts[part];
    // Picks out the part's draws by their indices, as a draw carries no part number. The
    // reflection has an index range of its own outside the part's, so it is matched separately and
    // exactly.
    const auto drawsOf = [&](const render::CharacterTick& tick) {
        std::vector<render::CharacterDraw> own;
        for (const auto& d : tick.draws)
            if ((d.firstIndex >= r.firstIndex && d.firstIndex < r.firstIndex + r.indexCount) ||
                (d.firstIndex == r.reflectionFirstIndex && d.indexCount == r.reflectionIndexCount))
                own.push_back(d);
        return own;
    };
    // The table begins with the shadow's rows and then follows the parts in order, so the part's
    // first row is its first slot moved on by the shadow's slot count. This holds only while the
    // shadow and all earlier parts are shown.
    const std::size_t slot = geometry().shadow.slotCount + r.firstSlot;
    render::CharacterTick tick;
    ASSERT_TRUE(poser->poseFrame(plainFrame(), tick, kPoseCpu).ok);
    // First and second state for each batch of strips, then the reflection.
    std::size_t batches = 0;
    const auto& strips = pack.bodyParts[part].strips;
    // A batch ends at a marked strip and at the last strip, marked or not. Marks of yes, no, no
    // over three strips give two batches: the first strip alone, then the other two.
    for (std::size_t k = 0; k < strips.size(); ++k) batches += strips[k].endsBatch || k + 1 == strips.size() ? 1 : 0;
    // Two draws for each batch, one for each state, and one reflection draw for the whole part.
    // Two batches would give 2 x 2 + 1 = 5.
    EXPECT_EQ(drawsOf(tick).size(), 2 * batches + 1);
    // Words 8 and 9 of a row are filled for a reflective part. The plain flag has to bring both
    // back to zero, which the end of the test checks.
    EXPECT_TRUE(tick.table[slot][8] != 0 || tick.table[slot][9] != 0);
    CinematicFrame f = plainFrame();
    f.light.plain = 1;
    ASSERT_TRUE(poser->poseFrame(f, tick, kPoseCpu).ok);
    const auto plain = drawsOf(tick);
    // The plain flag drops the batches, the second state and the reflection together: one draw
    // with the first state covers the part's whole index range.
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].material, scene->character.parts[part].drawState);
    EXPECT_EQ(plain[0].indexCount, r.indexCount);
    EXPECT_EQ(tick.table[slot][8], 0u);
    EXPECT_EQ(tick.table[slot][9], 0u);
}

TEST_F(CharacterPoserTest, StripsFormBatchesDrawnFromTheLast) {
    // Part 2 becomes three copies of its first strip; the first ends a batch,
    // none does, or each does. Draws in strips: the first strip and the count.
    struct Case {
        const char* name;
        std::array<bool, 3> ends;
        // Batches are drawn from the last to the first. When the first strip ends a batch, strips
        // 1 and 2 form the second one, so {1, 2} comes twice, once for each state, before {0, 1}
        // does.
        std::vector<std::array<std::uint32_t, 2>> draws; // first and second state of each batch
    };
    const Case cases[] = {
        {"batch ends", {true, false, false}, {{1, 2}, {1, 2}, {0, 1}, {0, 1}}},
        {"no batch ends", {false, false, false}, {{0, 3}, {0, 3}}},
        {"every strip", {true, true, true}, {{2, 1}, {2, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 1}}},
    };
    // A strip of n vertices gives n - 2 triangles of three indices each. With 5 vertices that is 3
    // triangles, and the second copy of the strip begins 9 indices after the first.
    const auto triangles = static_cast<std::uint32_t>(pack.bodyParts[2].strips[0].vertices.size() - 2);
    for (const Case& c : cases) {
        assets::CharacterPack changed = pack;
        auto& strips = changed.bodyParts[2].strips;
        // The three copies are made before the assignment replaces the old strips, so reading
        // strips[0] on the right is sound. Equal strips keep the expected index offsets simple
        // multiples.
        strips = {strips[0], strips[0], strips[0]};
        for (std::size_t k = 0; k < 3; ++k) strips[k].endsBatch = c.ends[k];
        PoserScene s(changed);
        // State 0 is a real state and not the mark for none, so a second draw follows each first
        // one. The reflection is taken away to leave nothing but the batches' draws.
        s.character.parts[2].secondDrawState = 0;
        s.character.parts[2].reflectionDrawState = render::kNone;
        auto p = poserFor(changed, s.character);
        ASSERT_NE(p, nullptr);
        render::CharacterTick tick;
        CinematicFrame f = plainFrame();
        f.light.shadowShown = 0;
        // Everything but part 2 is hidden, so the tick's whole draw list can be compared by
        // position.
        f.light.hidden.fill(1);
        f.light.hidden[2] = 0;
        ASSERT_TRUE(p->poseFrame(f, tick, kPoseCpu).ok) << c.name;
        ASSERT_EQ(tick.draws.size(), c.draws.size()) << c.name;
        const std::uint32_t base = s.character.geometry->parts[2].firstIndex;
        for (std::size_t k = 0; k < c.draws.size(); ++k) {
            // Even places hold the first state and odd ones the second, which was set to 0 above.
            EXPECT_EQ(tick.draws[k].material, k % 2 == 0 ? s.character.parts[2].drawState : 0u) << c.name << k;
            EXPECT_EQ(tick.draws[k].firstIndex, base + 3 * triangles * c.draws[k][0]) << c.name << k;
            EXPECT_EQ(tick.draws[k].indexCount, 3 * triangles * c.draws[k][1]) << c.name << k;
        }
    }
    // Strips of two entries or fewer add no triangle.
    assets::SkinnedPart part;
    for (const std::size_t entries : {2u, 3u, 0u, 5u})
        part.strips.push_back({std::vector<assets::StripVertex>(entries), true});
    // The starts are running sums with the total at the end. Strips of 2, 3, 0 and 5 entries add
    // 0, 1, 0 and 3 triangles, which gives 0, 0, 1, 1 and 4.
    EXPECT_EQ(batchTriangleStarts(part), (std::vector<std::uint32_t>{0, 0, 1, 1, 4}));
}

TEST_F(CharacterPoserTest, RowsPastTheTrackEndHoldItsLastFrame) {
    CinematicFrame last = plainFrame(), past = plainFrame(), first = plainFrame();
    // Rows count from 0, so the last frame is one below the frame count.
    last.light.row = pack.bodyRotationTracks[0].frameCount - 1;
    past.light.row = 5000;
    render::CharacterTick a, b, c;
    for (const std::uint32_t mode : {kPoseCpu, kPoseGpu}) {
        ASSERT_TRUE(poser->poseFrame(last, a, mode).ok);
        ASSERT_TRUE(poser->poseFrame(past, b, mode).ok);
        ASSERT_TRUE(poser->poseFrame(first, c, mode).ok);
        EXPECT_TRUE(sameTicks(a, b)) << mode;
        // Guards against a poser that ignores the row, for which the comparison above would pass
        // as well.
        EXPECT_FALSE(sameTicks(a, c)) << mode;
    }
}

TEST_F(CharacterPoserTest, PosingTheSameFrameTwiceGivesTheSameBits) {
    for (const std::uint32_t mode : {kPoseCpu, kPoseGpu}) {
        const std::vector<CinematicFrame> frames = makeSkinCheckFrames();
        render::CharacterTick first, other, again;
        ASSERT_TRUE(poser->poseFrame(frames[3], first, mode).ok);
        // Another frame is posed in between, so that anything the poser kept from it would show up
        // in the repeat.
        ASSERT_TRUE(poser->poseFrame(frames[1], other, mode).ok);
        ASSERT_TRUE(poser->poseFrame(frames[3], again, mode).ok);
        EXPECT_TRUE(sameTicks(first, again)) << mode;
        // This tick still holds frame 1's output, so leftovers that poseFrame failed to replace
        // would make it differ.
        ASSERT_TRUE(poser->poseFrame(frames[3], other, mode).ok) << "into a used tick";
        EXPECT_TRUE(sameTicks(first, other)) << mode;
    }
}

// The GPU jobs' sources: which parts blend which set.
TEST_F(CharacterPoserTest, VertexAnimationsAndMorphTablesChooseTheSources) {
    // One row for each way of choosing the blended part. Vertex animation n uses set 22 + n on the
    // part of the same number, so 5 gives set and part 27. Morph id 4 leads to set 0, while ids 0
    // to 3 leave the choice to the vertex animation.
    struct Case {
        const char* name;
        std::uint8_t vertexAnimation;
        bool morph;
        std::array<std::int32_t, 2> ids;
        // 44 here means that no part blends, because the shadow's job, which has that number, is
        // skipped in the loop.
        std::uint32_t part; // the one part whose job blends
        std::int32_t set;   // its first set
        std::int32_t entry;
    };
    const Case cases[] = {
        {"vertex animation 0 is set 22", 0, false, {0, 0}, 22, 22, 0},
        {"vertex animation 5 is set 27", 5, false, {0, 0}, 27, 27, 0},
        {"morph ids 0 and 1 keep the vertex animation", 3, true, {0, 1}, 25, 25, 0},
        {"morph ids 2 and 3 keep the vertex animation", 3, true, {2, 3}, 25, 25, 0},
        {"morph ids 4 and 4 are set 0", 0xFF, true, {4, 4}, 0, 0, 0},
        {"morph ids 4 and 5 name sets without a common part", 0xFF, true, {4, 5}, 44, -1, 0},
        {"none", 0xFF, false, {0, 0}, 44, -1, 0},
    };
    for (const Case& c : cases) {
        CinematicFrame f = plainFrame();
        f.light.row = 3;
        f.light.vertexAnimation = c.vertexAnimation;
        f.light.morphOn = c.morph ? 1 : 0;
        // The first eight entries are the keys and the last eight the ids that go with them. Row 3
        // lies between keys 0 and 30, so the pose goes 3 / 30 of the way from the first id to the
        // second.
        f.light.morphTable = {0, 30, -1, 0, 0, 0, 0, 0, c.ids[0], c.ids[1], 0, 0, 0, 0, 0, 0};
        render::CharacterTick tick;
        ASSERT_TRUE(poser->poseFrame(f, tick, kPoseGpu).ok) << c.name;
        for (const render::CharacterSkinPart& job : jobsOf(tick)) {
            if (job.part == 44) continue;
            const bool blends = job.part == c.part;
            EXPECT_EQ(job.blended, blends ? 1u : 0u) << c.name << " part " << job.part;
            EXPECT_EQ(job.source.set, blends ? c.set : -1) << c.name << " part " << job.part;
            if (!blends) continue;
            EXPECT_EQ(static_cast<std::int32_t>(job.source.entry), c.entry) << c.name;
            // Tells a morph from a vertex animation. With ids below 4 a morph table may be on and
            // the part still follows its vertex animation, so the flag alone does not decide.
            if (c.morph && c.set < 4 && c.ids[0] >= 4) {
                // Morph: frame 0 of both, weights 1 - t and t with t = 3 / 30.
                EXPECT_EQ(job.source.frame, 0u) << c.name;
                EXPECT_EQ(job.factors[1], 0.1f) << c.name;
                EXPECT_EQ(job.factors[0], static_cast<float>(1.0 - static_cast<double>(0.1f))) << c.name;
                // A morph is scaled by the body's scale, a vertex animation by the scale of its
                // own set.
                EXPECT_EQ(job.factors[2], pack.bodyScale) << c.name;
            } else {
                // Keys (0, k): frames 0 and 1, the set's scale.
                EXPECT_EQ(job.source.frame, 0u) << c.name;
                EXPECT_EQ(job.secondSource.frame, 1u) << c.name;
                EXPECT_EQ(job.factors[1], 1.0f - job.factors[0]) << c.name;
                // The cast is sound because a case with set -1 has no blending part and never gets
                // this far.
                EXPECT_EQ(job.factors[2], pack.vertexAnimations[static_cast<std::size_t>(c.set)].scale) << c.name;
            }
        }
    }
}

TEST_F(CharacterPoserTest, FailuresNameTheirCauseAndClearTheTick) {
    struct Case {
        const char* name;
        // A null spoiler leaves the pack or the frame as it is, so each case can break just what
        // its message is about.
        void (*spoilPack)(assets::CharacterPack&);
        void (*spoilFrame)(CinematicFrame&);
        const char* text;
    };
    const Case cases[] = {
        {"a track past the pack's", nullptr, [](CinematicFrame& f) { f.light.track = 19; },
         "the shot names a track the character does not have"},
        {"tracks of two lengths",
         [](assets::CharacterPack& p) {
             auto& t = p.bodyTranslationTracks[0];
             t.offsets.insert(t.offsets.end(), t.offsets.begin(), t.offsets.begin() + t.entryCount);
             ++t.frameCount;
         },
         nullptr, "the character's track is empty or its two tracks differ in length"},
        {"an empty track",
         [](assets::CharacterPack& p) {
             // Both tracks are emptied, so their lengths still agree and it is the emptiness that
             // is refused.
             p.bodyRotationTracks[0].frameCount = 0;
             p.bodyTranslationTracks[0].frameCount = 0;
         },
         nullptr, "the character's track is empty or its two tracks differ in length"},
        {"a frame of another skeleton", [](assets::CharacterPack& p) { p.bodyTranslationTracks[0].entryCount = 15; },
         nullptr, "the track's frame does not match the skeleton"},
        {"a pack of 22 vertex animations", [](assets::CharacterPack& p) { p.vertexAnimations.resize(22); },
         [](CinematicFrame& f) { f.light.vertexAnimation = 0; },
         "the shot names a vertex animation the character does not have"},
        {"a first morph key above 0", nullptr,
         [](CinematicFrame& f) {
             f.light.morphOn = 1;
             // The first key is 1 where the accepted tables start at 0; the ids are ones that do
             // morph.
             f.light.morphTable = {1, 30, -1, 0, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0};
         },
         "the shot's morph table is not the form the game reads"},
        {"an eighth morph key not negative, the frame after the seventh", nullptr,
         [](CinematicFrame& f) {
             f.light.morphOn = 1;
             // The seventh key is 6, so row 7 lies past it and the eighth key comes into play. At
             // row 6 the same table still poses, as the end of this test checks.
             f.light.row = 7;
             f.light.morphTable = {0, 1, 2, 3, 4, 5, 6, 7, 4, 4, 4, 4, 4, 4, 4, 4};
         },
         "the shot's morph table is not the form the game reads"},
    };
    for (const Case& c : cases) {
        assets::CharacterPack changed = pack;
        if (c.spoilPack != nullptr) c.spoilPack(changed);
        // The unspoiled scene's character serves here, because the making accepts these packs: the
        // faults lie in tracks and animations and come out only when a frame is posed.
        auto p = poserFor(changed, scene->character);
        ASSERT_NE(p, nullptr) << c.name;
        CinematicFrame f = plainFrame();
        if (c.spoilFrame != nullptr) c.spoilFrame(f);
        for (const std::uint32_t mode : {kPoseCpu, kPoseGpu}) {
            render::CharacterTick tick;
            // The fixture's sound poser fills the tick first, so that the empty tick found after
            // the failure proves it was cleared.
            ASSERT_TRUE(poser->poseFrame(plainFrame(), tick, mode).ok) << c.name;
            const auto posed = p->poseFrame(f, tick, mode);
            EXPECT_FALSE(posed.ok) << c.name;
            EXPECT_EQ(posed.error, c.text) << c.name;
            EXPECT_TRUE(sameTicks(tick, render::CharacterTick{})) << c.name << " " << mode;
        }
    }
    // The seventh key's frame itself still poses.
    CinematicFrame seventh = plainFrame();
    seventh.light.morphOn = 1;
    seventh.light.row = 6;
    seventh.light.morphTable = {0, 1, 2, 3, 4, 5, 6, 7, 4, 4, 4, 4, 4, 4, 4, 4};
    render::CharacterTick tick;
    EXPECT_TRUE(poser->poseFrame(seventh, tick, kPoseCpu).ok);
}

TEST_F(CharacterPoserTest, GpuModeRefusedLeavesTheTick) {
    SceneCharacter refused = scene->character;
    // The geometry is shared through a pointer, so it is copied before the problem is written into
    // it; the fixture's own character stays fit for the GPU.
    auto geometry = std::make_shared<render::SceneCharacterGeometry>(*refused.geometry);
    geometry->gpuProblem = "part 3 leaves vertices uncovered";
    refused.geometry = geometry;
    auto p = poserFor(pack, refused);
    // A geometry the GPU may not skin is no reason to refuse the poser: the CPU mode below still
    // works with it.
    ASSERT_NE(p, nullptr);
    render::CharacterTick tick, before;
    ASSERT_TRUE(p->poseFrame(plainFrame(), tick, kPoseCpu).ok);
    // A second pose of the same frame serves as the copy to compare with. Unlike the failures in
    // the test above, this refusal must leave the earlier contents of the tick in place.
    ASSERT_TRUE(p->poseFrame(plainFrame(), before, kPoseCpu).ok);
    const auto posed = p->poseFrame(plainFrame(), tick, kPoseGpu);
    EXPECT_FALSE(posed.ok);
    EXPECT_EQ(posed.error, "the GPU may not skin this character: part 3 leaves vertices uncovered");
    EXPECT_TRUE(sameTicks(tick, before));
}

// Every frame of the synthetic disc's cinematic that shows the character
// poses, on the processor and for the GPU, with the same draws.
TEST_F(CharacterPoserTest, TheDiscsCinematicPosesAtEveryTick) {
    test::SyntheticDisc disc;
    test::character::addSyntheticCinematic(disc);
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    const auto data = readCinematicData(*game.value);
    ASSERT_TRUE(data.ok) << data.error;
    CinematicRun run;
    run.init(data.value.state);
    run.live = true;
    test::StartingCinematicServices services;
    std::uint32_t shown = 0;
    render::CharacterTick cpu, gpu;
    // The run normally ends by its done flag; the limit only keeps a run that never finishes from
    // looping for ever.
    for (std::uint32_t step = 0; step < 2000; ++step) {
        const CinematicFrame& f = run.tick({0, 0, 0, static_cast<std::uint8_t>(step % 2 == 0 ? 8 : 0)}, services);
        if (f.done) break;
        // Frames without the character are posed too. They succeed with empty ticks, so the two
        // draw lists agree there as well.
        const auto a = poser->poseFrame(f, cpu, kPoseCpu);
        const auto b = poser->poseFrame(f, gpu, kPoseGpu);
        ASSERT_TRUE(a.ok) << "step " << step << ", shot " << unsigned{f.shot} << ": " << a.error;
        ASSERT_TRUE(b.ok) << "step " << step << ", shot " << unsigned{f.shot} << ": " << b.error;
        EXPECT_TRUE(sameDraws(cpu.draws, gpu.draws)) << step;
        shown += f.light.present != 0 ? 1 : 0;
    }
    // Without a frame that shows the character, the checks in the loop would have compared nothing
    // but empty ticks.
    EXPECT_GT(shown, 0u);
}

TEST(CharacterPoserMaking, RefusesWhatItCannotPose) {
    ASSERT_NE(sb::discCharacter().pack, nullptr);
    const assets::CharacterPack& pack = *sb::discCharacter().pack;
    // Built once from the sound pack. The cases that alter a part's positions therefore no longer
    // fit this geometry, which is the mismatch they test.
    const PoserScene scene(pack);
    struct Case {
        const char* name;
        void (*spoil)(assets::CharacterPack&, SceneCharacter&);
        const char* text;
    };
    const Case cases[] = {
        {"no character", [](assets::CharacterPack&, SceneCharacter& s) { s.present = false; },
         "the scene has no character"},
        {"no geometry", [](assets::CharacterPack&, SceneCharacter& s) { s.geometry = nullptr; },
         "the scene's character has no static geometry"},
        {"43 parts", [](assets::CharacterPack& p, SceneCharacter&) { p.bodyParts.pop_back(); },
         "the character pack does not hold the 44 parts and the shadow's"},
        {"no shadow", [](assets::CharacterPack& p, SceneCharacter&) { p.shadowParts.clear(); },
         "the character pack does not hold the 44 parts and the shadow's"},
        {"another shadow",
         [](assets::CharacterPack& p, SceneCharacter&) {
             // One more position is enough to be refused; the shadow's other data stay as they
             // were.
             p.shadowParts[0].positions.push_back({0, 0, 0});
         },
         "the scene's character geometry was made for other parts than the poser's"},
        {"another part 30", [](assets::CharacterPack& p, SceneCharacter&) { p.bodyParts[30].positions.pop_back(); },
         "the scene's character geometry was made for other parts than the poser's"},
    };
    for (const Case& c : cases) {
        // Pack and character are copied for each case, so that one case's damage does not reach
        // the next.
        assets::CharacterPack changed = pack;
        SceneCharacter character = scene.character;
        c.spoil(changed, character);
        const auto made =
            checkSceneCharacter(std::move(changed), assets::CharacterTextures(*sb::discCharacter().data), character);
        EXPECT_FALSE(made.ok) << c.name;
        EXPECT_EQ(made.error, c.text) << c.name;
    }
}

} // namespace
} // namespace varnel::ui
