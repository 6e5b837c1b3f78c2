// The HUD's compiler and art calls: each call of a view's list becomes quads
// and triangles (pictures cut from the art's sheets, flat boxes, the gauge,
// map markers, text, the needle, mesh text, posed text and the countdown's
// arc), moved by its anchor; the finished layer is drawn last call first.
#include "render/frame/hud.hpp"

#include "core/maths.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

namespace varnel::render {

namespace {

using core::consoleWord;

// Turns a call list into the quads and triangles of a layer. compileHudList walks the list from
// its end, hudArtCall picks the drawing helper by the call's type, and the records that helper
// appended are then moved by the call's anchor and reversed in place. The helpers share one
// HudCompile: they append to its layer, look colours up through its cache and report failure by
// setting its error, which the loop tests after each call. They draw for a canvas 640 wide and
// leave the real width to the anchor step.
constexpr float kMinWidth = 640.0f;
constexpr float kMaxWidth = 3200.0f;
// Mesh text and the arc are dimmed by 128/255.
constexpr float kMeshDim = 0.5019608f;

// Serves the codes that hudColourOf does not take from the art's table. Channels may exceed 1, as
// code 111 does with 222 / 128 = 1.73, because no clamp is applied here; an unlisted code gives
// near white.
HudRgba fixedColour(std::uint32_t code) {
    switch (code) {
        case 109:
            return {0.0f, 0.0f, 0.0f, 1.0f};
        case 110:
            return {127.0f / 128.0f, 127.0f / 128.0f, 127.0f / 128.0f, 1.0f};
        case 111:
            return {222.0f / 128.0f, 222.0f / 128.0f, 222.0f / 128.0f, 1.0f};
        case 226:
            return {0.8f, 0.12f, 0.04f, 1.0f};
        case 227:
            return {240.0f / 128.0f, 238.0f / 128.0f, 238.0f / 128.0f, 1.0f};
        case 230:
            return {1.0f, 0.55f, 0.2f, 1.0f};
        case 232:
            return {0.94f, 0.7f, 0.0f, 1.0f};
        case 233:
            return {0.0f, 24.0f / 128.0f, 122.0f / 128.0f, 1.0f};
        case 234:
            return {0.95f, 0.15f, 0.1f, 1.0f};
        case 235:
            return {120.0f / 128.0f, 119.0f / 128.0f, 119.0f / 128.0f, 1.0f};
        case 236:
            return {0.0f, 0.9f, 0.0f, 1.0f};
        default:
            return {0.95f, 0.95f, 0.95f, 1.0f};
    }
}

// Lists the codes whose colour the art decides. None of them has a case in fixedColour, so one
// that lies beyond a short table ends in that function's default.
bool tableCode(std::uint32_t code) {
    return (code >= 208 && code <= 212) || (code >= 220 && code <= 223) || code == 237 || code == 246;
}

// A byte of 128 is full strength: 64 gives 0.5, while 200 would give 1.56 and is held at 1.
float byteChannel(std::uint32_t word, int shift) {
    return std::min(static_cast<float>((word >> shift) & 0xFFu) / 128.0f, 1.0f);
}

void setColour(float* out, const HudRgba& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Alpha is left alone, so the result is darker but no more transparent.
HudRgba dimmed(HudRgba c) {
    c.r *= kMeshDim;
    c.g *= kMeshDim;
    c.b *= kMeshDim;
    return c;
}

// std::reverse of the records from `first` on: both records of a pair are
// read before either is written, so nothing is read back from a temporary.
template <class T> void reverseRecords(std::vector<T>& records, std::size_t first) {
    // Copying records as raw bytes is defined only for trivially copyable types.
    static_assert(std::is_trivially_copyable_v<T>);
    // The test also covers an empty vector, where size() - 1 below would wrap around.
    if (records.size() <= first + 1) return;
    T* low = records.data() + first;
    T* high = records.data() + records.size() - 1;
    // The pointers close in from both ends: five records swap 0 with 4 and 1 with 3, and the
    // middle one stays.
    for (; low < high; ++low, --high) {
        unsigned char lowBytes[sizeof(T)];
        unsigned char highBytes[sizeof(T)];
        std::memcpy(lowBytes, low, sizeof(T));
        std::memcpy(highBytes, high, sizeof(T));
        std::memcpy(low, highBytes, sizeof(T));
        std::memcpy(high, lowBytes, sizeof(T));
    }
}

// Appends a triangle of one colour.
void flatTriangle(HudLayer& layer, float x0, float y0, float x1, float y1, float x2, float y2, const HudRgba& c) {
    // Written in place, as every record of the layer: a record made aside
    // and copied in is read back before its stores have landed.
    HudTriangle& t = layer.triangles.emplace_back(kBlankTriangle);
    const float positions[6] = {x0, y0, x1, y1, x2, y2};
    std::copy(positions, positions + 6, t.positions);
    for (std::size_t k = 0; k < 3; ++k) {
        t.colours[4 * k] = c.r;
        t.colours[4 * k + 1] = c.g;
        t.colours[4 * k + 2] = c.b;
        t.colours[4 * k + 3] = c.a;
    }
}

// Sets only place, size and colour; picture, texture corners, filter and blend keep the defaults
// of HudQuad.
void flatQuad(HudLayer& layer, float x, float y, float w, float h, const HudRgba& c) {
    HudQuad& q = layer.quads.emplace_back();
    q.x = x;
    q.y = y;
    q.w = w;
    q.h = h;
    setColour(q.colour, c);
}

// The given y is the middle of a bar two units high: y = 50 covers 49 to 51.
void line(HudLayer& layer, float x, float y, float w, const HudRgba& c) { flatQuad(layer, x, y - 1.0f, w, 2.0f, c); }

// hudColourOf through the compile's small cache (the arc's three layers
// and the texts repeat their colours call after call).
HudRgba colourOf(HudCompile& cx, const HudColour& colour) {
    for (std::size_t i = 0; i < cx.colours.size(); ++i) {
        const HudColour& c = cx.colours[i];
        // A slot counts only once it is filled. Without the flag, a direct colour of 0 with alpha
        // 128 would match the default key of an unused slot.
        if (cx.coloursSet[i] && colour.indexed == c.indexed && colour.value == c.value && colour.alpha == c.alpha)
            return cx.rgbas[i];
    }
    // Slots are replaced in turn, so a fifth distinct colour overwrites the first. Entries are not
    // refreshed, which relies on the colour table staying the same during a compile.
    const std::size_t slot = cx.colourNext;
    cx.colourNext = (cx.colourNext + 1) % cx.colours.size();
    cx.colours[slot] = colour;
    cx.rgbas[slot] = hudColourOf(colour, cx.art.colourTable);
    cx.coloursSet[slot] = true;
    return cx.rgbas[slot];
}

constexpr HudRgba kRed{240.0f / 255.0f, 0.0f, 0.0f, 1.0f};
constexpr HudRgba kBlack{0.0f, 0.0f, 0.0f, 0.59375f};
constexpr HudRgba kHudGrey{112.0f / 255.0f, 112.0f / 255.0f, 112.0f / 255.0f, 1.0f};
constexpr HudRgba kOrange{0.8f, 0.125f, 0.04f, 1.0f};

float toFloat(std::int64_t v) { return static_cast<float>(v); }

void boxCall(HudCompile& cx, const BarBoxCall& c) {
    const float x = toFloat(c.x);
    const float y = toFloat(c.y);
    // The line covers y + 13 to y + 15, directly below the 13-high box, and its length equals the
    // three pieces, 3 + 97 + 3 = 103.
    line(cx.layer, x, y + 14.0f, 103.0f, kHudGrey);
    flatQuad(cx.layer, x, y, 3.0f, 13.0f, kRed);
    flatQuad(cx.layer, x + 3.0f, y, 97.0f, 13.0f, kBlack);
    flatQuad(cx.layer, x + 100.0f, y, 3.0f, 13.0f, kRed);
}

void boxCall(HudCompile& cx, const TabBoxCall& c) {
    const bool m = cx.facts.mode == 6;
    // In two-player mode the box is mirrored and x is its right edge. The sign flips the triangle,
    // while the quads get a separate left edge because their widths stay positive: x = 640 puts
    // the main part at 482 to 640.
    const float s = m ? -1.0f : 1.0f;
    const float x = toFloat(c.x);
    const float y = toFloat(c.y);
    line(cx.layer, m ? x - 170.0f : x, y + 15.0f, 170.0f, kOrange);
    flatQuad(cx.layer, m ? x - 158.0f : x, y, 158.0f, 31.0f, kBlack);
    flatQuad(cx.layer, m ? x - 170.0f : x + 158.0f, y + 16.0f, 12.0f, 15.0f, kBlack);
    // The slanted corner stops at y + 14 and the small block starts at y + 16; the orange line
    // fills the two units between them.
    flatTriangle(cx.layer, x + 158.0f * s, y, x + 168.5f * s, y + 14.0f, x + 158.0f * s, y + 14.0f, kBlack);
}

void boxCall(HudCompile& cx, const RowBoxCall& c) {
    const float x = toFloat(c.x);
    const float y = toFloat(c.y);
    // This box is 15 high, so its line sits two units lower than the bar box's; 3 + 187 gives the
    // line's length of 190.
    line(cx.layer, x, y + 16.0f, 190.0f, kHudGrey);
    flatQuad(cx.layer, x, y, 3.0f, 15.0f, kRed);
    flatQuad(cx.layer, x + 3.0f, y, 187.0f, 15.0f, kBlack);
}

void boxCall(HudCompile& cx, const StripBoxCall& c) {
    if (cx.facts.mode == 6) {
        // Player 1's strip starts at 224 + 3 = 227. The product is taken in 64 bits, so a large
        // player number cannot overflow it.
        const float top = toFloat(224 * std::int64_t{c.player} + 3);
        flatQuad(cx.layer, 0.0f, top, 174.0f, 16.0f, kBlack);
        flatTriangle(cx.layer, 174.0f, top, 182.0f, top + 16.0f, 174.0f, top + 16.0f, kBlack);
    } else {
        // With one player the strip ends at the canvas's right edge, 466 + 174 = 640, and its
        // slanted end points left instead of right.
        flatQuad(cx.layer, 466.0f, 3.0f, 174.0f, 16.0f, kBlack);
        flatTriangle(cx.layer, 466.0f, 3.0f, 458.0f, 19.0f, 466.0f, 19.0f, kBlack);
    }
}

// Expects n from 0 to 5, which mapCall checks first; 2 to 5 become list entries 0 to 3.
const sim::MapMarker& markerOf(const sim::HudFacts& facts, std::int32_t n) {
    if (n == 0) return facts.ownMarker;
    if (n == 1) return facts.leaderMarker;
    return facts.listMarkers[static_cast<std::size_t>(n - 2)];
}

void mapCall(HudCompile& cx, const MapCall& c) {
    if (c.marker < 0 || c.marker > 5) {
        cx.error = "a map call names the marker " + std::to_string(c.marker) + ", outside the facts' 6";
        return;
    }
    const sim::MapMarker& m = markerOf(cx.facts, c.marker);
    // An absent marker is a normal state: it draws nothing and sets no error.
    if (m.present == 0) return;
    const assets::MapMarkers& map = cx.art.mapMarkers;
    const float k = map.scale;
    // The two-player offset for the map is 114 for player 0 and 224 + 114 = 338 for player 1.
    const std::int64_t o = cx.facts.mode == 6 ? 224 * std::int64_t{c.player} + 114 : 0;
    const float px = m.x / k;
    const float pz = m.z / k;
    const float rx = m.t1;
    const float rz = m.t2;
    const float fx = m.t3;
    const float fz = m.t4;
    // Converts an offset from the marker into a layer position. z is subtracted, so a larger z
    // gives a smaller y, and each sum becomes a whole number before the map's origin is added.
    const auto at = [&](float dx, float dz) {
        return std::pair<float, float>{toFloat(map.originX + std::int64_t{consoleWord(dx + px)}),
                                       toFloat(map.originY + std::int64_t{consoleWord(dz - pz)} + o)};
    };
    // The marker is an arrowhead: two corners lie 5 units along (fx, fz) and 6 to either side
    // along (rx, rz), the third 8 units the other way. With r = (1, 0) and f = (0, 1) the offsets
    // are (-6, 5), (6, 5) and (0, -8).
    const auto a = at(5.0f * fx - 6.0f * rx, 5.0f * fz - 6.0f * rz);
    const auto b = at(6.0f * rx + 5.0f * fx, 6.0f * rz + 5.0f * fz);
    const auto d = at(-8.0f * fx, -8.0f * fz);
    flatTriangle(cx.layer, a.first, a.second, b.first, b.second, d.first, d.second, colourOf(cx, c.colour));
}

void textCall(HudCompile& cx, const TextCall& c) {
    const assets::HudFont* font = nullptr;
    for (const assets::HudFont& f : cx.art.fonts) {
        if (f.number == c.font) {
            font = &f;
            break;
        }
    }
    if (font == nullptr) {
        cx.error = "a text call names the font " + std::to_string(c.font) + ", which the art does not have";
        return;
    }
    // The picture number comes from the art, so it is checked before it is used as an index.
    if (font->picture < 0 || static_cast<std::size_t>(font->picture) >= cx.art.pictures.size()) {
        cx.error = "the font " + std::to_string(c.font) + " names a picture the art does not have";
        return;
    }
    const assets::RgbaSheet& sheet = cx.art.pictures[static_cast<std::size_t>(font->picture)];
    const float pw = static_cast<float>(sheet.width);
    const float ph = static_cast<float>(sheet.height);
    const float cw = static_cast<float>(font->cellWidth);
    const float ch = static_cast<float>(font->cellHeight);
    const HudRgba colour = colourOf(cx, c.colour);
    const std::int32_t picture = sheetPicture(font->picture);
    float pen = toFloat(c.x);
    const float y = toFloat(c.y);
    // The switch is local, so each text starts with proportional spacing even if the one before
    // left it on.
    bool monospace = false;
    for (const char ch8 : c.text.text()) {
        const auto byte = static_cast<std::uint8_t>(ch8);
        if (byte == 7) {
            // Byte 7 flips the spacing and takes no room itself, so a pair of them encloses a
            // fixed-width stretch.
            monospace = !monospace;
            continue;
        }
        // 127 is accepted here, unlike in the mesh texts, because the width table is indexed up to
        // 127 - 32 = 95.
        if (byte < 32 || byte > 127) continue;
        const std::int32_t i = byte - 32;
        const float advance = static_cast<float>(font->glyphWidths[static_cast<std::size_t>(i)]);
        HudQuad& q = cx.layer.quads.emplace_back();
        // In fixed spacing the glyph is centred by its own width: a cell of 20 and a width of 12
        // move it 4 to the right.
        q.x = monospace ? pen + (cw - advance) * 0.5f : pen;
        q.y = y;
        q.w = cw;
        q.h = ch;
        // Glyphs fill the sheet row by row from the space on. With 16 columns, 'A' has i = 33 and
        // lies in column 1 of row 2.
        q.uLeft = toFloat(std::int64_t{i % font->columns} * font->cellWidth + font->gridX) / pw;
        q.vTop = toFloat(std::int64_t{i / font->columns} * font->cellHeight + font->gridY) / ph;
        q.uRight = q.uLeft + cw / pw;
        q.vBottom = q.vTop + ch / ph;
        setColour(q.colour, colour);
        q.picture = picture;
        q.filter = 1;
        // The fixed step is the same for wide and narrow glyphs, so digits keep their places as a
        // time changes. A cell 20 wide steps by 16, and neighbouring quads overlap by 4.
        pen += monospace ? cw - 4.0f : advance;
    }
}

void panelCall(HudCompile& cx, const PanelCall& c) {
    const std::int32_t n = cx.art.signPicture;
    if (n < 0 || static_cast<std::size_t>(n) >= cx.art.pictures.size()) {
        cx.error = "a panel call and the art has no picture for the panel behind a sign";
        return;
    }
    const assets::RgbaSheet& sheet = cx.art.pictures[static_cast<std::size_t>(n)];
    const float pw = static_cast<float>(sheet.width);
    const float ph = static_cast<float>(sheet.height);
    const assets::TextureRecord& panel = cx.art.signPanel;
    HudQuad& q = cx.layer.quads.emplace_back();
    // The panel record gives both the place on the layer and the cut from the sheet. The same
    // width and height serve both, so the picture is drawn at one texel per unit before any
    // stretching.
    q.x = toFloat(panel.first);
    q.y = toFloat(panel.second - 1);
    q.w = toFloat(panel.width);
    q.h = toFloat(panel.height);
    q.uLeft = toFloat(panel.x) / pw;
    q.vTop = toFloat(panel.y) / ph;
    q.uRight = toFloat(std::int64_t{panel.x} + panel.width) / pw;
    q.vBottom = toFloat(std::int64_t{panel.y} + panel.height) / ph;
    q.picture = sheetPicture(n);
    q.filter = 1;
    setColour(q.colour, colourOf(cx, c.colour));
}

// The mesh font's advance of a character 32 to 126; the art keeps none for
// 127, which reads as 0.
float meshAdvance(const assets::GlyphPack& font, std::uint8_t c) {
    // A character below 32 wraps to a huge index and also reads as 0.
    const std::size_t i = static_cast<std::size_t>(c) - 32;
    return i < font.advances.size() ? font.advances[i] : 0.0f;
}

const assets::StripMesh* glyphOf(const assets::GlyphPack& font, std::uint8_t c) {
    // Meshes start at 33, one character after the advances, because a space has no shape: 'A' is
    // mesh 32 but advance 33. A space would wrap around and give null.
    const std::size_t i = static_cast<std::size_t>(c) - 33;
    return i < font.meshes.size() ? &font.meshes[i] : nullptr;
}

// Every triangle of every strip: f(vertex k, k + 1, k + 2).
template <class F> void eachStripTriangle(const assets::StripMesh& mesh, F&& f) {
    for (const auto& strip : mesh.strips) {
        // A strip of n vertices gives n - 2 triangles, and none when n is below 3. Corners are
        // passed in strip order, so the winding alternates and a receiver must not rely on it.
        for (std::size_t k = 2; k < strip.size(); ++k) f(strip[k - 2], strip[k - 1], strip[k]);
    }
}

void meshTextCall(HudCompile& cx, const MeshTextCall& c) {
    if (c.scale < 0 || c.scale > 5) {
        cx.error = "a mesh text call names the scale " + std::to_string(c.scale) + ", which the art does not have";
        return;
    }
    const std::string_view text = c.text.text();
    // The whole text is checked before the first glyph is drawn; an empty text passes and draws
    // nothing.
    std::string refusal = meshGlyphAdvance(text, "mesh text");
    if (!refusal.empty()) {
        cx.error = std::move(refusal);
        return;
    }
    const assets::GlyphPack& font = cx.art.meshText;
    // The call's scale is an index into the art's table of sizes, not a factor.
    const float S = cx.art.messageTexts.layout[static_cast<std::size_t>(c.scale)];
    const HudRgba colour = dimmed(colourOf(cx, c.colour));
    float pen = toFloat(c.x);
    const float y0 = toFloat(c.y);
    for (std::size_t n = 0; n < text.size(); ++n) {
        const auto ch = static_cast<std::uint8_t>(text[n]);
        if (ch != ' ') {
            if (const assets::StripMesh* glyph = glyphOf(font, ch)) {
                const auto corner = [&](const assets::MeshVertex& v) {
                    // Vertices are in sixteenths and heights are pressed to 0.92. With S = 2 and
                    // the pen at 100, v.x = 160 lands at 160 * 2 / 16 + 100 = 120.
                    return std::pair<float, float>{static_cast<float>(v.x) * S / 16.0f + pen,
                                                   0.92f * static_cast<float>(v.y) * S / 16.0f + y0};
                };
                eachStripTriangle(*glyph, [&](const auto& a, const auto& b, const auto& d) {
                    const auto p0 = corner(a);
                    const auto p1 = corner(b);
                    const auto p2 = corner(d);
                    flatTriangle(cx.layer, p0.first, p0.second, p1.first, p1.second, p2.first, p2.second, colour);
                });
            }
        }
        if (n + 1 < text.size()) {
            const auto next = static_cast<std::uint8_t>(text[n + 1]);
            // The step is the mean of both advances plus 90, in sixteenths: 200 and 260 at S = 1
            // give (200 + 260 + 180) / 32 = 20. It needs the next character, so the last one moves
            // nothing.
            pen += (meshAdvance(font, ch) + meshAdvance(font, next) + 180.0f) * S / 32.0f;
        }
    }
}

void posedTextCall(HudCompile& cx, const PosedTextCall& c) {
    const std::string_view text = c.text.text();
    std::string refusal = meshGlyphAdvance(text, "posed text");
    if (!refusal.empty()) {
        cx.error = std::move(refusal);
        return;
    }
    const assets::GlyphPack& font = cx.art.meshText;
    const float S = c.scale;
    float pen = c.x;
    if (c.centred != 0) {
        float sum = 0.0f;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Each character adds 90 and all but the last add their advance. Advances of 200 and
            // 260 sum to 200 + 90 + 90 = 380, which moves the pen left by 380 / 2 / 16 = 11.875 at
            // scale 1.
            const float w = i + 1 < text.size() ? meshAdvance(font, static_cast<std::uint8_t>(text[i])) : 0.0f;
            sum += w + 90.0f;
        }
        pen += -0.5f * sum * S / 16.0f;
    }
    const core::SineCosine turn = core::sinCos(c.turn);
    const core::SineCosine tilt = core::sinCos(c.tilt);
    const HudRgba colour = dimmed(colourOf(cx, c.colour));
    for (std::size_t n = 0; n < text.size(); ++n) {
        const auto ch = static_cast<std::uint8_t>(text[n]);
        if (ch != ' ') {
            if (const assets::StripMesh* glyph = glyphOf(font, ch)) {
                const auto corner = [&](const assets::MeshVertex& v) {
                    std::int32_t vx = v.x;
                    // The slant shifts x by a quarter of the height before any rotation: a vertex
                    // at y = -160 moves 40 to the right. The division is on integers and drops the
                    // fraction.
                    if (c.italic != 0) vx -= v.y / 4;
                    const float x = static_cast<float>(vx) / 16.0f;
                    // The 16.25 is added before the tilt, so the glyph tilts about a line that far
                    // from its own origin, not about the origin itself.
                    const float y = 0.92f * static_cast<float>(v.y) / 16.0f + 16.25f;
                    const float z = static_cast<float>(v.z) / 16.0f;
                    const float x1 = x * turn.cosine + z * turn.sine;
                    const float z1 = -x * turn.sine + z * turn.cosine;
                    // The turn about the vertical axis comes first and the tilt uses the depth it
                    // produced, so the two cannot be swapped. The final depth is dropped: there is
                    // no perspective.
                    return std::pair<float, float>{x1 * S + pen, (y * tilt.cosine - z1 * tilt.sine) * S + c.y};
                };
                eachStripTriangle(*glyph, [&](const auto& a, const auto& b, const auto& d) {
                    const auto p0 = corner(a);
                    const auto p1 = corner(b);
                    const auto p2 = corner(d);
                    flatTriangle(cx.layer, p0.first, p0.second, p1.first, p1.second, p2.first, p2.second, colour);
                });
            }
        }
        if (n + 1 < text.size()) {
            const auto next = static_cast<std::uint8_t>(text[n + 1]);
            // The same spacing as in meshTextCall. The pen moves along x only, so turn and tilt
            // act on each glyph in place and not on the line of text.
            pen += (meshAdvance(font, ch) + meshAdvance(font, next) + 180.0f) * S / 32.0f;
        }
    }
}

// The C library's sine and cosine of one angle from one reduction: the
// same kernels on the same reduced argument as core::sinf and core::cosf.
core::SineCosine sineAndCosine(float x) {
    // Clearing the sign bit lets the float's bits be compared as a magnitude.
    const std::uint32_t ix = std::bit_cast<std::uint32_t>(x) & 0x7fffffffu;
    // Up to about a quarter of pi the kernels take the angle as it is, without a reduction.
    if (ix <= 0x3f490fd8u) return {core::kernelSinf(x, 0.0f, 0), core::kernelCosf(x, 0.0f)};
    // Infinity and NaN end here, since x - x is NaN for both.
    if (ix > 0x7f7fffffu) return {x - x, x - x};
    const core::PiOver2Reduction r = core::remPio2f(x);
    const float sine = core::kernelSinf(r.y0, r.y1, 1);
    const float cosine = core::kernelCosf(r.y0, r.y1);
    // The reduction leaves a remainder and a count of quarter turns. After one quarter turn the
    // sine is the remainder's cosine and the cosine its negated sine. The mask also works for
    // negative counts: -1 & 3 is 3.
    switch (r.n & 3) {
        case 0:
            return {sine, cosine};
        case 1:
            return {cosine, -sine};
        case 2:
            return {-sine, -cosine};
        default:
            return {-cosine, sine};
    }
}

void arcCall(HudCompile& cx, const ArcCall& c) {
    const auto& k = cx.art.countdownGo.layout;
    const float f1 = k[0];
    const float f2 = k[1];
    const float b0 = k[2];
    const float q = k[3];
    const float e = k[4];
    const float a = static_cast<float>(c.value);
    // The segment lies between the angle of the call's value and the angle of the value plus e,
    // both run through the same linear mapping.
    const core::SineCosine one = sineAndCosine(a * f1 * f2 + b0);
    const core::SineCosine two = sineAndCosine((a + e) * f1 * f2 + b0);
    const std::int32_t r = c.radius;
    // The outer radius is four thirds of the inner one, rounded towards zero: 100 gives 133. The
    // 64-bit product keeps large radii from overflowing.
    const auto R = static_cast<std::int32_t>(4 * std::int64_t{r} / 3);
    // The corners about the origin; each layer only moves them.
    const auto P = [&](const core::SineCosine& angle, std::int32_t rho) {
        // Only the y part is multiplied by q, so the arc is elliptical whenever q is not 1.
        // Corners are made whole numbers here, before a layer's centre is added.
        const float p = static_cast<float>(rho);
        return std::pair<float, float>{toFloat(consoleWord(angle.cosine * p)),
                                       toFloat(consoleWord(angle.sine * p * q))};
    };
    const auto a1 = P(one, R);
    const auto b1 = P(one, r);
    const auto a2 = P(two, R);
    const auto b2 = P(two, r);
    struct Layer {
        float cx;
        float cy;
        std::size_t colour;
    };
    // The same shape is drawn three times with growing offsets. After the reversal in
    // compileHudList the copy in colour 0, moved by 8 and 6, is listed first and the unmoved one
    // in colour 2 last, so this order decides which covers which.
    constexpr std::array<Layer, 3> kLayers = {Layer{320.0f, 220.0f, 2}, Layer{322.0f, 222.0f, 1},
                                              Layer{328.0f, 226.0f, 0}};
    for (const Layer& layer : kLayers) {
        const HudRgba colour = dimmed(colourOf(cx, c.colours[layer.colour]));
        const float x = layer.cx;
        const float y = layer.cy;
        // The two triangles share the edge from b1 to a2 and together fill the area between both
        // radii and both angles.
        flatTriangle(cx.layer, a1.first + x, a1.second + y, b1.first + x, b1.second + y, a2.first + x, a2.second + y,
                     colour);
        flatTriangle(cx.layer, b1.first + x, b1.second + y, a2.first + x, a2.second + y, b2.first + x, b2.second + y,
                     colour);
    }
}

void needle(HudCompile& cx) {
    const assets::RaceHud& art = cx.art;
    const core::SineCosine turn = sineAndCosine(needleAngle(art.needle, cx.facts.event0A));
    const float sine = turn.sine;
    const float cosine = turn.cosine;
    const float s = art.pointerHub.scale / 16.0f;
    const float centreX = art.pointerHub.x;
    const float centreY = art.pointerHub.y;
    const std::vector<std::uint32_t>& table = art.colourTable;
    const auto count = static_cast<std::int64_t>(table.size());
    // The car flag selects colours 16 entries further on in the table for the same mesh.
    const std::int64_t litBase = cx.facts.carFlag != 0 ? 16 : 0;
    // Remembered so that edgeFringe handles the needle's own triangles and not those of calls
    // drawn earlier.
    const std::size_t first = cx.layer.triangles.size();
    eachStripTriangle(art.needle.mesh, [&](const auto& a, const auto& b, const auto& d) {
        HudTriangle& t = cx.layer.triangles.emplace_back(kBlankTriangle);
        const std::array<const assets::MeshVertex*, 3> corners = {&a, &b, &d};
        for (std::size_t k = 0; k < 3; ++k) {
            const float x = static_cast<float>(corners[k]->x);
            const float y = static_cast<float>(corners[k]->y);
            // Rotates the vertex about the mesh's origin, with y pressed to 0.92 first, then
            // scales it and moves it to the hub.
            t.positions[2 * k] = (x * cosine - 0.92f * y * sine) * s + centreX;
            t.positions[2 * k + 1] = (x * sine + 0.92f * y * cosine) * s + centreY;
            // The colour index is a signed word: its place in the table is
            // the remainder that is never negative.
            std::int64_t index = (litBase + static_cast<std::int16_t>(corners[k]->colourIndex)) % count;
            // The C++ remainder keeps the sign of the dividend: -3 % 256 is -3, and adding 256
            // gives entry 253. The count is not zero because compileHudList insists on 256
            // entries.
            if (index < 0) index += count;
            const std::uint32_t word = table[static_cast<std::size_t>(index)];
            float* out = t.colours + 4 * k;
            out[0] = static_cast<float>(word & 0xFFu) / 255.0f;
            out[1] = static_cast<float>((word >> 8) & 0xFFu) / 255.0f;
            out[2] = static_cast<float>((word >> 16) & 0xFFu) / 255.0f;
            // Alpha counts 128 as full while the colours above count 255, and nothing is clamped,
            // unlike in byteChannel.
            out[3] = static_cast<float>(word >> 24) / 128.0f;
        }
    });
    edgeFringe(cx.layer, first);
}

void gaugeCall(HudCompile& cx) {
    // Kinds without a sweep gauge show the value with the needle instead; both read the same fact,
    // event0A.
    if (!assets::hasSweepGauge(static_cast<std::int32_t>(cx.facts.kind))) {
        needle(cx);
        return;
    }
    const auto gauge = assets::sweepGaugeOf(static_cast<std::int32_t>(cx.facts.kind), cx.facts.event0A);
    if (!gauge.ok) {
        cx.error = gauge.error;
        return;
    }
    HudQuad* quad = hudSprite(cx, SpriteCall{gauge.value.sprite, 0, 0, 0, 0, directColour(0x80808080u, 128), -1});
    // Null means either a sprite without a picture, which is no failure, or an error that
    // hudSprite has already recorded.
    if (quad == nullptr) return;
    // The pointer refers into the layer's vector, so these settings are made before anything else
    // is appended.
    quad->blend = kBlendAdd;
    quad->alphaTest = 1;
    // Only the low byte of the position is kept as the reference: 255 stays 255 and 256 would
    // become 0.
    quad->alphaReference = static_cast<std::uint8_t>(gauge.value.position & 0xFF);
}

void lineCall(HudCompile& cx, const LineCall& c) {
    line(cx.layer, toFloat(c.x), toFloat(c.y), toFloat(c.width), colourOf(cx, c.colour));
}

} // namespace

HudRgba hudColourOf(const HudColour& colour, const std::vector<std::uint32_t>& table) {
    // A direct colour takes its alpha from its top byte; the separate alpha word affects colour
    // codes only.
    if (colour.indexed == 0) {
        const std::uint32_t v = colour.value;
        return {byteChannel(v, 0), byteChannel(v, 8), byteChannel(v, 16), byteChannel(v, 24)};
    }
    HudRgba c;
    // The size test guards the lookup for callers with a shorter table than compileHudList
    // demands.
    if (tableCode(colour.value) && colour.value < table.size()) {
        const std::uint32_t v = table[colour.value];
        c = {byteChannel(v, 0), byteChannel(v, 8), byteChannel(v, 16), byteChannel(v, 24)};
    } else {
        c = fixedColour(colour.value);
    }
    // An alpha word of 64 halves the opacity; the product is not clamped.
    c.a *= static_cast<float>(colour.alpha) / 128.0f;
    return c;
}

float needleAngle(const assets::NeedleFile& needle, std::int32_t value) {
    const std::int64_t low = needle.lowValue;
    const std::int64_t knee = needle.kneeValue;
    const std::int64_t v = value;
    float angle = 0.0f;
    // Three straight pieces that meet at low, where the angle is 0, and at the knee. With low
    // 1000, knee 3000 and slopes 0.001 and 0.0005, a value of 4000 gives 2000 * 0.001 + 1000 *
    // 0.0005 = 2.5.
    if (v > knee) {
        angle = toFloat(knee - low) * needle.slopeMiddle + toFloat(v - knee) * needle.slopeAbove;
    } else if (v < low) {
        angle = toFloat(v - low) * needle.slopeBelow;
    } else {
        angle = toFloat(v - low) * needle.slopeMiddle;
    }
    // At most one full turn is taken off: 3.5 becomes about -2.78.
    if (angle >= 3.1415927f) angle -= 6.2831855f;
    return angle;
}

void edgeFringe(HudLayer& layer, std::size_t first) {
    // The end is fixed before the loop, because the fringe is appended to the same vector and
    // would otherwise get a fringe of its own without end.
    const std::size_t end = layer.triangles.size();
    for (std::size_t i = first; i < end; ++i) {
        // A copy, not a reference: the appends below can move the vector's storage.
        const HudTriangle source = layer.triangles[i];
        const float* p = source.positions;
        const float area = (p[2] - p[0]) * (p[5] - p[1]) - (p[4] - p[0]) * (p[3] - p[1]);
        // A triangle without area has no outer side to fade towards.
        if (area == 0.0f) continue;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t k1 = (k + 1) % 3;
            const std::size_t k2 = (k + 2) % 3;
            const float ax = p[2 * k];
            const float ay = p[2 * k + 1];
            const float bx = p[2 * k1];
            const float by = p[2 * k1 + 1];
            const float dx = bx - ax;
            const float dy = by - ay;
            // Which side of the edge the third corner lies on.
            const float side = dx * (p[2 * k2 + 1] - ay) - dy * (p[2 * k2] - ax);
            float px = 0.0f;
            float py = 0.0f;
            // Flat edges are widened by 2 vertically and steep ones by 1 horizontally, away from
            // the third corner. For the edge (0, 0) to (10, 0) with the third corner (5, 8), side
            // is 80 and the fringe goes to y = -2.
            if (std::abs(dx) >= std::abs(dy) * 0.5f) {
                py = side * dx > 0.0f ? -2.0f : 2.0f;
            } else {
                px = side * dy > 0.0f ? 1.0f : -1.0f;
            }
            // Both records are appended before a reference to either is taken, since growing the
            // vector would invalidate the first.
            const std::size_t at = layer.triangles.size();
            layer.triangles.push_back(kBlankTriangle);
            layer.triangles.push_back(kBlankTriangle);
            HudTriangle& a = layer.triangles[at];
            HudTriangle& b = layer.triangles[at + 1];
            const float* ca = source.colours + 4 * k;
            const float* cb = source.colours + 4 * k1;
            const auto put = [](HudTriangle& t, std::size_t corner, float x, float y, const float* colour, bool clear) {
                t.positions[2 * corner] = x;
                t.positions[2 * corner + 1] = y;
                std::copy(colour, colour + 4, t.colours + 4 * corner);
                // Only alpha drops to 0 and the colour stays, so the fringe fades out without
                // changing hue.
                if (clear) t.colours[4 * corner + 3] = 0.0f;
            };
            // The pair splits the band between the edge and its shifted copy along the diagonal
            // from the first corner to the moved second one.
            put(a, 0, ax, ay, ca, false);
            put(a, 1, bx, by, cb, false);
            put(a, 2, bx + px, by + py, cb, true);
            put(b, 0, ax, ay, ca, false);
            put(b, 1, bx + px, by + py, cb, true);
            put(b, 2, ax + px, ay + py, ca, true);
        }
    }
}

