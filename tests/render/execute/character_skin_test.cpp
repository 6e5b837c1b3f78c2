// The character skin pass on the recording device: its buffers and set, the
// one-time upload, the jobs and thread groups of a picture, the stream
// checks and the read-back.
#include "render/execute/character_skin.hpp"

#include "core/contract.hpp"
#include "render/execute/executor.hpp"

#include "execute_fixtures.hpp"
#include "support/allocation_count.hpp"
#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace varnel::render {
namespace {

using ::varnel::test::RecordingDevice;

// Part 0 has 65 rest vertices and one animation of two frames; the shadow
// (part 44) three; 68 character slots.
CharacterSkinData skinData() {
    CharacterSkinData d;
    // The rest vertices come first, 65 for part 0 and 3 for the shadow, and the animation's two
    // frames of 65 follow, which makes 68 + 130 = 198 entries.
    d.positions.assign(68 + 130, {1, -2, 3});
    d.normals.assign(d.positions.size(), {0, 4096, 0});
    d.weights.assign(65, 0x000000FFu);
    // One run for each part: the first covers part 0's 65 vertices, the second the shadow's three.
    d.runs = {{0, 65, {3, 0, 0, 0}, 1, 1}, {0, 3, {0, 0, 0, 0}, 0, 0}};
    d.parts[0] = {65, 0, 0, 0, 65, 0, 1};
    d.parts[44] = {3, 65, 65, 65, 0, 1, 1};
    // The entry belongs to part 0, starts at position 68 and holds two frames. Frame 1 therefore
    // starts at 68 + 65 = 133, which the job test below expects, and frame 2 would start at 198,
    // the end of the data.
    d.animationSets = {{{0, 68, 2}}};
    d.slotCount = 68;
    d.dataHash = 0x1234;
    return d;
}

// Everything but the part and its factors keeps its default, so a test sets only the fields it is
// about. Parts 0 and 44 pass checkParts as they come from here.
CharacterSkinPart partOf(std::uint32_t part) {
    CharacterSkinPart p;
    p.part = part;
    p.factors = {1.0f, 0.0f, 1.0f};
    return p;
}

// The parts are stored encoded, the form in which a stream carries them, and each matrix list gets
// exactly the 64 entries checkParts asks for. Tests that want a list of the wrong length resize it
// afterwards.
StreamCharacter characterWith(std::initializer_list<CharacterSkinPart> parts) {
    StreamCharacter c;
    for (const auto& p : parts) c.skinParts.push_back(encodeSkinPart(p));
    for (auto& list : c.matrices) list.resize(64);
    return c;
}

TEST(CharacterSkinPass, MakesItsBuffersAndUploadsThemOnce) {
    RecordingDevice device;
    CharacterSkinPass pass(device, skinData(), 2, true);
    EXPECT_EQ(pass.frameSlotCount(), 2u);
    EXPECT_EQ(pass.tableRows(), 68u);
    EXPECT_TRUE(device.calls("submit").empty());
    // 198 entries of 8 bytes make 1584 bytes.
    EXPECT_EQ(device.calls("createBuffer {size=1584 memory=1").size(), 2u); // positions and normals
    EXPECT_EQ(device.calls("createBuffer {size=40 memory=1").size(), 1u);   // runs: five words each
    EXPECT_EQ(device.calls("createDescriptorSet 8 character skin").size(), 2u);
    // Each frame slot's set sees the table as single words: 68 rows of ten words are 680 elements.
    EXPECT_EQ(device.calls("set.setBuffer 7 character table (skinned) elements=680 stride=0 unordered=1").size(), 2u);
    // The pass was made with its uploads deferred, so this call makes the first submission. One
    // list carries the copies of the positions, normals, weights and runs, and the four buffers
    // they are copied from are retired at fence 1, the fence of that submission.
    pass.submitUploads();
    EXPECT_EQ(device.calls("list.copyBuffer").size(), 4u);
    EXPECT_EQ(device.calls("submit").size(), 1u);
    EXPECT_EQ(device.calls("retire kind=0 1").size(), 4u);
    // A second call finds nothing left to upload, so the count of submissions stays at one.
    pass.submitUploads();
    EXPECT_EQ(device.calls("submit").size(), 1u);
    // Two frame slots are numbered 0 and 1, so 2 is the first index refused.
    EXPECT_THROW(pass.skinnedTable(2), std::out_of_range);
}

TEST(CharacterSkinPass, DeferredPassNeverSubmittedRetiresAtFenceZero) {
    RecordingDevice device;
    { CharacterSkinPass pass(device, skinData(), 1, true); }
    // The pass has left its scope by now, so the log holds what its destructor retired.
    const auto retired = device.calls("retire");
    // Pipeline, four static buffers and their four copies, a slot's four
    // buffers and its set.
    EXPECT_EQ(retired.size(), 14u);
    // The space is part of the comparison: a fence of 10 also ends in 0, but its last two
    // characters are "10" and would not match.
    for (const auto& line : retired) EXPECT_EQ(line.substr(line.size() - 2), " 0") << line;
    EXPECT_TRUE(device.calls("signal").empty());
}

TEST(CharacterSkinPass, RecordsJobsAndGroupsOfAPicture) {
    RecordingDevice device;
    // With false as the last argument the uploads are not deferred, so record may follow without a
    // call to submitUploads.
    CharacterSkinPass pass(device, skinData(), 2, false);
    rhi::CommandList* list = device.createCommandList();
    // Construction has filled the log. Clearing it lets the checks on the empty log and on its
    // first and last lines see what record alone adds.
    device.log.clear();
    pass.record(*list, StreamCharacter{}, 1);
    EXPECT_TRUE(device.log.empty()) << "no parts, not even the scope";

    CharacterSkinPart body = partOf(0);
    // A source names an animation set, an entry in it and a frame: this is the second frame of the
    // only entry.
    body.source = {0, 0, 1};
    // A set of -1 stands for the part's rest vertices. The second source counts only because the
    // part is blended.
    body.secondSource = {-1, 0, 0};
    body.blended = 1;
    body.lit = 1;
    body.reflective = 1;
    // Unequal sides keep width and height apart in the job: the halves are 32 and 16, the
    // reciprocals 1/64 and 1/32.
    body.reflectionWidth = 64.0f;
    body.reflectionHeight = 32.0f;
    CharacterSkinPart shadow = partOf(44);
    shadow.castsShadow = 1;
    shadow.noEnvironment = 1;
    StreamCharacter c = characterWith({body, shadow});
    c.matrices[1][0][0] = 7.0f;
    // Counting covers the check alone, since building the character above allocates and so may the
    // checks that follow.
    test::countAllocations(true);
    ASSERT_TRUE(pass.checkParts(c).ok);
    test::countAllocations(false);
    EXPECT_EQ(test::takeAllocations(), 0u) << "a check that passes, as every drawn tick's, allocates nothing";
    // Frame slot 1 is recorded, and the jobs and groups read below must come from the same slot.
    pass.record(*list, c, 1);
    EXPECT_EQ(device.calls("list.dispatch"), (std::vector<std::string>{"list.dispatch 3 1 1"}));
    EXPECT_EQ(device.log.front(), "list.beginScope skin");
    EXPECT_EQ(device.log.back(), "list.endScope");
    // A job is 24 words, and the two lie one after the other in the order of the character's
    // parts.
    std::uint32_t job[2][24];
    std::memcpy(job, pass.jobs(1).mapped(), sizeof job);
    // Floats are compared by their bits, as the job holds them among integers. The sizes are
    // powers of two, so their halves and reciprocals are exact.
    const auto f = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    // The body: frame 1 of its animation blended with its rest vertices.
    const std::uint32_t bodyWords[24] = {68 + 65, 0,  68 + 65, 0,        0,        65,           0,
                                         1,       65, 15,      0,        64,       128,          0,
                                         f(1.0f), 0,  f(1.0f), f(32.0f), f(16.0f), f(1.0f / 64), f(1.0f / 32),
                                         0,       0,  0};
    // Words 0 and 2 hold 133, the start of frame 1, and words 10 to 12 the starts 0, 64 and 128 of
    // the skin, light and environment matrices. The size of the reflection picture ends up in
    // words 17 to 20.
    EXPECT_EQ(std::vector<std::uint32_t>(job[0], job[0] + 24), std::vector<std::uint32_t>(bodyWords, bodyWords + 24));
    // The shadow: rest vertices, the shadow's matrices, no environment.
    EXPECT_EQ(job[1][0], 65u);
    EXPECT_EQ(job[1][9], 2u);
    // The four matrix lists lie end to end, 64 matrices each, so the shadow's list, the fourth,
    // starts at 3 * 64 = 192.
    EXPECT_EQ(job[1][10], 192u);
    // The body has 128 here; with noEnvironment set the word stays 0.
    EXPECT_EQ(job[1][12], 0u);
    // The shadow's rows follow the body's 65 in the table, so the two parts never write the same
    // row.
    EXPECT_EQ(job[1][13], 65u);
    EXPECT_EQ(job[1][17], 0u);
    // 65 vertices make two groups, the shadow one.
    std::uint32_t groups[6];
    std::memcpy(groups, pass.groups(1).mapped(), sizeof groups);
    // A group is a job and the first vertex it handles, in steps of 64: job 0 from vertex 0, job 0
    // from vertex 64, job 1 from vertex 0. These three are the dispatch of 3 above.
    EXPECT_EQ(std::vector<std::uint32_t>(groups, groups + 6), (std::vector<std::uint32_t>{0, 0, 0, 64, 1, 0}));
}

TEST(CharacterSkinPass, CheckPartsNamesTheFirstFault) {
    RecordingDevice device;
    CharacterSkinData data = skinData();
    // At 64 vertices a group, 131,200 vertices need 2,050 groups, two over the limit, so one part
    // is enough to reach it.
    data.parts[1] = {131'200, 0, 0, 0, 0, 0, 0}; // 2,050 groups
    CharacterSkinPass pass(device, std::move(data), 1, false);
    const float infinity = std::numeric_limits<float>::infinity();
    // An empty want means the character must pass; otherwise it is the whole error text.
    struct Case {
        const char* what;
        StreamCharacter character;
        std::string want;
    };
    auto reflective = [](float w, float h) {
        CharacterSkinPart p = partOf(0);
        p.reflective = 1;
        p.reflectionWidth = w;
        p.reflectionHeight = h;
        return p;
    };
    auto source = [](SkinVertexSource s, bool second) {
        CharacterSkinPart p = partOf(0);
        (second ? p.secondSource : p.source) = s;
        // The second source is looked at only in a blended part, so the flag is set just when that
        // source is the one under test.
        p.blended = second ? 1 : 0;
        return p;
    };
    StreamCharacter many;
    // One part over the limit of 64. Each is good by itself, so only their number can be refused.
    many.skinParts.assign(65, encodeSkinPart(partOf(0)));
    StreamCharacter shortSkin = characterWith({partOf(0)});
    shortSkin.matrices[0].resize(63);
    StreamCharacter shortLight = characterWith({partOf(0)});
    // A list is checked only when a part uses it. The same 63 matrices are refused further down,
    // once a part is lit.
    shortLight.matrices[1].resize(63); // not needed: no part is lit
    CharacterSkinPart lit = partOf(0);
    lit.lit = 1;
    StreamCharacter litShort = characterWith({lit});
    litShort.matrices[1].resize(63);
    CharacterSkinPart env = reflective(2, 2);
    StreamCharacter envShort = characterWith({env});
    envShort.matrices[2].clear();
    CharacterSkinPart noEnv = reflective(2, 2);
    // The part still reflects, but noEnvironment takes away its need for the third list, which may
    // then be empty.
    noEnv.noEnvironment = 1;
    StreamCharacter noEnvShort = characterWith({noEnv});
    noEnvShort.matrices[2].clear();
    CharacterSkinPart shadow = partOf(44);
    shadow.castsShadow = 1;
    StreamCharacter shadowShort = characterWith({shadow});
    // One matrix too many shows that the length must be exactly 64, not at least 64.
    shadowShort.matrices[3].resize(65);
    const Case cases[] = {
        {"none", StreamCharacter{}, ""},
        {"65 parts", many, "character skin: 65 parts, over the 64 a tick holds"},
        {"the shadow", characterWith({partOf(44)}), ""},
        {"part 45", characterWith({partOf(0), partOf(45)}),
         "character skin: part 1 (45) is not one of the character's"},
        {"set past the sets", characterWith({source({1, 0, 0}, false)}),
         "character skin: part 0 (0) names vertices the data does not have"},
        {"entry past the set", characterWith({source({0, 1, 0}, false)}),
         "character skin: part 0 (0) names vertices the data does not have"},
        {"frame past the entry", characterWith({source({0, 0, 2}, false)}),
         "character skin: part 0 (0) names vertices the data does not have"},
        {"another part's entry", characterWith({[] {
             CharacterSkinPart p = partOf(44);
             // This source is good for part 0. It is refused here because the entry's vertices
             // belong to part 0 and not to part 44.
             p.source = {0, 0, 0};
             return p;
         }()}),
         "character skin: part 0 (44) names vertices the data does not have"},
        {"bad second source", characterWith({source({0, 0, 5}, true)}),
         "character skin: part 0 (0) names vertices the data does not have"},
        {"second source unread unblended", characterWith({[] {
             CharacterSkinPart p = partOf(0);
             // No such set exists, yet the part passes: it is not blended, so its second source is
             // never read.
             p.secondSource = {9, 9, 9};
             return p;
         }()}),
         ""},
        {"reflection 0.5 x 512", characterWith({reflective(0.5f, 512.0f)}), ""},
        {"reflection 48", characterWith({reflective(48.0f, 64.0f)}),
         "character skin: part 0 (0) has a reflection picture whose size is not a power of two"},
        {"reflection 0", characterWith({reflective(64.0f, 0.0f)}),
         "character skin: part 0 (0) has a reflection picture whose size is not a power of two"},
        {"reflection infinite", characterWith({reflective(infinity, 64.0f)}),
         "character skin: part 0 (0) has a reflection picture whose size is not a power of two"},
        {"2,050 groups", characterWith({partOf(1)}), "character skin: 2050 thread groups, over the 2048 a tick holds"},
        {"63 skin matrices", shortSkin, "character skin: the skin's matrices are 63, not 64"},
        {"unneeded light list", shortLight, ""},
        {"63 light matrices", litShort, "character skin: the light's matrices are 63, not 64"},
        {"no environment list", envShort, "character skin: the environment's matrices are 0, not 64"},
        {"no environment wanted", noEnvShort, ""},
        {"65 shadow matrices", shadowShort, "character skin: the shadow's matrices are 65, not 64"},
    };
    for (const Case& c : cases) {
        const auto r = pass.checkParts(c.character);
        // Result and text are both compared, so a character refused for another reason than the
        // one meant fails too.
        EXPECT_EQ(r.ok, c.want.empty()) << c.what;
        EXPECT_EQ(r.error, c.want) << c.what;
    }
}

TEST(CharacterSkinPass, RecordBeforeTheUploadsStopsTheProgram) {
    RecordingDevice device;
    CharacterSkinPass pass(device, skinData(), 1, true);
    rhi::CommandList* list = device.createCommandList();
    // The death test runs the statement in a child process, so this process goes on with its pass
    // and list as they were.
    EXPECT_DEATH(pass.record(*list, characterWith({partOf(0)}), 0), "the static buffers' copies are not submitted");
}

TEST(CharacterSkinPass, ReadBackCopiesTheSlotsRows) {
    RecordingDevice device;
    CharacterSkinPass pass(device, skinData(), 1, true);
    // The character is checked before anything is submitted: a refused one leaves even the
    // deferred uploads waiting.
    const auto bad = pass.readBack(characterWith({partOf(45)}));
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(device.calls("submit").empty());
    // No submitUploads comes first, although the pass is deferred: readBack can be the first use
    // of a pass.
    const auto rows = pass.readBack(characterWith({partOf(0)}));
    ASSERT_TRUE(rows.ok);
    EXPECT_EQ(rows.value.size(), 68u);
    // 68 rows of 40 bytes are 2720 bytes.
    EXPECT_EQ(device.calls("list.copyBuffer character table readback 0 character table (skinned) 0 2720").size(), 1u);

    CharacterSkinData empty = skinData();
    // With no character slots the table has no rows. Reading it back must still succeed and give
    // an empty list, not an error.
    empty.slotCount = 0;
    RecordingDevice other;
    CharacterSkinPass none(other, std::move(empty), 1, false);
    const auto noRows = none.readBack(characterWith({partOf(0)}));
    ASSERT_TRUE(noRows.ok);
    EXPECT_TRUE(noRows.value.empty());
    EXPECT_EQ(other.calls("createBuffer {size=40 memory=2").size(), 1u);
}

TEST(CharacterSkinPass, ExecutorTakesAFittingPassAndDrawsFromItsTable) {
    RecordingDevice device;
    Scene scene = fixtures::quadScene();
    auto geometry = std::make_shared<SceneCharacterGeometry>();
    // This must equal the slotCount of the pass's data, or the executor refuses the pass.
    geometry->slotCount = 68;
    scene.characterGeometry = geometry;
    Executor executor(device, scene, 2);
    // The character slots fit, but the pass has one frame slot and the executor two.
    CharacterSkinPass small(device, skinData(), 1, true);
    EXPECT_DEATH(executor.useCharacterSkin(&small),
                 "the character skin pass does not fit the executor's frame slots or the scene's character slots");
    CharacterSkinPass pass(device, skinData(), 2, true);
    const SceneTargets targets = makeSceneTargets(device, 16, 8);
    CommandStream stream;
    fixtures::plainStream(stream, 16, 8);
    stream.character = characterWith({partOf(0)});
    // The refusal above happened in a child process, so this executor still has no pass.
    EXPECT_EQ(executor.checkStreamAgainstScene(stream).error,
              "the stream's character is to be skinned on the GPU and the executor has no skin pass");
    executor.useCharacterSkin(&pass);
    EXPECT_FALSE(device.calls("list.copyBuffer").empty()) << "taking the pass submits its uploads";
    // Rows that are already skinned and parts still to be skinned exclude each other. The table is
    // emptied again before the next check.
    stream.character.table.resize(1);
    EXPECT_EQ(executor.checkStreamAgainstScene(stream).error, "the stream's character has a table and parts to skin");
    stream.character.table.clear();
    stream.character.matrices[0].resize(2);
    // The executor hands on the text of the pass's own checkParts.
    EXPECT_EQ(executor.checkStreamAgainstScene(stream).error, "character skin: the skin's matrices are 2, not 64");
    stream.character.matrices[0].resize(64);
    rhi::CommandList* list = device.createCommandList();
    device.log.clear();
    ASSERT_TRUE(executor.recordStream(*list, stream, targets, 1).ok);
    // The log's size stands for "not found". A missing skin scope or table binding then fails one
    // of the first two comparisons, and a missing scene scope the last.
    std::size_t skin = device.log.size(), scope = device.log.size(), entry = device.log.size();
    for (std::size_t i = 0; i < device.log.size(); ++i) {
        if (device.log[i] == "list.beginScope skin") skin = i;
        if (device.log[i] == "list.beginScope scene") scope = i;
        // A match at position 0 makes this a test of the line's start. The draws see the table as
        // 68 rows of 40 bytes, where the skin pass sees 680 words.
        if (device.log[i].rfind("set.setBuffer 5 character table (skinned) elements=68 stride=40", 0) == 0) entry = i;
    }
    // The skinning has to be recorded before the scene's scope opens, as the draws in it read the
    // rows the skinning writes.
    EXPECT_LT(skin, entry);
    EXPECT_LT(entry, scope);
    EXPECT_LT(scope, device.log.size());
    executor.noteGpuDone();
}

} // namespace
} // namespace varnel::render
