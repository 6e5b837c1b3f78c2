// The character skinning's choice over the synthetic disc's character on the
// CPU device: the policy, refusals and missing data, the five-frame check
// passing or finding differences, the decision kept for a later load of the
// same data, and the comparisons of bits.
#include "ui/character_skin_choice.hpp"

#include "render/scene/character_stage.hpp"
#include "support/cpu_device.hpp"
#include "support/scene_characters.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace varnel::ui {
namespace {

namespace sb = test::scene;

// A loaded scene's share of the choice: the character's poser, its geometry,
// its skin data and the skin mode word.
struct LoadedCharacter {
    render::SceneBuild build;
    std::shared_ptr<const render::SceneCharacterGeometry> geometry;
    std::unique_ptr<CharacterPoser> poser;
    SceneCharacterSkinData skinData;
    // The starting value is neither 0 (processor) nor 1 (GPU), so a test that reads either one
    // knows the choice wrote it.
    std::uint32_t skinMode = 0xAAAA;

    // Runs the steps of a load in order: the build yields the scene, the scene yields the
    // character, and its geometry then shapes the skin data. The checks are EXPECT because
    // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor.
    explicit LoadedCharacter(const assets::CharacterPack& pack) {
        const auto built = render::characterGeometry(build, *sb::discCharacter().data, &pack);
        EXPECT_TRUE(built.ok) << built.error;
        const SceneCharacter character = sceneCharacterOf(build.scene);
        geometry = character.geometry;
        // A copy of the pack goes in, so the caller's pack stays whole. The tests load it two or
        // three times and rely on an equal hash each time.
        auto made = checkSceneCharacter(assets::CharacterPack(pack),
                                        assets::CharacterTextures(*sb::discCharacter().data), character);
        EXPECT_TRUE(made.ok) << made.error;
        poser = std::move(made.value);
        skinData = makeCharacterSkinData(pack, *geometry);
    }

    // Hands out pointers to this object's own members, and the choice writes skinMode through one
    // of them. The LoadedCharacter and the kept decision must therefore outlive the returned
    // choice, which is why the tests declare them first.
    std::unique_ptr<SkinChoice> choose(rhi::Device& device, std::uint32_t slots, std::uint32_t policy,
                                       KeptSkinning& kept, PreparedSkinPass prepared = {}) {
        return chooseCharacterSkinning(device, poser.get(), geometry.get(), &skinData, &skinMode, slots, policy, kept,
                                       std::move(prepared));
    }
};

// Steps the check to its decision; the steps it took.
std::uint32_t runCheck(SkinChoice& choice) {
    std::uint32_t steps = 0;
    // The limit of 10 is twice the expected five steps. A check that never decides then fails its
    // test on the count instead of looping forever.
    while (!choice.decided && steps < 10) {
        checkGpuSkinning(choice);
        ++steps;
    }
    return steps;
}

class SkinChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no test goes on to use a missing pack.
        ASSERT_NE(sb::discCharacter().pack, nullptr);
        pack = *sb::discCharacter().pack;
        device = test::cpuDevice({}, 1);
    }
    assets::CharacterPack pack;
    // Passes made on this device live in locals of the test bodies. Those locals are destroyed
    // before the fixture's members, so the device outlives each pass.
    std::unique_ptr<rhi::Device> device;
};

TEST_F(SkinChoiceTest, TheProcessorAskedForDecidesAtOnceAndKeepsNothing) {
    LoadedCharacter loaded(pack);
    KeptSkinning kept;
    // A made-up earlier decision, filled in so that the end of the test can show that the
    // processor policy neither uses it nor changes it.
    kept.valid = true;
    kept.identity = 77;
    kept.note = "earlier";
    // With the processor asked for, the pass maker must return before it takes the buffers. If it
    // had moved them out, the next assertion would find a null pointer.
    EXPECT_EQ(makeGpuSkinPass(*device, loaded.skinData, 2, kSkinPolicyCpu, summaryOf(kept)).pass, nullptr);
    ASSERT_NE(loaded.skinData.data, nullptr) << "the buffers stay with the scene";
    auto choice = loaded.choose(*device, 2, kSkinPolicyCpu, kept);
    EXPECT_TRUE(choice->decided);
    EXPECT_EQ(choice->note, "character skinning: CPU (VARNEL_CHARACTER_SKIN=cpu)");
    EXPECT_EQ(loaded.skinMode, 0u);
    EXPECT_FALSE(choice->useGpu);
    EXPECT_EQ(loaded.skinData.data, nullptr) << "the choice takes the buffers";
    // Destroying a choice can clear the kept decision, as it does for an undecided one. The values
    // are therefore read after the reset, to show that a decided choice leaves them alone.
    choice.reset();
    EXPECT_TRUE(kept.valid);
    EXPECT_EQ(kept.identity, 77u);
    EXPECT_EQ(kept.note, "earlier");
}