// Returns a message, not a width; the scan stops at the first character it refuses.
std::string meshGlyphAdvance(std::string_view text, std::string_view kindWord) {
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 32 || byte > 126) {
            std::string out = "a ";
            out.append(kindWord).append(" call holds the character ");
            // The byte is shown as a signed number, so 233 is reported as -23.
            out.append(std::to_string(static_cast<std::int8_t>(byte)));
            out.append(", which the mesh font has no advance for");
            return out;
        }
    }
    return {};
}

// Null has two meanings: with an error set the call failed, without one the sprite just has no
// picture. A returned pointer is valid until the next quad is appended.
HudQuad* hudSprite(HudCompile& cx, const SpriteCall& call) {
    const auto& sprites = cx.art.sprites;
    if (call.sprite < 0 || static_cast<std::size_t>(call.sprite) >= sprites.size()) {
        cx.error = "a sprite call names the sprite " + std::to_string(call.sprite) + ", outside the table";
        return nullptr;
    }
    const assets::HudSprite& sprite = sprites[static_cast<std::size_t>(call.sprite)];
    const std::int32_t picture = cx.facts.carFlag != 0 ? sprite.litPicture : sprite.unlitPicture;
    if (picture < 0) return nullptr;
    if (static_cast<std::size_t>(picture) >= cx.art.pictures.size()) {
        cx.error = "the sprite " + std::to_string(call.sprite) + " names the picture " + std::to_string(picture) +
                   ", which the art does not have";
        return nullptr;
    }
    const auto word = [&](std::size_t k) {
        // Record words are signed 16-bit values, so 0xFFF6 is an offset of -10.
        return static_cast<std::int64_t>(static_cast<std::int16_t>(sprite.recordWords[k]));
    };
    const std::int64_t xOffset = word(0);
    const std::int64_t yOffset = word(1);
    const std::int64_t u = word(2);
    const std::int64_t v = word(3);
    // The width sets the drawn size and also the column step in the sheet, so a narrower call cuts
    // the picture off instead of squeezing it.
    const std::int64_t W = call.width < 0 ? word(4) : call.width;
    const std::int64_t H = word(5);
    const assets::RgbaSheet& sheet = cx.art.pictures[static_cast<std::size_t>(picture)];
    const float pw = static_cast<float>(sheet.width);
    const float ph = static_cast<float>(sheet.height);
    HudQuad& q = cx.layer.quads.emplace_back();
    q.x = toFloat(xOffset + call.x + 1);
    q.y = cx.facts.mode == 6 && yOffset > 224 ? toFloat(call.y + yOffset - 223) : toFloat(call.y + yOffset + 1);
    q.w = toFloat(W);
    q.h = toFloat(H);
    // Cells lie side by side from (u, v). With W = 20 and u = 100, column 3 runs from 160 to 180
    // in the sheet.
    q.uLeft = toFloat(call.column * W + u) / pw;
    q.vTop = toFloat(call.row * H + v) / ph;
    q.uRight = toFloat((call.column + std::int64_t{1}) * W + u) / pw;
    q.vBottom = toFloat((call.row + std::int64_t{1}) * H + v) / ph;
    setColour(q.colour, colourOf(cx, call.colour));
    q.picture = sheetPicture(picture);
    q.filter = 1;
    return &q;
}

