#include "support/menu_exe_factory.hpp"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::test::menu {

namespace {

// Each text with the size of its slot; a text must leave its slot's NUL.
void putFactoryText(SyntheticDisc& disc, std::uint32_t address, std::uint32_t size, const std::string& text) {
    if (text.size() + 1 > size) throw std::logic_error("the factory text '" + text + "' is longer than its slot");
    disc.putString(address, text);
}
void putFactoryRows(SyntheticDisc& disc, std::uint32_t first, std::uint32_t stride,
                    const std::vector<std::string>& texts) {
    for (std::uint32_t i = 0; i < texts.size(); ++i) putFactoryText(disc, first + stride * i, stride, texts[i]);
}

// The schemes of the second and third variants (the first variant's rows
// are the career's own defaults): four colours of red, green and blue each.
constexpr std::array<std::array<std::uint8_t, 12>, 8> kVariantSchemes = {{
    {200, 40, 40, 240, 240, 240, 40, 40, 40, 200, 200, 40},
    {40, 90, 200, 240, 200, 40, 240, 240, 240, 40, 40, 90},
    {40, 160, 60, 240, 240, 240, 20, 60, 20, 160, 200, 160},
    {240, 140, 20, 30, 30, 30, 240, 240, 240, 140, 60, 20},
    {150, 20, 150, 240, 240, 240, 60, 20, 60, 200, 150, 200},
    {20, 200, 200, 20, 40, 60, 240, 240, 240, 20, 100, 100},
    {200, 200, 200, 200, 40, 40, 60, 60, 60, 240, 240, 240},
    {90, 60, 30, 220, 180, 120, 30, 20, 10, 180, 140, 90},
}};

// The palette's sixteen colours, column by column.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kPalette = {{
    {220, 30, 30},
    {240, 120, 30},
    {240, 220, 30},
    {120, 40, 20},
    {30, 180, 60},
    {30, 220, 200},
    {20, 80, 40},
    {160, 220, 60},
    {30, 60, 220},
    {120, 60, 220},
    {20, 20, 80},
    {80, 160, 240},
    {240, 240, 240},
    {160, 160, 160},
    {80, 80, 80},
    {20, 20, 20},
}};

} // namespace

