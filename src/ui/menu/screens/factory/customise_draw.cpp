// The car customisation's drawing: the header, the page with its title,
// items and cursor, the turntable for the menus' 3D scene, the part list,
// the palette, the fine-adjust panel and the colour sets.
#include "core/maths.hpp"
#include "ui/menu/screens/factory/factory.hpp"
#include "ui/menu/screens/garage/garage.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/select_backdrop.hpp"

#include <bit>

namespace varnel::ui::menu::screens {
namespace {

constexpr std::uint32_t kCarNames = 0x304B90;
constexpr std::uint32_t kItemFormat = 0x3342B0;
constexpr std::int32_t kCdVeilBlock = 0x1D6AD00;
// Sixteen colours of three words each, 192 bytes in all, stored column by column for
// drawPaletteGrid.
constexpr std::uint32_t kCdPalette = 0x30C0E0;

constexpr std::uint32_t kCdHeaderSite = 0x2C5300;
constexpr std::uint32_t kCdHeaderWidthSite = 0x2C5304;
constexpr std::uint32_t kCdSwatchSite = 0x2C5308;
constexpr std::uint32_t kCdRuleSite = 0x2C530C;
constexpr std::uint32_t kCdTitleSite = 0x2C5310;
constexpr std::uint32_t kCdItemSite = 0x2C5314;
constexpr std::uint32_t kCdCursorSite = 0x2C5318;
constexpr std::uint32_t kCdEaseSite = 0x2C531C;
constexpr std::uint32_t kCdWordSite = 0x2C5320;
constexpr std::uint32_t kCdMarkerSite = 0x2C5324;
constexpr std::uint32_t kCdBandSite = 0x2C5328;
constexpr std::uint32_t kCdScanSite = 0x2C532C;
constexpr std::uint32_t kCdTurnSite = 0x2C5330;
constexpr std::uint32_t kCdPartSite = 0x2C5334;
constexpr std::uint32_t kCdPanelSite = 0x2C5338;
constexpr std::uint32_t kCdLettersSite = 0x2C533C;

// Each page's item list: its first item, count (0: from the career or the
// owned cars), first row, row step and title.
struct PageItems {
    std::uint32_t items;
    std::int32_t count;
    std::int32_t first;
    std::int32_t step;
    std::uint32_t title;
};
// The index is the page type. Type 0 has no title because titles are drawn for types 1 to 6 only,
// and type 5 has no item address because its texts are the owned cars' names.
constexpr std::array<PageItems, 7> kPageItems = {{
    {0x32EDB0, 9, 66, 24, 0},
    {0x32EE38, 0, 100, 30, 0x32EF28},
    {0x32EF08, 2, 95, 26, 0x32EF38},
    {0x32EEA8, 3, 114, 46, 0x32EF48},
    {0x32EE68, 4, 100, 30, 0x32EF60},
    {0, 0, 80, 21, 0x32EF78},
    {0x32EED8, 3, 100, 30, 0x32EF88},
}};

// Services and career must both be set before any drawing here starts: nothing below tests them,
// while factory() does so before it picks a state.
const career::CareerRecord& careerShown(const kit::Kit& kit) { return *kit.services->career; }

// A career colour as the screen shows it: its bytes halved, alpha 0x80.
std::uint32_t shownColour(const std::array<std::uint8_t, 3>& c) {
    // Adding 0x8000 before the shift by 16 puts 0x80 in the top byte. Bytes 200, 100, 50 become
    // 100, 50, 25, which gives 0x80193264.
    return (static_cast<std::uint32_t>(c[2] / 2) + 0x8000u) << 16 | static_cast<std::uint32_t>(c[1] / 2) << 8 |
           static_cast<std::uint32_t>(c[0] / 2);
}
// Both indices are folded into range, the set modulo 3 and the part to its low two bits, so a part
// of -1 reads part 3 and not memory before the array.
const std::array<std::uint8_t, 3>& partColour(const career::CareerRecord& r, std::size_t set, std::int32_t part) {
    return r.colourSets[set % 3][static_cast<std::size_t>(part) & 3u];
}
// The stored set is read as an unsigned byte before the modulo, so the index stays within 0 to 2
// even if the field holds a negative value.
std::size_t shownSet(const career::CareerRecord& r) { return static_cast<std::uint8_t>(r.colourSet) % 3u; }

// Names sit 24 bytes apart, so code 2 is 48 bytes past the first. The result is an address in the
// game's data, not a pointer.
std::uint32_t carName(std::int32_t code) {
    return static_cast<std::uint32_t>(wrapAdd(static_cast<std::int32_t>(kCarNames), wrapMul(24, code)));
}

// The point x, y places the right-hand sprite. The frame begins 15 to its left and 3 above, so a
// caller must leave that room when it spaces swatches; the ones here are 27 apart.
void drawSwatch(kit::Kit& kit, std::int32_t x, std::int32_t y, std::uint32_t colour) {
    kit.drawSprite(kCdSwatchSite, 91, x - 15, y - 3, kMask, 1, colourOf(kit, 251));
    kit.drawSpriteVariant(kCdSwatchSite, 85, x - 14, y, 14, colour);
    kit.drawSprite(kCdSwatchSite, 89, x, y, kMask, 1, colour);
}

// The five lines of a cursor box.
void drawBoxLines(kit::Kit& kit, std::uint32_t site, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                  std::int32_t y1) {
    const std::uint32_t c = colourOf(kit, 243);
    kit.drawLine(site, x0, y0, x1, y0, c, c, kMask);
    kit.drawLine(site, x1, y0, x1, y1, c, c, kMask);
    kit.drawLine(site, x1, y1, x0, y1, c, c, kMask);
    kit.drawLine(site, x0, y1, x0, y0, c, c, kMask);
    // After the four edges close the box, this one-pixel line goes over the start of the top edge
    // again at the corner x0, y0.
    kit.drawLine(site, x0, y0, x0 + 1, y0, c, c, kMask);
}

// The length is fixed at 18, so movements driven by the same counter stay in step;
// turntableCommands compares word 9 with the same 18.
std::int32_t easeWhole(kit::Kit& kit, std::int32_t t, std::int32_t scale) {
    return whole(kit.ease(kCdEaseSite, t, 18, scale));
}

} // namespace

// Maps byte 20 to 0, 110 to 50 and 200 to 100. There is no clamp, so bytes outside 20 to 200 leave
// the percent range: 0 gives -11 and 255 gives 130. The division drops the fraction towards zero.
std::int32_t componentPercent(std::int32_t byte) { return wrapSub(wrapMul(byte, 100), 2000) / 180; }

void drawCustomiseHeader(kit::Kit& kit, std::int32_t carCode) {
    const career::CareerRecord& r = careerShown(kit);
    const std::uint32_t white = colourOf(kit, 251);
    kit.drawLetters(kCdLettersSite, 0x3342C8, 0xB300, 24.0f, 34.0f, kit.exeFloat(0x333820), 0);
    const std::uint32_t name = formatWithText(kit, kItemFormat, carName(carCode));
    // The width is measured on the formatted name in the same font 6 it is drawn with; measuring
    // another text or font would put it off centre.
    kit.drawText(kCdHeaderSite, 6, centredOn(210, kit.textWidth(kCdHeaderWidthSite, 6, name)), 17, name, white);
    for (std::int32_t i = 0; i < 4; ++i) drawSwatch(kit, 293 + 27 * i, 13, shownColour(partColour(r, shownSet(r), i)));
    kit.drawText(kCdHeaderSite, 5, 388, 10, 0x3342D0, white);
    // The mode's texts are 12 bytes apart, and the reference carries both an offset plus one and
    // the address. Mode 2 gives 25 and 0x32ED90.
    const std::int32_t variant = r.colourMode;
    kit.drawText(kCdHeaderSite, 0, 406, 24,
                 kit::stringReference(static_cast<std::uint32_t>(12 * variant + 1),
                                      static_cast<std::uint32_t>(0x32ED78 + 12 * variant)),
                 white);
    kit.drawText(kCdHeaderSite, 6, 534, 10, 0x32EDA0, white);
    kit.drawText(kCdHeaderSite, 0, 572, 24,
                 formatWithNumber(kit, 0x3342D8, 65 + static_cast<std::uint8_t>(r.colourSet)), white);
    const std::uint32_t rule = colourOf(kit, 243);
    for (const std::int32_t y : {39, 43, 47}) kit.drawLine(kCdRuleSite, 0, y, 640, y, rule, rule, kMask);
}

void drawCustomisePage(kit::Kit& kit, std::int32_t type) {
    MenuWork& w = *kit.work;
    const career::CareerRecord& r = careerShown(kit);
    const OwnedCars owned = ownedCarList(kit);
    // Both counters advance once per call, so the page must be drawn once a frame. Word 7 drives
    // the cursor's opening and word 8 the turntable's angle.
    w.word(7) += 1;
    w.word(8) += 1;
    // A type outside 0 to 6 borrows page 0's rows, but the test below still keeps it from drawing
    // a title.
    const PageItems& page = kPageItems[static_cast<std::size_t>(type >= 0 && type <= 6 ? type : 0)];
    if (type >= 1 && type <= 6) {
        const std::int32_t width = kit.textWidth(kCdTitleSite, 0, page.title);
        kit.drawTextTwice(kCdTitleSite, 0, centredOn(320, width), 60, page.title, colourOf(kit, 251),
                          colourOf(kit, 246));
    }
    std::int32_t count = page.count;
    if (type == 1) count = r.carWonKind + 1;
    if (type == 5) count = owned.count;
    // Fixed items are 15 bytes apart. For owned cars the index is taken modulo 18, so a selection
    // outside the list still reads a code inside the array.
    const auto itemText = [&](std::int32_t i) {
        const std::uint32_t item =
            type == 5 ? carName(owned.codes[static_cast<std::size_t>(i) % 18])
                      : static_cast<std::uint32_t>(wrapAdd(static_cast<std::int32_t>(page.items), wrapMul(15, i)));
        return formatWithText(kit, kItemFormat, item);
    };
    const std::int32_t selected = wordOf(kit, 12);
    std::uint32_t selectedText = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t text = itemText(i);
        if (i == selected) selectedText = text;
        std::int32_t colour = i == selected ? 248 : 251;
        // This comes after the choice of highlight on purpose: with carWonKind 1, rows after the
        // first take word 247 even when one of them is selected.
        if (type == 3 && r.carWonKind == 1 && i > 0) colour = 247;
        kit.drawTextTwice(kCdItemSite, 6, 46, page.first + i * page.step, text, colourOf(kit, colour),
                          colourOf(kit, 246));
    }
    if (type == 3) drawColourSets(kit);
    // The loop finds the text only for a selection inside the list. The cursor needs its width in
    // any case, so for other selections it is formatted here.
    if (selected < 0 || selected >= count) selectedText = itemText(selected);

