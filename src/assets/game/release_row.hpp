#pragma once
// The one supported release of the game: everything the program must know
// about its boot executable and disc that the disc's own files do not say.
// Readers take the row as a parameter (normally `GameFiles::release`), so a
// test can hand them a row of its own.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace varnel::assets {

// The addresses of an instruction sequence that builds a constant: `first`
// starts it (`lui`, `addiu` or `ori`), `last` is the closing `ori`, or 0 for
// a 32-bit constant given by one instruction.
struct ConstantSite {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

// An archive entry and a count of entries from it.
struct EntryRun {
    std::uint32_t entry = 0;
    std::uint32_t count = 0;
};

// A picture number and a count.
struct PictureRepeat {
    std::uint32_t picture = 0;
    std::uint32_t count = 0;
};

// Kinds of field: an "address" is a virtual address of the boot executable;
// a "file offset" a byte offset in its file; a "gp offset" a distance below
// `gp`; an "entry" an archive entry number; TEX0 words use the console's bit
// layout. Words of the release that nothing reads are left out.
struct ReleaseRow {
    // Identity and archive.
    std::string_view title;
    std::string_view bootFile;
    std::string_view archiveFile;
    std::uint32_t archiveTableOffset; // file offset
    std::uint32_t archiveEntryCount;

    // Courses, car models and the global pointer.
    const std::uint16_t* courseFiles; // entries of the course files the game reads
    std::uint64_t courseFileCount;
    std::uint16_t carModelFirstEntry;
    std::uint16_t carModelEntryStride;
    std::uint16_t carModelCount;
    std::uint16_t propsFirstEntry;
    std::uint32_t carLodTableOffset;         // file offset
    std::uint32_t redrawCodeOffset;          // file offset of the redraw texture's six instructions
    std::uint32_t cinematicRedrawCodeOffset; // file offset, the cinematic's redraw texture
    std::uint32_t gp;
    std::uint32_t sceneryDataGpOffset;
    float sceneryDataScale;
    std::uint32_t courseBaseEntry;
    std::uint32_t coursesPerGroup;
    std::uint32_t coursePackFirstEntry;

    // Race and menu files, car lamps.
    std::uint32_t modeFileFirstEntry;
    std::uint32_t modeTableEntry;
    std::uint32_t modeTableEntry2;
    std::uint32_t menuEngineFirstEntry;
    std::uint32_t menuCarFamilyFirstEntry;
    std::uint32_t turntableFamilyFirstEntry;
    std::uint32_t turntableCarPathFirst;
    std::uint32_t turntableEnginePathFirst;
    std::uint32_t turntableCarPathCount;
    std::uint32_t turntableEnginePathCount;
    std::uint32_t numberGlyphBases;   // address of three glyph-table addresses
    std::uint32_t numberGlyphStrides; // address of three u8 glyph sizes
    std::uint32_t paintRampOrder;     // address of the paint's 30-byte ramp order
    std::uint32_t carLampTable;
    std::uint32_t lampHingeTable;
    std::uint32_t lampHingeTable2;

    // The race HUD.
    std::uint32_t hudSpriteTable;
    std::uint32_t hudSpriteCount;
    std::array<std::uint32_t, 4> hudKindFileTables;
    std::array<std::int32_t, 8> hudKindFilePairs; // kinds 24 and 25 of each table; -1 none
    std::uint32_t hudKindEntry;
    std::uint32_t hudKindEntry2;
    std::uint32_t hudKindEntry3;
    std::uint32_t hudNeedleTable;
    std::uint32_t hudCommonEntry;
    std::uint32_t hudSpriteOffset;
    std::uint32_t hudSpriteOffset2;
    std::uint32_t hudCommonSections;
    std::uint32_t hudFileCount;
    std::uint32_t hudCourseMapEntry;
    std::uint32_t hudCourseMapCount;
    std::uint32_t hudCourseMapCount2;
    std::uint32_t mapMarkerTable;
    std::uint32_t mapMarkerCount;
    std::array<std::uint32_t, 5> hudFontTables;
    std::array<std::uint32_t, 8> rankTables;
    std::uint32_t hudSpriteOffset3;
    std::uint32_t glyphPackEntry;
    std::uint32_t messageTextTable;
    std::uint32_t hudTextCount;
    std::uint32_t hudTable;
    std::uint32_t fadeTable;
    std::uint32_t signPanelTable;
    std::uint32_t signPanelCount;
    std::uint32_t hudCommonSections2;
    std::uint32_t messageTextTable2;
    std::uint32_t messageTextTable3;
    std::uint32_t glyphTable;
    std::uint32_t countdownTextTable;
    std::uint32_t countdownTextTable2;

