/*
 * Builds small VIF command streams with emit::VifWriter, lifts them and compares the vertices,
 * indices and batches, or the exact refusal text. Unpacks place data at VU addresses and direct
 * packets write registers; both wait until mscal starts a program, which turns the pending data
 * into batches. A strip run uses up its input, while the origin, registers, billboard corners,
 * glow colour and sprite description stay for later runs. The order of calls on a writer is
 * therefore part of what a case tests. Refusals met at a run carry a counter of the runs before
 * it.
 */
#include "assets/gs/program_lifter.hpp"

#include "assets/gs/gs_fixtures.hpp"
#include "support/lifter_emit.hpp"

#include <gtest/gtest.h>

namespace varnel::assets::gs {
namespace {

namespace emit = varnel::test::gs;
using emit::Bytes;
using testing::cat;

using namespace test::lifter;

// EXPECT_TRUE records a refused stream together with its error but does not stop, so the caller
// goes on with whatever the value holds. A caller that needs a certain size before it indexes has
// to assert that itself.
LiftedProgram lifted(const Bytes& stream, bool sky = false) {
    auto result = liftProgram(stream, sky);
    EXPECT_TRUE(result.ok) << result.error;
    return std::move(result.value);
}

TEST(Lifter, WithoutAProgramStartNothingIsDrawn) {
    emit::VifWriter w;
    // Positions and a register write are both pending here, yet the end of the stream neither
    // draws them nor counts as an error.
    w.unpack16(kV3_16, 1, positions(3), 3).direct(writesPacket({{0x42, 0}}));
    const LiftedProgram p = lifted(w.bytes());
    EXPECT_TRUE(p.vertices.empty());
    EXPECT_TRUE(p.batches.empty());
}

TEST(Lifter, StripsBecomeTriangles) {
    emit::VifWriter w;
    // Seven vertices, 0 to 6. The strip of 4 gives triangles 0,1,2 and 1,2,3 and the strip of 3
    // gives 4,5,6, which makes nine indices. No triangle joins vertex 3 to vertex 4.
    addStripRun(w, {{4, 3}});
    // Vertices 7 to 13. A strip of 2 is too short for a triangle, so 7 to 10 stay in the vertex
    // list without an index and 11,12,13 is the whole batch. The false makes the run carry
    // strengths in place of colours.
    addStripRun(w, {{2, 2, 3}, kStrip, false});
    const LiftedProgram p = lifted(w.bytes());
    ASSERT_EQ(p.vertices.size(), 14u);
    // Indices count from the start of the program's vertex list, not from their own batch.
    // Alternate triangles are not flipped either: the second one is 1,2,3 and not 2,1,3.
    EXPECT_EQ(p.indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 2, 3, 4, 5, 6, 11, 12, 13}));
    ASSERT_EQ(p.strips.size(), 2u);
    EXPECT_EQ(p.strips[0].firstIndex, 0u);
    EXPECT_EQ(p.strips[0].indexCount, 9u);
    EXPECT_EQ(p.strips[1].firstIndex, 9u);
    EXPECT_EQ(p.strips[1].indexCount, 3u);
    ASSERT_EQ(p.batches.size(), 2u);
    EXPECT_EQ(p.batches[1].kind, BatchKind::strip);
    // The mscal argument counts in units of eight, so a start at 8 is program 64, or 0x40.
    EXPECT_EQ(p.batches[1].program, 0x40);
    EXPECT_EQ(p.batches[1].index, 1u);
    // Later cases reckon from the same positions helper: x counts up, y counts down and z stays at
    // 0.5.
    const LiftedVertex& v = p.vertices[2];
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 0.5f);
    EXPECT_EQ(v.r, 0.5f);
    EXPECT_EQ(v.a, 1.0f);
    // Strengths: one per strip, in alpha.
    EXPECT_EQ(p.vertices[7].r, 1.0f);
    EXPECT_EQ(p.vertices[7].a, 0.25f);
}

TEST(Lifter, ColoursBeforeThePositionsAreNotTaken) {
    emit::VifWriter w;
    std::vector<std::uint8_t> colours(9, 64);
    // Nine colour bytes are three vectors, the right number for three vertices. They come ahead of
    // the tag and positions, so they are not matched to the strip and the run has no colour at
    // all.
    w.unpack8(kV3_8, 100, colours, 3).unpack(kV4_32, 0, 1, tags({3})).unpack16(kV3_16, 1, positions(3), 3).mscal(8);
    EXPECT_EQ(liftProgram(w.bytes(), false).error,
              "batch 0: a strip batch with neither colours nor a strength for each strip");
}

