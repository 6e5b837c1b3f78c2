#include "support/menu_builders.hpp"

#include "assets/game/release_row.hpp"
#include "support/byte_writer.hpp"
#include "support/course_builders.hpp"
#include "support/gs_emit.hpp"
#include "support/menu_exe_card.hpp"
#include "support/menu_exe_classes.hpp"
#include "support/menu_exe_ending.hpp"
#include "support/menu_exe_entry.hpp"
#include "support/menu_exe_factory.hpp"
#include "support/menu_exe_garage.hpp"
#include "support/menu_exe_modes.hpp"
#include "support/menu_exe_options.hpp"
#include "support/menu_exe_pause.hpp"
#include "support/menu_exe_records.hpp"
#include "support/menu_exe_results.hpp"
#include "support/menu_exe_runners.hpp"
#include "support/menu_exe_scene.hpp"
#include "support/menu_exe_trials.hpp"
#include "support/menu_exe_vs.hpp"
#include "support/menu_shape_art.hpp"
#include "support/mips_words.hpp"
#include "support/pause_art.hpp"
#include "support/title_plates.hpp"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace varnel::test::menu {

namespace emit = varnel::test::gs;

namespace {

Bytes cat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A texture record; the first word as the HUD's builder writes it for a HUD row.
Bytes record(const IndexedTexture& t, Cell c, std::uint16_t first = 1) {
    return hud::textureRecord(t.tex0(), {first, 2, static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y),
                                         static_cast<std::uint16_t>(c.width), static_cast<std::uint16_t>(c.height)});
}

} // namespace

Bytes cellsChain(const IndexedTexture& texture, const std::vector<Cell>& cells) {
    std::vector<Bytes> parts;
    for (const Cell& c : cells) parts.push_back(texture.texels(c.x, c.y, c.width, c.height));
    parts.push_back(texture.palette());
    return hud::hudChain(cat(parts));
}

Bytes wholeChain(const IndexedTexture& texture) { return hud::hudChain(texture.upload()); }

Bytes emptyChain() { return emit::dmaRet(); }

SyntheticMenusLayout syntheticMenusLayout() {
    SyntheticMenusLayout l;
    l.menus = IndexedTexture{.tbp = 0x2000, .tbw = 2, .tw = 6, .th = 6, .cbp = 0x2100, .seed = 3};
    l.second = IndexedTexture{.tbp = 0x2400, .tbw = 2, .tw = 5, .th = 5, .cbp = 0x2480, .seed = 11};
    l.plate = IndexedTexture{.tbp = 0x2800, .tbw = 2, .tw = 5, .th = 5, .cbp = 0x2880, .seed = 29};
    return l;
}

IndexedTexture coursePicture(std::uint32_t course) {
    return IndexedTexture{.tbp = 0x2C00, .tbw = 2, .tw = 5, .th = 5, .cbp = 0x2C80, .seed = 40 + course};
}

IndexedTexture largeCoursePicture(std::uint32_t course) {
    return IndexedTexture{.tbp = 0x2D00, .tbw = 4, .tw = 8, .th = 7, .cbp = 0x2D80, .seed = 60 + course};
}

Bytes variantSetEntry(const std::vector<Bytes>& small, const std::vector<Bytes>& large, const Bytes& map) {
    if (small.size() != large.size() || small.size() > kLargeCourseVariant - kSmallCourseVariant)
        throw std::logic_error("the sprite variant set: the small and large pictures do not pair");
    std::vector<Bytes> sections(kLargeCourseVariant + large.size(), Bytes(16, 0));
    sections[0] = map.empty() ? hud::hudChain(hud::syntheticHudLayout().maps[7].upload()) : map;
    for (std::size_t k = 0; k < small.size(); ++k) {
        sections[kSmallCourseVariant + k] = small[k];
        sections[kLargeCourseVariant + k] = large[k];
    }
    return hud::pack(sections);
}