    // Course view data: lights, fog, reflections, props, smoke.
    std::uint32_t lightFileEntry;
    std::uint32_t lightFileKeyTable;
    std::uint32_t lightFileKeyCount;
    std::uint32_t lightFileTable;
    std::uint32_t fogCourseMap;
    std::uint32_t fogCourseMapCount;
    std::uint32_t fogTable;
    std::uint32_t fogRowCount;
    std::uint32_t fogCount;
    std::uint32_t fogTable2;
    std::uint32_t fogCount2;
    std::uint32_t reflectionBaseEntry;
    std::uint32_t reflectionKeyTable;
    std::uint32_t reflectionKeyCount;
    std::uint64_t reflectionSkyTex0;
    std::array<std::uint64_t, 3> reflectionStripsTex0;
    std::uint32_t reflectionModeTable;
    std::uint32_t reflectionModeCount;
    float reflectionModeScale;
    std::uint32_t menuCarReflectionEntry;
    std::uint32_t menuEngineReflectionEntry;
    std::uint32_t menuAwardReflectionEntry;
    std::uint64_t menuReflectionTex0;
    std::uint32_t sweepPictureEntry;
    std::uint64_t sweepPictureTex0;
    std::uint32_t propPlacementLists;
    std::uint32_t propPlacementGroups;
    std::uint32_t propPlacementRecords;
    std::uint32_t propPlacementRecordSize;
    std::uint32_t smokeEntry;
    std::uint64_t smokeMaskTex0;
    std::uint64_t smokeLayersTex0;

    // Screens: effects, camera paths, logo, title, loading screen, demo selector.
    std::array<std::uint32_t, 6> effectsConstantOffsets; // gp offsets
    std::uint32_t cameraPathTable;
    std::uint32_t cameraPathRows;
    std::uint32_t cameraPathColumns;
    std::uint32_t cameraPathFirstEntry;
    std::uint32_t cameraPathEntryCount;
    std::uint32_t logoFileEntry;
    std::array<std::uint32_t, 4> logoConstantOffsets; // gp offsets
    std::uint32_t logoConstantTable;
    std::array<std::uint32_t, 2> logoSceneOffsets; // gp offsets
    std::uint32_t titleSpriteDelayTable;
    std::uint32_t titleSpriteDelayTable2;
    std::uint32_t titlePictureTable;
    std::uint32_t loadingScreenTable;
    std::uint32_t loadingScreenTable2;
    std::uint32_t loadingScreenCurve;
    std::array<std::uint32_t, 3> loadingScreenOffsets; // gp offsets
    std::uint32_t demoSelectorTable;
    std::uint32_t demoSelectorGroups;

    // Sound driver.
    std::string_view soundDriverFile;
    std::uint32_t soundDriverWord;  // the driver file's size in bytes
    std::uint32_t soundDriverWord2; // file offset of its reverb work-area table
    std::uint32_t soundDriverWord3; // file offset of its reverb register table
    std::array<std::uint32_t, 11> reverbWorkSizes;

    // Scenery.
    std::uint32_t sceneryPackFirstEntry;
    std::array<std::uint32_t, 28> sceneryEventTables; // index group x 4 + reversed x 2 + demo
    std::uint32_t sceneryEventTable;
    std::array<std::uint32_t, 16> sceneryMotionOffsets; // gp offsets
    std::array<std::uint32_t, 9> sceneryBeaconTables;
    std::uint32_t positionalSoundOffset; // gp offset

    // Cinematic.
    std::uint32_t cinematicEntry;
    std::uint32_t cinematicEntry2;
    std::uint32_t cinematicScriptTable;
    std::array<std::uint32_t, 4> cinematicViewTables;
    std::array<std::uint32_t, 4> cinematicViewTables2;
    std::array<std::uint32_t, 12> cinematicProjectionTables;
    std::uint32_t cardTable;
    std::uint32_t cardTable2;
    std::uint32_t cardTable3;
    std::uint32_t cardTableSize;
    std::uint32_t characterPartModes; // address of the character's 44 u16 part modes
    // Per shot: first hide table, second hide table, light, phase table,
    // placement x, y, z (addresses, 0 for none).
    std::array<std::array<std::uint32_t, 7>, 40> cinematicStaging;

