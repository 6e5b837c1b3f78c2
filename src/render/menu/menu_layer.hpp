#pragma once
// The menus' 2D layer of one picture, built from one menus frame's call
// trace with the menus' art set. The ported menus never draw: each frame
// leaves a record of the kit primitives it called and the commands it gave,
// and the builder turns those records into HUD-layer quads and triangles in
// the game's 640-unit coordinates, sorts them into drawing order and widens
// them to the picture's layer width, so that wider pictures show the menus
// without stretching them.
//
// The builder never fails: whatever it cannot draw is counted in the
// result's counters and the rest of the frame is drawn.

#include "render/frame/hud_layer.hpp"
#include "render/menu/course_card_trail.hpp"
#include "render/menu/opening_renderer.hpp"
#include "render/menu_trail/course_card_trail_pass.hpp"
#include "render/menu_trail/menu_figure_pass.hpp"
#include "ui/character/figure_animation.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace varnel::host {
struct MenuArt;
struct LatticeBlock;
struct PosedFigure;
} // namespace varnel::host

namespace varnel::render::menu {

// What one drawing call or command added to the layer. A call's key is
// (site << 24) | (kind << 16) | sequence, a command's has bit 63 set over its
// value and index, so a key names the same drawn thing from frame to frame.
struct LayerSpan {
    std::uint64_t firstQuad = 0;
    std::uint64_t quadCount = 0;
    std::uint64_t key = 0;
    float anchor = 0; // set by widening: 0 left, 0.5 centre, 1 right, -1 stretched
    std::uint64_t firstTriangle = 0;
    std::uint64_t triangleCount = 0;
    std::uint8_t mode = 0; // 0 unplaced, 1 left, 2 centre, 3 right, 4 stretched
    std::uint32_t callIndex = 0xFFFFFFFFu;
    std::uint32_t order = 0; // 2 x call + 1 for a call, 2 x calls before it for a command
    std::uint32_t value = 0; // the sort value
    std::uint8_t barrier = 0;
    std::uint8_t trailMark = 0;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The span modes.
inline constexpr std::uint8_t kSpanUnplaced = 0;
inline constexpr std::uint8_t kSpanLeft = 1;
inline constexpr std::uint8_t kSpanCentre = 2;
inline constexpr std::uint8_t kSpanRight = 3;
inline constexpr std::uint8_t kSpanStretched = 4;

// What a screen's last build at 640 leaves for the next builds: per span key
// its anchor and its box's least x and y, which ease a block changing side.
// The entries live in an open table that keeps its storage when cleared, so
// the carry made every tick allocates nothing once it has grown.
class SpanCarries {
public:
    using Entry = std::array<float, 3>; // anchor, least x, least y
    Entry& operator[](std::uint64_t key);
    const Entry* find(std::uint64_t key) const; // null when the key has no entry
    void clear();
    void reserve(std::size_t count);
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

private:
    struct Slot {
        std::uint64_t key = 0;
        Entry entry{};
        bool used = false;
    };
    std::size_t slotOf(std::uint64_t key) const;
    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

struct LayerCarry {
    std::uint32_t screenKey = 0;
    SpanCarries spans;
};

// A renderer's output, taken over by the builder as one span.
struct LayerPiece {
    std::vector<HudQuad> quads;
    std::vector<HudTriangle> triangles;
    std::uint32_t value = 0;
    std::uint8_t mode = 0;
    std::uint8_t barrier = 0;
};

// A dot lattice cell's corner on the layer.
struct LatticeCorner {
    float x, y, z, u, v, alpha;
};

// The text expander's kept strings, one per nesting level.
using TextBuffers = std::array<std::string, 10>;

// The builder's working lists, kept with the result so that a result built
// again and again keeps their storage.
struct MenuLayerScratch {
    std::vector<HudQuad> quads;
    std::vector<HudTriangle> triangles;
    std::vector<LayerSpan> spans;
    std::vector<std::size_t> sortOrder;
    std::vector<std::uint32_t> barriers;
    std::vector<std::pair<float, float>> textEnds;
    std::vector<OpeningCard> openingCards;
    OpeningBatches opening;
    std::vector<std::uint32_t> callBlocks;
    std::vector<std::int32_t> blockList;
    std::vector<std::uint32_t> blockPositions;
    // Sites of the game calls a command answers, and the values of the
    // commands drawn.
    std::vector<std::uint32_t> expectedA, drawnA, expectedB, drawnB, answered;
    std::vector<std::uint32_t> words;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> wordReads;
    std::vector<std::array<LatticeCorner, 4>> cells;
    std::string line, whole;
    TextBuffers buffers;
    // Widening's groups.
    std::vector<std::size_t> groups;
    std::vector<std::pair<std::size_t, std::size_t>> rowPairs;
    std::vector<std::uint8_t> modes, seen, tiled;
    std::vector<float> left, right;
    // A renderer's piece, and the trail of a build without a workspace.
    LayerPiece piece;
    TrailWorkspace trail;
};

struct MenuLayerResult {
    HudLayer layer;
    std::vector<LayerSpan> spans;
    // Records that cannot be drawn, by record kind (2, 15, 18, 28, 130, 131, 132).
    std::array<std::uint64_t, 256> unhandled{};
    std::uint64_t emptyTexts = 0;
    std::uint64_t undrawnPictures = 0;
    std::uint64_t endingMisses = 0;
    std::uint64_t missingSprites = 0;
    std::uint64_t emptyQuads = 0;
    std::uint64_t flatLetters = 0;
    std::uint64_t droppedTriangles = 0;
    std::uint64_t badColourWords = 0;
    std::uint64_t stripOverruns = 0;
    std::uint64_t wideSpriteMisses = 0;
    std::uint64_t trailStrips = 0;
    std::uint64_t figureEntries = 0;
    std::uint64_t missingFigures = 0;
    std::uint64_t badGlyphTexts = 0;
    std::uint64_t badGlyphs = 0;
    std::uint64_t badCharacters = 0;
    std::uint64_t pictureSelections = 0;
    std::uint64_t ignoredCalls = 0;
    // Course card line vertices the trail refused, by reason.
    TrailRefusals trailRefused;
    std::vector<ui::FigureTriangle> figures; // the figure's silhouette, in the game's 640 units
    float figureWidth = 640.0f;
    float figureShift = 0.0f;
    std::uint8_t trailOn = 0;
    std::uint8_t trailRestart = 0;
    std::int32_t trailWordA = 0;
    std::vector<TrailTriangle> trailTrianglesA;
    std::int32_t trailWordB = 0;
    std::vector<TrailTriangle> trailTrianglesB;
    float trailWidth = 640.0f;
    MenuLayerScratch scratch;