TEST(Lifter, StripTagPrimitives) {
    {
        emit::VifWriter w;
        w.unpack(kV4_32, 0, 1, tags({3}, kStrip, false))
            .unpack16(kV3_16, 1, positions(3), 3)
            .unpack8(kV3_8, 9, std::vector<std::uint8_t>(9), 3)
            .mscal(8);
        // Outside a sky stream the draw state is made from the tag's primitive, so a tag without
        // one leaves nothing to draw with.
        EXPECT_EQ(liftProgram(w.bytes(), false).error, "batch 0: a strip tag that carries no primitive");
        // In a sky stream the tag's own primitive is not looked at: program 0x20 draws with 0x4C.
        emit::VifWriter sky;
        sky.unpack(kV4_32, 0, 1, tags({3}, kStrip, false))
            .unpack16(kV3_16, 1, positions(3), 3)
            .unpack8(kV3_8, 9, std::vector<std::uint8_t>(9), 3)
            .mscal(4);
        const LiftedProgram p = lifted(sky.bytes(), true);
        ASSERT_EQ(p.strips.size(), 1u);
        // 0x4C is 4 + 8 + 64: triangle strip, gouraud (bit 3) and blending (bit 6). The texture
        // bit, 4, is clear.
        EXPECT_TRUE(p.strips[0].state.gouraud);
        EXPECT_TRUE(p.strips[0].state.blended);
        EXPECT_FALSE(p.strips[0].state.textured);
        EXPECT_EQ(p.batches[0].program, 0x20);
    }
    {
        emit::VifWriter w;
        // Start 6 is program 48. The tag's kStrip asks for no texture, so the demand for a texture
        // register comes from the primitive that the sky program brings with it.
        addStripRun(w, {{3}, kStrip, true, false, 6});
        EXPECT_EQ(liftProgram(w.bytes(), true).error,
                  "batch 0: a textured draw before any texture register was written");
        // Start 5 is program 40. A sky stream refuses a number it has no primitive for, whereas an
        // ordinary stream takes a number such as 72 as a strip batch.
        EXPECT_EQ(liftProgram(emit::VifWriter().mscal(5).bytes(), true).error,
                  "batch 0: sky program 40 is not one the lifter names");
    }
    {
        emit::VifWriter w;
        // The two primitives differ in bit 3, the gouraud flag. One batch has one draw state, so
        // its tags have to agree.
        Bytes mixed = cat({emit::stripTag(3, kStrip, false), emit::stripTag(3, kStrip | 1u << 3, true)});
        w.unpack(kV4_32, 0, 2, mixed)
            .unpack16(kV3_16, 1, positions(6), 3)
            .unpack8(kV3_8, 9, std::vector<std::uint8_t>(18), 3)
            .mscal(8);
        EXPECT_EQ(liftProgram(w.bytes(), false).error, "batch 0: strip tags of one batch with different primitives");
        emit::VifWriter lines;
        // Primitive type 3 is a separate triangle; a strip tag has to carry type 4.
        EXPECT_EQ(liftProgram(addStripRun(lines, {{3}, 3}).bytes(), false).error,
                  "batch 0: a strip tag whose primitive is not a triangle strip");
    }
    {
        // Programs 0x70 and 0x60 with strip tags pending are strip batches.
        emit::VifWriter w;
        // Starts 14 and 12, times eight, are 0x70 and 0x60, which draw sprites and glows in the
        // special batches below. The pending tags decide the kind here, so choosing by program
        // number alone would break this case.
        addStripRun(w, {{3}, kStrip, true, false, 14});
        addStripRun(w, {{3}, kStrip, true, false, 12});
        const LiftedProgram p = lifted(w.bytes());
        ASSERT_EQ(p.strips.size(), 2u);
        EXPECT_EQ(p.batches[0].program, 0x70);
        EXPECT_EQ(p.batches[1].program, 0x60);
    }
}

