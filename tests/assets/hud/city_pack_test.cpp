/*
 * Checks the two steps that read the city pack: readCityPack splits the bytes into 23 sections,
 * and readCity turns that view into the track, the models and the sky records. The view points
 * into the pack's bytes, so the pack has to outlive it. Tests build a pack from synthetic
 * sections, spoil one and expect the error to name its index. The last test takes the pack out of
 * a disc's archive instead, so unpacking is covered too.
 */
#include "assets/hud/city_pack.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "support/character_builders.hpp"
#include "support/hud_builders.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

namespace cb = varnel::test::character;
using cb::Bytes;

// Runs both steps and passes a failure of the first on in the result type of the second, so a test
// sees one error whichever step failed.
core::Outcome<CityPack> readWhole(const Bytes& pack) {
    auto view = readCityPack(pack);
    if (!view.ok) return core::Outcome<CityPack>::passOn(view);
    return readCity(view.value, 2);
}

TEST(CityPack, ReadsTheTrackModelsAndSkyRecords) {
    auto sections = cb::cityPackSections(5);
    sections[1] = Bytes{0xff}; // never read
    sections[2].clear();
    const Bytes pack = test::hud::pack(sections);
    auto view = readCityPack(pack);
    ASSERT_TRUE(view.ok) << view.error;
    EXPECT_EQ(view.value.sections[1].size(), 1u);
    // The last section ends with the pack's last byte, and the equal pointers show that the
    // section is a view and not a copy.
    EXPECT_EQ(view.value.sections[22].data(), pack.data() + pack.size() - sections[22].size());
    auto city = readCity(view.value, 3);
    ASSERT_TRUE(city.ok) << city.error;
    EXPECT_EQ(city.value.track.nodes.size(), 5u);
    EXPECT_EQ(city.value.sections[0].model.blocks.size(), 1u);
    EXPECT_EQ(city.value.sections[9].model.blocks.size(), 10u);
    EXPECT_EQ(city.value.sections[0].skyRecords.size(), 0u);
    EXPECT_EQ(city.value.sections[2].skyRecords.size(), 2u);
}

TEST(CityPack, NamesTheFailingSection) {
    const auto with = [](std::uint32_t index, Bytes bytes) {
        auto s = cb::cityPackSections();
        s[index] = std::move(bytes);
        return test::hud::pack(s);
    };
    auto sections = cb::cityPackSections();
    auto fewer = sections;
    fewer.pop_back();
    auto more = sections;
    more.push_back(Bytes{});
    Bytes pastThePack = test::hud::pack(sections);
    // The count and 23 offsets need 4 + 4 * 23 = 96 bytes. Cut to 94, the pack still has its count
    // but an incomplete last offset, so even section 0 is refused.
    pastThePack.resize(4 + 4 * 23 - 2);
    Bytes badSky = sections[22];
    badSky[0] = 9; // nine records where there are none
    EXPECT_EQ(readCityPack(test::hud::pack(fewer)).error, "the city pack holds 22 sections, not 23");
    EXPECT_EQ(readCityPack(test::hud::pack(more)).error, "the city pack holds 24 sections, not 23");
    EXPECT_EQ(readCityPack(Bytes{1}).error, "the city pack: a pack shorter than its count");
    EXPECT_EQ(readCityPack(pastThePack).error,
              "the city pack: section 0 of a pack of 23: the offset table runs past the pack");
    const auto model7 = readWhole(with(7, Bytes(8, 0)));
    EXPECT_EQ(model7.error.rfind("the city pack, section 7: ", 0), 0u) << model7.error;
    const auto sky22 = readWhole(with(22, badSky));
    EXPECT_EQ(sky22.error.rfind("the city pack, section 22: ", 0), 0u) << sky22.error;
    const auto track = readWhole(with(0, Bytes(4, 0)));
    EXPECT_EQ(track.error.rfind("the city pack, section 0: ", 0), 0u) << track.error;
}

TEST(CityPack, TheSyntheticDiscHoldsTheCity) {
    test::SyntheticDisc disc;
    cb::addSyntheticCinematic(disc);
    auto game = GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    auto bytes = game.value->archive->readUnpacked(disc.row().cinematicEntry);
    ASSERT_TRUE(bytes.ok) << bytes.error;
    auto city = readWhole(bytes.value);
    ASSERT_TRUE(city.ok) << city.error;
    EXPECT_EQ(city.value.track.nodes.size(), cb::kCityNodes);
}

} // namespace
} // namespace varnel::assets