void addSyntheticMenus(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    const SyntheticMenusLayout l = syntheticMenusLayout();
    // The menus' sprites: plain cells, the strip, the two columns, the dropped sprite.
    for (std::uint32_t i = 0; i < 6; ++i)
        disc.putBytes(row.menuSpriteTable + 24 * i, record(l.menus, {8 * i, 0, 8, 8}));
    for (std::uint32_t i = 10; i < 13; ++i)
        disc.putBytes(row.menuSpriteTable + 24 * i, record(l.second, {8 * (i - 10), 0, 8, 8}));
    disc.putBytes(row.menuSpriteTable + 24 * row.stripSprite, record(l.menus, {0, 8, 4, 4}));
    disc.putBytes(row.menuSpriteTable + 24 * row.columnStrips[0].picture, record(l.menus, {48, 16, 4, 4}));
    disc.putBytes(row.menuSpriteTable + 24 * row.columnStrips[1].picture, record(l.menus, {56, 0, 4, 4}));
    disc.putBytes(row.menuSpriteTable + 24 * row.droppedCellsSprite, record(l.menus, {0, 48, 8, 8}));
    // Race-side rows 3 and 4, which the pause does not draw, on the second
    // texture (1 is the HUD's sign panel row); the pause's rows on its page.
    for (std::uint32_t i = 3; i < 5; ++i)
        disc.putBytes(row.raceSideSpriteTable + 24 * i, record(l.second, {8 * (i - 2), 16, 8, 8}));
    addPauseSpriteRows(disc);
    // The HUD's box rows the menus read.
    // The HUD leaves these rows without a texture; their first word stays the row's index.
    auto hudRow = [&](std::uint32_t index, Cell c) {
        disc.putBytes(row.hudSpriteTable + 24 * index, record(l.plate, c, static_cast<std::uint16_t>(index)));
    };
    // The race side's box row names the title plates' cell.
    addTitlePlates(disc);
    for (std::uint32_t index : {row.resultsBoxRow, row.resultsBoxRow2}) hudRow(index, {0, 8, 16, 8});
    for (std::uint32_t k = 0; k < row.musicBoxRowCount; ++k) hudRow(row.musicBoxRowFirst + k, {16, 8 * (k % 4), 8, 8});
    // Font cell sets the HUD leaves empty (it fills sets 3, 4 and 6; fonts 21
    // and 22 have sets 12 and 13).
    for (std::uint32_t set : {0u, 1u, 2u, 5u, 7u, 8u, 9u, 10u, 11u, 12u, 13u}) {
        disc.put16(row.hudFontTables[1] + 2 * set, 4);
        disc.put16(row.hudFontTables[2] + 2 * set, 4);
        disc.put16(row.hudFontTables[3] + 2 * set, 16);
    }
    // The whole-chain entries: the first writes the menus' texture, the
    // second the second texture, the others the menus' texture again.
    disc.setEntry(row.menuChainEntry, wholeChain(l.menus));
    for (std::size_t k = 0; k < row.menuChainEntries.size(); ++k)
        disc.setEntry(row.menuChainEntries[k], k == 0 ? wholeChain(l.second) : wholeChain(l.menus));
    // The course files are the HUD's course map files: section 1 of each
    // uploads its course picture where sprite 34 + k names it.
    if (row.coursePictureFirstEntry != row.hudCourseMapEntry || row.coursePictureSection != 1)
        throw std::logic_error("the course pictures are not the course maps' section 1");
    const hud::SyntheticHudLayout hudLayout = hud::syntheticHudLayout();
    for (std::uint32_t k = 0; k < row.coursePictureCount && k < hudLayout.maps.size(); ++k) {
        disc.putBytes(row.menuSpriteTable + 24 * (row.firstCourseSprite + k), record(coursePicture(k), l.courseCell));
        disc.setEntry(row.coursePictureFirstEntry + k,
                      hud::courseMapFile(hudLayout.maps[k], wholeChain(coursePicture(k))));
    }
    // The sprite variant set (the HUD's course map 7, written again with its
    // map): the runner pages draw course k's small picture (sprite 34 + k)
    // and its large one (sprite 41) from the set's sections 7 + k and
    // 14 + k, which their picture calls name.
    const IndexedTexture large = largeCoursePicture(0);
    disc.putBytes(row.menuSpriteTable + 24 * kLargeCourseSprite,
                  hud::textureRecord(large.tex0(), {337, 151, 0, 0, static_cast<std::uint16_t>(large.width()),
                                                    static_cast<std::uint16_t>(large.height())}));
    if (row.chainOrPackEntry != row.hudCourseMapEntry + 7)
        throw std::logic_error("the sprite variant set is not the HUD's course map 7");
    std::vector<Bytes> small, bigger;
    for (std::uint32_t k = 0; k < row.coursePictureCount; ++k) {
        small.push_back(wholeChain(coursePicture(k)));
        bigger.push_back(wholeChain(largeCoursePicture(k)));
    }
    disc.setEntry(row.chainOrPackEntry, variantSetEntry(small, bigger));
}

