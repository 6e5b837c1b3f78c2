#include "mode_band.hpp"

#include "assets/game/release_row.hpp"
#include "support/byte_writer.hpp"
#include "support/hud_builders.hpp"
#include "support/menu_builders.hpp"

#include <algorithm>
#include <cstdlib>

namespace varnel::mkdisc {

namespace {

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 160;
constexpr std::uint32_t kItems = 14;
constexpr std::uint32_t kFrames = 60;
// The opening: the banner opens from the middle, 160 columns wider every 4
// frames, whole from frame 12 on; the frames of one step share their data.
constexpr std::uint32_t kFramesAStep = 4;
constexpr std::uint32_t kSteps = 4;

constexpr std::uint32_t kShades = 31; // the stripes' and the gradient's brightness
constexpr std::uint32_t kLevels = 8;  // the letters' coverage

struct Colour {
    std::uint8_t r, g, b;
};
constexpr Colour kItemColours[kItems] = {
    {200, 64, 40}, {70, 110, 170}, {60, 150, 80},  {200, 160, 40}, {130, 70, 170}, {40, 150, 150}, {150, 90, 60},
    {180, 30, 60}, {220, 120, 30}, {40, 170, 210}, {80, 80, 90},   {90, 170, 60},  {210, 150, 20}, {190, 50, 160},
};

// Palette entry 1 + shade x 8 + level: the item's colour at the shade's
// brightness, mixed toward white by the level; entry 0 is transparent.
// Stored in the console's order (bits 3 and 4 of the index exchanged), alpha
// 0x80 opaque.
std::vector<std::uint8_t> palette(Colour c) {
    std::vector<std::uint32_t> words(256, 0);
    for (std::uint32_t shade = 0; shade < kShades; ++shade)
        for (std::uint32_t level = 0; level < kLevels; ++level) {
            const std::uint32_t index = 1 + shade * kLevels + level;
            const auto channel = [&](std::uint8_t v) {
                const std::uint32_t lit = v * (8 + shade) / (8 + kShades - 1);
                return lit + (255 - lit) * level / (kLevels - 1);
            };
            const std::uint32_t word = channel(c.r) | channel(c.g) << 8 | channel(c.b) << 16 | 0x80u << 24;
            const std::uint32_t stored = (index & ~0x18u) | (index & 0x08u) << 1 | (index & 0x10u) >> 1;
            words[stored] = word;
        }
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t w : words)
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
    return bytes;
}

// The whole banner's indices: a brightness that peaks along the middle row,
// brighter stripes leaning right, and the name's coverage over them.
std::vector<std::uint8_t> banner(const Page& letters) {
    std::vector<std::uint8_t> indices(std::size_t{kWidth} * kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const std::uint32_t fromMiddle = static_cast<std::uint32_t>(std::abs(static_cast<int>(2 * y + 1) - 160));
            std::uint32_t shade = 4 + 16 * (160 - fromMiddle) / 160;
            if ((x + 2 * kHeight - 2 * y) % 96 < 28) shade += 10;
            const std::uint32_t coverage = letters.texels[std::size_t{y} * kWidth + x];
            const std::uint32_t level = (coverage * (kLevels - 1) + 127) / 255;
            indices[std::size_t{y} * kWidth + x] = static_cast<std::uint8_t>(1 + shade * kLevels + level);
        }
    return indices;
}

void runs(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& values) {
    for (std::size_t i = 0; i < values.size();) {
        std::size_t n = 1;
        while (n < 256 && i + n < values.size() && values[i + n] == values[i]) ++n;
        out.push_back(values[i]);
        out.push_back(static_cast<std::uint8_t>(n - 1));
        i += n;
    }
}

// Step s of the opening: the columns within 80 x (s + 1) of the middle, the
// others transparent; the last step is the whole banner.
std::vector<std::uint8_t> frameData(const std::vector<std::uint8_t>& whole, std::uint32_t step,
                                    const std::vector<std::uint8_t>& colours) {
    std::vector<std::uint8_t> indices = whole;
    if (step + 1 < kSteps) {
        const std::uint32_t half = 80 * (step + 1);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x)
                if (x + half < kWidth / 2 || x >= kWidth / 2 + half) indices[std::size_t{y} * kWidth + x] = 0;
    }
    std::vector<std::uint8_t> out;
    runs(out, indices);
    runs(out, colours);
    return out;
}

} // namespace

const std::array<const char*, 14>& modeBandNames() {
    static const std::array<const char*, 14> names = {
        "RACE",   "FACTORY",      "GARAGE",       "RECORDS",    "CARD",      "OPTIONS",   "BACK",
        "SERIES", "HEAD TO HEAD", "AGAINST TIME", "EMPTY SLOT", "OPEN ROAD", "ENDURANCE", "SURVIVAL",
    };
    return names;
}

void addModeBandPictures(varnel::test::SyntheticDisc& disc, Face& face) {
    const assets::ReleaseRow& row = disc.row();
    std::vector<std::vector<std::uint8_t>> sections(3 + kItems, std::vector<std::uint8_t>(8, 0));
    for (std::uint32_t item = 0; item < kItems; ++item) {
        Page letters(kWidth, kHeight);
        drawCentredIn(face, letters, modeBandNames()[item], 0, 16, kWidth, 128, 84);
        const std::vector<std::uint8_t> whole = banner(letters);
        const std::vector<std::uint8_t> colours = palette(kItemColours[item]);
        std::vector<std::uint8_t> section(4 + 4 * kFrames, 0);
        std::array<std::uint32_t, kSteps> at{};
        for (std::uint32_t step = 0; step < kSteps; ++step) {
            at[step] = static_cast<std::uint32_t>(section.size());
            const std::vector<std::uint8_t> data = frameData(whole, step, colours);
            section.insert(section.end(), data.begin(), data.end());
        }
        for (std::uint32_t f = 0; f < kFrames; ++f)
            test::set32(section, 4 + 4 * f, at[std::min(f / kFramesAStep, kSteps - 1)]);
        sections[3 + item] = std::move(section);
    }
    disc.setEntry(row.modePictureEntry, test::hud::pack(sections));
    // The band sprite's rectangle words: at the sprite's place, 640 x 160.
    const test::menu::SyntheticMenusLayout layout = test::menu::syntheticMenusLayout();
    disc.putBytes(row.menuSpriteTable + 24 * row.droppedCellsSprite,
                  test::hud::textureRecord(layout.menus.tex0(), {1, 1, 0, 0, kWidth, kHeight}));
}

} // namespace varnel::mkdisc