    const std::int32_t y = wrapAdd(page.first, wrapMul(selected, page.step));
    kit.drawSprite(kCdCursorSite, 95, 14, wrapSub(y, 2), kMask, 1, colourOf(kit, 251));
    // Word 251 is shared by the page's texts, so its value is saved around the cursor's fade. The
    // small sprite above is drawn first and keeps the unfaded colour.
    kit.saveWord(kCdWordSite, 0, 251);
    kit.fadeWord(kCdWordSite, 251, wrapSub(127, easeWhole(kit, wordOf(kit, 7), 127)));
    // The bar grows from the left as word 7 counts. Its middle starts at 35 and is x + 12 long, so
    // the end piece belongs at x + 47: with x at 100, both meet at 147. Change the three offsets
    // together.
    const std::int32_t x = easeWhole(kit, wordOf(kit, 7), kit.textWidth(kCdCursorSite, 6, selectedText));
    kit.drawSpriteVariant(kCdCursorSite, 82, 35, wrapSub(y, 4), wrapAdd(x, 12), colourOf(kit, 251));
    kit.drawSprite(kCdCursorSite, 86, wrapAdd(x, 47), wrapSub(y, 4), kMask, 1, colourOf(kit, 251));
    // Sprites 83 and 87 repeat the bar's shape with the word dimmed on top of its fade; the single
    // restore below undoes both changes.
    dimColourWord(kit, 251, 80);
    kit.drawSpriteVariant(kCdCursorSite, 83, 35, wrapSub(y, 4), wrapAdd(x, 12), colourOf(kit, 251));
    kit.drawSprite(kCdCursorSite, 87, wrapAdd(x, 47), wrapSub(y, 4), kMask, 1, colourOf(kit, 251));
    kit.restoreWord(kCdWordSite, 0, 251);