void hudArtCall(HudCompile& cx, const HudCall& call) {
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            // The choice is made at compile time for each alternative. MarkCall needs its empty
            // branch, since the final else would hand it to lineCall, which reads fields it does
            // not have.
            if constexpr (std::is_same_v<T, SpriteCall>) {
                hudSprite(cx, c);
            } else if constexpr (std::is_same_v<T, GaugeCall>) {
                gaugeCall(cx);
            } else if constexpr (std::is_same_v<T, MarkCall>) {
            } else if constexpr (std::is_same_v<T, BarBoxCall> || std::is_same_v<T, TabBoxCall> ||
                                 std::is_same_v<T, RowBoxCall> || std::is_same_v<T, StripBoxCall>) {
                boxCall(cx, c);
            } else if constexpr (std::is_same_v<T, MapCall>) {
                mapCall(cx, c);
            } else if constexpr (std::is_same_v<T, TextCall>) {
                textCall(cx, c);
            } else if constexpr (std::is_same_v<T, MeshTextCall>) {
                meshTextCall(cx, c);
            } else if constexpr (std::is_same_v<T, PosedTextCall>) {
                posedTextCall(cx, c);
            } else if constexpr (std::is_same_v<T, ArcCall>) {
                arcCall(cx, c);
            } else if constexpr (std::is_same_v<T, PanelCall>) {
                panelCall(cx, c);
            } else {
                lineCall(cx, c);
            }
        },
        call);
}