void addSyntheticFactoryExe(SyntheticDisc& disc) {
    // The menu: ids 0..3 in order and their count; id 0 opens the name
    // entry, 1 the colour scheme (the customisation once the career has an
    // extra variant), 2 the number, 3 leads back to the carousel.
    disc.putWords(0x32ED10, {0, 1, 2, 3, 4});
    disc.putWords(0x32F058, {1, 3, 4, 0, 0});
    putFactoryText(disc, 0x32ED28, 16, "FACTORY");
    putFactoryRows(disc, 0x32EC60, 16, {"TEAM NAME", "YOUR CAR", "NUMBER", "BACK"});
    putFactoryRows(disc, 0x32ECA0, 28,
                   {"RENAME THE TEAM", "PAINT AND FIT YOUR CAR", "THE NUMBER ON THE CAR", "BACK TO THE CAREER"});
    putFactoryText(disc, 0x3342B0, 8, "%s");

    // The number page, its caption in the letter meshes and the two drums:
    // a digit a tenth of a turn from the next, rolled by a tenth of a turn.
    putFactoryText(disc, 0x3303B0, 16, "CAR NUMBER");
    putFactoryText(disc, 0x3349D0, 8, "NUMBER");
    putFactoryText(disc, 0x3349D8, 8, "NO.");
    constexpr float kTenth = 0.62831853f;
    for (const std::uint32_t at : {0x333A8Cu, 0x333A94u}) {
        disc.putFloat(at, kTenth);
        disc.putFloat(at + 4, 1.0f);
    }
    disc.putFloat(0x333A9C, 2.0f);
    disc.putFloat(0x333AAC, 2.0f);
    for (const std::uint32_t at : {0x333AA0u, 0x333AB0u}) {
        disc.putFloat(at, -2.0f * kTenth);
        disc.putFloat(at + 4, -kTenth);
        disc.putFloat(at + 8, kTenth);
    }
    for (const char c : std::string(" .")) disc.putFloat(0x3090B0 + 4 * static_cast<std::uint32_t>(c), 10.0f);

    // The customisation's header, items, titles and names.
    putFactoryText(disc, 0x3342C8, 8, "WORKS");
    putFactoryText(disc, 0x3342D0, 8, "PAINT");
    putFactoryText(disc, 0x32EDA0, 16, "SET");
    putFactoryRows(disc, 0x32ED78, 12, {"STOCK", "SPORT", "RACE"});
    putFactoryText(disc, 0x3342D8, 8, "%c");
    putFactoryText(disc, 0x32ED38, 16, "BODY");
    putFactoryText(disc, 0x32ED48, 16, "TRIM %d");
    putFactoryText(disc, 0x3342B8, 8, "PICK");
    putFactoryRows(disc, 0x32ED58, 8, {"RED", "GREEN", "BLUE", "ALL"});
    putFactoryText(disc, 0x3342C0, 8, "%d");
    putFactoryRows(disc, 0x32EDB0, 15,
                   {"VARIANT", "COLOURS", "COLOUR SET", "SCHEME", "CAR", "WHEELS", "UNDO CHANGES", "DISCARD", "DONE"});
    putFactoryRows(disc, 0x32EE38, 15, {"STOCK", "SPORT", "RACE"});
    putFactoryRows(disc, 0x32EE68, 15, {"SCHEME A", "SCHEME B", "SCHEME C", "SCHEME D"});
    putFactoryRows(disc, 0x32EEA8, 15, {"SET A", "SET B", "SET C"});
    putFactoryRows(disc, 0x32EED8, 15, {"STANDARD", "WIDE", "LIGHT"});
    putFactoryRows(disc, 0x32EF08, 15, {"FINE ADJUST", "PALETTE"});
    putFactoryText(disc, 0x32EF28, 16, "VARIANT");
    putFactoryText(disc, 0x32EF38, 16, "COLOURS");
    putFactoryText(disc, 0x32EF48, 24, "COLOUR SET");
    putFactoryText(disc, 0x32EF60, 24, "COLOUR SCHEME");
    putFactoryText(disc, 0x32EF78, 16, "CAR");
    putFactoryText(disc, 0x32EF88, 16, "WHEELS");
    putFactoryText(disc, 0x32EFD8, 16, "LOADING %c");
    putFactoryText(disc, 0x3342F0, 8, "-+*+");

    for (std::uint32_t v = 0; v < kVariantSchemes.size(); ++v)
        for (std::uint32_t b = 0; b < 12; ++b) disc.put8(0x305628 + 12 * v + b, kVariantSchemes[v][b]);
    for (std::uint32_t i = 0; i < kPalette.size(); ++i)
        for (std::uint32_t k = 0; k < 3; ++k) disc.put32(0x30C0E0 + 12 * i + 4 * k, kPalette[i][k]);

    // The header's letters, the turntable's turn (half a degree a frame,
    // once round) and the camera: it looks along its pitch at a point 100
    // ahead, at the height given less 10, so at height 0 it looks at the
    // car's height (-10); the pitch is negative, so it looks down from
    // above (y grows downwards); it stands 4 (16 once its slide is done)
    // to the left, so the car stands right of the middle, clear of the
    // item list.
    disc.putFloat(0x333820, 1.0f);
    for (const std::uint32_t at : {0x333824u, 0x333830u}) {
        disc.putFloat(at, 0.0174533f);
        disc.putFloat(at + 4, 3.14159265f);
        disc.putFloat(at + 8, 6.2831853f);
    }
    disc.putFloat(0x33383C, -4.0f);
    disc.putFloat(0x30C1A0, -0.3f);
    disc.putFloat(0x30C1A8, 0.0f);
}

} // namespace varnel::test::menu
