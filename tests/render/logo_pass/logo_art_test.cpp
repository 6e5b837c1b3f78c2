// The logo's art from the synthetic disc's logo file and each tick's draw
// from a logo frame, on the worked values of their arithmetic.

#include "assets/hud/logo.hpp"
#include "render/logo_pass/logo_art.hpp"
#include "support/screen_art_builders.hpp"

#include <gtest/gtest.h>

namespace varnel::render {
namespace {

assets::LogoFile artFile() {
    auto file = assets::readLogoPack(varnel::test::screens::screenArtLogoFile());
    EXPECT_TRUE(file.ok) << file.error;
    return std::move(file.value);
}

LogoAtlas plainAtlas() {
    LogoAtlas atlas{};
    for (std::uint32_t k = 0; k < kLogoPieces; ++k) atlas[k] = 20 + k;
    return atlas;
}

TEST(LogoArt, TheDiscsLogoFileGivesFiveLettersTheSphereAndTheAtlas) {
    const assets::LogoFile file = artFile();
    auto art = loadLogoArt(file, 512.0f, 1.0f);
    ASSERT_TRUE(art.ok) << art.error;
    const LogoArt& a = *art.value;
    ASSERT_EQ(a.pictures.size(), file.textures.size());
    EXPECT_EQ(a.pictures[a.model.spherePicture].width, 32u);
    EXPECT_EQ(file.textures[a.model.spherePicture].chain, 1u);
    // Piece 10 is the 160 x 16 rule at (128, 32) of chain 3.
    const assets::LogoTexture& rule = file.textures[a.atlas[10]];
    EXPECT_EQ(rule.chain, 3u);
    EXPECT_EQ(rule.x, 128u);
    EXPECT_EQ(rule.y, 32u);
    EXPECT_EQ(a.pictures[a.atlas[10]].bytes.size(), 160u * 16u * 4u);
    // Each letter: its faces (environment blocks) first, then its plain strip.
    std::uint32_t next = 0;
    for (const LogoPart& part : a.model.parts) {
        EXPECT_EQ(part.first, next);
        EXPECT_EQ(part.count - part.environmentCount, 6u);
        EXPECT_EQ(part.environmentCount % 6, 0u);
        next += part.count;
    }
    EXPECT_EQ(a.model.vertices.size(), next);
    EXPECT_EQ(a.model.depthOffset, -108.0f);
    EXPECT_EQ(a.model.ambient, 0.25f);
}

TEST(LogoArt, RefusalsOfTheModelAndTheAtlas) {
    assets::LogoFile file = artFile();
    assets::LogoFile four = file;
    four.model.parts.pop_back();
    EXPECT_EQ(readLogoModel(four, 512, 1).error, "the logo's model has 4 parts, and the pass draws 5");

    assets::LogoFile noSphere = file;
    for (auto& t : noSphere.textures)
        if (t.chain == 1) t.chain = 2;
    EXPECT_EQ(readLogoModel(noSphere, 512, 1).error, "the logo file has no sphere picture (chain 1)");

    assets::LogoFile past = file;
    past.model.parts[2].draws[0].indexCount += 3;
    past.model.parts[2].draws[0].firstIndex = static_cast<std::uint32_t>(past.model.parts[2].indices.size()) - 3;
    EXPECT_EQ(readLogoModel(past, 512, 1).error, "part 2 has a block whose triangles run past its index list");
    assets::LogoFile outside = file;
    outside.model.parts[1].indices[0] = 1000;
    EXPECT_EQ(readLogoModel(outside, 512, 1).error, "part 1 has a triangle with a vertex outside its mesh");
    assets::LogoFile empty = file;
    empty.model.parts[4].draws.clear();
    EXPECT_EQ(readLogoModel(empty, 512, 1).error, "part 4 of the logo's model has no triangle");

    // A part of environment blocks alone: its environment count is its count.
    assets::LogoFile allEnvironment = file;
    for (auto& d : allEnvironment.model.parts[0].draws) d.blockType = 8;
    auto model = readLogoModel(allEnvironment, 512, 1);
    ASSERT_TRUE(model.ok) << model.error;
    EXPECT_EQ(model.value.parts[0].environmentCount, model.value.parts[0].count);

    assets::LogoFile wrongSize = file;
    for (auto& t : wrongSize.textures)
        if (t.chain == 3 && t.x == 128 && t.y == 32) t.picture.width = 150;
    EXPECT_EQ(readLogoAtlas(wrongSize.textures).error,
              "the logo's atlas image at (128, 32) is 150 x 16, and its piece is 160 x 16");
    assets::LogoFile missing = file;
    for (auto& t : missing.textures)
        if (t.chain == 3 && t.x == 64 && t.y == 32) t.x = 65;
    EXPECT_EQ(readLogoAtlas(missing.textures).error, "the logo's atlas has no image at (64, 32) for piece 9");
}

TEST(LogoDraw, StreaksLettersAndTheFade) {
    view::LogoFrame f;
    f.kind = 1;
    f.streaks = {{100, 100, 200, 300, 0xC0, 1}, {0, 0, 10, 10, 0x80, 2}};
    f.streakLevels = {0, 64, 0, 0, 0, 0};
    f.letters[0].mode = 1;
    f.letters[0].lift = 0.5f;
    f.letters[0].size = 4.0f;
    f.letters[0].drop = -30.0f;
    f.letters[1].sprites[0] = {3, 100, 200, 0x40302010u, 3};
    f.letters[1].spriteCount = 1;
    f.fade = 64;
    f.fadeShown = 1;
    f.lastLetterAlpha = 17;
    auto draw = tickLogo(f, plainAtlas());
    ASSERT_TRUE(draw.ok) << draw.error;
    const LogoDraw& d = draw.value;
    // Three thin wedges from (100, 50) to x 200 around field line 150.
    ASSERT_EQ(d.triangles.size(), 3u);
    const float ends[3][2] = {{148.5f, 150.5f}, {149.5f, 151.5f}, {149.0f, 151.0f}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(d.triangles[k].x0, 100.0f);
        EXPECT_EQ(d.triangles[k].y0, 50.0f);
        EXPECT_EQ(d.triangles[k].x1, 200.0f);
        EXPECT_EQ(d.triangles[k].y1, ends[k][0]);
        EXPECT_EQ(d.triangles[k].y2, ends[k][1]);
        EXPECT_EQ(d.triangles[k].r, 0xC0);
        EXPECT_EQ(d.triangles[k].a, 64);
    }
    EXPECT_EQ(d.poses[0].visible, 1);
    EXPECT_EQ(d.poses[0].drop, -30.0f);
    EXPECT_EQ(d.poses[1].visible, 0);
    ASSERT_EQ(d.sprites.size(), 1u);
    EXPECT_EQ(d.sprites[0].image, 23u);
    EXPECT_EQ(d.sprites[0].y0, 98.0f);
    EXPECT_EQ(d.sprites[0].y1, 130.0f); // full height
    EXPECT_EQ(d.sprites[0].r, 0x10);
    EXPECT_EQ(d.sprites[0].a, 0x40);
    EXPECT_EQ(d.sprites[0].additive, 1u);
    EXPECT_EQ(d.fade, 0.5f);
    EXPECT_EQ(d.glow, 17u);

    // With every level 0 and no falling letter: the letters' sprites alone.
    f.streakLevels = {};
    f.letters[0].mode = 0;
    draw = tickLogo(f, plainAtlas());
    EXPECT_TRUE(draw.value.triangles.empty());
    EXPECT_EQ(draw.value.sprites.size(), 1u);

    f.streaks[1].group = 6;
    EXPECT_EQ(tickLogo(f, plainAtlas()).error, "a streak names group 6, and the frame has alphas for 6");
    f.streaks.pop_back();
    f.letters[2].spriteCount = 4;
    EXPECT_EQ(tickLogo(f, plainAtlas()).error, "part 2 has 4 sprites, and a part holds 3");
}

TEST(LogoDraw, OverlayPointsAndKinds) {
    view::LogoSprite overlay{10, 240, 192, 0x80808080u, 0};
    auto s = readLogoSprite(overlay, plainAtlas());
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.value.x0, 240.0f);
    EXPECT_EQ(s.value.x1, 400.0f);
    EXPECT_EQ(s.value.y0, 94.0f);
    EXPECT_EQ(s.value.y1, 102.0f);
    overlay.flags = 1;
    EXPECT_EQ(readLogoSprite(overlay, plainAtlas()).value.y1, 110.0f);
    overlay.piece = 11;
    EXPECT_EQ(readLogoSprite(overlay, plainAtlas()).error,
              "the logo's sprite names atlas piece 11, and the atlas has 11");
    // Negative places read as signed.
    EXPECT_EQ(readLogoSprite({0, 0xFFF0, 0, 0, 0}, plainAtlas()).value.x0, -16.0f);

    view::LogoFrame f;
    f.points = {{10.7f, 21.0f, 0x90}, {30.0f, 40.0f, 0xFF}};
    f.level = 200;
    f.overlayShown = 1;
    f.overlay = {10, 240, 192, 0x80808080u, 0};
    f.kind = 2;
    const LogoDraw two = tickLogo(f, plainAtlas()).value;
    f.kind = 3;
    const LogoDraw three = tickLogo(f, plainAtlas()).value;
    ASSERT_EQ(two.points.size(), 2u);
    EXPECT_EQ(two.points[0].y, 10.5f);
    EXPECT_EQ(two.points[0].r, 0x90);
    EXPECT_EQ(two.points[0].a, 128);
    EXPECT_EQ(two.points[0].brightness, 200);
    EXPECT_EQ(two.sprites.size(), 1u);
    EXPECT_EQ(three.points.size(), two.points.size());
    EXPECT_EQ(three.points[1].x, two.points[1].x);
    for (std::uint8_t kind : {0, 4}) {
        f.kind = kind;
        const LogoDraw none = tickLogo(f, plainAtlas()).value;
        EXPECT_TRUE(none.points.empty() && none.sprites.empty() && none.triangles.empty());
    }
}

} // namespace
} // namespace varnel::render
