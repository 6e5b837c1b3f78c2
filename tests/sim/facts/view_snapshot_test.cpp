/*
 * Makes a snapshot from a source whose fields are set to recognisable values, then checks two
 * things: the memories of earlier frames start out empty, and the source's values arrive
 * unchanged. The first HUD state is the mixed case, taking its kind and player words from the
 * source but its event words from the defaults.
 */
#include "sim/facts/view_snapshot.hpp"

#include <gtest/gtest.h>

namespace varnel::sim {
namespace {

TEST(ViewSnapshot, FreshSnapshotRemembersNothingAndCopiesItsSource) {
    DrawData draw;
    ViewSnapshotSource source;
    source.drawnModels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    source.raceWord = 3;
    source.projectionScale = 1.25f;
    source.hudKind = 17;
    source.playerWords = {101, 102, 201, 202};
    source.billboardWeight = {6.0f, 2.0f, 1.0f};
    source.effectRows[17] = {1.0f, 2.0f, 3.0f};
    source.effectScales[17] = 4.0f;
    source.beacons[19].count = 2;
    source.lastBeaconFloat = 0.75f;
    source.beaconColour = {9, 8, 7, 6};
    source.hudArg = 4;
    source.extraNodes = 2;
    source.drawData = &draw;
    const ViewSnapshot s = makeViewSnapshot(source);

    // All bits set rather than 0, so a serial of 0 still differs from the starting value.
    EXPECT_EQ(s.lastSerial, ~std::uint64_t{0});
    EXPECT_EQ(s.haveLast, 0);
    EXPECT_EQ(s.secondHudReady, 0);
    for (const ObjectMemory& m : s.objectMemories) {
        EXPECT_EQ(m.wasPresent, 0);
        // -1 keeps "no object yet" apart from object 0, which is a valid number.
        EXPECT_EQ(m.lastObject, -1);
        EXPECT_EQ(m.lastType, 0);
        EXPECT_EQ(m.lastFrame, -1);
        EXPECT_EQ(m.cuts, 0u);
    }
    for (const CarMemory& m : s.carMemories) EXPECT_EQ(m.jumps, 0u);

    // The first HUD state has the source's kind and view 0's player words;
    // the second stays the default until the two-player race copies it.
    EXPECT_EQ(s.firstHud.kind, 17u);
    EXPECT_EQ(s.firstHud.playerWordA, 101u);
    EXPECT_EQ(s.firstHud.playerWordB, 102u);
    EXPECT_EQ(s.secondHud.kind, 0u);
    EXPECT_EQ(s.secondHud.playerWordA, 0u);
    for (const HudFacts* hud : {&s.firstHud, &s.secondHud}) {
        EXPECT_EQ(hud->event2Words, (std::array<std::int32_t, 7>{0, -1, 0, 0, 0, 0, 0}));
        EXPECT_EQ(hud->event4Words, (std::array<std::int32_t, 3>{-1, 0, 0}));
        EXPECT_EQ(hud->event6Word, -1);
        EXPECT_EQ(hud->lastEventCounter, -1);
    }

    EXPECT_EQ(s.drawnModels, source.drawnModels);
    EXPECT_EQ(s.raceWord, 3u);
    EXPECT_EQ(s.projectionScale, 1.25f);
    EXPECT_EQ(s.playerWords, source.playerWords);
    EXPECT_EQ(s.billboardWeight, source.billboardWeight);
    EXPECT_EQ(s.effectRows[17], source.effectRows[17]);
    EXPECT_EQ(s.effectScales[17], 4.0f);
    EXPECT_EQ(s.beacons[19].count, 2);
    EXPECT_EQ(s.lastBeaconFloat, 0.75f);
    EXPECT_EQ(s.beaconColour, source.beaconColour);
    EXPECT_EQ(s.hudArg, 4u);
    EXPECT_EQ(s.extraNodes, 2u);
    // Only the pointer is copied, so the DrawData has to outlive every use made of it through the
    // snapshot.
    EXPECT_EQ(s.drawData, &draw);
}

} // namespace
} // namespace varnel::sim