TEST(Lifter, CountsAndTexturesAreChecked) {
    emit::VifWriter w;
    // The stream has no colours either, so this also pins the order of the checks: the lengths (4
    // against 3 vertices) are compared before colours are asked for.
    w.unpack(kV4_32, 0, 1, tags({4})).unpack16(kV3_16, 1, positions(3), 3).mscal(8);
    EXPECT_EQ(liftProgram(w.bytes(), false).error, "batch 0: strip lengths add up to 4, the unpack holds 3 vertices");
    EXPECT_EQ(liftProgram(emit::VifWriter().mscal(9).bytes(), false).error,
              "batch 0: a strip batch (program 72) without its tags or positions");
    emit::VifWriter textured;
    // The value for register 0x06 describes a texture at block 0 with buffer width 2, format 20
    // and 64 x 64 texels (both exponents 6). With it written, the missing coordinates are the one
    // cause left for the refusal.
    textured.direct(writesPacket({{0x06, emit::tex0(0, 2, 20, 6, 6)}}));
    addStripRun(textured, {{3}, kTexturedStrip});
    EXPECT_EQ(liftProgram(textured.bytes(), false).error,
              "batch 0: a textured strip batch without texture coordinates");
    emit::VifWriter good;
    good.direct(writesPacket({{0x06, emit::tex0(0, 2, 20, 6, 6)}}));
    // The last true adds the texture coordinates that the refused stream above lacked.
    addStripRun(good, {{3}, kTexturedStrip, true, true});
    const LiftedProgram p = lifted(good.bytes());
    EXPECT_EQ(p.vertices[2].u, 0.5f);
    EXPECT_EQ(p.vertices[2].v, 0.5f);
    EXPECT_EQ(p.strips[0].state.texture.format, TextureFormat::PSMT4);
}

TEST(Lifter, TheOriginAndRegistersCarryAcrossRuns) {
    emit::VifWriter w;
    const std::uint32_t origin[] = {floatBits(100.0f), floatBits(-50.0f), floatBits(0.25f)};
    // One vector at address 923 sets the origin, which is added to the positions of the runs that
    // follow.
    w.unpack32(kV3_32, 923, origin, 3);
    // A register write through VU address 920.
    Bytes quad;
    // The low 64 bits of the vector are the value and the high 64 bits the register number. 2 << 2
    // puts 2 into the second blend field, B.
    emit::put64(quad, 2u << 2);
    emit::put64(quad, 0x42);
    w.unpack(kV4_32, 920, 1, quad);
    // Bit 6 switches blending on. It is needed because an unblended state reports fixed blend
    // fields, with B at 1, whatever the register holds.
    addStripRun(w, {{3}, kStrip | 1u << 6});
    addStripRun(w, {{3}, kStrip | 1u << 6});
    // Two origin vectors go to the pending list instead.
    const std::uint32_t two[] = {0, 0, 0, 0, 0, 0};
    w.unpack32(kV3_32, 923, two, 3);
    addStripRun(w, {{3}});
    const LiftedProgram p = lifted(w.bytes());
    EXPECT_EQ(p.vertices[0].x, 100.0f);
    // Vertex 4 is the second run's vertex 1: -50 - 1 = -51, so the origin outlives the first run.
    EXPECT_EQ(p.vertices[4].y, -51.0f);
    // Vertex 8 is the third run's vertex 2: 0.25 + 0.5 = 0.75. Had the two zero vectors replaced
    // the origin, this would read 0.5.
    EXPECT_EQ(p.vertices[8].z, 0.75f);
    EXPECT_EQ(p.strips[1].state.blendB, 2);
}

TEST(Lifter, FailuresCarryTheRunCounter) {
    emit::VifWriter w;
    addStripRun(w, {{3}});
    w.mscal(4); // a marker
    w.mscal(8); // no tags: the third run fails
    // The counter starts at 0 and includes markers: the strip is 0, the marker 1 and the failing
    // run 2. The first run used up its input, so nothing is left for this one.
    EXPECT_EQ(liftProgram(w.bytes(), false).error, "batch 2: a strip batch (program 64) without its tags or positions");
    EXPECT_EQ(liftProgram(emit::VifWriter().code(4, 0, 0x17).bytes(), false).error,
              "batch 0: a continued run of a program, which no stream has been seen to use");
    // An mscal takes four bytes, hence offset 0x4. A command that cannot be read is located by its
    // place in the stream and not by a run number.
    EXPECT_EQ(liftProgram(emit::VifWriter().mscal(4).code(0, 0, 0x02).bytes(), false).error,
              "unknown command 0x02 at stream offset 0x4");
    emit::VifWriter refused;
    // This write comes after run 0 and before another run has started, so its refusal carries the
    // number the next run would get, 1.
    refused.mscal(4).direct(writesPacket({{0x01, 0}}));
    EXPECT_EQ(liftProgram(refused.bytes(), false).error,
              "batch 1: a write to register 0x01, which the converters do not hold (value 0x0000000000000000)");
    const LiftedProgram marker = lifted(emit::VifWriter().mscal(4).bytes());
    ASSERT_EQ(marker.batches.size(), 1u);
    EXPECT_EQ(marker.batches[0].kind, BatchKind::marker);
}

