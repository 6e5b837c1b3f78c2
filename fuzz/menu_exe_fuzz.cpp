// A fuzzed executable image through every reader of the menus' data that
// reads the executable: the input is one segment at the lowest address the
// release row names for these tables, with the rest of the row's addresses
// landing in or past it. The new-record reader runs with a test row that
// carries the input's own digest, so it gets past the proof.
#include "assets/game/release_row.hpp"
#include "assets/menu/readers/ending_art.hpp"
#include "assets/menu/readers/lattice.hpp"
#include "assets/menu/readers/menu_pictures.hpp"
#include "assets/menu/readers/menu_tables.hpp"
#include "assets/menu/readers/mode_pictures.hpp"
#include "assets/menu/readers/new_record.hpp"
#include "assets/menu/readers/opening.hpp"
#include "assets/menu/readers/turntable.hpp"
#include "core/hash.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace varnel::assets;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    ReleaseRow row = kReleaseTable[0];
    // Pull the row's tables into a small window so the input reaches them:
    // each address is taken modulo the input's size from one base.
    const std::uint32_t base = 0x300000;
    const auto window = static_cast<std::uint32_t>(std::min<std::size_t>(size, 0x100000));
    auto into = [&](std::uint32_t& address) { address = base + address % window; };
    for (auto& a : row.menuTables) into(a);
    for (auto& a : row.openingSpriteTables) into(a);
    into(row.raceSideWords);
    into(row.raceSideHalves);
    into(row.raceSideValue);
    into(row.vsCarCameraRowTable);
    into(row.latticeRegisterBuild);
    into(row.titleCardRows);
    into(row.titleCardWordRecords);
    into(row.titleCardHalfWordRecords);
    into(row.endingPictureTable);
    for (auto& s : row.textureWordSites) {
        into(s.first);
        s.last = s.first + 20;
    }
    into(row.newRecordRoutine);
    row.newRecordRoutineWords = 16 + data[0] % 64;
    into(row.newRecordShortTexts);
    into(row.newRecordByteBlock);
    for (auto& a : row.newRecordTexts) into(a);
    for (auto& a : row.newRecordWordTables) into(a);
    for (auto& a : row.newRecordRows) into(a);
    into(row.newRecordWordsD);
    into(row.newRecordWordsE);
    for (std::uint32_t k = 0; k < row.newRecordSites.size(); ++k) {
        row.newRecordSites[k].first = row.newRecordRoutine + 4 * (k % row.newRecordRoutineWords);
        row.newRecordSites[k].last = (data[k % size] & 1) ? row.newRecordSites[k].first + 4 : 0;
    }

    ExecutableImage image;
    image.bytes.assign(data, data + size);
    image.segments.push_back({base, 0, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size)});
    const auto code = image.span(row.newRecordRoutine, 4 * row.newRecordRoutineWords);
    if (!code.empty()) row.newRecordRoutineDigest = varnel::core::fnv1a64(code, 0xcbf29ce484222325ull);

    (void)readMenuTables(image, row);
    (void)readRaceSideTables(image, row);
    (void)readVsCarCameraRows(image, row);
    (void)readLatticeRegister(image, row);
    (void)readTitleCards(image, row);
    (void)readEndingPictureTable(image, row.endingPictureTable);
    (void)readNewRecordDefaults(image, row);
    (void)readHintStripSprites(image);
    (void)readInformationLineGlyphs(image);
    OpeningPictures pictures;
    pictures.sheets[0].cells.push_back({static_cast<std::uint32_t>(data[0]), 0, 0, 64, 64, 0});
    (void)readOpeningSpriteTables(image, row, pictures);
    return 0;
}