// ---- the menus' art ------------------------------------------------------------

void modeRuns(Bytes& out, std::uint8_t value, std::uint64_t count) {
    while (count > 0) {
        const std::uint64_t take = std::min<std::uint64_t>(count, 256);
        out.push_back(value);
        out.push_back(static_cast<std::uint8_t>(take - 1));
        count -= take;
    }
}

Bytes modeFrame(std::uint64_t overshoot) {
    Bytes f;
    modeRuns(f, 9, 102400 - 256);
    f.push_back(9);
    f.push_back(static_cast<std::uint8_t>(256 - 1 - (overshoot > 0 ? 10 : 0)));
    if (overshoot > 0) modeRuns(f, 9, 10 + overshoot);
    for (std::uint8_t b : {0x10, 0x80, 0x20, 0x40}) modeRuns(f, b, 1);
    modeRuns(f, 0x40, 1020);
    return f;
}

Bytes modePack(const Bytes& frame) {
    std::vector<Bytes> sections(17, Bytes(8, 0));
    Bytes item(4 + 4 * 60, 0);
    set32(item, 4 + 4 * 59, static_cast<std::uint32_t>(item.size()));
    item.insert(item.end(), frame.begin(), frame.end());
    sections[16] = item;
    return hud::pack(sections);
}

Bytes turntablePath(const std::vector<std::uint32_t>& frames, std::int32_t count, std::size_t extra) {
    Bytes f(240 * frames.size() + extra, 0);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        set32(f, 240 * k, frames[k]);
        set32(f, 240 * k + 4, 7);
        setF32(f, 240 * k + 16, 1.5f + static_cast<float>(k));
        setF32(f, 240 * k + 128 + 96, -2.0f);
    }
    set32(f, 8, static_cast<std::uint32_t>(count));
    return f;
}

namespace {

// The switch track after a path's shots at `at`: initial switches (1, 0, 3)
// and two events, the second switching 2 to 9 at frame 77.
void putTurntableSwitchTrack(Bytes& f, std::size_t at) {
    f[at] = 2;     // two events
    f[at + 1] = 1; // the initial switches
    f[at + 3] = 3;
    set16(f, at + 8, 77); // the second event: frame 77 sets switch 2 to 9
    f[at + 10] = 2;
    f[at + 11] = 9;
}

} // namespace

Bytes turntablePathWithTrack(std::uint32_t frames) {
    Bytes f = turntablePath({frames}, 1, 4 + 8);
    putTurntableSwitchTrack(f, 240);
    return f;
}

namespace {

// A turntable shot round the model: the camera `distance` back along its
// forward direction, `pitch` down, turning from one yaw to another.
struct TurntableOrbit {
    std::uint32_t frames, advance;
    float yawFrom, yawTo, pitch, distance;
};

// Orbit shots, 240 bytes each, the shot count at byte 8 and `extra` zero
// bytes after them.
Bytes turntableOrbitShots(std::initializer_list<TurntableOrbit> shots, std::size_t extra) {
    Bytes f(240 * shots.size() + extra, 0);
    std::size_t at = 0;
    for (const TurntableOrbit& o : shots) {
        set32(f, at, o.frames);
        set32(f, at + 4, o.advance);
        for (const auto& [state, yaw, sweep] : {std::tuple{16u, o.yawFrom, -0.5f}, std::tuple{128u, o.yawTo, -2.0f}}) {
            setF32(f, at + state + 8, o.distance); // back along the camera's forward direction
            setF32(f, at + state + 16, o.pitch);   // negative looks down
            setF32(f, at + state + 20, yaw);
            setF32(f, at + state + 96, sweep); // the sweep's divisor
        }
        at += 240;
    }
    set32(f, 8, static_cast<std::uint32_t>(shots.size()));
    return f;
}

} // namespace

