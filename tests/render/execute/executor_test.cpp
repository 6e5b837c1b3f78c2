// The executor: frame slots, stream checks, part plans and the scene pass's
// recording, on the recording device.
#include "render/execute/executor.hpp"

#include "execute_fixtures.hpp"
#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace varnel::render {
namespace {

// Counts the lines that begin with the prefix, so a prefix with no closing space or full number
// also takes longer lines: "list.draw" would count "list.drawIndexed" as well.
std::size_t countOf(const std::vector<std::string>& log, const std::string& prefix) {
    std::size_t n = 0;
    // rfind with position 0 can match only at the start of the line, so a prefix found further in
    // adds nothing.
    for (const auto& line : log) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// A slot count of 0 still gives one frame slot, and a scene that was given no character geometry
// leaves the slot's character table null. Checks that index or map that table need a scene like
// the one in StreamChecks.
TEST(Executor, SlotsAndThePlaceholder) {
    ::varnel::test::RecordingDevice device;
    const Scene scene = fixtures::quadScene();
    Executor executor(device, scene, 0);
    EXPECT_EQ(executor.frameSlotCount(), 1u);
    EXPECT_EQ(executor.frameSlot(0).characterTable, nullptr);
    // Making the executor may already have submitted work, so the test compares against a count
    // taken here. Two calls of useEmptyScene may add one submit between them.
    const std::size_t submits = device.calls("submit").size();
    executor.useEmptyScene();
    executor.useEmptyScene();
    EXPECT_EQ(device.calls("submit").size(), submits + 1) << "the placeholder is uploaded once";
    // One material, where quadScene has three, shows that the placeholder really took the scene's
    // place; the frame slots outlive the change.
    EXPECT_EQ(executor.scene().materialCount, 1u);
    EXPECT_EQ(executor.frameSlotCount(), 1u);
    // The executor is declared after the device and so is destroyed before it; it is told that the
    // GPU is done while both still exist.
    executor.noteGpuDone();
}

TEST(Executor, StreamChecks) {
    ::varnel::test::RecordingDevice device;
    Scene scene = fixtures::quadScene();
    // The geometry has to be in the scene before the executor is made. Its 8 slots are the bound
    // for the slot range cases and give the frame slots the character table that is read at the
    // end of the test.
    auto geometry = std::make_shared<SceneCharacterGeometry>();
    geometry->slotCount = 8;
    scene.characterGeometry = geometry;
    Executor executor(device, scene, 2);
    const SceneTargets targets = makeSceneTargets(device, 16, 8);

    // Each case changes a fresh plainStream in one respect. The wanted text is compared whole, so
    // a stream refused for some other reason fails the case too.
    struct Case {
        const char* what;
        std::function<void(CommandStream&)> change;
        std::string want; // empty: passes
    };
    // Most limits come as a pair, the last size that passes and the first that does not, such as
    // 490 and 491 transforms. A new limit needs both, or an off-by-one in the check goes unseen.
    const Case cases[] = {
        {"empty", [](CommandStream&) {}, ""},
        {"490 transforms", [](CommandStream& s) { s.transforms.resize(490); }, ""},
        {"491 transforms", [](CommandStream& s) { s.transforms.resize(491); },
         "the stream has 491 transforms, over the 490 a frame holds"},
        {"670 lit", [](CommandStream& s) { s.litConstants.resize(670); }, ""},
        {"671 lit", [](CommandStream& s) { s.litConstants.resize(671); },
         "the stream has 671 lit constants, over the 670 a frame holds"},
        {"environment off",
         [](CommandStream& s) {
             // The mode keeps its default here, so pictures 9 and 9 are not looked at although the
             // scene has no such pictures. The next case sets a mode and is refused for its
             // pictures.
             s.litConstants.resize(1);
             s.litConstants[0].environmentPictures = {9, 9};
         },
         ""},
        {"environment past the pictures",
         [](CommandStream& s) {
             s.litConstants.resize(1);
             s.litConstants[0].environmentMode = 2;
             s.litConstants[0].environmentPictures = {0, 1};
         },
         "an environment names a picture the scene does not have"},
        {"own geometry at its bounds",
         [](CommandStream& s) {
             // resize fills the indices with 0, and vertex 0 exists, so the check of index values
             // passes and only the two sizes are tested.
             s.ownGeometry.vertices.resize(65'536);
             s.ownGeometry.indices.resize(131'072);
         },
         ""},
        {"one vertex more", [](CommandStream& s) { s.ownGeometry.vertices.resize(65'537); },
         "the stream's own geometry is over the room a frame holds"},
        {"one index more",
         [](CommandStream& s) {
             // One vertex is enough for the zero-filled indices to be valid, which leaves the
             // count of 131,073 as the one thing wrong.
             s.ownGeometry.vertices.resize(1);
             s.ownGeometry.indices.resize(131'073);
         },
         "the stream's own geometry is over the room a frame holds"},
        {"ray tracing", [](CommandStream& s) { s.rayTracing.on = 1; },
         "the stream asks for ray tracing and the scene in place has no ray-traced world "
         "(Executor::enableRayTracing, or a StagedScene made with RtOptions)"},
        {"slot ranges past the scene",
         [](CommandStream& s) {
             // A range is a first slot and a count: 2 + 7 ends at 9, past the scene's 8. The table
             // gets 7 entries to agree with the range, so the scene's bound is what fails.
             s.character.slotRanges = {{2, 7}};
             s.character.table.resize(7);
         },
         "the stream's character table writes slots 2 to 9 of the scene's 8"},
        {"slot ranges and table differ",
         [](CommandStream& s) {
             // Both ranges fit the scene, the second ending exactly at 5 + 3 = 8. Their counts add
             // up to 2 + 3 = 5, one more than the table's 4 entries.
             s.character.slotRanges = {{0, 2}, {5, 3}};
             s.character.table.resize(4);
         },
         "the stream's character slot ranges hold 5 entries and its table 4"},
        {"own index past the vertices",
         [](CommandStream& s) {
             // Three vertices allow indices 0 to 2, so 3 is the first bad one. No draw uses these
             // indices: the stream's own index list is checked by itself.
             s.ownGeometry.vertices.resize(3);
             s.ownGeometry.indices = {0, 1, 3};
         },
         "an effect index names a vertex the stream does not have"},
        {"lit row on own geometry",
         [](CommandStream& s) {
             // Mesh -1 means the stream's own geometry. The draw takes no indices at all, so the
             // refusal comes from the row and not from an index range.
             DrawCommand c = fixtures::quadDraw(0);
             c.mesh = -1;
             c.indexCount = 0;
             s.rows[6].push_back(c);
         },
         "a draw of the props pass takes the frame's own geometry"},
        {"own indices past the end",
         [](CommandStream& s) {
             s.ownGeometry.vertices.resize(3);
             s.ownGeometry.indices = {0, 1, 2};
             DrawCommand c = fixtures::quadDraw(0);
             c.mesh = -1;
             // The end of the range must be summed in more than 32 bits: 4294967295 + 2 is
             // 4294967297, but wrapped to 32 bits it would be 1, which is within the 3 indices and
             // would pass.
             c.firstIndex = 0xFFFFFFFFu;
             c.indexCount = 2;
             s.rows[15].push_back(c);
         },
         "a draw takes indices 4294967295 to 4294967297 of the stream's own 3"},
        {"unlit row names any lit",
         [](CommandStream& s) {
             // Row 1 does not read lit constants, so the number 99 is left unchecked. The same
             // field is checked in the next case, whose row is lit.
             DrawCommand c = fixtures::quadDraw(0);
             c.lit = 99;
             s.rows[1].push_back(c);
         },
         ""},
        {"lit row at the lit count",
         [](CommandStream& s) {
             // With one entry the valid number is 0, so 1 is the first past the end.
             s.litConstants.resize(1);
             DrawCommand c = fixtures::quadDraw(0);
             c.lit = 1;
             s.rows[8].push_back(c);
         },
         "a draw of the car-bodies pass names lit constants the stream does not have"},
        {"mesh",
         [](CommandStream& s) {
             DrawCommand c = fixtures::quadDraw(0);
             c.mesh = 1;
             s.rows[1].push_back(c);
         },
         "a draw names mesh 1, which the scene does not have"},
        {"indices of the mesh",
         [](CommandStream& s) {
             // The draw keeps the quad's count of 6 indices, so starting at 3 it would end at 9 of
             // 6.
             DrawCommand c = fixtures::quadDraw(0);
             c.firstIndex = 3;
             s.rows[1].push_back(c);
         },
         "a draw of mesh 0 takes indices 3 to 9 of its 6"},
        {"material", [](CommandStream& s) { s.rows[1].push_back(fixtures::quadDraw(3)); },
         "a draw names material 3, which the scene does not have"},
        {"transform",
         [](CommandStream& s) {
             DrawCommand c = fixtures::quadDraw(0);
             c.transform = 1;
             s.rows[1].push_back(c);
         },
         "a draw names transform 1, which the stream does not have"},
    };
    for (const Case& c : cases) {
        CommandStream stream;
        fixtures::plainStream(stream, 16, 8);
        c.change(stream);
        // An accepted stream is also written into the frame slot by this call. The cases share
        // slot 0, which is harmless because the contents of a slot are read only further down.
        const auto checked = executor.checkStream(stream, targets, 0);
        EXPECT_EQ(checked.ok, c.want.empty()) << c.what;
        if (!checked.ok) {
            EXPECT_EQ(checked.error, c.want) << c.what;
        }
    }

    // The slot and the size are checked after the stream; a refused stream
    // leaves the slot as the last frame left it.
    CommandStream stream;
    fixtures::plainStream(stream, 16, 8);
    // 7 is the mark of the accepted stream in slot 1. The refused stream below carries 9 in the
    // same place, so the value left in the slot tells which of them was written last.
    stream.transforms[0].world[3] = 7.0f;
    ASSERT_TRUE(executor.checkStream(stream, targets, 1).ok);
    auto refused = executor.checkStream(stream, targets, 2);
    EXPECT_EQ(refused.error, "frame slot 2, and the executor has 2");
    stream.camera.outputWidth = 17;
    stream.transforms[0].world[3] = 9.0f;
    refused = executor.checkStream(stream, targets, 1);
    EXPECT_EQ(refused.error, "the stream was built for 17x8 and the targets are 16x8");
    float written = 0;
    // world[3] is the fourth float of the first transform, hence byte 3 x 4 = 12 of the slot's
    // buffer.
    std::memcpy(&written, executor.frameSlot(1).transforms->mapped() + 12, 4);
    EXPECT_EQ(written, 7.0f);

    // Slot ranges {0, 2} and {5, 3} copy table entries 0-1 to slots 0-1 and 2-4 to 5-7.
    fixtures::plainStream(stream, 16, 8);
    stream.character.slotRanges = {{0, 2}, {5, 3}};
    stream.character.table.resize(5);
    // The first word of entry i is 100 + i, so the word found in a slot names the table entry that
    // was copied there.
    for (std::uint32_t i = 0; i < 5; ++i) stream.character.table[i][0] = 100 + i;
    ASSERT_TRUE(executor.checkStream(stream, targets, 0).ok);
    const std::uint8_t* table = executor.frameSlot(0).characterTable->mapped();
    const auto slotWord = [&](std::uint32_t slot) {
        std::uint32_t w;
        // Entries lie 40 bytes apart in the mapped table. Slot 5 starts at byte 200 and must hold
        // entry 2, the first of the second range.
        std::memcpy(&w, table + slot * 40, 4);
        return w;
    };
    EXPECT_EQ(slotWord(1), 101u);
    EXPECT_EQ(slotWord(5), 102u);
    EXPECT_EQ(slotWord(7), 104u);
    executor.noteGpuDone();
}

TEST(ScenePartPlan, Cases) {
    // A wanted part is a start row and command, then an end row and command that are not included.
    // The end of the stream is row 20, command 0, so each part starts where the one before it
    // ends.
    struct Case {
        const char* what;
        std::function<void(CommandStream&)> fill;
        std::uint32_t maxParts, perPart;
        std::vector<ScenePart> want;
    };
    const auto rows = [](std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> list) {
        // The function keeps a vector of its own because the array behind an initializer_list is
        // gone by the time the loop below calls it.
        return [sizes = std::vector<std::pair<std::uint32_t, std::uint32_t>>(list)](CommandStream& s) {
            for (const auto& [row, n] : sizes) s.rows[row].resize(n);
        };
    };
    // A plan shares out weight, not rows. 1000 commands at 400 a part make two parts of 500: 500
    // from row 1, then its last 100 and row 7's 400. A shadow in row 9 weighs 3, so 30 at 10 a
    // part cuts at 10 and 20, reached after 4 commands (12) and 7 commands (21).
    const Case cases[] = {
        {"empty", rows({}), 8, 400, {kWholeStream}},
        {"max 0", rows({{1, 5000}}), 0, 10, {kWholeStream}},
        {"max 1", rows({{1, 5000}}), 1, 10, {kWholeStream}},
        {"1000 over 400, max 3: two parts cut at 500",
         rows({{1, 600}, {7, 400}}),
         3,
         400,
         {{0, 0, 1, 500}, {1, 500, 20, 0}}},
        {"per part 0 uses max parts, cuts inside a row",
         rows({{2, 9}}),
         3,
         0,
         {{0, 0, 2, 3}, {2, 3, 2, 6}, {2, 6, 20, 0}}},
        {"ten shadows weigh 30", rows({{9, 10}}), 8, 10, {{0, 0, 9, 4}, {9, 4, 9, 7}, {9, 7, 20, 0}}},
        {"ray tracing",
         [](CommandStream& s) {
             // 5000 commands at 10 a part would be split if ray tracing were off. Recording a
             // ray-traced stream in parts stops the program, so the plan must stay whole.
             s.rows[1].resize(5000);
             s.rayTracing.on = 1;
         },
         8,
         10,
         {kWholeStream}},
    };
    for (const Case& c : cases) {
        CommandStream stream;
        c.fill(stream);
        std::vector<ScenePart> parts{{1, 2, 3, 4}}; // emptied first
        planSceneParts(stream, c.maxParts, c.perPart, parts);
        EXPECT_EQ(parts, c.want) << c.what;
        // A command lost at a cut, or counted on both sides of it, makes the parts' sum differ
        // from the whole stream's count.
        std::uint64_t total = 0;
        for (const ScenePart& p : parts) total += partCommandCount(stream, p);
        EXPECT_EQ(total, partCommandCount(stream, kWholeStream)) << c.what;
    }
    CommandStream stream;
    stream.rows[3].resize(4);
    // The part starts at command 5 of a row that has 4, so the start must be held to the row's
    // size; a plain subtraction would wrap. The next line ends inside the row and takes its first
    // 2 commands.
    EXPECT_EQ(partRowCommands(stream, {3, 5, 20, 0}, 3).size(), 0u);
    EXPECT_EQ(partRowCommands(stream, {0, 0, 3, 2}, 3).size(), 2u);
    EXPECT_EQ(partCommandCount(stream, {20, 0, 20, 0}), 0u);
}

TEST(ScenePass, RecordingOnTheRecordingDevice) {
    ::varnel::test::RecordingDevice device;
    const Scene scene = fixtures::quadScene();
    Executor executor(device, scene, 1);
    const SceneTargets targets = makeSceneTargets(device, 16, 8);
    CommandStream stream;
    fixtures::plainStream(stream, 16, 8);
    // Materials 0, 0 and 2 make one repeat and one change, so a pipeline set again for the second
    // draw would show in the count.
    stream.rows[1] = {fixtures::quadDraw(0), fixtures::quadDraw(0), fixtures::quadDraw(2)};
    DrawCommand own = fixtures::quadDraw(0);
    own.mesh = -1;
    own.indexCount = 3;
    stream.ownGeometry.vertices.resize(3);
    stream.ownGeometry.indices = {0, 1, 2};
    // The stream's own geometry is drawn twice between two scene meshes: the index buffer should
    // change on the way in and on the way back, but not between the two own draws.
    stream.rows[5] = {fixtures::quadDraw(0), own, own, fixtures::quadDraw(0)};
    stream.rows[14] = {fixtures::quadDraw(0)};

    // The whole stream: cleared targets, the fill, states only on change.
    device.log.clear();
    rhi::CommandList* list = device.createCommandList();
    ASSERT_TRUE(executor.recordStream(*list, stream, targets, 0).ok);
    // This is a reference to the device's log, not a copy, so everything read through it has to
    // come before the next clear.
    const auto& log = device.log;
    const auto setTargets = device.calls("list.setTargets");
    ASSERT_FALSE(setTargets.empty());
    EXPECT_NE(setTargets[0].find("load=1"), std::string::npos) << setTargets[0];
    EXPECT_EQ(countOf(log, "list.draw 3 0 1 0"), 1u) << "one background fill";
    // Row 1: material 0 twice then material 2: two pipelines.
    std::size_t begin = 0;
    while (begin < log.size() && log[begin].rfind("list.draw ", 0) != 0) ++begin;
    std::size_t pipelines = 0, draws = 0, geometry = 0;
    for (std::size_t i = begin; i < log.size(); ++i) {
        pipelines += log[i].rfind("list.setPipeline", 0) == 0 ? 1 : 0;
        draws += log[i].rfind("list.drawIndexed", 0) == 0 ? 1 : 0;
        geometry += log[i].rfind("list.setIndexBuffer", 0) == 0 ? 1 : 0;
    }
    // Three draws in row 1, four in row 5 and one in row 14.
    EXPECT_EQ(draws, 8u);
    // Row 1: 2 pipelines; row 5 (its own pass state): 1; lamp-glow: 1.
    EXPECT_EQ(pipelines, 4u);
    // Scene geometry after the fill, at the depth switch for lamp-glow, and
    // own geometry once each way.
    EXPECT_EQ(geometry, 4u);
    // The lamp-glow row reads depth only.
    EXPECT_GE(countOf(log, "list.use scene depth 0x8"), 1u);

    // A later part loads the targets; a part starting at lamp-glow reads depth.
    device.log.clear();
    list = device.createCommandList();
    // Fills slot 0 once; both parts recorded below use what it wrote.
    ASSERT_TRUE(executor.checkStream(stream, targets, 0).ok);
    ASSERT_TRUE(executor.recordPart(*list, stream, targets, 0, {14, 0, 20, 0}).ok);
    const auto later = device.calls("list.setTargets");
    // One call is enough because this part starts with the depth already in the lamp-glow row's
    // use. load=0 keeps what earlier parts drew, where load=1 above cleared it.
    ASSERT_EQ(later.size(), 1u);
    EXPECT_NE(later[0].find("load=0"), std::string::npos);
    EXPECT_EQ(countOf(device.log, "list.draw 3 0 1 0"), 0u);
    EXPECT_EQ(countOf(device.log, "list.use scene depth 0x8"), 1u);
    EXPECT_EQ(countOf(device.log, "list.use scene depth 0x40"), 0u);
    // A part that starts at row 20 records the scope, the uses, the targets and nothing drawn.
    device.log.clear();
    ASSERT_TRUE(executor.recordPart(*list, stream, targets, 0, {20, 0, 20, 0}).ok);
    EXPECT_EQ(countOf(device.log, "list.drawIndexed"), 0u);
    EXPECT_EQ(countOf(device.log, "list.endTargets"), 1u);
    executor.noteGpuDone();
}

// A car body part with the car split: its opaque run draws once, in the
// place of the material's first pass, on its own pipeline and mark; the
// rest draws with both of the material's passes. Without the split, with a
// texture shift, or in another row, the whole part draws with both passes.
TEST(ScenePass, CarBodiesSplitIntoTriangleRuns) {
    // Keeps draws and stencil references in one list, in the order recorded, because the order of
    // marks and index ranges is what tells a split part from a whole one.
    const auto drawsOf = [](const std::vector<std::string>& log) {
        std::vector<std::string> out;
        for (const auto& line : log)
            if (line.rfind("list.drawIndexed", 0) == 0 || line.rfind("list.setStencilRef", 0) == 0) out.push_back(line);
        return out;
    };
    DrawCommand part;
    part.mesh = 1;
    part.indexCount = 48;
    part.material = 1;
    DrawCommand shifted = part;
    // The shift is the one difference from the part that is split, so it alone must turn the split
    // off.
    shifted.uvShift = {0.5f, 0.0f};
    const Scene scene = fixtures::carPartScene();
    struct Case {
        const char* name;
        bool split;
        std::size_t row;
        DrawCommand draw;
        std::vector<std::string> draws;
    };
    // The numbers after drawIndexed begin with index count, first index and base vertex. The quad
    // comes first in the buffers with 6 indices and 4 vertices, so the part starts at index 6 and
    // vertex 4.
    const std::vector<std::string> whole = {"list.setStencilRef 128", "list.drawIndexed 48 6 4 1 0",
                                            "list.setStencilRef 0", "list.drawIndexed 48 6 4 1 0"};
    // In the split case the top row's 8 triangles are 24 indices from 6, drawn once. The bottom
    // row's 24 start at 6 + 24 = 30 and are drawn under both marks. The first two draws share mark
    // 128, so it is set once.
    const Case cases[] = {
        {"split",
         true,
         8,
         part,
         {"list.setStencilRef 128", "list.drawIndexed 24 6 4 1 0", "list.drawIndexed 24 30 4 1 0",
          "list.setStencilRef 0", "list.drawIndexed 24 30 4 1 0"}},
        {"no split", false, 8, part, whole},
        {"shifted", true, 8, shifted, whole},
        {"props row", true, 6, part, whole},
    };
    for (const Case& c : cases) {
        ::varnel::test::RecordingDevice device;
        // The feature has to be set before the executor is made from the device, which is why each
        // case has a device and an executor of its own.
        device.featureSet.carSplit = c.split;
        Executor executor(device, scene, 1);
        const SceneTargets targets = makeSceneTargets(device, 16, 8);
        CommandStream stream;
        fixtures::plainStream(stream, 16, 8);
        // Rows 6 and 8 are lit, and a lit draw that names constants the stream lacks is refused;
        // the draws here use entry 0.
        stream.litConstants.push_back({});
        stream.rows[c.row] = {c.draw};
        device.log.clear();
        rhi::CommandList* list = device.createCommandList();
        ASSERT_TRUE(executor.recordStream(*list, stream, targets, 0).ok) << c.name;
        EXPECT_EQ(drawsOf(device.log), c.draws) << c.name;
        executor.noteGpuDone();
    }
}

// Draws whose passes are alike (a material drawn again, from the state the
// last one left) set only what changes, as the first of them does: the
// calls of a row of one marked material's draws around another material's.
TEST(ScenePass, AlikePassesSetOnlyWhatChanges) {
    ::varnel::test::RecordingDevice device;
    const Scene scene = fixtures::carPartScene();
    Executor executor(device, scene, 1);
    const SceneTargets targets = makeSceneTargets(device, 16, 8);
    CommandStream stream;
    fixtures::plainStream(stream, 16, 8);
    stream.litConstants.push_back({});
    // The order covers a material repeated from its own end state, a change to another material, a
    // return from that one's state, and a repeat after the return.
    for (const std::int32_t m : {1, 1, 1, 0, 1, 1}) stream.rows[6].push_back(fixtures::quadDraw(m));
    device.log.clear();
    rhi::CommandList* list = device.createCommandList();
    ASSERT_TRUE(executor.recordStream(*list, stream, targets, 0).ok);
    std::vector<std::string> calls;
    bool row = false;
    for (const auto& line : device.log) {
        // The row's calls follow the background fill's draw.
        if (!row) {
            // The fill's own line is skipped as well, so the list starts with the first call made
            // for the row.
            row = line == "list.draw 3 0 1 0";
            continue;
        }
        // Words 9, 10 and 11 are the last 27 characters of the line; one more skips the space and
        // 8 digits follow. The other kept lines lose only "list.", and since a pipeline line then
        // reads just "setPipeline", the test sees that a pipeline was set but not which one.
        if (line.rfind("list.setConstants", 0) == 0)
            calls.push_back("word 9 " + line.substr(line.size() - 3 * 9 + 1, 8)); // of twelve, each " %08x"
        else if (line.rfind("list.setPipeline", 0) == 0 || line.rfind("list.setStencilRef", 0) == 0 ||
                 line.rfind("list.drawIndexed", 0) == 0)
            calls.push_back(line.substr(5));
    }
    // Material 1 draws two passes on one pipeline: below alpha 1.0 marking
    // 128 (shader test 4), then from 1.0 marking 0 (test 8). Material 0
    // draws one pass on a pipeline of its own.
    const std::vector<std::string> first = {"setStencilRef 128", "word 9 00000004", "drawIndexed 6 0 0 1 0",
                                            "setStencilRef 0",   "word 9 00000008", "drawIndexed 6 0 0 1 0"};
    // The pipeline is set once for the first three draws, as both passes of material 1 share it.
    // The stencil reference still changes with each pass, because a draw ends on 0 and the next
    // begins on 128.
    std::vector<std::string> expected = {"setPipeline"};
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), first.begin(), first.end());
    // Material 0 leaves the reference at 128, which is also what material 1's first pass needs.
    // Its return therefore sets the pipeline and the constants but no reference until the second
    // pass.
    for (const char* line :
         {"setPipeline", "setStencilRef 128", "word 9 00000000", "drawIndexed 6 0 0 1 0", "setPipeline",
          "word 9 00000004", "drawIndexed 6 0 0 1 0", "setStencilRef 0", "word 9 00000008", "drawIndexed 6 0 0 1 0"})
        expected.push_back(line);
    expected.insert(expected.end(), first.begin(), first.end());
    // The lists are compared whole and in order, so one needless call fails the test just as a
    // missing one does.
    EXPECT_EQ(calls, expected);
    executor.noteGpuDone();
}

} // namespace
} // namespace varnel::render