TEST_F(SkinChoiceTest, TheCheckPassesAndASecondLoadKeepsItsPass) {
    KeptSkinning kept;
    std::uint64_t hash = 0;
    {
        // The inner scope ends the first load, scene and choice included. What the second load
        // finds must therefore be owned by the kept decision alone.
        LoadedCharacter loaded(pack);
        hash = loaded.skinData.hash;
        PreparedSkinPass prepared = makeGpuSkinPass(*device, loaded.skinData, 2, kSkinPolicyAuto, summaryOf(kept));
        ASSERT_NE(prepared.pass, nullptr);
        // The note carries the reason when a pass could not be made, so here it has to be empty.
        EXPECT_TRUE(prepared.note.empty());
        auto choice = loaded.choose(*device, 2, kSkinPolicyAuto, kept, std::move(prepared));
        EXPECT_FALSE(choice->decided);
        // The kept entry is already claimed under this character's hash while the check is still
        // open. Its pass and note are only asserted after the fifth step.
        EXPECT_TRUE(kept.valid);
        EXPECT_EQ(kept.identity, hash);
        // There are five check frames and the decision falls on the last one, so fewer steps would
        // mean that it was made without all of them.
        EXPECT_EQ(runCheck(*choice), 5u);
        const std::string expected = "character skinning: GPU (" + std::to_string(choice->tally.compared) +
                                     " floats of the check equal the CPU's bit for bit on " + device->adapterName() +
                                     ")";
        EXPECT_EQ(choice->note, expected) << choice->tally.firstMismatch;
        // Zero differences alone would also be true of a check that compared nothing, so the count
        // has to be above zero.
        EXPECT_GT(choice->tally.compared, 0u);
        EXPECT_EQ(loaded.skinMode, 1u);
        EXPECT_TRUE(choice->useGpu);
        ASSERT_NE(kept.pass, nullptr);
        // After the decision the kept entry owns the pass and the choice only points to it. This
        // lets the pass outlive the choice.
        EXPECT_EQ(choice->pass, kept.pass.get());
        EXPECT_EQ(kept.note, expected);
    }
    // The address is remembered because an equal note would not prove that the second load uses
    // the very same pass.
    const render::CharacterSkinPass* const first = kept.pass.get();
    const std::string firstNote = kept.note;

    // The same character again: no pass made, the kept one used.
    LoadedCharacter again(pack);
    ASSERT_EQ(again.skinData.hash, hash);
    // The summary already names this hash with a pass of two slots, so nothing is built and the
    // buffers stay where they are.
    EXPECT_EQ(makeGpuSkinPass(*device, again.skinData, 2, kSkinPolicyAuto, summaryOf(kept)).pass, nullptr);
    auto kept2 = again.choose(*device, 2, kSkinPolicyAuto, kept);
    EXPECT_TRUE(kept2->decided);
    EXPECT_EQ(kept2->note, firstNote + " (kept from the first load)");
    EXPECT_EQ(kept2->pass, first);
    EXPECT_EQ(again.skinMode, 1u);
    // This choice points to the kept pass, and the next call to choose drops that pass. The choice
    // has to go first or its pointer would dangle.
    kept2.reset();

    // A recorder with more frame slots than the kept pass: a new pass, checked again.
    LoadedCharacter wider(pack);
    // The hash is the same as before, so the slot count alone, 3 against the kept pass's 2, makes
    // the old decision unusable.
    PreparedSkinPass prepared = makeGpuSkinPass(*device, wider.skinData, 3, kSkinPolicyAuto, summaryOf(kept));
    ASSERT_NE(prepared.pass, nullptr);
    auto checked = wider.choose(*device, 3, kSkinPolicyAuto, kept, std::move(prepared));
    EXPECT_FALSE(checked->decided);
    EXPECT_EQ(kept.pass, nullptr) << "the old decision is forgotten";
    EXPECT_EQ(runCheck(*checked), 5u);
    EXPECT_TRUE(checked->useGpu);
    ASSERT_NE(kept.pass, nullptr);
    EXPECT_EQ(kept.pass->frameSlotCount(), 3u);
}