// ---- special batches ----------------------------------------------------------

TEST(LiftedBatches, BillboardsKeepTheirCornersBetweenRuns) {
    emit::VifWriter w;
    w.direct(writesPacket({{0x06, emit::tex0(0, 2, 20, 5, 5)}}));
    // Corners are stored in sixteenths, so 16 becomes 1.0 and 64 becomes 4.0. The four of them
    // fill addresses 1 to 4.
    const std::int16_t corners[] = {16, 0, 0, 32, 0, 0, 48, 0, 0, 64, 0, 0};
    w.unpack16(kV3_16, 1, corners, 3);
    // 4096 stands for 1.0. The coordinates follow the corners from address 5, so two vectors at
    // address 7 set coordinates 2 and 3.
    const std::int16_t uv[] = {4096, 0, 0, 4096};
    w.unpack16(kV2_16, 7, uv, 2);
    // The arguments are the quads, the anchors, then whether colours A and B are sent.
    billboardRun(w, 3, 3, false, true);
    // Address 3 with 3 vectors does not fit: ignored; address 3 with 2 sets corners 2 and 3.
    const std::int16_t three[] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Corners end at address 4, and three vectors from address 3 would reach 5. The unpack is
    // dropped whole instead of being cut short.
    w.unpack16(kV3_16, 3, three, 3);
    billboardRun(w, 1, 1, true, false);
    const std::int16_t two[] = {160, 0, 0, 176, 0, 0};
    w.unpack16(kV3_16, 3, two, 3);
    billboardRun(w, 1, 1, false, false);
    const LiftedProgram p = lifted(w.bytes());
    ASSERT_EQ(p.billboards.size(), 3u);
    const BillboardBatch& a = p.billboards[0];
    EXPECT_FALSE(a.hasColourA);
    EXPECT_TRUE(a.hasColourB);
    ASSERT_EQ(a.vertices.size(), 3u);
    EXPECT_EQ(a.vertices[1].rA, 0.0f);
    EXPECT_EQ(a.vertices[1].rB, 0.25f);
    EXPECT_EQ(a.vertices[2].x, 2.0f);
    EXPECT_EQ(a.corners[3].x, 4.0f);
    EXPECT_EQ(a.texCoords[2].u, 1.0f);
    EXPECT_EQ(a.texCoords[3].v, 1.0f);
    EXPECT_TRUE(a.state.textured && a.state.fogged && a.state.blended);
    // Equality shows two things: the corners outlived the first run, and the unpack that did not
    // fit changed none of them.
    EXPECT_EQ(p.billboards[1].corners, a.corners);
    EXPECT_EQ(p.billboards[1].vertices[0].rA, 1.0f);
    EXPECT_EQ(p.billboards[2].corners[2].x, 10.0f);
    EXPECT_EQ(p.billboards[2].corners[3].x, 11.0f);
    // Corner 1 is still 32 / 16 = 2, so a partial unpack replaces just the corners it covers.
    EXPECT_EQ(p.billboards[2].corners[1].x, 2.0f);
    EXPECT_EQ(p.batches[2].kind, BatchKind::billboard);
    EXPECT_EQ(p.batches[2].index, 2u);
}