Bytes turntableOrbitPath(std::uint32_t secondFrames) {
    // The first shot from the car's front round to its side, the second,
    // lower and closer, on round its back; the second starts 30 frames in,
    // while the first has 10 frames to go.
    Bytes f = turntableOrbitShots(
        {{40, 30, 0.0f, 1.2f, -0.25f, -130.0f}, {secondFrames, secondFrames, 1.6f, 4.4f, -0.4f, -105.0f}}, 4 + 8);
    putTurntableSwitchTrack(f, 480);
    return f;
}

Bytes turntableEngineOrbitPath(std::uint32_t firstFrames) {
    return turntableOrbitShots({{firstFrames, 7, -0.6f, 0.6f, -0.3f, -90.0f}, {40, 7, 2.2f, 3.8f, -0.5f, -75.0f}}, 0);
}

Bytes stripModel(std::uint32_t parts, std::uint32_t stride, std::uint32_t vertices) {
    Bytes out;
    put32(out, parts);
    out.resize(4 + 4 * parts, 0);
    for (std::uint32_t i = 0; i < parts; ++i) {
        set32(out, 4 + 4 * i, static_cast<std::uint32_t>(out.size()));
        put16(out, 1);
        put16(out, 0);
        put32(out, vertices);
        for (std::uint32_t v = 0; v < vertices * stride; ++v) out.push_back(static_cast<std::uint8_t>(i + v));
    }
    return out;
}

Bytes cardVisibility(std::uint32_t rows, std::uint32_t points) {
    Bytes out;
    put32(out, rows);
    put32(out, points);
    for (std::uint32_t r = 0; r < rows; ++r)
        for (int k = 0; k < 16; ++k) out.push_back(static_cast<std::uint8_t>(r));
    return out;
}

Bytes courseCardScene(std::uint32_t nodes, Bytes visibility, std::uint32_t baseParts, std::uint32_t flagged) {
    return hud::pack({course::coursePackSections(nodes, 0)[0], stripModel(2, 8), std::move(visibility),
                      stripModel(baseParts, 16), stripModel(flagged, 16)});
}

void putLatticeRegisterBuild(SyntheticDisc& disc, std::uint64_t value, std::uint32_t shift) {
    const std::uint32_t at = disc.row().latticeRegisterBuild;
    auto imm = [&](int k) { return static_cast<std::uint32_t>(value >> (16 * k) & 0xFFFF); };
    disc.putWords(at, {0x3C080000u | imm(3), 0x35090000u | imm(2), 0x00084038u | shift << 6, 0x350A0000u | imm(1),
                       0x00084038u | 16u << 6, 0x350B0000u | imm(0)});
}

void putTextureWordBuild(SyntheticDisc& disc, std::uint32_t address, std::uint64_t value) {
    auto imm = [&](int k) { return static_cast<std::uint32_t>(value >> (16 * k) & 0xFFFF); };
    disc.putWords(address, {0x3C080000u | imm(3), 0x35080000u | imm(2), 0x00084438u, 0x35080000u | imm(1), 0x00084438u,
                            0x35080000u | imm(0)});
}

namespace {

const IndexedTexture kEndingAtlas{.tbp = 0x3D00, .tbw = 2, .tw = 6, .th = 6, .cbp = 0x3D80, .seed = 17};

// An entry of the menus' art; another builder's entry is never overwritten.
void setFreshEntry(SyntheticDisc& disc, std::uint32_t entry, Bytes bytes) {
    if (disc.archiveRow(entry).storedSize != 0)
        throw std::logic_error("the menus' art: entry " + std::to_string(entry) + " is already set");
    disc.setEntry(entry, std::move(bytes));
}

// An opening picture: the cell of the texture with its palette, as a packed
// upload chain.
Bytes openingSheet(const IndexedTexture& t, Cell c) {
    return emit::packPicture(emit::dmaChain(cat({t.texels(c.x, c.y, c.width, c.height), t.palette()})));
}

} // namespace