TEST_F(SkinChoiceTest, GpuFloatsThatDifferDecideTheProcessorAndAreKept) {
    LoadedCharacter loaded(pack);
    KeptSkinning kept;
    // The pass skins from data whose first position is another: the shadow's
    // first slot differs.
    render::CharacterSkinData changed = *loaded.skinData.data;
    // Only the pass's copy is changed. The poser still works from the true character, so the two
    // sides must disagree.
    changed.positions[changed.parts[44].restBase][0] += 100;
    PreparedSkinPass prepared;
    // The pass is built directly because makeGpuSkinPass would use the loaded, unchanged data.
    prepared.pass = std::make_unique<render::CharacterSkinPass>(*device, std::move(changed), 2, false);
    auto choice = loaded.choose(*device, 2, kSkinPolicyAuto, kept, std::move(prepared));
    runCheck(*choice);
    ASSERT_TRUE(choice->decided);
    EXPECT_FALSE(choice->useGpu);
    EXPECT_EQ(loaded.skinMode, 0u);
    const std::string start = "character skinning: CPU (the GPU's floats differ from the CPU's in " +
                              std::to_string(choice->tally.differing) + " of " +
                              std::to_string(choice->tally.compared) + ": tick 0, slot " +
                              std::to_string(loaded.geometry->shadow.firstSlot) + ", world: cpu ";
    // Only the start of the note is compared. The text after "cpu " holds the differing values
    // themselves, which the test does not work out.
    EXPECT_EQ(choice->note.substr(0, start.size()), start);
    EXPECT_GT(choice->tally.differing, 0u);
    EXPECT_TRUE(kept.valid);
    EXPECT_FALSE(kept.useGpu);
    // A decision for the processor is kept without a pass, since no later load would draw with it.
    EXPECT_EQ(kept.pass, nullptr);
    const std::string note = kept.note;
    choice.reset();

    LoadedCharacter again(pack);
    // No pass is handed in, and none is needed: the kept decision settles the choice before any
    // check.
    auto second = again.choose(*device, 2, kSkinPolicyAuto, kept);
    EXPECT_TRUE(second->decided);
    EXPECT_FALSE(second->useGpu);
    EXPECT_EQ(second->note, note + " (kept from the first load)");
}

TEST_F(SkinChoiceTest, FiveFramesComparingNothingDecideTheProcessor) {
    LoadedCharacter loaded(pack);
    KeptSkinning kept;
    // No prepared pass is given, yet the choice stays open for checking instead of falling back to
    // the processor.
    auto choice = loaded.choose(*device, 2, kSkinPolicyAuto, kept);
    ASSERT_FALSE(choice->decided) << choice->note;
    // A frame whose light is not present adds nothing to the tally, but it still uses up one of
    // the five steps.
    for (CinematicFrame& f : choice->frames) f.light.present = 0;
    EXPECT_EQ(runCheck(*choice), 5u);
    // Finding no difference is not enough to pass. With 0 of 0 compared the processor wins, and
    // the text after the colon is empty because no mismatch was recorded.
    EXPECT_EQ(choice->note, "character skinning: CPU (the GPU's floats differ from the CPU's in 0 of 0: )");
    EXPECT_EQ(loaded.skinMode, 0u);
}

