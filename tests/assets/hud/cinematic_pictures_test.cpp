#include "assets/hud/cinematic_pictures.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "support/character_builders.hpp"
#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"
#include "support/packers.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

namespace cb = varnel::test::character;
using cb::Bytes;

Bytes packWith(std::uint32_t section, Bytes bytes) {
    auto s = cb::characterPackSections();
    s[section] = std::move(bytes);
    return test::hud::pack(s);
}

// The texel at (x, y) of an 8-bit texture as RGBA bytes, alpha widened.
std::array<std::uint8_t, 4> rgbaOf(const test::hud::IndexedTexture& t, std::uint32_t x, std::uint32_t y) {
    const std::uint32_t c = t.colour(t.index(x, y));
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16), 255};
}

TEST(CinematicPictures, OnePicturePerSourceAndTex0) {
    const Bytes pack = cb::characterPack();
    CinematicPictureStore store(pack);
    const auto a = cb::cardTexture(2, 1);
    auto first = store.pictureOfCard(2, a.tex0());
    ASSERT_TRUE(first.ok) << first.error;
    auto again = store.pictureOfCard(2, a.tex0());
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(first.value, again.value);
    ASSERT_EQ(store.pictures().size(), 1u);
    const CinematicPicture& p = store.pictures()[0];
    EXPECT_EQ(p.width, 32u);
    EXPECT_EQ(p.height, 32u);
    const auto texel = rgbaOf(a, 5, 9);
    EXPECT_EQ(p.rgba[4 * (9 * 32 + 5)], texel[0]);
    EXPECT_EQ(p.rgba[4 * (9 * 32 + 5) + 2], texel[2]);
    EXPECT_EQ(p.rgba[4 * (9 * 32 + 5) + 3], 255);
    // The same value asked of another source is another picture (card 3's
    // memory holds nothing at card 2's blocks: a picture of zeros).
    auto other = store.pictureOfCard(3, a.tex0());
    ASSERT_TRUE(other.ok) << other.error;
    EXPECT_EQ(other.value, 1);
    EXPECT_EQ(store.pictures().size(), 2u);
    auto rings = store.pictureOfRings(kRingsTex0);
    ASSERT_TRUE(rings.ok) << rings.error;
    EXPECT_EQ(store.pictures()[rings.value].width, 16u);
    EXPECT_EQ(store.pictures()[rings.value].rgba[4 * 17], 17);
}

TEST(CinematicPictures, FillsEveryCardRecordFlareAndTheRings) {
    test::SyntheticDisc disc;
    cb::addSyntheticCinematic(disc);
    auto image = parseExecutable(disc.executableBytes());
    ASSERT_TRUE(image.ok);
    auto projection = readCinematicProjection(image.value, disc.row());
    ASSERT_TRUE(projection.ok) << projection.error;
    projection.value.ringsPicture = 7; // looked up by the fixed value, whatever it held
    auto game = GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    auto pack = game.value->archive->readUnpacked(disc.row().cinematicEntry2);
    ASSERT_TRUE(pack.ok) << pack.error;
    CinematicPictureStore store(pack.value);
    auto read = readCinematicCards(projection.value, store);
    ASSERT_TRUE(read.ok) << read.error;
    // Two pictures a card, four of the flare (its two textures by two TEX0
    // values each), one of the rings.
    EXPECT_EQ(store.pictures().size(), 10u + 4u + 1u);
    const CinematicCard& card = projection.value.cards.cards[4];
    EXPECT_EQ(card.firstRecords[0].picture, 8);
    EXPECT_EQ(card.firstRecords[1].picture, 9);
    EXPECT_EQ(card.thirdRecords[2].picture, 9);
    EXPECT_EQ(projection.value.flarePictures[0], 10);
    EXPECT_EQ(projection.value.flarePictures[11], 11);
    EXPECT_EQ(projection.value.flarePictures[12], 12);
    EXPECT_EQ(projection.value.flarePictures[13], 13);
    EXPECT_EQ(projection.value.ringsPicture, 14);
    const CinematicPicture& flare = store.pictures()[12];
    EXPECT_EQ(flare.width, 64u);
    EXPECT_EQ(flare.rgba[0], rgbaOf(cb::flareTexture(0), 0, 0)[0]);

    auto banner = readBanner(pack.value);
    ASSERT_TRUE(banner.ok) << banner.error;
    ASSERT_EQ(banner.value.size(), 1u);
    EXPECT_EQ(banner.value[0].block, 0x300u);
    EXPECT_EQ(banner.value[0].paletteBlock, 0x340u);
}