    // Menus, sprites, opening and ending.
    std::uint32_t menuSpriteTable; // the menus' sprite table: 24-byte texture records
    std::uint32_t menuSpriteCount;
    std::uint32_t colourTableEntry;
    std::uint32_t colourTableCount; // the colour table's byte offset in its entry
    std::uint32_t menuLayoutEntry;
    std::uint32_t menuModeBankFirst; // the menus' text banks of the race modes: consecutive entries
    std::uint32_t menuModeBankCount;
    std::uint32_t menuChainEntry;                  // the first whole-chain entry of the menus' pictures
    std::array<std::uint32_t, 6> menuChainEntries; // the other whole-chain entries, after menuChainEntry
    // Entries each a chain or a pack of chains: the first nine runs; the tenth is no chain source.
    std::array<EntryRun, 10> chainOrPackRanges;
    std::array<std::uint32_t, 4> menuArtWords;
    std::array<std::uint32_t, 2> menuArtPair;
    std::uint32_t menuArtCount;
    std::array<std::uint32_t, 2> menuArtPair2;
    std::array<std::uint32_t, 5> menuFlowWords; // the host menu services' words
    std::uint32_t menuFlowCount;
    std::uint32_t chainOrPackEntry;       // read before the HUD's chain entry (hudCommonEntry)
    std::uint32_t modePictureEntry;       // the mode pictures' pack
    std::uint32_t platformBlockPackEntry; // the menus' platform: the floor tiles' meshes
    std::uint32_t platformGlowEntry;      // the menus' platform: the glow's picture chain
    std::uint32_t modelsSqueezeEntry;
    std::uint32_t latticeRegisterBuild;
    std::uint32_t latticeWord;
    std::uint32_t letterFirstEntry;
    std::uint32_t letterAdvanceTables; // glyphTable's address: five sets of 95 advances, 380 bytes apart
    std::uint32_t letterEntryCount;
    std::uint32_t droppedCellsSprite; // the menus' sprite whose plain-cell finds are dropped
    std::uint32_t stripSprite;        // the menus' sprite that starts a horizontal strip
    std::uint32_t stripCells;
    std::array<PictureRepeat, 2> columnStrips; // (menus' sprite, cells) of the vertical strips
    std::uint32_t courseCardTable;
    std::array<std::uint32_t, 3> courseCardViewWords;
    std::uint32_t nameLetterPlacesEntry;
    // The menus' tables: the gauge's steps (fadeTable's address), the gauge's
    // divisor, two rows of nine words, the letters' advances, their scale, the
    // fonts' glyph widths and toggled widths, the name entry's grid, the two
    // default names, four rows of twelve bytes, the car table, four bytes.
    std::array<std::uint32_t, 13> menuTables;
    std::uint32_t openingPictureEntry;
    std::array<std::uint32_t, 8> openingSpriteTables;
    std::uint32_t raceSideSpriteTable; // the same address as signPanelTable, read whole
    std::uint32_t raceSideSpriteCount;
    std::uint64_t extraSpriteTex0;
    std::uint16_t extraSpriteWidth;
    std::uint16_t extraSpriteHeight;
    // The race-side tables: words, halves (address and count each) and the value.
    std::uint32_t raceSideWords;
    std::uint32_t raceSideWordCount;
    std::uint32_t raceSideHalves;
    std::uint32_t raceSideHalfCount;
    std::uint32_t raceSideValue;
    std::uint32_t raceSideBoxRow; // index in the HUD sprite table, 0 for none
    std::uint32_t resultsBoxRow;
    std::uint32_t resultsBoxRow2; // the second results box row; 0 for none
    std::uint32_t coursePictureFirstEntry;
    std::uint32_t coursePictureCount;
    std::uint32_t coursePictureSection; // the pack section of a course file that holds its chain
    std::uint32_t firstCourseSprite;
    std::uint32_t titlePlateFirstEntry;
    std::uint32_t titlePlateCount;
    std::uint32_t menuTextBankEntry;
    std::uint32_t menuTextBankCount;
    std::uint32_t courseChainEntry;
    std::uint32_t musicPlayerEntry;
    std::uint32_t musicPlayerCount;
    std::uint32_t musicPlayerCount2;
    std::uint32_t musicBoxRowFirst;
    std::uint32_t musicBoxRowCount;
    std::array<std::uint32_t, 12> menuSceneConstants;
    std::uint32_t menuFigureEntry;
    std::array<std::uint32_t, 3> menuFigureTables;
    std::uint32_t vsCarCameraRowTable;
    std::uint32_t vsCarCameraRowCount;
    // The ending: its pack, its picture table, the title cards' 16 rows of 40
    // bytes, two word records of 32 and three half-word records of 20, and
    // the sites of the two 64-bit texture words.
    std::uint32_t endingPack;
    std::uint32_t endingPictureTable;
    std::uint32_t titleCardRows;
    std::uint32_t titleCardWordRecords;
    std::uint32_t titleCardHalfWordRecords;
    std::array<ConstantSite, 2> textureWordSites;

    // New-record initialiser.
    std::uint32_t newRecordRoutine;
    std::uint32_t newRecordRoutineWords;
    // Expected FNV-1a 64 digest of the routine's bytes; empty while the value
    // for the release has not been computed, and the routine is then not used.
    std::optional<std::uint64_t> newRecordRoutineDigest;
    std::uint32_t newRecordShortTexts;                // 81 bytes
    std::array<std::uint32_t, 4> newRecordTexts;      // the main text, then three
    std::uint32_t newRecordByteBlock;                 // 36 bytes
    std::array<std::uint32_t, 4> newRecordWordTables; // 4, 4 and 7 group words, then seven words
    // Rows of 42, 42 and 126 words a difficulty: the three first rows, the three
    // second, the three third.
    std::array<std::uint32_t, 9> newRecordRows;
    std::uint32_t newRecordWordsD; // 15 words each
    std::uint32_t newRecordWordsE;
    std::array<ConstantSite, 22> newRecordSites;

    // The course number's key in the tables keyed by course: group x
    // coursesPerGroup + sub, unchecked.
    unsigned courseSlot(unsigned group, unsigned sub) const { return group * coursesPerGroup + sub; }

    std::span<const std::uint16_t> courseFileList() const { return {courseFiles, courseFileCount}; }
};

// The releases this program knows.
extern const std::array<ReleaseRow, 1> kReleaseTable;

} // namespace varnel::assets