    kit.recordMarker(kCdMarkerSite, {});
    // Word 25 must be zero for the car to be shown. Word 19, the turntable's angle, is also
    // written only when this call happens.
    if (w.word(25) == 0) turntableCommands(kit);
    kit.drawQuad(kCdBandSite, kCdVeilBlock, 0, 0, 640, 48, 0x80000000u, kMask, 1);

    // Only word 143 is eased in, by word 9; word 142 keeps its value. The loop draws 112 pairs,
    // which puts a line on every even row from 0 to 446, with the two words alternating.
    kit.saveWord(kCdScanSite, 0, 143);
    kit.fadeWord(kCdScanSite, 143, easeWhole(kit, wordOf(kit, 9), 28));
    for (std::int32_t ly = 0; ly <= 444; ly += 4) {
        kit.drawLineFront(kCdScanSite, 0, ly, 640, ly, colourOf(kit, 143), colourOf(kit, 143), 1);
        kit.drawLineFront(kCdScanSite, 0, ly + 2, 640, ly + 2, colourOf(kit, 142), colourOf(kit, 142), 1);
    }
    kit.restoreWord(kCdScanSite, 0, 143);
    kit.recordMarker(kCdMarkerSite, {1, 6, 64, 1, 0, 1, 2, 0});
}