TEST_F(SkinChoiceTest, DecisionsWithoutACheck) {
    struct Case {
        const char* name;
        void (*spoil)(LoadedCharacter&, PreparedSkinPass&);
        const char* note;
        // Refused or missing data leaves a valid kept entry. A pass that could not be made does
        // not, so that failure is not carried over to a later load.
        bool keptAfter;
    };
    const Case cases[] = {
        {"a refused character",
         [](LoadedCharacter& l, PreparedSkinPass&) {
             // A refusal comes with null data as well. The note must then give the refusal's
             // reason and not the general one of the next case.
             l.skinData.data.reset();
             l.skinData.hash = 0;
             l.skinData.refusal = "the GPU may not skin this character: part 3 is odd";
         },
         "character skinning: CPU (the GPU may not skin this character: part 3 is odd)", true},
        {"no data", [](LoadedCharacter& l, PreparedSkinPass&) { l.skinData.data.reset(); },
         "character skinning: CPU (the GPU's data is not at hand)", true},
        {"a pass the load thread could not make",
         [](LoadedCharacter&, PreparedSkinPass& p) { p.note = "CreateBuffer failed: 0x8007000E (x:1)"; },
         "character skinning: CPU (the GPU pass could not be made: CreateBuffer failed: 0x8007000E (x:1))", false},
    };
    for (const Case& c : cases) {
        LoadedCharacter loaded(pack);
        KeptSkinning kept;
        kept.valid = true;
        // An entry for another character. None of the expected notes ends in "(kept from the first
        // load)", so it must not be taken as the answer here.
        kept.identity = 5;
        PreparedSkinPass prepared;
        c.spoil(loaded, prepared);
        auto choice = loaded.choose(*device, 2, kSkinPolicyAuto, kept, std::move(prepared));
        EXPECT_TRUE(choice->decided) << c.name;
        EXPECT_EQ(choice->note, c.note) << c.name;
        EXPECT_EQ(loaded.skinMode, 0u) << c.name;
        EXPECT_EQ(kept.valid, c.keptAfter) << c.name;
    }
}

TEST_F(SkinChoiceTest, AnUndecidedChoiceForgetsTheKeptDecision) {
    LoadedCharacter loaded(pack);
    KeptSkinning kept;
    auto choice = loaded.choose(*device, 2, kSkinPolicyAuto, kept);
    // One step of five, so the check has begun but cannot have decided yet.
    checkGpuSkinning(*choice);
    ASSERT_FALSE(choice->decided);
    EXPECT_TRUE(kept.valid);
    choice.reset();
    // The entry was claimed when the choice was made. Destroying the choice before its decision
    // has to withdraw it, or a later load would find an entry with no result behind it.
    EXPECT_FALSE(kept.valid);
    EXPECT_EQ(kept.identity, 0u);
}

TEST_F(SkinChoiceTest, TheCheckFailsOnSlotsThatDoNotMatch) {
    LoadedCharacter loaded(pack);
    auto buffers = *loaded.skinData.data;
    render::CharacterSkinPass pass(*device, std::move(buffers), 1, false);
    const CinematicFrame frame = makeSkinCheckFrames()[1];
    struct Case {
        const char* name;
        void (*spoil)(render::SceneCharacterGeometry&);
        const char* text;
    };
    const Case cases[] = {
        {"two parts of one range", [](render::SceneCharacterGeometry& g) { g.parts[1] = g.parts[0]; },
         "two GPU parts name the same range of slots"},
        {"a part's range moved", [](render::SceneCharacterGeometry& g) { g.parts[3].firstSlot += 1; },
         "a GPU part's slots are not a range the CPU wrote"},
    };
    for (const Case& c : cases) {
        // Each case spoils a fresh copy, so the damage of one case cannot reach the next or the
        // loaded character.
        render::SceneCharacterGeometry g = *loaded.geometry;
        c.spoil(g);
        SkinCheckTally tally;
        const auto checked = checkGpuSkinParts(*loaded.poser, g, pass, frame, 1, tally);
        // Slots that do not match are an error of the check itself, reported apart from differing
        // floats, which are only counted in the tally.
        EXPECT_FALSE(checked.ok) << c.name;
        EXPECT_EQ(checked.error, c.text) << c.name;
    }
    SkinCheckTally tally;
    // The same pass and frame succeed with the unspoiled geometry, so the errors above come from
    // the spoiled parts alone.
    EXPECT_TRUE(checkGpuSkinParts(*loaded.poser, *loaded.geometry, pass, frame, 1, tally).ok);
    EXPECT_EQ(tally.differing, 0u) << tally.firstMismatch;

    // A failing check keeps the processor for the same character.
    KeptSkinning kept;
    auto choice = loaded.choose(*device, 2, kSkinPolicyAuto, kept);
    render::SceneCharacterGeometry moved = *loaded.geometry;
    moved.parts[3].firstSlot += 1;
    // The choice reads its geometry through a pointer, so the moved part takes effect at the next
    // step.
    choice->geometry = &moved;
    checkGpuSkinning(*choice);
    // An error decides at once, in the first step, without waiting for the other four frames.
    EXPECT_TRUE(choice->decided);
    EXPECT_EQ(
        choice->note,
        "character skinning: CPU (the GPU check could not run: a GPU part's slots are not a range the CPU wrote)");
    EXPECT_TRUE(kept.valid);
    EXPECT_FALSE(kept.useGpu);
    EXPECT_EQ(kept.note, choice->note);
}

