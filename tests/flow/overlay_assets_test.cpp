// The settings overlay's art: every piece required, the first failure
// ending the load; the picture sets selected once; the page's cells from
// the art set's resolved fonts.
#include "assets/game/open_game.hpp"
#include "flow/overlay_assets.hpp"
#include "support/demo_disc_suite.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stop_token>
#include <string>
#include <vector>

namespace varnel::host::overlay_assets_test {
namespace {

// The image without the executable's bytes from `address` for `count`
// bytes: the segment that holds them is cut in two around them.
assets::ExecutableImage withHole(assets::ExecutableImage image, std::uint32_t address, std::uint32_t count) {
    std::vector<assets::ExecutableImage::Segment> segments;
    for (const auto& s : image.segments) {
        if (address < s.address || address + count > s.address + s.fileSize) {
            segments.push_back(s);
            continue;
        }
        const std::uint32_t before = address - s.address;
        const std::uint32_t skip = before + count;
        if (before > 0) segments.push_back({s.address, s.fileOffset, before, before});
        if (s.fileSize > skip)
            segments.push_back({s.address + skip, s.fileOffset + skip, s.fileSize - skip, s.memorySize - skip});
    }
    image.segments = std::move(segments);
    return image;
}

class OverlayAssetsOnTheDisc : public test::DemoDiscSuite {
protected:
    struct Opened {
        std::unique_ptr<assets::GameFiles> game;
        assets::ExecutableImage exe;
    };
    static Opened open() {
        auto game = assets::openGame(dir_->path() / "disc", {});
        EXPECT_TRUE(game.ok) << game.error;
        auto boot = assets::readGameFile(*game.value->files, game.value->release->bootFile);
        EXPECT_TRUE(boot.ok) << boot.error;
        auto exe = assets::parseExecutable(std::move(boot.value));
        EXPECT_TRUE(exe.ok) << exe.error;
        return {std::move(game.value), std::move(exe.value)};
    }
};

TEST_F(OverlayAssetsOnTheDisc, TheArtSetThePageAndTheSelectedPictureSets) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto loaded = loadOverlayAssets(dir_->path() / "disc", 2, {});
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const OverlayArt& o = *loaded.value;
    ASSERT_NE(o.game, nullptr);
    ASSERT_NE(o.tables, nullptr);
    ASSERT_NE(o.art, nullptr);
    EXPECT_EQ(o.art->pictures(), &o.pictures);
    EXPECT_FALSE(o.pictures.pictures.empty());
    // The sixteen sets, the window's 800 to 807 kept: no release constants.
    const std::vector<std::int32_t> keys = o.art->effectiveList();
    ASSERT_EQ(keys.size(), 16u);
    EXPECT_EQ(keys.front(), 515);
    EXPECT_EQ(keys.back(), 807);
    EXPECT_EQ(keys, std::vector<std::int32_t>(kOverlayPictureKeys.begin(), kOverlayPictureKeys.end()));
    // The page: fonts 0 to 11's advances, the glyphs and the hint strip as read.
    const std::vector<ArtFont>& fonts = o.art->art().fonts;
    for (std::size_t k = 0; k < kOverlayCells; ++k) EXPECT_EQ(o.page.cells[k], fonts[k].advances) << k;
    auto glyphs = assets::readInformationLineGlyphs(o.exe);
    ASSERT_TRUE(glyphs.ok) << glyphs.error;
    EXPECT_EQ(std::memcmp(o.page.glyphs.glyphOfCharacter, glyphs.value.glyphOfCharacter, 192), 0);
    EXPECT_EQ(o.page.glyphs.advances, glyphs.value.advances);
    auto hints = assets::readHintStripSprites(o.exe);
    ASSERT_TRUE(hints.ok) << hints.error;
    EXPECT_EQ(std::memcmp(o.page.hintSprites.sprites, hints.value.sprites, sizeof hints.value.sprites), 0);
}

// The synthetic disc's signs mean what the strip's layouts use them for: a
// pair S1, S0 captions a choice made with left and right, S2, S3 one made
// with up and down (the settings menu's bar, whose Up and Down choose a row
// and Left and Right change it, among them); button B (S5) is the decide,
// which the results' menu and the yes-or-no questions show alone beside
// their arrows, button A (S4, and S7 for the other pad) the back. An arrow
// is wide at its back and comes to a point at its front; the decide is a
// cross, as heavy at the top as at the foot; the back a triangle standing on
// its base.
TEST_F(OverlayAssetsOnTheDisc, TheHintStripsSignsMeanWhatItsLayoutsSay) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto loaded = loadOverlayAssets(dir_->path() / "disc", 2, {});
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const OverlayArt& o = *loaded.value;
    enum class Way { right, left, up, down, cross, triangle };
    const Way ways[8] = {Way::right,    Way::left,  Way::up,    Way::down,
                         Way::triangle, Way::cross, Way::cross, Way::triangle};
    for (std::size_t k = 0; k < 8; ++k) {
        if (k == 6) continue; // the other pad's decide: a ring
        SCOPED_TRACE(k);
        const std::uint32_t sprite = o.page.hintSprites.sprites[k];
        ASSERT_LT(sprite, o.pictures.menuSprites.size());
        const auto& uses = o.pictures.menuSprites[sprite].cellUses;
        ASSERT_FALSE(uses.empty());
        const assets::RgbaSheet& cell = o.pictures.pictures.at(static_cast<std::size_t>(uses.front().picture));
        ASSERT_GT(cell.width, 0u);
        // The ink in each half of the cell.
        std::uint64_t left = 0, right = 0, top = 0, bottom = 0;
        for (std::uint32_t y = 0; y < cell.height; ++y)
            for (std::uint32_t x = 0; x < cell.width; ++x) {
                const std::size_t at = (std::size_t{y} * cell.width + x) * 4;
                const std::uint64_t ink =
                    std::uint64_t{cell.rgba[at + 3]} * (cell.rgba[at] + cell.rgba[at + 1] + cell.rgba[at + 2]);
                // The middle column or row of an odd cell counts for neither half.
                if (2 * x + 1 < cell.width) left += ink;
                if (2 * x + 1 > cell.width) right += ink;
                if (2 * y + 1 < cell.height) top += ink;
                if (2 * y + 1 > cell.height) bottom += ink;
            }
        ASSERT_GT(left + right, 0u) << "an empty sign";
        switch (ways[k]) {
            case Way::right:
                EXPECT_GT(left, right + right / 2);
                break;
            case Way::left:
                EXPECT_GT(right, left + left / 2);
                break;
            case Way::up:
                EXPECT_GT(bottom, top + top / 2);
                break;
            case Way::down:
                EXPECT_GT(top, bottom + bottom / 2);
                break;
            case Way::cross:
                EXPECT_LT(std::max(top, bottom) - std::min(top, bottom), std::max(top, bottom) / 10);
                break;
            case Way::triangle:
                EXPECT_GT(bottom, top + top / 2);
                break;
        }
    }
}