void turntableCommands(kit::Kit& kit) {
    MenuWork& w = *kit.work;
    const career::CareerRecord& r = careerShown(kit);
    // This is an exact match, so 17 and 19 both take the other set of constants. The rate, limit
    // and period must come from the same set, as the angle is wrapped with all three.
    const bool still = w.word(9) == 18;
    const float rate = kit.exeFloat(still ? 0x333824 : 0x333830);
    const float limit = kit.exeFloat(still ? 0x333828 : 0x333834);
    const float period = kit.exeFloat(still ? 0x33382C : 0x333838);
    const float c = wrapTurnAngle(rate * static_cast<float>(wordOf(kit, 8)) * 0.5f, limit, period);

    kit.readWord(kCdTurnSite, 117);
    kit.commandFloats(
        0x901, 0, std::array<std::int32_t, 4>{floatBits(0.0f), floatBits(-2000.0f), floatBits(11.0f), floatBits(0.0f)});
    // The angle is kept as the float's bits, not as a rounded number, so a reader has to cast it
    // back the same way.
    w.word(19) = std::bit_cast<std::uint32_t>(c);
    const float d = kit.ease(kCdTurnSite, wordOf(kit, 9), 18, 12);
    // Three modes share each step of miscB: a miscB of 2 with mode 1 gives 7.
    kit.recordGameCall(kCdTurnSite, 0x22BE78, std::array<std::int32_t, 1>{3 * r.miscB + r.colourMode});
    const float e = kit.exeFloat(0x30C1A0);
    const core::SineCosine sc = core::sinCos(e);
    // Height and depth lie on a circle of radius 100 around depth -2000, turned by e. At e = 0 the
    // sine is 0 and the cosine 1, so the depth is -2100 and the height is the base less 10.
    const float height = kit.exeFloat(0x30C1A8) + 100.0f * sc.sine - 10.0f;
    const float depth = -2000.0f - 100.0f * sc.cosine;
    kit.commandFloats(0x700, 0,
                      std::array<std::int32_t, 6>{floatBits(0.0f), floatBits(e), floatBits(kit.exeFloat(0x33383C) - d),
                                                  floatBits(height), floatBits(depth), floatBits(0.0f)});
    // An entry that isn't found leaves out just the car's own command; the others have already
    // gone out by then.
    const OwnedCar chosen = ownedCarAt(kit, wordOf(kit, 27));
    if (chosen.found) kit.commandFloats(0x903, 0, std::array<std::int32_t, 2>{chosen.car, floatBits(c)});
}

