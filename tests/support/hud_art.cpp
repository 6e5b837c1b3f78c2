/*
 * Builds HUD art and HUD facts from counters and fixed numbers, so equal arguments give equal
 * results. hudArtFixture makes its pictures and fonts with two local helpers, and its sprites,
 * fonts and sign name pictures by index, which ties them to the order the sheets are pushed in.
 * hudFactsFixture fills the facts separately and takes nothing from the art.
 */
#include "support/hud_art.hpp"

namespace varnel::test {

namespace {

assets::RgbaSheet sheet(std::uint32_t width, std::uint32_t height) {
    assets::RgbaSheet s;
    s.width = width;
    s.height = height;
    s.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0x80);
    return s;
}

assets::HudFont font(std::int32_t number, std::int32_t picture) {
    assets::HudFont f;
    f.number = number;
    f.gridX = 4;
    f.gridY = 2;
    f.cellWidth = 16;
    f.cellHeight = 20;
    f.columns = 16;
    // Widths cycle from 6 to 12, so neighbouring glyphs differ and each stays inside the 16-wide
    // cell.
    for (std::size_t k = 0; k < f.glyphWidths.size(); ++k) f.glyphWidths[k] = static_cast<std::uint8_t>(6 + k % 7);
    f.picture = picture;
    return f;
}

} // namespace

assets::RaceHud hudArtFixture(std::int32_t kind) {
    assets::RaceHud hud;
    hud.kind = kind;
    hud.pictures.push_back(sheet(64, 64));
    hud.pictures.push_back(sheet(128, 32));
    hud.pictures.push_back(sheet(32, 32));
    hud.pictures.push_back(sheet(256, 128)); // the fonts' cells
    for (std::uint16_t n = 0; n <= 273; ++n) {
        assets::HudSprite s;
        s.recordWords = {static_cast<std::uint16_t>(n % 7),       static_cast<std::uint16_t>(n % 5),
                         static_cast<std::uint16_t>(2 * (n % 4)), static_cast<std::uint16_t>(n % 3),
                         static_cast<std::uint16_t>(8 + n % 9),   static_cast<std::uint16_t>(6 + n % 5)};
        // The two indices always differ and stay within the first three sheets, never the fonts'
        // one: sprite 4 gets 1 and 2.
        s.unlitPicture = n % 3;
        s.litPicture = (n + 1) % 3;
        hud.sprites.push_back(s);
    }
    // The loop itself never yields a negative index; these two sprites each have one side without
    // a valid picture.
    hud.sprites[5].litPicture = -1;
    hud.sprites[6].unlitPicture = -1;
    hud.needle.lowValue = 10;
    hud.needle.kneeValue = 100;
    hud.needle.slopeBelow = 0.01f;
    hud.needle.slopeMiddle = 0.02f;
    hud.needle.slopeAbove = 0.005f;
    hud.needle.mesh.strips = {{{0, -4, 0, 3}, {0, 4, 0, 3}, {40, -1, 0, 4}, {40, 1, 0, 4}}};
    hud.pointerHub = {500.0f, 380.0f, 16.0f};
    hud.fonts.push_back(font(16, 3));
    hud.fonts.push_back(font(15, 3));
    // Kind 27 ends up with three fonts, other kinds with two.
    if (kind == 27) hud.fonts.push_back(font(18, 3));
    hud.strings = {"FIRST", "SPLIT", "LAP", "BEST", "RACE OVER", "GOAL", "GAIN"};
    hud.rankWord = 2;
    for (std::uint32_t k = 0; k < 94; ++k) {
        const auto c = static_cast<std::int16_t>(k);
        hud.meshText.meshes.push_back(assets::StripMesh{{{{0, 0, 0, 0}, {16, c, 0, 0}, {c, 32, 8, 0}}}});
    }
    // Advances repeat as 40, 48, 56, 64, 72.
    for (std::size_t k = 0; k < hud.meshText.advances.size(); ++k) {
        hud.meshText.advances[k] = 40.0f + static_cast<float>(k % 5) * 8.0f;
    }
    hud.messageTexts.message = "FINAL LAP";
    hud.messageTexts.timeUp = "TIME UP";
    hud.messageTexts.layout = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    hud.countdownGo.text = "GO";
    hud.countdownGo.layout = {0.2f, 0.5f, -1.5f, 0.9f, 0.8f, 2.0f, 0.01f, 0.1f, 320.0f, 0.2f, 0.01f};
    // The words rise throughout: 0, 10, 21 and so on to 189, then 200 where the formula would give
    // 199.
    for (std::uint32_t k = 0; k < 20; ++k) hud.fadeTable.words[k] = k == 19 ? 200 : 10 * k + k / 2;
    for (std::size_t k = 0; k < hud.gaugeLimits.size(); ++k)
        hud.gaugeLimits[k] = 1000 + 100 * static_cast<std::int32_t>(k);
    hud.signPanel = {0, 20, 380, 4, 2, 24, 16};
    hud.signPicture = 2;
    hud.mapMarkers = {40, 300, 8.0f};
    // Every entry is distinct, with a top byte of 0x80: entry 0 is 0x80FF5500, entry 1 is
    // 0x80FE5401.
    for (std::uint32_t k = 0; k < 256; ++k)
        hud.colourTable.push_back(k | ((k ^ 0x55) << 8) | ((255 - k) << 16) | (0x80u << 24));
    return hud;
}

// Both parameters have the same type, so a swapped call still compiles: the first becomes mode,
// the second kind. The value 83456 appears twice and should be changed in both places to keep them
// equal.
sim::HudFacts hudFactsFixture(std::uint32_t raceKind, std::uint32_t hudKind) {
    sim::HudFacts f;
    f.kind = hudKind;
    f.mode = raceKind;
    f.lapsShown = 2;
    f.event1A = 2;
    f.carLap = 2;
    f.laps = 3;
    f.event0B = 100;
    f.event0A = 50;
    f.hubWord576 = 83456;
    f.event2Words = {90000, -1, 83456, 85000, 0, 0, 0};
    return f;
}

} // namespace varnel::test
