/*
 * Builds the snapshot by copying the source field by field and leaving the memories of cars and
 * objects at their defaults.
 */
#include "sim/facts/view_snapshot.hpp"

namespace varnel::sim {

ViewSnapshot makeViewSnapshot(const ViewSnapshotSource& source) {
    ViewSnapshot snapshot;
    snapshot.drawnModels = source.drawnModels;
    snapshot.raceWord = source.raceWord;
    snapshot.projectionScale = source.projectionScale;
    snapshot.billboardWeight = source.billboardWeight;
    snapshot.effectRows = source.effectRows;
    snapshot.effectScales = source.effectScales;
    snapshot.beacons = source.beacons;
    snapshot.lastBeaconFloat = source.lastBeaconFloat;
    snapshot.beaconColour = source.beaconColour;
    snapshot.extraNodes = source.extraNodes;
    // Only the pointer is copied, so the draw data must outlive the snapshot.
    snapshot.drawData = source.drawData;
    snapshot.hudArg = source.hudArg;
    snapshot.playerWords = source.playerWords;
    // Only the first HUD state is seeded; secondHudReady stays 0.
    snapshot.firstHud.kind = source.hudKind;
    snapshot.firstHud.playerWordA = source.playerWords[0];
    snapshot.firstHud.playerWordB = source.playerWords[1];
    return snapshot;
}

} // namespace varnel::sim