TEST_F(OverlayAssetsOnTheDisc, EveryPieceIsRequired) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto none = loadOverlayAssets(dir_->path() / "nothing", 1, {});
    ASSERT_FALSE(none.ok);
    EXPECT_EQ(none.error.rfind("the settings menu's disc: ", 0), 0u) << none.error;

    std::stop_source stop;
    stop.request_stop();
    {
        Opened d = open();
        auto stopped = makeOverlayArt(std::move(d.game), std::move(d.exe), 1, stop.get_token());
        EXPECT_EQ(stopped.error, "the settings menu's pictures: the menus' pictures: stopped");
    }
    // The pictures read, but a table behind them does not: the whole load
    // fails. The menus' tables' two word rows lie over the hint strip's
    // nine words, so without them the tables fail first.
    const struct {
        const char* name;
        std::uint32_t address;
        std::uint32_t count;
        const char* prefix;
    } holes[] = {
        {"the information line's glyphs", 0x32B1E8, 4, "the information line's glyph tables: "},
        {"the hint strip's last sprite", 0x316B00 + 32, 4, "the menus' tables: executable: "},
    };
    for (const auto& h : holes) {
        SCOPED_TRACE(h.name);
        Opened d = open();
        auto failed = makeOverlayArt(std::move(d.game), withHole(std::move(d.exe), h.address, h.count), 1, {});
        ASSERT_FALSE(failed.ok);
        EXPECT_EQ(failed.error.rfind(h.prefix, 0), 0u) << failed.error;
    }
}

TEST(OverlayPage, CellsPastTheFontTableStayZero) {
    MenuArtSet set(nullptr, nullptr);
    std::vector<ArtFont>& fonts = set.art().fonts;
    fonts.resize(5);
    for (std::size_t k = 0; k < fonts.size(); ++k) fonts[k].advances.fill(static_cast<std::uint8_t>(k + 1));
    assets::InformationLineGlyphs glyphs;
    glyphs.glyphOfCharacter[33] = 7;
    glyphs.advances = {3, 4};
    assets::HintStripSprites hints;
    hints.sprites[8] = 99;
    const OverlayPage page = makeOverlayPage(set, glyphs, hints);
    for (std::size_t k = 0; k < kOverlayCells; ++k) {
        std::array<std::uint8_t, 96> expected{};
        if (k < 5) expected.fill(static_cast<std::uint8_t>(k + 1));
        EXPECT_EQ(page.cells[k], expected) << k;
    }
    EXPECT_EQ(page.glyphs.glyphOfCharacter[33], 7);
    EXPECT_EQ(page.glyphs.advances, (std::vector<std::uint16_t>{3, 4}));
    EXPECT_EQ(page.hintSprites.sprites[8], 99u);
}

} // namespace
} // namespace varnel::host::overlay_assets_test