void drawPartList(kit::Kit& kit, std::uint32_t site, std::int32_t part, std::int32_t t) {
    const career::CareerRecord& r = careerShown(kit);
    for (std::int32_t i = 0; i < 4; ++i) {
        const bool chosen = i == part;
        // The chosen row slides up by its own offset to the first row's place: part 2 starts at 48
        // and ends at 48 - 48 = 0. Other rows stay where they are and fade.
        const std::int32_t d = chosen ? easeWhole(kit, t, wrapMul(-24, part)) : 0;
        if (!chosen) {
            // Saving and restoring inside the row keeps one row's fade from adding to the next and
            // leaves the chosen row's words alone.
            kit.saveWord(kCdPartSite, 0, 251);
            kit.saveWord(kCdPartSite, 1, 246);
            const std::int32_t fade = easeWhole(kit, t, 127);
            kit.fadeWord(kCdPartSite, 251, fade);
            kit.fadeWord(kCdPartSite, 246, fade);
        }
        // The first part has a text without a number; the others are numbered 2 to 4.
        const std::uint32_t text = i == 0 ? formatAlone(kit, 0x32ED38) : formatWithNumber(kit, 0x32ED48, i + 1);
        const std::int32_t y = wrapAdd(d, 24 * i);
        kit.drawTextTwice(kCdPartSite, 6, 50, wrapAdd(y, 146), text, colourOf(kit, chosen ? 248 : 251),
                          colourOf(kit, 246));
        kit.drawSprite(kCdPartSite, 90, 138, wrapAdd(y, 144), kMask, 1, colourOf(kit, 251));
        // The chosen row passes time 0, so its alpha doesn't follow t, while the others lose
        // theirs. The mask below removes shownColour's own 0x80 so that this alpha can take its
        // place.
        const std::int32_t alpha = wrapSub(128, easeWhole(kit, chosen ? 0 : t, 128));
        kit.drawSprite(kCdPartSite, 95, 138, wrapAdd(y, 144), kMask, 1,
                       withAlpha(alpha, shownColour(partColour(r, shownSet(r), i)) & 0xFFFFFFu));
        if (!chosen) {
            kit.restoreWord(kCdPartSite, 0, 251);
            kit.restoreWord(kCdPartSite, 1, 246);
        }
    }
    // Same offset as the chosen row's, worked out again so that the pointer and the label travel
    // with it.
    const std::int32_t y = wrapAdd(easeWhole(kit, t, wrapMul(-24, part)), wrapMul(24, part));
    kit.drawSprite(kCdPartSite, 92, 36, wrapAdd(y, 148), kMask, 1, colourOf(kit, 251));
    kit.saveWord(kCdPartSite, 0, 251);
    kit.saveWord(kCdPartSite, 1, 246);
    const std::int32_t fade = easeWhole(kit, t, 127);
    kit.fadeWord(kCdPartSite, 251, fade);
    kit.fadeWord(kCdPartSite, 246, fade);
    kit.drawTextTwice(kCdPartSite, 5, 158, wrapAdd(y, 147), 0x3342B8, colourOf(kit, 251), colourOf(kit, 246));
    kit.restoreWord(kCdPartSite, 0, 251);
    // The caller's site serves this last restore alone; the rest of the list goes under
    // kCdPartSite.
    kit.restoreWord(site, 1, 246);
}

// Leaves both words faded, so the caller must restore 246 from slot 0 and 243 from slot 1 once its
// panel is drawn. The fade amount falls as word 9's ease rises.
void fadePanelWords(kit::Kit& kit, std::uint32_t site) {
    const std::int32_t step = wrapSub(127, easeWhole(kit, wordOf(kit, 9), 127));
    kit.saveWord(site, 0, 246);
    kit.saveWord(site, 1, 243);
    kit.fadeWord(site, 246, step);
    kit.fadeWord(site, 243, step);
}

void drawPaletteGrid(kit::Kit& kit, std::uint32_t site, std::int32_t column, std::int32_t row) {
    fadePanelWords(kit, kCdPanelSite);
    // The box encloses the cell's first quad: column 2, row 1 gives 222 to 251 by 168 to 194,
    // around a quad that starts at 225, 172. The steps of 32 and 30 must match the loop's.
    drawBoxLines(kit, kCdPanelSite, wrapAdd(158, wrapMul(32, column)), wrapAdd(138, wrapMul(30, row)),
                 wrapAdd(187, wrapMul(32, column)), wrapAdd(164, wrapMul(30, row)));
    for (std::uint32_t c = 0; c < 4; ++c) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            // The column is the outer index: column 2, row 1 is entry 9, which starts 108 bytes
            // in.
            const std::uint32_t at = kCdPalette + 12 * (4 * c + k);
            // Each component is the byte of its word, as the part's colour
            // takes it: the cell shows the colour the car gets. Each cell
            // eases its own alpha.
            const auto alpha = static_cast<std::uint32_t>(easeWhole(kit, wordOf(kit, 9), 128));
            const std::uint32_t colour =
                kit.exeByte(at) | kit.exeByte(at + 4) << 8 | kit.exeByte(at + 8) << 16 | alpha << 24;
            const auto x = static_cast<std::int32_t>(165 + 32 * c);
            const auto y = static_cast<std::int32_t>(147 + 30 * k);
            kit.drawQuad(kCdPanelSite, kCdVeilBlock, x - 4, y - 5, 23, 21, colour, kMask, 1);
            kit.drawQuad(kCdPanelSite, kCdVeilBlock, x, y, 23, 21, colourOf(kit, 246), kMask, 1);
        }
    }
    kit.restoreWord(kCdPanelSite, 0, 246);
    kit.restoreWord(site, 1, 243);
}