TEST(LiftedBatches, BillboardRefusals) {
    emit::VifWriter tex;
    tex.direct(writesPacket({{0x06, emit::tex0(0, 2, 20, 5, 5)}}));
    // The copies are taken after the texture write, so a missing texture cannot be the cause of
    // these refusals. Separate writers also let each stream fail at batch 0.
    emit::VifWriter zero = tex, mismatched = tex, colours = tex;
    EXPECT_EQ(liftProgram(billboardRun(zero, 0, 2, false, false).bytes(), false).error,
              "batch 0: a billboard batch of 0 quads with 2 anchors");
    EXPECT_EQ(liftProgram(billboardRun(mismatched, 3, 2, false, false).bytes(), false).error,
              "batch 0: a billboard batch of 3 quads with 2 anchors");
    colours.unpack8(kV3_8, 36, std::vector<std::uint8_t>(3), 3);
    // 0x74 is 4 + 16 + 32 + 64: a strip that is textured, fogged and blended. The three colour
    // bytes above are one colour, against two anchors.
    colours.unpack(kV4_32, 0, 1, emit::stripTag(2, 0x74, true)).unpack16(kV3_16, 9, positions(2), 3).mscal(24);
    EXPECT_EQ(liftProgram(colours.bytes(), false).error, "batch 0: billboard colours that are not one for each anchor");
    EXPECT_EQ(liftProgram(emit::VifWriter().mscal(24).bytes(), false).error,
              "batch 0: a billboard batch without its tag or anchors");
}

TEST(LiftedBatches, GlowsKeepColourAndHaloAcrossRuns) {
    const std::uint8_t halo[] = {77};
    const std::uint8_t colour[] = {10, 20, 30, 40};
    const std::uint8_t newColour[] = {50, 60, 70, 80};
    const std::uint8_t twoColours[] = {1, 1, 1, 1, 2, 2, 2, 2};
    emit::VifWriter onlyHalo;
    // The halo alpha alone is not enough; a glow needs a colour as well before its first run.
    onlyHalo.unpack8(kS8, 952, halo, 1).unpack16(kV3_16, 0, positions(1), 3).mscal(12);
    EXPECT_EQ(liftProgram(onlyHalo.bytes(), false).error, "batch 0: a glow batch before any colour and halo alpha");

    emit::VifWriter w;
    w.unpack8(kS8, 952, halo, 1).unpack8(kV4_8, 947, colour, 4).unpack16(kV3_16, 0, positions(1), 3).mscal(12);
    // The halo is not sent again, so glow 1 has to take its 77 from the first run.
    w.unpack8(kV4_8, 947, newColour, 4).unpack16(kV3_16, 0, positions(2), 3).mscal(12);
    // Eight bytes are two colours. Address 947 takes a lone vector, just as the origin does at
    // 923, so the colour of the second run stays.
    w.unpack8(kV4_8, 947, twoColours, 4).unpack16(kV3_16, 0, positions(3), 3).mscal(12);
    const LiftedProgram p = lifted(w.bytes());
    ASSERT_EQ(p.glows.size(), 3u);
    EXPECT_EQ(p.glows[0].colour, (std::array<std::uint8_t, 4>{10, 20, 30, 40}));
    EXPECT_EQ(p.glows[1].colour, (std::array<std::uint8_t, 4>{50, 60, 70, 80}));
    EXPECT_EQ(p.glows[1].haloAlpha, 77);
    EXPECT_EQ(p.glows[2].colour, p.glows[1].colour) << "two colour vectors set nothing";
    EXPECT_EQ(p.glows[2].positions.size(), 3u);
    EXPECT_EQ(p.glows[2].positions[2].x, 2.0f);
    EXPECT_EQ(p.batches[2].kind, BatchKind::glow);
    // Colour and halo are missing too; the positions are asked for first.
    EXPECT_EQ(liftProgram(emit::VifWriter().mscal(12).bytes(), false).error,
              "batch 0: a glow batch without its positions");
}

