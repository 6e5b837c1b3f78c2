/*
 * Fills a synthetic disc with what a menus' car set reads, starting with the shared scene,
 * platform and car builders, then adding entries of its own at positions taken from the disc's
 * release row. The small builders above turn a register word or vertex counts into ready entry
 * bytes. The reflection maps and the sweep are palettes alone, each in one flat colour, so a test
 * can tell from the colour which entry was uploaded.
 */
#include "support/menu_set_disc.hpp"

#include "assets/gs/texture_decode.hpp"
#include "support/car_builders.hpp"
#include "support/course_builders.hpp"
#include "support/course_view_disc.hpp"
#include "support/gs_emit.hpp"
#include "support/menu_builders.hpp"
#include "support/menu_exe_scene.hpp"

#include <vector>

namespace varnel::test::menu {

namespace {

// One untextured part of a strip of four vertices.
course::Bytes setDiscPartSet() {
    return course::partSet(
        {course::partSource({course::partChunk({course::partVertexBlock(4, 0x04, 4, course::partVertices(4, 4))})})},
        {});
}

course::Bytes setDiscPalette(std::uint64_t tex0, std::uint32_t colour) {
    return gs::dmaChain(gs::paletteTransfer(assets::gs::decodeTex0(tex0).CBP, std::vector<std::uint32_t>(256, colour)));
}

} // namespace

void addSyntheticCarSetFiles(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    addSyntheticSceneExe(disc);
    addSyntheticMenuPlatform(disc);
    cars::putSyntheticCars(disc);
    // Car 4's row of the menus' car table (12 bytes a row) names model 2.
    disc.put16(row.menuTables[11] + 12 * 4, 2);
    courseview::putCourseAndPack(disc, 2, 0);
    courseview::putCourseAndPack(disc, 0, 0); // the one-car pages' group
    // The three reflection entries use the same texture word and so the same palette block; only
    // the last digit of the colour, 1 to 3, tells them apart.
    disc.setEntry(row.menuCarReflectionEntry, setDiscPalette(row.menuReflectionTex0, 0x80000001));
    disc.setEntry(row.menuEngineReflectionEntry, setDiscPalette(row.menuReflectionTex0, 0x80000002));
    disc.setEntry(row.menuAwardReflectionEntry, setDiscPalette(row.menuReflectionTex0, 0x80000003));
    disc.setEntry(row.sweepPictureEntry, setDiscPalette(row.sweepPictureTex0, 0x80000004));
    disc.setEntry(row.turntableCarPathFirst + 2, turntablePathWithTrack(30));
    disc.setEntry(row.turntableCarPathFirst + 3, turntablePath({20, 40}, 2, 4));
    disc.setEntry(row.turntableEnginePathFirst + 1, turntablePath({20, 40}, 2));
    disc.setEntry(row.turntableFamilyFirstEntry + 2, setDiscPartSet());
    disc.setEntry(row.turntableFamilyFirstEntry + 3, course::Bytes(16, 0));
}

} // namespace varnel::test::menu