void drawAdjustPanel(kit::Kit& kit, std::int32_t part, std::int32_t component) {
    const career::CareerRecord& r = careerShown(kit);
    fadePanelWords(kit, kCdPanelSite);
    // Component 3 is valid here and puts the box on the fourth row, the mean of the three.
    const std::int32_t row = wrapMul(30, component);
    drawBoxLines(kit, kCdPanelSite, 168, wrapAdd(138, row), 197, wrapAdd(164, row));
    kit.drawText(kCdPanelSite, 5, 206, wrapAdd(row, 142),
                 static_cast<std::uint32_t>(wrapAdd(0x32ED58, wrapMul(8, component))),
                 colourOf(kit, wrapAdd(167, component)));
    kit.drawArrow(kCdPanelSite, 216, wrapAdd(row, 161), 6, 2, colourOf(kit, 243));
    kit.drawArrow(kCdPanelSite, 275, wrapAdd(row, 161), 6, 3, colourOf(kit, 243));

    const std::array<std::uint8_t, 3>& v = partColour(r, shownSet(r), part);
    // Each row's colour quad and the preview ease their own alpha.
    for (std::int32_t i = 0; i < 4; ++i) {
        std::int32_t percent = 0;
        std::uint32_t colour = 0;
        if (i < 3) {
            percent = componentPercent(v[static_cast<std::size_t>(i)]);
            // A row shows its component alone, with the full byte in its own channel; the preview
            // further down uses the halved colour.
            colour = static_cast<std::uint32_t>(v[static_cast<std::size_t>(i)]) << (8 * i);
        } else {
            // The percent is the mean of three already rounded percents, and the grey comes from
            // the mean byte. Bytes 200, 110, 20 give 100, 50, 0, so 50, and a grey of 110.
            percent = (componentPercent(v[0]) + componentPercent(v[1]) + componentPercent(v[2])) / 3;
            const std::uint32_t mean = (v[0] + v[1] + v[2]) / 3u;
            colour = mean | mean << 8 | mean << 16;
        }
        const std::int32_t alpha = easeWhole(kit, wordOf(kit, 9), 128);
        kit.drawQuad(kCdPanelSite, kCdVeilBlock, 171, 30 * i + 142, 23, 21, withAlpha(alpha, colour), kMask, 1);
        kit.drawQuad(kCdPanelSite, kCdVeilBlock, 175, 30 * i + 147, 23, 21, colourOf(kit, 246), kMask, 1);
        const std::uint32_t text = formatWithNumber(kit, 0x3342C0, percent);
        // Subtracting the width makes the numbers end at x = 270 whatever their digits.
        kit.drawText(kCdPanelSite, 6, wrapSub(270, kit.textWidth(kCdPanelSite, 6, text)), 30 * i + 157, text,
                     colourOf(kit, i == component ? 248 : 251));
    }
    kit.restoreWord(kCdPanelSite, 0, 246);
    kit.restoreWord(kCdPanelSite, 1, 243);
    kit.recordGameCall(kCdPanelSite, 0x24C0D0, std::array<std::int32_t, 3>{wordOf(kit, 32), 3, 45840});
    kit.commandFloats(
        0x501, 0,
        std::array<std::int32_t, 6>{3, 45840, floatBits(98.0f), floatBits(210.0f), floatBits(0.5f), wordOf(kit, 381)});
    const std::int32_t alpha = easeWhole(kit, wordOf(kit, 9), 128);
    // One array feeds both the recorded call and the command, which keeps the two in agreement.
    // Its first two values repeat the position 98, 210 given as floats above.
    const std::array<std::int32_t, 4> preview = {98, 210, 46, asInt(withAlpha(alpha, shownColour(v) & 0xFFFFFFu))};
    kit.recordGameCall(kCdPanelSite, 0x259B18, preview);
    kit.commandFloats(0xA02, 0, preview);
}

void drawColourSets(kit::Kit& kit) {
    const career::CareerRecord& r = careerShown(kit);
    for (std::size_t s = 0; s < 3; ++s) {
        // These rows follow page 3 of kPageItems, which starts at 114 with the same step of 46, so
        // each set's swatches sit 23 below its title: 137, 183, 229.
        const auto y = static_cast<std::int32_t>(137 + 46 * s);
        for (std::int32_t i = 0; i < 4; ++i) drawSwatch(kit, 109 + 27 * i, y, shownColour(partColour(r, s, i)));
    }
}

} // namespace varnel::ui::menu::screens