Bytes endingPack(const Bytes& atlasUploads) {
    std::vector<Bytes> ending(58, Bytes{});
    // The palette of the ending's words: nothing, white, gold and a dark veil.
    std::vector<std::uint32_t> palette(256, 0);
    palette[1] = 0x80F0F0F0u;
    palette[2] = 0x8040B0F0u;
    palette[3] = 0x60281810u;
    // The picture run's cards, in their order: the band, the title, the
    // second title and a frame.
    std::vector<std::uint32_t> frame(std::size_t{kEndingFrameCard.w} * kEndingFrameCard.h, 3);
    for (std::uint32_t y = 0; y < kEndingFrameCard.h; ++y)
        for (std::uint32_t x = 0; x < kEndingFrameCard.w; ++x)
            if (x < 2 || y < 2 || x + 2 >= kEndingFrameCard.w || y + 2 >= kEndingFrameCard.h)
                frame[y * kEndingFrameCard.w + x] = 1;
    const std::pair<EndingCardRect, std::vector<std::uint32_t>> cards[] = {
        {kEndingBandCard, blockLettering("THANK YOU FOR PLAYING * VARNEL * ", 512, 16, 2, 1)},
        {kEndingTitleCard, blockLettering("VARNEL", 128, 32, 3, 2)},
        {kEndingEndCard, blockLettering("THE END", 128, 32, 3, 1)},
        {kEndingFrameCard, frame},
    };
    Bytes run;
    for (const auto& [card, texels] : cards) {
        emit::append(run, emit::imageTransfer(kEndingRunTbp, kEndingRunTbw, emit::kPSMT8, card.x, card.y, card.w,
                                              card.h, texels));
        emit::append(run, emit::paletteTransfer(kEndingRunCbp, palette));
    }
    ending[56] = emit::dmaChain(run);
    // The pictures the picture layers show: 7 the name, 3 the end.
    const auto page = [&](std::string_view words, std::uint32_t scale, std::uint32_t ink) {
        return emit::packPicture(emit::dmaChain(cat(
            {emit::imageTransfer(0x3E00, 4, emit::kPSMT8, 0, 0, 256, 64, blockLettering(words, 256, 64, scale, ink)),
             emit::paletteTransfer(0x3E80, palette)})));
    };
    ending[7] = page("VARNEL", 6, 2);
    ending[3] = page("THE END", 5, 1);
    ending[57] = emit::dmaChain(cat({kEndingAtlas.texels(0, 0, 64, 64), kEndingAtlas.palette(), atlasUploads}));
    return hud::pack(ending);
}

