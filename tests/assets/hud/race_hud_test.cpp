#include "assets/hud/race_hud.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "assets/gs/gs_fixtures.hpp"
#include "assets/hud/hud_files.hpp"
#include "support/hud_builders.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

namespace hb = varnel::test::hud;
using test::SyntheticDisc;

struct Opened {
    std::unique_ptr<GameFiles> game;
    ExecutableImage image;
};

Opened open(const SyntheticDisc& disc) {
    auto game = GameFiles::create(disc.fileSystem(), disc.row());
    EXPECT_TRUE(game.ok) << game.error;
    auto image = parseExecutable(disc.executableBytes());
    EXPECT_TRUE(image.ok) << image.error;
    return Opened{std::move(game.value), std::move(image.value)};
}

SyntheticDisc hudDisc() {
    SyntheticDisc disc;
    hb::addSyntheticHud(disc);
    return disc;
}

TEST(RaceHud, EveryKindOfTheSyntheticHudReads) {
    const SyntheticDisc disc = hudDisc();
    Opened o = open(disc);
    const hb::SyntheticHudLayout l = hb::syntheticHudLayout();
    for (std::int32_t kind = 0; kind <= 27; ++kind) {
        auto files = readHudKindFiles(o.image, disc.row(), kind);
        EXPECT_TRUE(files.ok) << "kind " << kind << ": " << files.error;
    }
    // A whole read takes 64 MiB of images: one kind of each class, and kinds 24 and 25.
    for (std::int32_t kind : {0, 6, 24, 25, 27}) {
        auto hud = readRaceHud(*o.game, o.image, kind, kind % 7, kind % 24);
        ASSERT_TRUE(hud.ok) << "kind " << kind << ": " << hud.error;
        const RaceHud& h = hud.value;
        EXPECT_EQ(h.kind, kind);
        ASSERT_EQ(h.sprites.size(), 290u);
        EXPECT_EQ(h.fonts.size(), kind == 27 ? 3u : 2u);
        EXPECT_EQ(h.colourTable.size(), 256u);
        EXPECT_EQ(h.meshText.meshes.size(), 94u);
        EXPECT_EQ(h.strings[6], "FINAL LAP");
        EXPECT_EQ(h.rankWord, 0x100u + static_cast<std::uint32_t>(kind % 24));
        EXPECT_EQ(h.mapMarkers.originX, 400 + kind % 7);
        EXPECT_EQ(h.gaugeLimits[25], 8500);
        EXPECT_GE(h.signPicture, 0);
        const bool needle = hudKindClass(kind) == 0;
        EXPECT_EQ(h.needle.mesh.strips.size(), needle ? 2u : 0u);
        EXPECT_EQ(h.pointerHub.scale, needle ? 1.5f : 0.0f);
        // Panel sprites differ lit and unlit; common and map sprites have no lit pair.
        EXPECT_NE(h.sprites[0].unlitPicture, h.sprites[0].litPicture);
        EXPECT_EQ(h.sprites[l.firstCommonSprite].unlitPicture, h.sprites[l.firstCommonSprite].litPicture);
        EXPECT_GE(h.sprites[l.firstMapSprite].unlitPicture, 0);
        EXPECT_EQ(h.sprites[100].unlitPicture, -1);
        const bool tachometer = hudKindClass(kind) == 1;
        EXPECT_EQ(h.sprites[225].unlitPicture >= 0, tachometer) << kind;
        EXPECT_EQ(h.sprites[236].unlitPicture >= 0, tachometer) << kind;
    }
}

} // namespace
} // namespace varnel::assets