TEST(LiftedBatches, RedrawsNameTheEntryTwoBefore) {
    emit::VifWriter w;
    // The entries become redraw 0, strip 1, marker 2 and redraw 3. The second redraw names 3 - 2 =
    // 1, the strip, so the marker has to count as an entry. The first would name 0 - 2, which is
    // stored as -1 and has no texture.
    redrawRun(w, 3);
    addStripRun(w, {{4}});
    w.mscal(4);
    redrawRun(w, 4);
    const LiftedProgram p = lifted(w.bytes());
    ASSERT_EQ(p.redraws.size(), 2u);
    EXPECT_EQ(p.redraws[0].redrawnEntry, -1);
    EXPECT_FALSE(batchTexture(p, p.redraws[0]).has_value());
    EXPECT_EQ(p.redraws[1].redrawnEntry, 1);
    EXPECT_EQ(batchTexture(p, p.redraws[1]), std::optional<std::uint32_t>(1));
    EXPECT_EQ(p.redraws[1].position, (std::array<std::uint32_t, 3>{1, 2, 3}));
    EXPECT_EQ(p.redraws[1].texCoords[3].u, 3.0f);
    EXPECT_EQ(p.redraws[1].texCoords[3].v, -1.0f);
    EXPECT_TRUE(rangesValid(p, p.strips[0], p.redraws[1]));
    EXPECT_FALSE(rangesValid(p, p.strips[0], p.redraws[0])) << "three coordinates for four vertices";
    // Indices reaching below the first index's vertex are refused.
    LiftedProgram below;
    below.vertices.resize(6);
    // A redraw's coordinates are counted from the first index's vertex. Here that is 2, so the
    // next index, 1, would need coordinate -1. Six vertices and four coordinates are otherwise
    // enough, which leaves this rule as the one that fails.
    below.indices = {2, 1, 3};
    EXPECT_FALSE(rangesValid(below, StripBatch{0, 3, {}}, RedrawBatch{{}, std::vector<Float2>(4), 0}));
    // A strip without indices has no first vertex to count from and is refused as well.
    EXPECT_FALSE(rangesValid(below, StripBatch{0, 0, {}}, RedrawBatch{}));
    EXPECT_EQ(liftProgram(emit::VifWriter().mscal(20).bytes(), false).error,
              "batch 0: a redraw batch without its position or texture coordinates");
}

TEST(LiftedBatches, SpritesAreGlaresAtEachAnchor) {
    emit::VifWriter w;
    w.direct(writesPacket({{0x06, emit::tex0(0, 2, 20, 6, 4)}}));
    // Primitive 6 is a sprite and bit 4 makes it textured. The four positions from address 6 are
    // anchors, one sprite for each.
    spriteDescription(w, 6 | 1u << 4).unpack16(kV3_16, 6, positions(4), 3).mscal(14);
    // A later run without a tag reuses the description.
    w.unpack16(kV3_16, 6, positions(1), 3).mscal(14);
    const LiftedProgram p = lifted(w.bytes());
    ASSERT_EQ(p.sprites.size(), 5u);
    // Sprites add one entry per anchor and not per run: 4 + 1 = 5 entries from two runs.
    ASSERT_EQ(p.batches.size(), 5u);
    EXPECT_EQ(p.batches[3].kind, BatchKind::sprite);
    EXPECT_EQ(p.batches[3].index, 3u);
    const SpriteBatch& s = p.sprites[1];
    EXPECT_EQ(s.tex0.u, 1.0f);
    EXPECT_EQ(s.tex1.u, 0.5f);
    EXPECT_EQ(s.tex1.v, 1.0f);
    EXPECT_EQ(s.blinkPhase, 90);
    EXPECT_EQ(s.secondWord, 7);
    EXPECT_EQ(s.corner0.x, -1.0f);
    EXPECT_EQ(s.x, 1.0f);
    EXPECT_EQ(p.sprites[4].state, p.sprites[0].state);
    EXPECT_EQ(p.sprites[4].tex1.u, 0.5f);
}

TEST(LiftedBatches, SpriteRefusals) {
    emit::VifWriter before;
    before.unpack16(kV3_16, 6, positions(1), 3).mscal(14);
    EXPECT_EQ(liftProgram(before.bytes(), false).error, "batch 0: a sprite batch before any sprite was described");
    emit::VifWriter untextured;
    // The same description without bit 4. The anchors are present, so the missing texture bit is
    // what is refused.
    spriteDescription(untextured, 6).unpack16(kV3_16, 6, positions(1), 3).mscal(14);
    EXPECT_EQ(liftProgram(untextured.bytes(), false).error, "batch 0: a sprite that is not textured");
    emit::VifWriter noAnchors;
    spriteDescription(noAnchors, 6 | 1u << 4).mscal(14);
    EXPECT_EQ(liftProgram(noAnchors.bytes(), false).error, "batch 0: a sprite batch without its anchors");
}

} // namespace
} // namespace varnel::assets::gs