TEST(SkinMismatch, BitsAreCompared) {
    // Copying the bytes gives the float's exact bits without breaking the aliasing rules, as a
    // pointer cast would.
    const auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    struct Case {
        const char* name;
        std::uint32_t cpu, gpu;
        bool differs;
    };
    // Comparing as floats would be wrong both ways: 0 and -0 would count as equal, and a NaN would
    // differ from itself.
    const Case cases[] = {
        {"equal", bits(1.5f), bits(1.5f), false},
        {"the sign of zero", 0x00000000u, 0x80000000u, true},
        {"a NaN's payload", 0x7FC00000u, 0x7FC00001u, true},
        {"the same NaN", 0x7FC00001u, 0x7FC00001u, false},
        {"one unit in the last place", bits(1.0f), bits(1.0f) + 1, true},
    };
    for (const Case& c : cases) {
        SkinCheckTally tally;
        skinMismatchText(tally, 3, 12, "colour", c.cpu, c.gpu);
        EXPECT_EQ(tally.compared, 1u) << c.name;
        EXPECT_EQ(tally.differing, c.differs ? 1u : 0u) << c.name;
        EXPECT_EQ(tally.firstMismatch.empty(), !c.differs) << c.name;
    }
    SkinCheckTally tally;
    skinMismatchText(tally, 3, 12, "world", 0x00000000u, 0x80000000u);
    // The second difference raises the count to 2 but must not replace the text of the first.
    skinMismatchText(tally, 4, 13, "uv", bits(1.0f), bits(2.0f));
    EXPECT_EQ(tally.firstMismatch, "tick 3, slot 12, world: cpu 00000000 (0), gpu 80000000 (-0)");
    EXPECT_EQ(tally.differing, 2u);
    SkinCheckTally longText;
    // A field name of 150 characters and the largest tick and slot, ten digits each, push the text
    // past its limit. It has to be cut to exactly that length.
    const std::string field(150, 'f');
    skinMismatchText(longText, 4294967295u, 4294967295u, field.c_str(), bits(-1.2345678e-38f), bits(3.4028235e38f));
    EXPECT_EQ(longText.firstMismatch.size(), kMismatchTextLimit);
}

TEST(SkinCheckFrames, FiveMadeUpFrames) {
    const std::vector<CinematicFrame> frames = makeSkinCheckFrames();
    ASSERT_EQ(frames.size(), 5u);
    const std::uint32_t rows[5] = {0, 9, 40, 77, 2};
    for (std::uint32_t i = 0; i < 5; ++i) {
        const ShotLight& l = frames[i].light;
        EXPECT_EQ(l.present, 1u);
        EXPECT_EQ(l.track, i & 1u);
        EXPECT_EQ(l.row, rows[i]);
        // The first four frames count 0 to 3. The last one leaves the count and is the only frame
        // with morphOn set, so both ways are checked.
        EXPECT_EQ(l.vertexAnimation, i < 4 ? i : 0xFFu);
        EXPECT_EQ(l.morphOn, i == 4 ? 1u : 0u);
        EXPECT_EQ(l.shadowShown, 1u);
        // The steps of 0.25 and 1.75 are exact in binary, so plain equality holds. The last frame,
        // for example, has x = 1 and z = 8.75.
        EXPECT_EQ(l.position[0], 0.25f * static_cast<float>(i));
        EXPECT_EQ(l.position[2], 1.75f * static_cast<float>(i + 1));
        EXPECT_EQ(frames[i].camera.cameraToWorld, identityMatrix());
    }
    EXPECT_EQ(frames[4].light.morphTable[1], 5);
    EXPECT_EQ(frames[4].light.morphTable[2], -1);
    EXPECT_EQ(frames[4].light.morphTable[9], 5);
}

} // namespace
} // namespace varnel::ui