void addSyntheticMenuArt(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();

    // The mode pictures: item 13 at frame 59.
    setFreshEntry(disc, row.modePictureEntry, modePack(modeFrame(0)));

    // Turntable paths: two orbits round the car with a switch track (90
    // frames and more), two round the engine without (60 frames and more).
    for (std::uint32_t k = 0; k < row.turntableCarPathCount; ++k)
        setFreshEntry(disc, row.turntableCarPathFirst + k, turntableOrbitPath(60 + k));
    for (std::uint32_t k = 0; k < row.turntableEnginePathCount; ++k)
        setFreshEntry(disc, row.turntableEnginePathFirst + k, turntableEngineOrbitPath(20 + k));

    // The menus' tables: the divisor that joins the ease curve's steps (a
    // step's value is E x S / 200, between two steps the hundredths of
    // both are summed) and the two texts. The gauge's
    // steps are the HUD's fade table and the letter advances the letters'
    // tables below: the same bytes, written once.
    const auto& tables = row.menuTables;
    disc.putFloat(tables[1], 20000.0f);
    disc.putBytes(tables[8], Bytes{'N', 'E', 'W', ' ', 'D', 'R', 'I', 'V', 'E', 'R', 0});
    disc.putBytes(tables[9], Bytes{'R', 'O', 'O', 'K', 'I', 'E', 0});

    // The opening: sheet 0 holds every sprite of the tables (palette block
    // 100), sheet 1 the title plate and sheet 2 the closing line (both at
    // palette block 7888), the others small pictures of their own palettes.
    std::vector<Bytes> sheets;
    sheets.push_back(
        openingSheet(IndexedTexture{.tbp = 0x3400, .tbw = 2, .tw = 5, .th = 5, .cbp = 100, .seed = 5}, {0, 0, 16, 16}));
    sheets.push_back(openingSheet(IndexedTexture{.tbp = 0x0, .tbw = 8, .tw = 9, .th = 9, .cbp = 7888, .seed = 7},
                                  {0, 364, 296, 56}));
    sheets.push_back(openingSheet(IndexedTexture{.tbp = 0x1A80, .tbw = 4, .tw = 8, .th = 4, .cbp = 7888, .seed = 9},
                                  {0, 0, 256, 16}));
    for (std::uint32_t k = 3; k < 13; ++k)
        sheets.push_back(
            openingSheet(IndexedTexture{.tbp = 0x3800, .tbw = 2, .tw = 5, .th = 5, .cbp = 200 + k, .seed = k},
                         {8 * (k % 4), 8 * (k / 4), 8, 8}));
    setFreshEntry(disc, row.openingPictureEntry, hud::pack(sheets));
    const auto& a = row.openingSpriteTables;
    auto sprite = [&](std::uint32_t at) {
        disc.put64(at, std::uint64_t{100} << 37);
        disc.put32(at + 8, 0);
        disc.put32(at + 12, (256u << 16) | 256u);
    };
    for (std::uint32_t r = 0; r < 18; ++r) {
        sprite(a[0] + 48 * r);
        sprite(a[0] + 48 * r + 24);
    }
    for (std::uint32_t r = 0; r < 8; ++r) sprite(a[1] + 24 * r);
    for (std::uint32_t r = 0; r < 3; ++r) sprite(a[2] + 32 * r);
    for (std::uint32_t r = 0; r < 5; ++r) sprite(a[3] + 32 * r);
    sprite(a[4]);
    for (std::uint32_t k = 0; k < 5; ++k) disc.putFloat(a[7] + 4 * k, 1.0f);

    // Letters: three packs of 94 glyphs, five advance tables, the squeeze;
    // the round models: one mesh of two strips.
    for (std::uint32_t i = 0; i < row.letterEntryCount; ++i)
        setFreshEntry(disc, row.letterFirstEntry + i, hud::glyphPack(94));
    for (std::uint32_t k = 0; k < 5; ++k)
        for (std::uint32_t i = 0; i < 95; ++i)
            disc.putFloat(row.letterAdvanceTables + 380 * k + 4 * i, 8.0f + static_cast<float>(i % 3));
    disc.putFloat(row.gp - 29276, 0.75f);
    std::vector<hud::Vertex> fan;
    for (std::int16_t k = 0; k < 5; ++k) fan.push_back({static_cast<std::int16_t>(10 * k), 0, 0, 0});
    setFreshEntry(disc, row.modelsSqueezeEntry,
                  hud::pack({hud::stripMesh({fan, {{9, 9, 9, 0}, {8, 8, 8, 0}, {0, 8, 0, 0}}})}));

    // The lattice reads the menus' texture through a 128 x 256 register of its own.
    const SyntheticMenusLayout l = syntheticMenusLayout();
    IndexedTexture lattice = l.menus;
    lattice.tw = 7;
    lattice.th = 8;
    putLatticeRegisterBuild(disc, lattice.tex0());
    // The factor of the texture's 256 rows that the lattice's 154 span.
    disc.putFloat(row.latticeWord, 0.6f);

    // The ending: the picture table, which is the credits' layer script
    // (pictures 7 and 3 faded in and out while the staff roll scrolls, in
    // rising order of their start frames, then the end mark), the pack's
    // pictures, picture run (section 56) and font atlas (section 57), and
    // the texture words of the rising sprites and the band: the run's. The
    // records lie in bytes no other table of the disc uses (at 0x2FD000 they
    // covered course group 1's scenery event table).
    const std::uint32_t records = 0x31A000;
    const struct {
        std::int32_t start, in, hold, out;
        std::uint16_t picture, width, height;
    } endingRows[] = {{kEndingScrollFirst, 120, 480, 120, 7, 256, 64},
                      {3200, 120, 900, 120, 3, 256, 64},
                      {kEndingLastFrame, -1, 0, 0, 99, 0, 0}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t r = records + 64 * i;
        disc.put32(row.endingPictureTable + 4 * i, r);
        disc.put32(r, static_cast<std::uint32_t>(endingRows[i].start));
        disc.put32(r + 8, static_cast<std::uint32_t>(endingRows[i].in));
        disc.put32(r + 16, static_cast<std::uint32_t>(endingRows[i].hold));
        disc.put32(r + 24, static_cast<std::uint32_t>(endingRows[i].out));
        disc.put16(r + 32, endingRows[i].picture);
        disc.put16(r + 48, endingRows[i].width);
        disc.put16(r + 56, endingRows[i].height);
    }
    setFreshEntry(disc, row.endingPack, endingPack({}));
    for (const assets::ConstantSite site : row.textureWordSites) putTextureWordBuild(disc, site.first, endingRunTex0());

    // The course cards: fourteen scenes of six-node paths.
    for (std::uint32_t k = 0; k < 14; ++k) {
        disc.put32(row.courseCardTable + 8 * k, kCourseCardFirstEntry + k);
        setFreshEntry(disc, kCourseCardFirstEntry + k, courseCardScene(6, cardVisibility(3, 2)));
    }

    // The name letters' places: two records.
    Bytes places(2 * 256, 0);
    for (std::uint32_t p = 0; p < 2; ++p)
        for (std::uint32_t r = 0; r < 16; ++r) setF32(places, 256 * p + 16 * r, static_cast<float>(10 * p + r));
    setFreshEntry(disc, row.nameLetterPlacesEntry, std::move(places));

    // The shapes the screens draw besides words: frames, marks, arrows, bars and tiles.
    addMenuShapeSprites(disc);
}

