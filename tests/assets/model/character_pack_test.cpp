/*
 * Feeds built and deliberately damaged packs to the character, camera and figure readers, and
 * checks both the values read and the exact error text. Builders make a list of sections, a test
 * alters some of them, hud::pack joins the list into bytes, and a reader turns the bytes into a
 * value or an error. A reader reports one cause, so a case with two faults shows which check runs
 * first. The 148 sections of a character pack serve two separate readers, one for cameras; the 16
 * of a figure pack go to one. The last test reads both packs from a disc's archive.
 */
#include "assets/model/character_pack.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"

#include "support/character_builders.hpp"
#include "support/hud_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace varnel::assets {
namespace {

namespace cb = varnel::test::character;
using cb::Bytes;

// Overwrites two bytes in place, low byte first, and drops the bits above 16, so 0xffff in a
// signed field reads back as -1. The buffer must already reach at + 1, since nothing here grows
// it.
void set16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Stores the bit pattern low byte first whatever the host's byte order, so a NaN or an infinity
// can be planted as well as a number. Four bytes must already exist from at.
void setFloat(Bytes& b, std::size_t at, float v) {
    const auto w = std::bit_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(w >> (8 * k));
}

// Takes sections rather than pack bytes, so it suits faults inside a section or in the section
// count. A damaged offset table has to be made after packing and given to the reader directly.
std::string characterError(const std::vector<Bytes>& sections) {
    return readCharacterPack(test::hud::pack(sections)).error;
}

// The builder's argument 3 is the frame count that the tracks must give back. The checks favour
// last elements, which show where a run of sections ends: vertexAnimations[31] is section 35, and
// bodyTranslationTracks[18] is section 76 (58 + 18).
TEST(CharacterPack, ReadsEverySectionItOwns) {
    auto sections = cb::characterPackSections(3);
    auto pack = readCharacterPack(test::hud::pack(sections));
    ASSERT_TRUE(pack.ok) << pack.error;
    const CharacterPack& c = pack.value;
    EXPECT_EQ(c.bodyScale, 2.0f);
    EXPECT_EQ(c.bodyWord, 0x1234u);
    EXPECT_EQ(c.shadowScale, 0.5f);
    EXPECT_EQ(c.shadowWord, 7u);
    ASSERT_EQ(c.bodyParts.size(), 44u);
    EXPECT_TRUE(c.bodyParts[1].skinned);
    EXPECT_EQ(c.bodyParts[43].partWord, 43);
    EXPECT_EQ(c.bodyParts[5].weights.size(), 3u);
    ASSERT_EQ(c.shadowParts.size(), 1u);
    EXPECT_EQ(c.bodyHierarchy.parents.size(), 64u);
    EXPECT_EQ(c.bodyRestOffsets.size(), 64u);
    EXPECT_EQ(c.bodyBindOffsets.size(), 64u);
    ASSERT_EQ(c.vertexAnimations.size(), 32u);
    EXPECT_EQ(c.vertexAnimations[31].entries[0].part, 31);
    EXPECT_EQ(c.vertexAnimations[31].entries[0].keys[1], 41);
    ASSERT_EQ(c.bodyRotationTracks.size(), 19u);
    ASSERT_EQ(c.bodyTranslationTracks.size(), 19u);
    EXPECT_EQ(c.bodyTranslationTracks[18].frameCount, 3u);
    EXPECT_EQ(c.secondHierarchy.parents.size(), 10u);
    EXPECT_EQ(c.secondRestOffsets.size(), 10u);
    EXPECT_EQ(c.secondBindOffsets.size(), 10u);
    ASSERT_EQ(c.secondRotationTracks.size(), 14u);
    ASSERT_EQ(c.secondTranslationTracks.size(), 14u);
    EXPECT_EQ(c.secondRotationTracks[0].boneCount, 10u);

    // Sections 2, 3 and 108 to 147 are not this reader's.
    sections[2] = Bytes{0xff};
    sections[3] = Bytes(5000, 0xee);
    // Emptied, not erased: the list must keep its 148 entries, or the count check would refuse the
    // pack before this point could be tested.
    for (std::uint32_t s = 108; s < 148; ++s) sections[s].clear();
    EXPECT_TRUE(readCharacterPack(test::hud::pack(sections)).ok);
}

TEST(CharacterPack, NamesTheFailingSectionByItsLabel) {
    // Swaps in a whole new section. The set is built afresh on every call, so one case's damage
    // does not reach the next.
    const auto with = [](std::uint32_t index, Bytes bytes) {
        auto s = cb::characterPackSections();
        s[index] = std::move(bytes);
        return s;
    };
    // Edits bytes inside an otherwise well-formed section, for faults that must get past the
    // checks on its general shape.
    const auto broken = [](std::uint32_t index, const std::function<void(Bytes&)>& edit) {
        auto s = cb::characterPackSections();
        edit(s[index]);
        return s;
    };
    // A broken part and a bad scale together: the body reads its parts first,
    // the shadow its header first.
    const auto partAndScale = [](Bytes& b) {
        // Part records start after a 16-byte header, so byte 30 lies in part 0 and holds one of
        // its two vertex counts.
        set16(b, 16 + 14, 99);
        setFloat(b, 8, -1.0f);
    };
    Bytes flagTwo = cb::chainHierarchy(64, 16);
    set16(flagTwo, 8 + 128, 2);
    // Body rotation section n pairs with translation section n + 19. Shortening section 58 to 119
    // frames against 120 is therefore reported under 39, the rotation track, and not under the
    // section that was changed.
    auto badFrames = cb::characterPackSections(120);
    badFrames[58] = cb::translationTrack(16, 119);
    auto secondFrames = cb::characterPackSections();
    // The second skeleton pairs its tracks 14 sections apart, so a change to section 107 is
    // reported under 93.
    secondFrames[94 + 13] = cb::translationTrack(10, 3);
    Bytes tooShort = test::hud::pack(cb::characterPackSections());
    tooShort.resize(4 + 4 * 148);
    struct Case {
        std::vector<Bytes> sections;
        const char* error;
    };
    // Part records are 48 bytes long, so 16 + 48 * 43 + 6 = 2086 is the batch count of the last
    // part, set to 2 where the data holds 1. Hierarchy and rest-offset sections are labelled in
    // hex and the others in decimal; 0x24 is section 36 and 0x4D is 77.
    const std::vector<Case> cases = {
        {broken(0, partAndScale), "section 0: part 0: the two vertex counts differ"},
        {broken(1, partAndScale), "section 1: the part set's scale is not a positive float"},
        {broken(0, [](Bytes& b) { set16(b, 16 + 48 * 43 + 6, 2); }), "section 0: part 43: 1 batches, not 2"},
        {with(36, cb::chainHierarchy(61, 16)), "section 0x24: not a hierarchy section of 64 bones"},
        {with(37, cb::restOffsets(63)), "section 0x25: not a rest-offset section of 64 bones"},
        {with(38, Bytes{}), "section 0x26: not a rest-offset section of 64 bones"},
        {with(4, cb::fzSection({cb::fzEntry(44, {})})),
         "section 4: entry 0 does not match the vertex count of part 44"},
        {with(35, Bytes{'F', 'Y'}), "section 35: the section is not a vertex-animation set (no \"FZ\")"},
        {badFrames, "section 39: its frames differ from the translation track's"},
        {with(57, cb::rotationTrack(10, 2)), "section 57: a rotation track of 10 bones and 2 frames, not 64 bones"},
        {with(76, cb::translationTrack(10, 2)),
         "section 76: a translation track of 10 entries and 2 frames, not 16 entries"},
        {with(77, flagTwo), "section 0x4D: not a hierarchy section of 10 bones"},
        {with(78, cb::restOffsets(64)), "section 0x4E: not a rest-offset section of 10 bones"},
        {with(79, cb::restOffsets(9)), "section 0x4F: not a rest-offset section of 10 bones"},
        {secondFrames, "section 93: its frames differ from the translation track's"},
    };
    for (const Case& c : cases) EXPECT_EQ(characterError(c.sections), c.error);

    // Offsets that fall fail the first section taken, named by its index and the pack's cause.
    Bytes fallen = test::hud::pack(cb::characterPackSections());
    // The pack opens with a 4-byte count, then one 4-byte offset per section, so offset 36 is at
    // byte 148. Three bytes are enough while the offset stays below 16 MiB.
    const std::uint32_t offset36 = fallen[4 + 4 * 36] | (fallen[5 + 4 * 36] << 8) | (fallen[6 + 4 * 36] << 16);
    // Offset 37 becomes one less than offset 36, the smallest possible fall.
    for (int k = 0; k < 4; ++k) fallen[4 + 4 * 37 + k] = static_cast<std::uint8_t>((offset36 - 1) >> (8 * k));
    EXPECT_EQ(readCharacterPack(fallen).error,
              "section 0: section 0 of a pack of 148: the offsets fall or lie past the pack");
}

TEST(CharacterPack, ChecksItsSectionCountFirst) {
    auto sections = cb::characterPackSections();
    sections.push_back(Bytes{});
    EXPECT_EQ(characterError(sections), "the character pack holds 149 sections, not 148");
    sections.resize(147);
    // An empty section 0 is a second fault. The count must still be the one reported, which shows
    // that it is checked before any section is read.
    sections[0].clear();
    EXPECT_EQ(characterError(sections), "the character pack holds 147 sections, not 148");
    EXPECT_EQ(readCharacterPack(Bytes{1, 0}).error, "the character pack: a pack shorter than its count");
    // The label is text and is printed as given, which is how hex and decimal names can share one
    // message form.
    EXPECT_EQ(failCharacterSection("0x24", "cause").error, "section 0x24: cause");
}

// ---- camera rows ------------------------------------------------------------------------

TEST(CameraRows, ReadsTheKeptWordsOfEachRow) {
    // A two-row section of 144 bytes assembled by hand: words of row r hold r * 100 + w.
    Bytes hand = {4, 0, 2, 0, 15, 0, 0xaa, 0xbb, 0, 0, 0, 0, 0, 0, 0, 0};
    // Two rows of 16 floats after the 16-byte header make 16 + 2 * 64 = 144 bytes. The header's
    // 0xaa and 0xbb are filler that the reader must accept.
    for (int r = 0; r < 2; ++r) {
        for (int w = 0; w < 16; ++w) {
            const auto v = std::bit_cast<std::uint32_t>(static_cast<float>(r * 100 + w));
            for (int k = 0; k < 4; ++k) hand.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        }
    }
    ASSERT_EQ(hand.size(), 144u);
    auto rows = readCameraRows(hand);
    ASSERT_TRUE(rows.ok) << rows.error;
    ASSERT_EQ(rows.value.size(), 2u);
    // Row 1 is used because its values also prove the 64-byte step between rows. Word 7, value
    // 107, falls between target and rollPoint and is not kept.
    const CameraRow& row = rows.value[1];
    EXPECT_EQ(row.eye, (std::array<float, 3>{100, 101, 102}));
    EXPECT_EQ(row.projectionDistance, 103.0f);
    EXPECT_EQ(row.target, (std::array<float, 3>{104, 105, 106}));
    EXPECT_EQ(row.rollPoint, (std::array<float, 3>{108, 109, 110}));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // These words are not kept, so a NaN in them must not refuse the section. Word 7 of row 1, for
    // example, is at byte 16 + 64 + 28 = 108.
    for (const std::size_t word : {7u, 11u, 12u, 15u}) {
        Bytes b = hand;
        setFloat(b, 16 + 64 + 4 * word, nan);
        EXPECT_TRUE(readCameraRows(b).ok) << word;
    }
    const auto withWord = [&](std::size_t at, float v) {
        Bytes b = hand;
        setFloat(b, at, v);
        return b;
    };
    // One byte too many and one too few: the size must match the row count exactly.
    Bytes longer = hand;
    longer.push_back(0);
    Bytes shorter = hand;
    shorter.pop_back();
    Bytes minusOne = hand;
    // The row count is a signed 16-bit field at byte 2, hence "-1 rows" and not 65535.
    set16(minusOne, 2, 0xffff);
    struct Case {
        Bytes bytes;
        const char* error;
    };
    // Six bytes are enough to read the header fields, so five give a different error. The wrong
    // markers and the zero row count come in six-byte inputs too, which shows both are reported
    // ahead of the size. The two non-finite words are word 3 of row 0 and word 10 of row 1, both
    // kept ones.
    const std::vector<Case> cases = {
        {Bytes{4, 0, 1, 0, 15}, "shorter than its header"},
        {Bytes{4, 0, 1, 0, 15, 0}, "is 6 bytes, not 16 and 1 rows of 64"},
        {Bytes{4, 0, 0, 0, 15, 0}, "holds 0 rows"},
        {Bytes{4, 0, 1, 0, 14, 0}, "its header is 4 and 14, not 4 and 15"},
        {Bytes{5, 0, 1, 0, 15, 0}, "its header is 5 and 15, not 4 and 15"},
        {minusOne, "holds -1 rows"},
        {longer, "is 145 bytes, not 16 and 2 rows of 64"},
        {shorter, "is 143 bytes, not 16 and 2 rows of 64"},
        {withWord(16 + 12, nan), "holds a word that is not finite"},
        {withWord(16 + 64 + 40, -std::numeric_limits<float>::infinity()), "holds a word that is not finite"},
    };
    for (const Case& c : cases) EXPECT_EQ(readCameraRows(c.bytes).error, c.error) << c.error;
}

TEST(CameraRows, ReadsTheCharacterPacksThirtyTwoSections) {
    auto sections = cb::characterPackSections();
    auto cameras = readCharacterCameras(test::hud::pack(sections));
    ASSERT_TRUE(cameras.ok) << cameras.error;
    EXPECT_EQ(cameras.value.tracks[31].size(), 2u);
    EXPECT_EQ(cameras.value.tracks[31][1].eye[0], 31.5f);

    // The markers 4 and 15 are right and only the row count is bad. The message gives the index in
    // the pack, 120, not the index in tracks.
    sections[120] = Bytes{4, 0, 0, 0, 15, 0};
    EXPECT_EQ(readCharacterCameras(test::hud::pack(sections)).error,
              "the character pack, camera section 120: holds 0 rows");
    // Section 120 is still bad here, so the count error shows that the count is checked first for
    // cameras too.
    sections.pop_back();
    EXPECT_EQ(readCharacterCameras(test::hud::pack(sections)).error, "the character pack holds 147 sections, not 148");
    EXPECT_EQ(readCharacterCameras(Bytes{}).error, "the character pack: a pack shorter than its count");
}

// ---- figure pack -------------------------------------------------------------------------

TEST(FigurePack, ReadsItsSixteenSections) {
    auto sections = cb::figurePackSections(4);
    sections[1] = Bytes(33, 0x5a); // never read
    auto figure = readFigurePack(test::hud::pack(sections));
    ASSERT_TRUE(figure.ok) << figure.error;
    const FigurePack& f = figure.value;
    EXPECT_EQ(f.header.scale, 1.5f);
    EXPECT_EQ(f.header.setWord, 99u);
    ASSERT_EQ(f.parts.size(), 2u);
    // Bone 60 is the highest index a 61-bone skeleton allows; the error cases below use 61, the
    // first one refused.
    EXPECT_EQ(f.parts[0].skinGroups[0].bones[0], 60);
    EXPECT_EQ(f.parts[1].strips.size(), 1u);
    EXPECT_EQ(f.hierarchy.parents.size(), 61u);
    EXPECT_EQ(f.restOffsets.size(), 61u);
    EXPECT_EQ(f.bindOffsets.size(), 61u);
    EXPECT_EQ(f.rotationTracks[4].frameCount, 4u);
    // Translation tracks cover fewer entries than there are bones: 7 against 61 here, 16 against
    // 64 for the character's body.
    EXPECT_EQ(f.translationTracks[4].entryCount, 7u);
    ASSERT_EQ(f.cameraRows.size(), 3u);
    EXPECT_EQ(f.cameraRows[2].projectionDistance, 300.0f);
    EXPECT_EQ(f.cameraRows[2].eye[0], 25.0f);
}

TEST(FigurePack, NamesTheFailingSection) {
    // Returns packed bytes, unlike the character test's helper, so that inputs which are no pack
    // at all, such as an empty one, fit the same table.
    const auto with = [](std::uint32_t index, Bytes bytes) {
        auto s = cb::figurePackSections();
        s[index] = std::move(bytes);
        return test::hud::pack(s);
    };
    auto frames = cb::figurePackSections(30);
    // Rotation section n pairs with translation section n + 5, so 29 frames here against 30 are
    // reported under section 7.
    frames[12] = cb::translationTrack(7, 29);
    auto sixteen = cb::figurePackSections();
    auto fifteen = sixteen;
    fifteen.pop_back();
    auto seventeen = sixteen;
    seventeen.push_back(Bytes{});
    Bytes nanCamera = cb::cameraSection({cb::cameraRow(0)});
    // Byte 32 is word 4 of row 0, the first target coordinate. It has to be a kept word, because a
    // NaN elsewhere is accepted.
    setFloat(nanCamera, 16 + 16, std::numeric_limits<float>::quiet_NaN());
    Bytes badScale = cb::figurePackSections()[0];
    // Zero is the boundary value: the scale must be strictly positive.
    setFloat(badScale, 8, 0.0f);
    struct Case {
        Bytes pack;
        const char* error;
    };
    const std::vector<Case> cases = {
        {test::hud::pack(fifteen), "the figure pack holds 15 sections, not 16"},
        {test::hud::pack(seventeen), "the figure pack holds 17 sections, not 16"},
        {Bytes{}, "the figure pack: a pack shorter than its count"},
        {with(0, badScale), "the figure pack, section 0: the part set's scale is not a positive float"},
        {with(0, cb::fySection({cb::skinnedTriangle({61, 0, 0, 0})})),
         "the figure pack, section 0: part 0: a skin group names bone 61 of 61"},
        {with(2, cb::chainHierarchy(64, 7)), "the figure pack, section 2: not a hierarchy section of 61 bones"},
        {with(4, cb::restOffsets(60)), "the figure pack, section 4: not a rest-offset section of 61 bones"},
        {test::hud::pack(frames), "the figure pack, section 7: its frames differ from the translation track's"},
        {with(10, cb::translationTrack(8, 2)),
         "the figure pack, section 10: a translation track of 8 entries and 2 frames, not 7 entries"},
        {with(15, nanCamera), "the figure pack, section 15: holds a word that is not finite"},
        {with(15, Bytes{}), "the figure pack, section 15: shorter than its header"},
    };
    for (const Case& c : cases) EXPECT_EQ(readFigurePack(c.pack).error, c.error);
}

TEST(CharacterPack, TheSyntheticDiscHoldsBothPacks) {
    test::SyntheticDisc disc;
    // Comes before the game files are opened, so that the file system they are given already has
    // the added entries.
    cb::addSyntheticCinematic(disc);
    auto game = GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    auto character = game.value->archive->readUnpacked(disc.row().cinematicEntry2);
    ASSERT_TRUE(character.ok) << character.error;
    auto pack = readCharacterPack(character.value);
    ASSERT_TRUE(pack.ok) << pack.error;
    EXPECT_EQ(pack.value.bodyParts.size(), 44u);
    EXPECT_EQ(pack.value.shadowParts.size(), 1u);
    // Both character readers take the same unpacked bytes, and neither needs the other's result.
    EXPECT_TRUE(readCharacterCameras(character.value).ok);
    auto figure = game.value->archive->readUnpacked(disc.row().menuFigureEntry);
    ASSERT_TRUE(figure.ok) << figure.error;
    auto read = readFigurePack(figure.value);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_FALSE(read.value.cameraRows.empty());
}

} // namespace
} // namespace varnel::assets