TEST(CinematicPictures, ReportsFailuresAndRetriesAFailedReplay) {
    auto sections = cb::characterPackSections();
    sections.pop_back();
    const Bytes short147 = test::hud::pack(sections);
    CinematicPictureStore small(short147);
    EXPECT_EQ(small.pictureOfFlare(0).error, "the flare: the character pack holds 147 sections, not 148");
    EXPECT_EQ(readBanner(short147).error, "the banner: the character pack holds 147 sections, not 148");
    const Bytes pack = cb::characterPack();
    CinematicPictureStore store(pack);
    EXPECT_EQ(store.pictureOfCard(5, 0).error, "card 5 is past the five");
    gs::ImageMemory memory = gs::makeGsMemoryImage(0);
    EXPECT_EQ(replayCard(pack, 5, memory).error, "card 5 is past the five");

    // A card that is not a Huffman-LZ stream fails, names the card, and the
    // store replays it again at the next request.
    const Bytes broken = packWith(143, Bytes{1, 2, 3});
    CinematicPictureStore failing(broken);
    const auto t = cb::cardTexture(1, 0).tex0();
    auto first = failing.pictureOfCard(1, t);
    ASSERT_FALSE(first.ok);
    EXPECT_EQ(first.error.rfind("card 1: ", 0), 0u) << first.error;
    EXPECT_EQ(failing.pictureOfCard(1, t).error, first.error);
    // A chain that is not a chain.
    EXPECT_EQ(CinematicPictureStore(packWith(140, Bytes(8, 0))).pictureOfFlare(0).error.rfind("the flare: ", 0), 0u);
    const Bytes unpackedCard = packWith(142, test::hud::hudChain(cb::cardTexture(0, 0).upload()));
    EXPECT_FALSE(CinematicPictureStore(unpackedCard).pictureOfCard(0, 0).ok);
    // A value that does not decode names the source and the register in decimal.
    const std::uint64_t badFormat = test::gs::tex0(0, 1, 5, 3, 3, 0);
    auto bad = store.pictureOfRings(badFormat);
    EXPECT_EQ(bad.error.rfind("the rings: the register " + std::to_string(badFormat) + ": ", 0), 0u) << bad.error;
    EXPECT_TRUE(store.pictures().empty());
}

TEST(CinematicPictures, RefusesThePictureAfterTheLast) {
    // 65535 distinct one-texel 32-bit textures of card 0's memory fill the
    // list (indexes 0 to 0xfffe); the next distinct value is refused, while
    // values already held keep their indexes.
    const Bytes pack = cb::characterPack();
    CinematicPictureStore store(pack);
    const auto oneTexel = [](std::uint32_t k) { return test::gs::tex0(k % 0x4000, 1 + k / 0x4000, 0, 0, 0); };
    std::uint32_t failures = 0;
    std::uint32_t wrongIndexes = 0;
    for (std::uint32_t k = 0; k < kCinematicPictureLimit; ++k) {
        const auto index = store.pictureOfCard(0, oneTexel(k));
        failures += index.ok ? 0 : 1;
        wrongIndexes += index.ok && index.value == k ? 0 : 1;
    }
    EXPECT_EQ(failures, 0u);
    EXPECT_EQ(wrongIndexes, 0u);
    ASSERT_EQ(store.pictures().size(), 65535u);
    EXPECT_EQ(store.pictureOfCard(0, oneTexel(65535)).error, "too many cinematic pictures");
    EXPECT_EQ(store.pictureOfFlare(cb::flareTexture(0).tex0()).error, "too many cinematic pictures");
    auto held = store.pictureOfCard(0, oneTexel(65534));
    ASSERT_TRUE(held.ok) << held.error;
    EXPECT_EQ(held.value, 0xfffe);
    EXPECT_EQ(store.pictures().size(), 65535u);
}

} // namespace
} // namespace varnel::assets