namespace {

// The main menu's scrolling column: twenty readable lines of 56 bytes.
// Rows 4, 7, 10, 13 and 16 draw their caption at their own place, so each
// of them is the caption itself: a heading over the two lines after it.
constexpr const char* kColumnLines[20] = {
    "VARNEL RUNS THE RACES AS NATIVE CODE",
    "ONE TICK OF THE GAME EVERY SIXTIETH",
    "OF A SECOND, ALIKE ON EVERY MACHINE",
    "FIVE PARTS MAKE IT UP",
    "THE MENUS",
    "RECORD WHAT THEY DRAW,",
    "A CALL TRACE A FRAME",
    "THE LAYER",
    "PAINTS THE TRACE, HASHED,",
    "THE SAME AT ANY NUMBER OF THREADS",
    "THE HOST",
    "MIXES THE SOUND FROM THE BANKS",
    "AND PLAYS REPLAYS BACK BIT FOR BIT",
    "THE CHECKS",
    "PIN THE RACES, LOOK AT PICTURES",
    "A FEW STRONG TESTS A BEHAVIOUR",
    "THE DISC",
    "IS OUR OWN INVENTION: NO BYTE",
    "OF IT COMES FROM A GAME",
    "THANK YOU FOR PLAYING",
};

// The column's five captions, the inline labels 1 to 5 of its routine.
constexpr const char* kColumnCaptions[5] = {"THE MENUS", "THE LAYER", "THE HOST", "THE CHECKS", "THE DISC"};

} // namespace

void addSyntheticMenuExe(SyntheticDisc& disc) {
    for (std::uint32_t i = 0; i < 20; ++i) {
        Bytes row(56, 0);
        const std::string line = kColumnLines[i];
        std::copy(line.begin(), line.end(), row.begin());
        disc.putBytes(0x32D478 + 56 * i, row);
    }
    // The title's shadow, under the title at its place: a slot of eight
    // bytes (the course list's row format follows at 0x3340C0), so the
    // title's first word.
    disc.putString(0x3340B8, "MAIN");
    disc.putString(0x32D8D8, "MAIN MENU");
    disc.putString(0x32D8E8, "CHOOSE WHERE TO GO");
    disc.putString(0x32D920, "%d:%02d.%03d");

    // The column's captions, the inline labels 1 to 5 of its routine.
    putFrameLabels(disc, 0x275E78, {std::begin(kColumnCaptions), std::end(kColumnCaptions)});

    // The hint strip's captions: button B's (0x330328) is the decide, the
    // one the results' menu and the yes-or-no questions show alone beside
    // their arrows; button A's (0x330350) the back.
    disc.putString(0x3302E0, "MOVE");
    disc.putString(0x3302F0, "PRESS START");
    disc.putString(0x330328, "DECIDE");
    disc.putString(0x330338, "RETURN");
    disc.putString(0x330350, "BACK");
    disc.putString(0x3349B8, "CHOOSE");

    addSyntheticModesExe(disc);
    addSyntheticPauseExe(disc);
    addSyntheticOptionsExe(disc);
    addSyntheticRunnerPagesExe(disc);
    addSyntheticRaceSideExe(disc);
    addSyntheticCardExe(disc);
    addSyntheticEndingExe(disc);
    addSyntheticTrialsExe(disc);
    addSyntheticSceneExe(disc);
    addSyntheticResultsExe(disc);
    addSyntheticEntryExe(disc);
    addSyntheticRecordsExe(disc);
    addSyntheticFactoryExe(disc);
    addSyntheticClassesExe(disc);
    addSyntheticGarageExe(disc);
    addSyntheticVsExe(disc);
}