core::Outcome<core::Done> compileHudList(HudLayer& layer, const HudCallList& list, const assets::RaceHud& art,
                                         const sim::HudFacts& facts, float width) {
    using Result = core::Outcome<core::Done>;
    // Clearing comes before the checks, so a refused list does not leave the previous picture in
    // the layer.
    layer.clear(width);
    if (list.anchors.size() != list.calls.size()) {
        return Result::failure("the HUD's draw list has " + std::to_string(list.calls.size()) + " calls and " +
                               std::to_string(list.anchors.size()) + " anchors");
    }
    // Written as a negated range so that NaN is refused as well.
    if (!(width >= kMinWidth && width <= kMaxWidth)) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(width));
        return Result::failure(std::string("the HUD layer's width ") + text + " is outside 640 to 3200");
    }
    // The full size matters to the needle, which takes a remainder by it and would divide by zero
    // on an empty table.
    if (art.colourTable.size() != 256) {
        return Result::failure("the art holds " + std::to_string(art.colourTable.size()) +
                               " colour table words, not 256");
    }
    HudCompile cx{art, facts, layer, {}};
    // A width of 960 gives a centre shift of 160, a right shift of 320 and a stretch of 1.5; at
    // 640 no anchor moves anything.
    const float centre = (width - 640.0f) / 2.0f;
    const float right = width - 640.0f;
    const float stretch = width / 640.0f;
    // The layer lists the last call's primitives first, each call's own in
    // reverse: the calls are drawn from the last, and each call's records
    // are reversed while they are still in the cache.
    for (std::size_t i = list.calls.size(); i-- > 0;) {
        // The marks separate this call's records from those of calls already anchored and
        // reversed, which must not be moved twice.
        const std::size_t q0 = layer.quads.size();
        const std::size_t t0 = layer.triangles.size();
        hudArtCall(cx, list.calls[i]);
        if (!cx.error.empty()) {
            // The failure named is the first failing call's, as when the
            // calls are drawn in order.
            HudCompile again{art, facts, layer, {}};
            // Only the calls before i are replayed, with a fresh context. If they all succeed,
            // call i is itself the first failure and cx.error is the one returned.
            for (std::size_t k = 0; k < i && again.error.empty(); ++k) {
                layer.clear(width);
                hudArtCall(again, list.calls[k]);
            }
            layer.clear(width);
            return Result::failure(std::move(again.error.empty() ? cx.error : again.error));
        }
        const std::uint8_t anchor = list.anchors[i];
        if (anchor == kAnchorStretch) {
            for (std::size_t k = q0; k < layer.quads.size(); ++k) {
                HudQuad& q = layer.quads[k];
                // Only horizontal values scale, so a stretched box gets wider but keeps its height
                // and its y.
                q.x *= stretch;
                q.w *= stretch;
                q.pivotX *= stretch;
            }
            for (std::size_t k = t0; k < layer.triangles.size(); ++k) {
                float* p = layer.triangles[k].positions;
                p[0] *= stretch;
                p[2] *= stretch;
                p[4] *= stretch;
            }
        } else if (anchor != kAnchorLeft) {
            // Any anchor other than left, centre or stretch is treated as right.
            const float shift = anchor == kAnchorCentre ? centre : right;
            for (std::size_t k = q0; k < layer.quads.size(); ++k) {
                HudQuad& q = layer.quads[k];
                q.x += shift;
                // The pivot moves with the quad, so its position relative to the quad stays the
                // same.
                q.pivotX += shift;
            }
            for (std::size_t k = t0; k < layer.triangles.size(); ++k) {
                float* p = layer.triangles[k].positions;
                p[0] += shift;
                p[2] += shift;
                p[4] += shift;
            }
        }
        // Reversing each call's share while walking backwards reverses the whole list: quads a1,
        // a2 of one call and b1 of the next end up as b1, a2, a1. Quads and triangles are separate
        // lists, each with its own mark.
        reverseRecords(layer.quads, q0);
        reverseRecords(layer.triangles, t0);
    }
    return core::Done{};
}

} // namespace varnel::render