    // Every member back to its start, keeping the lists' storage.
    void reset(float width);
};

using TextLookup = std::function<std::string(unsigned int)>;

// Fills `result` from the frame's trace (its texts already collected). A
// width that is not a whole number from 640 to 3200 builds at 640. The
// lattice, carry, workspace and figure may be null.
void buildMenuLayer(MenuLayerResult& result, const ui::menu::kit::CallTrace& trace, const host::MenuArt& art,
                    const TextLookup& lookup, float width, const host::LatticeBlock* lattice, const LayerCarry* carry,
                    TrailWorkspace* workspace, const host::PosedFigure* figure);

// What the trail and figure passes draw for a built layer; both keep their
// lists' storage.
void layerTrail(const MenuLayerResult& result, CourseCardTrail& trail);
void layerSilhouette(const MenuLayerResult& result, Silhouette& silhouette);

// Colours from a 32-bit word (red in bits 0..7): a byte colour divides red,
// green and blue by 255 and alpha by 128; a console colour divides all four
// by 128; both cap alpha at 1.
void byteColour(std::uint32_t c, float out[4]);
void consoleColour(std::uint32_t c, float out[4]);
// A quad of the whole texture in that picture and colour white.
HudQuad layerQuad(float x, float y, float w, float h, std::int32_t picture, std::uint8_t pipeline, std::uint8_t second);

// The layer width a picture of that size needs: 640 for a 4:3 picture or
// narrower, up to 3200.
float menuLayerWidth(std::uint32_t width, std::uint32_t height);

// ---- widening ----------------------------------------------------------------------------

void widenLayer(MenuLayerResult& result, const LayerCarry* carry);
void classifySpans(std::span<LayerSpan> spans);
void classifySpans(std::span<LayerSpan> spans, MenuLayerScratch& scratch);
float spanAnchor(const LayerSpan& span, const LayerCarry* carry);
LayerCarry makeLayerCarry(std::span<const LayerSpan> spans, std::uint32_t screenKey);
// The same into `carry`, keeping its storage.
void makeLayerCarry(std::span<const LayerSpan> spans, std::uint32_t screenKey, LayerCarry& carry);
// How far a thing of that mode moves on a layer of that width.
float bandShift(std::uint8_t mode, float width);

// ---- texts ---------------------------------------------------------------------------------

// The byte string a text word names: an executable string through the
// lookup, or a copied string, format record or join in the trace's text
// bytes. Never fails: what cannot be read is empty or skipped.
std::string formatTextRecord(std::uint32_t word, std::span<const std::uint8_t> text, const TextLookup& lookup);
std::string expandText(std::uint32_t word, std::span<const std::uint8_t> text, const TextLookup& lookup,
                       std::int32_t depth);
std::string expandFormat(std::span<const std::uint8_t> text, std::size_t position, const TextLookup& lookup,
                         std::int32_t depth);
// formatTextRecord appended to `out`, the format texts in the kept buffers.
void appendTextRecord(std::string& out, std::uint32_t word, std::span<const std::uint8_t> text,
                      const TextLookup& lookup, TextBuffers& buffers);

// ---- matrices --------------------------------------------------------------------------------

// 4 x 4, row-major, applied to row vectors; row 3 is the translation.
using LayerMatrix = std::array<float, 16>;
void identityMatrix(LayerMatrix& out);
void mulMatrix(LayerMatrix& out, const LayerMatrix& a, const LayerMatrix& b);
void rotationX(LayerMatrix& out, const LayerMatrix& m, float angle);
void rotationY(LayerMatrix& out, const LayerMatrix& m, float angle);
void rotationZ(LayerMatrix& out, const LayerMatrix& m, float angle);
// Camera: pitch, yaw, roll, an unread word, x, y, z.
void viewMatrix(LayerMatrix& out, const std::array<float, 7>& camera);
// Projection: divisor, x and y scale, x and y centre, near and far depth, near and far distance.
void projectionMatrix(LayerMatrix& out, const std::array<float, 9>& projection, bool mirror);
float snapSixteenth(float x);

} // namespace varnel::render::menu