void addSyntheticRaceSideExe(SyntheticDisc& disc) {
    const auto slots = [&](std::uint32_t first, std::uint32_t stride, const std::vector<std::string>& texts) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].size() >= stride) throw std::logic_error("the text " + texts[i] + " does not fit its slot");
            disc.putString(first + stride * static_cast<std::uint32_t>(i), texts[i]);
        }
    };
    // The car panel's first page (its rows are the car pages' model
    // groups): the page's labels 1..11 (three ratings, eight classes), its
    // lines and footer.
    putFrameLabels(
        disc, 0x27EB28,
        {"LOW", "MID", "TOP", "CLASS D", "CLASS C", "CLASS B", "CLASS A", "CLASS S", "CLASS X", "SPECIAL", "ONE OFF"});
    disc.putString(0x334140, "%s");
    disc.putString(0x32DF58, "RATING %s");
    disc.putString(0x32DF68, "NATURAL AIR");
    disc.putString(0x32DF78, "TURBO");
    slots(0x32DF88, 16, {"POWER", "WEIGHT", "TORQUE"});
    disc.putString(0x334148, ":");
    disc.putString(0x334150, "%d");
    disc.putString(0x32DFB8, "THE CAR YOU DRIVE");
    disc.putString(0x32DFD0, "START: NEXT PAGE");
    disc.putFloat(0x3337E4, 1.5f);
    // The second page (its rows are the car pages' models): the page's
    // labels 1..24 (four ratings, eight classes, six drives, six gearboxes).
    putFrameLabels(disc, 0x27F1A8,
                   {"LOW",         "MID",        "TOP",        "PEAK",       "CLASS D",     "CLASS C",
                    "CLASS B",     "CLASS A",    "CLASS S",    "CLASS X",    "SPECIAL",     "ONE OFF",
                    "FOUR SPEED",  "FIVE SPEED", "SIX SPEED",  "SEQUENTIAL", "TWIN CLUTCH", "AUTOMATIC",
                    "FRONT DRIVE", "REAR DRIVE", "ALL WHEELS", "MID ENGINE", "REAR ENGINE", "SPLIT DRIVE"});
    slots(0x32E080, 16, {"WEIGHT", "GEARBOX", "DRIVE"});
    disc.putString(0x334158, "%d KG");
    disc.putString(0x32E0B0, "HOW IT IS BUILT");
    disc.putString(0x32E0C8, "START: CARRY ON");
    disc.putFloat(0x3337E8, 1.5f);

    // The quit notice: two captions and the closing text it types (its
    // heading at 0x32BCB0 is the retire pages' quit note).
    disc.putString(0x333DF8, "THANK YOU FOR DRIVING");
    disc.putString(0x32BCC8, "SEE YOU ON THE ROAD");
    disc.putString(0x32BCE0, "THE END");

    // The lap board: a lap with its time, a lap under way, the mark of the
    // current lap and the 99 trial's count.
    disc.putString(0x3303C8, "LAP %d");
    disc.putString(0x3303E0, "LAP %d  %d:%02d.%03d");
    disc.putString(0x3349E0, "NOW");
    disc.putString(0x330400, "%d TRIALS");

    // The replay's overlay: the lap counter's labels and values, the title
    // it types, the place, and the caption at its foot with its four choices.
    disc.putString(0x333E48, "TRIAL");
    disc.putString(0x333E50, "%d");
    disc.putString(0x32C090, "LAP");
    disc.putString(0x333E58, "%d");
    disc.putString(0x333E60, "%d");
    disc.putString(0x32C0A0, "REPLAY OF THE LAST RACE");
    disc.putString(0x333E68, "POS");
    disc.putString(0x333E70, "[");
    disc.putString(0x32C0F8, "START");
    disc.putString(0x333DB0, "%s");
    slots(0x32C0B8, 16, {"END REPLAY", "TO RESULTS", "TO THE MENUS", "RACE AGAIN"});
    disc.putString(0x333E78, "]");
}

} // namespace varnel::test::menu
