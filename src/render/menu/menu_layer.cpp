/*
 * Turns a frame's call trace into one sorted layer of quads and triangles. buildMenuLayer resets
 * the result, then a MenuLayerBuilder looks over the trace for picture blocks, draws the calls and
 * after them the commands. Drawing methods append to the result's lists, and addSpan records what
 * was appended as a span with a value and an order, by which finish rearranges the lists. Commands
 * come second because they use line ends and colour words that calls leave behind. The working
 * lists live in the result's scratch, so a result serves one build at a time.
 */
#include "render/menu/menu_layer.hpp"

#include "assets/menu/readers/course_card_loads.hpp"
#include "core/maths.hpp"
#include "render/menu/ending_routines.hpp"
#include "render/menu/menu_art_set.hpp"
#include "render/menu/panel_renderers.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace varnel::render::menu {
namespace {

using ui::menu::kit::CallRecord;
using ui::menu::kit::CallTrace;
using ui::menu::kit::CommandRecord;

constexpr float kGameWidth = 640.0f;
constexpr float kMaxLayerWidth = 3200.0f;
// Short colour tables are filled up with zeros to this length, so that the words 256 to 319, which
// fadeWord can set outright, exist.
constexpr std::size_t kColourWordsLeast = 320;

constexpr std::int32_t kPictureBlockRoutine = 0x2583A0;
constexpr std::int32_t kBlockAddressRoutine = 0x21F980;
constexpr std::int32_t kCourseChoiceRoutine = 0x27DF70;
constexpr std::int32_t kEndingTitleRoutine = 0x238578;
constexpr std::int32_t kTitlePlateRoutine = 0x2389A0;
constexpr std::int32_t kSecondTitlePlateRoutine = 0x238E48;
constexpr std::int32_t kGaugeSpriteRoutine = 0x24C208;
constexpr std::int32_t kPointerBarRoutine = 0x27C248;
constexpr std::int32_t kPlainRectangleRoutine = 0x2BAEF8;

// Keeps the low half and extends its sign: 0x0001FFFF gives -1. Positions in call arguments are
// read this way, so the upper half has no effect.
std::int16_t low16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu); }

// Sums and products as the game's 32-bit registers make them.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

bool isPictureRequest(const CallRecord& call) { return pictureRequestOf(call).has_value(); }

bool isStaffRollSite(std::uint32_t site) {
    return site == 0x247608 || site == 0x247624 || site == 0x247640 || site == 0x24765C;
}

// Unmatched entries of `expected`: each drawn command answers one call of
// its site, wherever it stands in the frame, the earliest call first.
std::uint64_t unmatchedSites(const std::vector<std::uint32_t>& expected, const std::vector<std::uint32_t>& answers,
                             std::vector<std::uint32_t>& drawn) {
    // Matching erases from a copy. With sites A, A and B expected and one answer from A, the
    // second A and B are missing, which gives 2. Answers nobody expected are not counted.
    drawn.assign(answers.begin(), answers.end());
    std::uint64_t missing = 0;
    for (const std::uint32_t site : expected) {
        auto at = std::find(drawn.begin(), drawn.end(), site);
        if (at == drawn.end())
            ++missing;
        else
            drawn.erase(at);
    }
    return missing;
}

// A float to a 32-bit integer as the console converts it: toward zero,
// held at the limits.
std::int64_t saturatingInt(float v) {
    // The limit is written as 2 to the 31st because a float cannot hold 2147483647. Both limits
    // are tested before the conversion, which is undefined for values out of range.
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int64_t>(std::trunc(v));
}

using LatticeVertex = LatticeCorner;

// Copied bytewise, since the block is a plain byte array. `at` may be at most 92, as four bytes
// are read from a block of 96.
float blockFloat(const host::LatticeBlock& block, std::size_t at) {
    float v = 0;
    std::memcpy(&v, block.bytes.data() + at, sizeof v);
    return v;
}

// Builds one layer and is then thrown away. The methods run in the order prepare, applyCall for
// the calls, applyCommand for the commands, finishCalls, finish. A drawing method notes the quad
// and triangle counts, appends its shapes and hands the old counts to addSpan. The builder holds
// references to its arguments and to the result's scratch, so these must outlive it, and the
// result must have been reset.
class MenuLayerBuilder {
public:
    MenuLayerBuilder(MenuLayerResult& result, const CallTrace& trace, const host::MenuArt& art,
                     const TextLookup& lookup, float width, const host::LatticeBlock* lattice,
                     TrailWorkspace* workspace, const host::PosedFigure* figure)
        : trace_(trace), art_(art), lookup_(lookup), result_(result), lattice_(lattice), workspace_(workspace),
          figure_(figure), width_(width), scratch_(result.scratch), textEnds_(scratch_.textEnds),
          callBlocks_(scratch_.callBlocks), blockList_(scratch_.blockList), blockPositions_(scratch_.blockPositions),
          expectedA_(scratch_.expectedA), drawnA_(scratch_.drawnA), expectedB_(scratch_.expectedB),
          drawnB_(scratch_.drawnB), words_(scratch_.words), wordReads_(scratch_.wordReads) {
        // These lists still hold the previous build's contents. callBlocks_ is not cleared here
        // because prepare assigns it whole.
        textEnds_.clear();
        blockList_.clear();
        blockPositions_.clear();
        expectedA_.clear();
        drawnA_.clear();
        expectedB_.clear();
        drawnB_.clear();
        words_.clear();
        wordReads_.clear();
    }

    void prepare();
    void applyCall(const CallRecord& call, std::uint32_t index);
    void applyCommand(const CommandRecord& command);
    void finishCalls();
    void finish();

private:
    std::size_t quadCount() const { return result_.layer.quads.size(); }
    std::size_t triangleCount() const { return result_.layer.triangles.size(); }
    void addSpan(std::size_t quadsBefore, std::size_t trianglesBefore, const CallRecord& record, std::uint8_t mode,
                 std::uint32_t value);
    // Takes a renderer's piece over as one span (the whole piece dropped at the triangle limit).
    void addPiece(LayerPiece& piece, const CallRecord& record);
    // The builder's one piece, emptied for the next renderer.
    LayerPiece& freshPiece();
    bool addTriangle(const HudTriangle& t);
    std::int32_t pictureByBlock(std::size_t row, std::int32_t fallback) const;

    void fadeWord(const CallRecord& call);
    void plainQuad(const CallRecord& call);
    void sprite(const CallRecord& call);
    void modeBand(const CallRecord& call, const host::ArtSprite& row);
    void text(const CallRecord& call);
    void line(const CallRecord& call);
    void arrow(const CallRecord& call);
    void letters(const CallRecord& call);
    // The colour is colour word base + the vertex's index, or `fixed` when given.
    void letterTriangle(const host::TriangleRecord& r, std::int32_t slant, float scale, float x0, float y0, float size,
                        std::int32_t base, const std::uint32_t* fixed = nullptr);
    void messageCharacter(const CallRecord& call);
    void lattice(const CallRecord& call);
    void latticeCells(std::int32_t n, const LayerMatrix& m, std::vector<std::array<LatticeVertex, 4>>& cells) const;
    void gameCall(const CallRecord& call);
    void panelCall(const CallRecord& call);
    // The game routines the layer draws itself.
    void endingTitle(const CallRecord& call);
    void gaugeSprite(const CallRecord& call);
    void pointerBar(const CallRecord& call);
    void plainRectangle(const CallRecord& call);
    std::uint32_t wordAt(std::uint32_t n) const;

    // The commands.
    void figures(const CommandRecord& command);
    void cardLetters(const CommandRecord& command);
    void cardTrail(const CommandRecord& command);
    void roundLetters(const CommandRecord& command);
    void pauseCommand(const CommandRecord& command);
    void opening(const CommandRecord& command);
    void glyph(const CommandRecord& command);
    void gradientBox(const CommandRecord& command);
    void disc(const CommandRecord& command);
    void trailTriangles(const StripSet& set, float shift, std::vector<TrailTriangle>& out) const;
    void layerStrips(const StripSet& set);

    const CallTrace& trace_;
    const host::MenuArt& art_;
    const TextLookup& lookup_;
    MenuLayerResult& result_;
    const host::LatticeBlock* lattice_;
    TrailWorkspace* workspace_;
    const host::PosedFigure* figure_;
    float width_;
    bool setupScreen_ = false;
    // Has to stand before the reference members below: they bind to lists inside it, and members
    // are initialised in the order of their declaration.
    MenuLayerScratch& scratch_;
    std::vector<std::pair<float, float>>& textEnds_;
    // The sprite whose next drawing takes variantWidth_ as its width; 0xFFFFFFFF when no width is
    // waiting.
    std::uint32_t variantSprite_ = 0xFFFFFFFFu;
    std::int32_t variantWidth_ = 0;
    // The call being drawn, or 0xFFFFFFFF while commands run. That value fails the bounds tests
    // before the block lists and makes addSpan use commandKey_.
    std::uint32_t callIndex_ = 0xFFFFFFFFu;
    // Calls take odd orders and commands even ones. Call 3 has order 7, and a command with call
    // index 3 has order 6, so it falls between call 2 (order 5) and call 3.
    std::uint32_t order_ = 0;
    std::uint64_t commandKey_ = 0;
    std::vector<std::uint32_t>& callBlocks_;
    bool blockMode_ = false;
    bool blockListOn_ = false;
    std::vector<std::int32_t>& blockList_;
    // For a call, the index of the first block list entry made by it or by a later call.
    std::vector<std::uint32_t>& blockPositions_;
    // Sites of game calls whose drawing arrives as commands, and the sites that drawn commands
    // answer. The A pair is for letter commands (0x800), the B pair for 0x801 and 0x803.
    // finishCalls compares them.
    std::vector<std::uint32_t>&expectedA_, &drawnA_, &expectedB_, &drawnB_;
    std::vector<std::uint32_t>& words_;
    // Slots 0 to 10, zero until a saveWord call fills them.
    std::array<std::uint32_t, 11> saveSlots_{};
    // Colour words with the value they had at their last readWord call; wordAt prefers these to
    // the final values.
    std::vector<std::pair<std::uint32_t, std::uint32_t>>& wordReads_;
    bool restartSeen_ = false;
};

void MenuLayerBuilder::prepare() {
    const std::vector<CallRecord>& calls = trace_.calls;
    // One such command anywhere in the frame centres all the frame's spans, so this must be known
    // before the first call is drawn.
    setupScreen_ = std::any_of(trace_.commands.begin(), trace_.commands.end(),
                               [](const CommandRecord& c) { return c.code == 0x100; });
    // A call shows the picture block of the first block choice at or after it.
    callBlocks_.assign(calls.size(), 4);
    std::uint32_t block = 4;
    // Walks backwards, so a choice reaches the calls before it. With block 2 chosen at call 3 and
    // block 6 at call 7, calls 0 to 3 show 2, calls 4 to 7 show 6, and calls after that show the
    // default 4.
    for (std::size_t i = calls.size(); i-- > 0;) {
        const CallRecord& c = calls[i];
        if (c.kind == ui::menu::kit::kinds::gameCall && c.args[0] == kPictureBlockRoutine &&
            static_cast<std::uint32_t>(c.args[1]) < 9)
            block = static_cast<std::uint32_t>(c.args[1]);
        callBlocks_[i] = block;
    }
    const host::HudSpriteSection& hud = art_.hud;
    blockMode_ =
        hud.present != 0 && std::any_of(calls.begin(), calls.end(), [](const CallRecord& c) {
            return c.kind == ui::menu::kit::kinds::gameCall && !isPictureRequest(c) && gameRoutineClass(c.args[0]) < 3;
        });
    auto musicRequest = [&](const CallRecord& c) {
        // The unsigned difference is at most 2 just for the three numbers from musicRequestBase
        // on; a smaller number wraps and fails.
        return isPictureRequest(c) && static_cast<std::uint32_t>(c.args[16]) - hud.musicRequestBase <= 2u;
    };
    const bool addressed = std::any_of(calls.begin(), calls.end(), [](const CallRecord& c) {
        return c.kind == ui::menu::kit::kinds::gameCall && c.args[0] == kBlockAddressRoutine && c.intArgCount > 1;
    });
    // With the block list on, sprites and texts choose their pictures by searching the list and no
    // longer by callBlocks_.
    blockListOn_ = (!art_.variants.empty() && addressed) ||
                   (blockMode_ && !hud.musicRows.empty() && std::any_of(calls.begin(), calls.end(), musicRequest));
    if (blockListOn_) {
        blockPositions_.resize(calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const CallRecord& c = calls[i];
            // Noted before the call adds its own entry, so a call that adds one points at that
            // entry and other calls point at the next one to come.
            blockPositions_[i] = static_cast<std::uint32_t>(blockList_.size());
            if (isBlockPictureCall(c)) {
                blockList_.push_back(pictureBlockOf(c));
            } else if (c.kind == ui::menu::kit::kinds::gameCall && c.args[0] == kBlockAddressRoutine &&
                       c.intArgCount > 1) {
                blockList_.push_back(blockListEntry(static_cast<std::uint32_t>(c.args[1]), c.args[16]));
            } else if (blockMode_ && !hud.musicRows.empty() && musicRequest(c)) {
                // The 0x4000 bit keeps the searches in pictureByBlock and text from taking the
                // number for a block or a place. panelCall hands the entry on with the bit set.
                blockList_.push_back(c.args[16] | 0x4000);
            }
        }
        // The closing entry gives calls after the last real entry a valid position. It matches no
        // branch of the searches, so it chooses no picture.
        blockList_.push_back(-1);
    }
    // Fades and restores change this copy, not the art, so each build starts again from the loaded
    // colours.
    for (const std::int32_t w : art_.colours) words_.push_back(static_cast<std::uint32_t>(w));
    if (words_.size() < kColourWordsLeast) words_.resize(kColourWordsLeast, 0u);
}

std::int32_t MenuLayerBuilder::pictureByBlock(std::size_t row, std::int32_t fallback) const {
    // Without a block list, or while a command is drawn, the row's own picture stands.
    if (!blockListOn_ || callIndex_ >= blockPositions_.size() || blockList_.empty()) return fallback;
    const host::HudSpriteSection& hud = art_.hud;
    const std::size_t n = blockList_.size();
    const std::size_t p = blockPositions_[callIndex_];
    for (std::size_t i = 0; i < n; ++i) {
        // Starts at the call's own position and walks backwards round the list: with 5 entries and
        // position 1 the order is 1, 0, 4, 3, 2. An entry that has no picture for this row is
        // passed over, and the first one that has a picture wins.
        const std::int32_t e = blockList_[(p + n - i % n) % n];
        std::int32_t found = -1;
        if (e >= 0 && e < 9) {
            if (row < hud.rowPlaces.size()) found = hud.rowPlaces[row][static_cast<std::size_t>(e)];
        } else if (e == 0x3000) {
            if (row < hud.panelPictures.size()) found = hud.panelPictures[row];
        } else if ((e & ~0xFF) == 0x2000) {
            const std::uint32_t k = static_cast<std::uint32_t>(e & 0xFF);
            const std::uint32_t windowRow = hud.windowRow;
            // Places 7 to 13 can belong to a run of seven rows from windowRow on. With windowRow
            // 40, place 9 serves row 42 with windowPictures[2]. For other rows the place is looked
            // up in the variants instead.
            if (k >= 7 && k <= 13 && windowRow != 0xFFFFFFFFu && windowRow + (k - 7) == row &&
                k - 7 < hud.windowPictures.size())
                found = hud.windowPictures[k - 7];
            else if (k < 24 && row < art_.variants.size())
                found = art_.variants[row][k];
        }
        if (found != -1) return found;
    }
    return fallback;
}

void MenuLayerBuilder::addSpan(std::size_t quadsBefore, std::size_t trianglesBefore, const CallRecord& record,
                               std::uint8_t mode, std::uint32_t value) {
    const std::size_t q = quadCount();
    const std::size_t t = triangleCount();
    // A call that appended nothing leaves no span, which is why some callers compare the span
    // count before they touch the last span.
    if (q == quadsBefore && t == trianglesBefore) return;
    LayerSpan s;
    // The setup screen's centring comes before the staff roll's, and both override the mode the
    // caller asked for.
    if (setupScreen_)
        s.mode = kSpanCentre;
    else if (record.kind == ui::menu::kit::kinds::drawText && isStaffRollSite(record.site))
        s.mode = kSpanCentre;
    else
        s.mode = mode;
    if (callIndex_ < trace_.calls.size()) {
        const CallRecord& c = trace_.calls[callIndex_];
        // The call's site, kind and sequence make up the key, so it does not depend on how many
        // other calls the frame holds. applyCommand gives commands keys with bit 63 set.
        s.key = static_cast<std::uint64_t>(c.site) << 24 | static_cast<std::uint64_t>(c.kind) << 16 | c.sequence;
    } else {
        s.key = commandKey_;
    }
    bool first = true;
    auto grow = [&](float x, float y) {
        // The first point sets all four bounds; growing from zero would stretch the span to the
        // screen's corner.
        if (first) {
            s.minX = s.maxX = x;
            s.minY = s.maxY = y;
            first = false;
            return;
        }
        s.minX = std::min(s.minX, x);
        s.maxX = std::max(s.maxX, x);
        s.minY = std::min(s.minY, y);
        s.maxY = std::max(s.maxY, y);
    };
    for (std::size_t k = quadsBefore; k < q; ++k) {
        const HudQuad& quad = result_.layer.quads[k];
        // A quad's side may be negative, so both ends are compared: x 100 with width -40 covers 60
        // to 100.
        grow(std::min(quad.x, quad.x + quad.w), std::min(quad.y, quad.y + quad.h));
        grow(std::max(quad.x, quad.x + quad.w), std::max(quad.y, quad.y + quad.h));
    }
    for (std::size_t k = trianglesBefore; k < t; ++k)
        for (int v = 0; v < 3; ++v)
            grow(result_.layer.triangles[k].positions[2 * v], result_.layer.triangles[k].positions[2 * v + 1]);
    s.firstQuad = quadsBefore;
    s.quadCount = q - quadsBefore;
    s.firstTriangle = trianglesBefore;
    s.triangleCount = t - trianglesBefore;
    s.callIndex = callIndex_;
    s.order = order_;
    s.value = value;
    result_.spans.push_back(s);
}

void MenuLayerBuilder::addPiece(LayerPiece& piece, const CallRecord& record) {
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    // A piece that fills the layer exactly still fits. A larger one is left out with its quads as
    // well, and counts as one dropped triangle whatever its size.
    if (t0 + piece.triangles.size() >= kLayerTriangles + 1) {
        ++result_.droppedTriangles;
        return;
    }
    result_.layer.quads.insert(result_.layer.quads.end(), piece.quads.begin(), piece.quads.end());
    result_.layer.triangles.insert(result_.layer.triangles.end(), piece.triangles.begin(), piece.triangles.end());
    const std::size_t spans = result_.spans.size();
    // A piece with mode 0 leaves the choice to the mode byte the call carries.
    addSpan(q0, t0, record, piece.mode != 0 ? piece.mode : record.reserved, piece.value);
    // An empty piece makes no span, and the barrier must not fall on the span before it.
    if (piece.barrier != 0 && result_.spans.size() > spans && result_.spans.back().callIndex == callIndex_)
        result_.spans.back().barrier = 1;
}

LayerPiece& MenuLayerBuilder::freshPiece() {
    // There is one piece for the whole builder, so a renderer must pass it to addPiece before the
    // next freshPiece call empties it.
    LayerPiece& piece = scratch_.piece;
    piece.quads.clear();
    piece.triangles.clear();
    piece.value = 0;
    piece.mode = 0;
    piece.barrier = 0;
    return piece;
}

bool MenuLayerBuilder::addTriangle(const HudTriangle& t) {
    // A false answer lets a caller stop its loop. Callers that go on add one to the dropped count
    // per further triangle.
    if (triangleCount() >= kLayerTriangles) {
        ++result_.droppedTriangles;
        return false;
    }
    result_.layer.triangles.push_back(t);
    return true;
}

void MenuLayerBuilder::applyCall(const CallRecord& call, std::uint32_t index) {
    namespace k = ui::menu::kit::kinds;
    callIndex_ = index;
    order_ = wrapAdd(wrapMul(static_cast<std::int32_t>(index), 2), 1);
    switch (call.kind) {
        case k::readWord: {
            // Keeps the word as it stands at this call. Commands are drawn after the last call,
            // when later fades may have changed the word, and they still see the value read here.
            const std::uint32_t n = static_cast<std::uint32_t>(call.args[0]);
            if (n < words_.size()) {
                auto at =
                    std::find_if(wordReads_.begin(), wordReads_.end(), [&](const auto& e) { return e.first == n; });
                if (at != wordReads_.end())
                    at->second = words_[n];
                else
                    wordReads_.emplace_back(n, words_[n]);
            }
            break;
        }
        case k::drawText:
            text(call);
            break;
        case k::fadeWord:
            fadeWord(call);
            break;
        case k::drawSprite:
            sprite(call);
            break;
        case k::saveWord: {
            const std::uint32_t slot = static_cast<std::uint32_t>(call.args[0]);
            const std::uint32_t w = static_cast<std::uint32_t>(call.args[1]);
            // Saving a word outside the table stores 0, while a slot above 10 is ignored. A
            // restore needs both numbers in range, otherwise the word stays as it is.
            if (slot <= 10) saveSlots_[slot] = w < words_.size() ? words_[w] : 0u;
            break;
        }
        case k::restoreWord: {
            const std::uint32_t slot = static_cast<std::uint32_t>(call.args[0]);
            const std::uint32_t w = static_cast<std::uint32_t>(call.args[1]);
            if (slot <= 10 && w < words_.size()) words_[w] = saveSlots_[slot];
            break;
        }
        case k::drawLine:
        case k::drawLineFront:
            line(call);
            break;
        case k::drawQuad:
            plainQuad(call);
            break;
        case k::drawLetters:
        case k::drawLettersAt:
            letters(call);
            break;
        case k::drawSpriteVariant:
            // Draws nothing by itself: the width waits for the next drawSprite call and applies if
            // that call names the same sprite.
            variantSprite_ = static_cast<std::uint32_t>(call.args[0]);
            variantWidth_ = low16(call.args[3]);
            break;
        case k::drawArrow:
            arrow(call);
            break;
        case k::typedCharacter:
            messageCharacter(call);
            break;
        case k::gameCall:
            gameCall(call);
            break;
        case k::markScene:
            lattice(call);
            break;
        default:
            break;
    }
}

// ---- colour words, quads, sprites and texts ------------------------------------------------

void MenuLayerBuilder::fadeWord(const CallRecord& call) {
    const std::uint32_t w = static_cast<std::uint32_t>(call.args[0]);
    if (w >= words_.size()) return;
    // Words 256 to 319 can be replaced whole. Other words, or a call without the 1 in argument 17,
    // go on to the alpha step below.
    if (w >= 256 && w < 320 && call.args[17] == 1) {
        words_[w] = static_cast<std::uint32_t>(call.args[16]);
        return;
    }
    const std::int64_t s = call.args[1];
    if (s == 0) return;
    const std::uint32_t d = words_[w];
    const std::int64_t a = d >> 24;
    // Only the top byte moves, within 0 to 255. A step of 48 takes alpha 128 to 80 and a step of
    // 200 takes it to 0; a negative step raises it, so -200 would give 328 and is held at 255.
    const std::int64_t alpha = a < s ? 0 : std::min<std::int64_t>(a - s, 255);
    words_[w] = static_cast<std::uint32_t>(alpha) << 24 | (d & 0xFFFFFFu);
}

void MenuLayerBuilder::plainQuad(const CallRecord& call) {
    const float x = static_cast<float>(call.args[16]);
    const float y = static_cast<float>(call.args[17]);
    const float w = static_cast<float>(call.args[18]);
    const float h = static_cast<float>(call.args[19]);
    // A negative side reaches back from x or y (the grand prix's game over
    // closes its lower curtain from y 448 upwards); only 0 by 0 is empty.
    if (call.args[18] == 0 && call.args[19] == 0) {
        ++result_.emptyQuads;
        return;
    }
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    HudQuad q = layerQuad(x, y, w, h, kNoPicture, call.args[3] != 0 ? 1 : 0, 0);
    byteColour(static_cast<std::uint32_t>(call.args[1]), q.colour);
    result_.layer.quads.push_back(q);
    // In block mode the call's own value is replaced by 2, the same value pauseCommand gives its
    // rectangles.
    addSpan(q0, t0, call, call.reserved, blockMode_ ? 2u : static_cast<std::uint32_t>(call.args[2]));
}

void MenuLayerBuilder::sprite(const CallRecord& call) {
    const std::uint32_t c = static_cast<std::uint32_t>(call.args[0]);
    const bool overridden = variantSprite_ == c;
    const std::int32_t override = variantWidth_;
    // Cleared before the first return, so a width set for one sprite cannot reach a later one,
    // whether or not this one is drawn.
    variantSprite_ = 0xFFFFFFFFu;
    const bool inTable = c < art_.sprites.size();
    // The band's picture comes from the frame's commands and not from the sprite table, so it is
    // split off before the table's missing pictures are counted.
    if (inTable && c == art_.modeBand.band) {
        modeBand(call, art_.sprites[c]);
        return;
    }
    if (!inTable) {
        ++result_.missingSprites;
        return;
    }
    const host::ArtSprite& row = art_.sprites[c];
    std::int32_t picture = row.primary;
    if (blockListOn_) picture = pictureByBlock(c, picture);
    if (picture == -1 && row.second == -1) {
        ++result_.missingSprites;
        return;
    }
    // A negative width in the variant call keeps the row's own width.
    const std::int32_t w = overridden && override >= 0 ? override : row.r2;
    const std::int32_t x = low16(call.args[1]);
    const std::int32_t y = low16(call.args[2]);
    // The position is the call's plus the row's, less 1: x 100 with a row offset of 20 puts the
    // left edge at 119.
    HudQuad q = layerQuad(static_cast<float>(x + row.r0 - 1), static_cast<float>(y + row.r1 - 1), static_cast<float>(w),
                          static_cast<float>(row.r3), picture, call.args[4] != 0 ? 1 : 0, 1);
    // A narrower width cuts the picture instead of squeezing it: 32 of 64 texels end at 0.5. A row
    // of no width is kept from dividing by zero.
    q.uRight = row.r2 <= 0 ? 1.0f : static_cast<float>(w) / static_cast<float>(row.r2);
    const std::int64_t frame = call.args[16];
    if (row.second != -1) {
        const std::int64_t length = row.stripLength;
        // Argument 16 is an offset in texels along the strip. At offset 64, width 32 and strip
        // length 256 the quad shows 0.25 to 0.375. A window that runs past the strip's end is
        // counted and not drawn.
        if (length <= 0 || frame + w > length) {
            ++result_.stripOverruns;
            return;
        }
        // The strip replaces the picture found above, including one chosen through the block list.
        q.picture = row.second;
        q.uLeft = static_cast<float>(frame) / static_cast<float>(length);
        q.uRight = static_cast<float>(frame + w) / static_cast<float>(length);
    } else if (frame != 0) {
        ++result_.stripOverruns;
        return;
    }
    consoleColour(static_cast<std::uint32_t>(call.args[5]), q.colour);
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    result_.layer.quads.push_back(q);
    addSpan(q0, t0, call, call.reserved, static_cast<std::uint32_t>(call.args[3]));
}

void MenuLayerBuilder::modeBand(const CallRecord& call, const host::ArtSprite& row) {
    const host::ModeBandArt& band = art_.modeBand;
    const CommandRecord* choice = nullptr;
    bool second = false;
    for (const CommandRecord& c : trace_.commands) {
        // The first 0x200 command names the picture, while a 0x201 command anywhere in the frame
        // switches to the second list. Both must be looked for before a picture is taken.
        if (c.code == 0x200 && choice == nullptr) choice = &c;
        if (c.code == 0x201) second = true;
    }
    std::int32_t picture = -1;
    // The casts turn negative words into large ones, which fail the test. The lists hold 60
    // pictures per first word, so words 3 and 7 name entry 187.
    if (choice != nullptr && static_cast<std::uint32_t>(choice->words[0]) < 14 &&
        static_cast<std::uint32_t>(choice->words[1]) < 60) {
        const std::size_t at =
            static_cast<std::size_t>(choice->words[0]) * 60 + static_cast<std::size_t>(choice->words[1]);
        const std::vector<std::int32_t>& list = second ? band.second : band.first;
        if (at < list.size()) picture = list[at];
    }
    if (picture == -1) {
        ++result_.wideSpriteMisses;
        return;
    }
    const float u = static_cast<float>(low16(call.args[1]) + row.r0 - 1);
    const float v = static_cast<float>(low16(call.args[2]) + row.r1 - 1);
    const float r2 = static_cast<float>(row.r2);
    HudQuad q = layerQuad(u, v, r2, static_cast<float>(row.r3), picture, call.args[4] != 0 ? 1 : 0, 1);
    consoleColour(static_cast<std::uint32_t>(call.args[5]), q.colour);
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    const float g = bandShift(kSpanCentre, width_);
    // On a layer wider than the game's, the band is carried on to both sides. With g 80, width 800
    // and a 640-wide band at 0, the left quad covers -80 to 0 and the right one starts at 640 and
    // is 800 - 720 = 80 wide.
    if (width_ > kGameWidth && row.r2 > 0) {
        if (g > 0) {
            HudQuad left = q;
            left.x = u - g;
            left.w = g;
            left.uLeft = 0.0f;
            // The side quads show just the outermost texel column, stretched, so the band's edge
            // colours run on without repeating the picture.
            left.uRight = 1.0f / r2;
            result_.layer.quads.push_back(left);
        }
        result_.layer.quads.push_back(q);
        const float rest = width_ - (u + g + r2);
        if (rest > 0) {
            HudQuad right = q;
            right.x = u + r2;
            right.w = rest;
            right.uLeft = 1.0f - 1.0f / r2;
            right.uRight = 1.0f;
            result_.layer.quads.push_back(right);
        }
    } else {
        result_.layer.quads.push_back(q);
    }
    // The three quads share one span, so sorting cannot pull them apart.
    addSpan(q0, t0, call, kSpanCentre, static_cast<std::uint32_t>(call.args[3]));
}

void MenuLayerBuilder::text(const CallRecord& call) {
    const std::int32_t f = call.args[0];
    // Font numbers above 100 name the same fonts with finer coordinates: 105 is font 5, and its
    // position is scaled down further below.
    const std::int32_t c = f <= 100 ? f : f - 100;
    const host::ArtFont* font = nullptr;
    const bool staffRoll = isStaffRollSite(call.site);
    if (staffRoll) {
        auto at = art_.staffRollFonts.find(static_cast<std::uint32_t>(c));
        if (at != art_.staffRollFonts.end()) font = &at->second;
    } else if (c >= 0 && static_cast<std::size_t>(c) < art_.fonts.size()) {
        font = &art_.fonts[static_cast<std::size_t>(c)];
    }
    // The column count is a divisor below, so a font without columns has to stop here.
    if (font == nullptr || font->picture == -1 || font->columns <= 0) {
        ++result_.unhandled[ui::menu::kit::kinds::drawText];
        return;
    }
    std::int32_t picture = font->picture;
    const std::size_t fontIndex = static_cast<std::size_t>(c);
    if (!staffRoll && fontIndex < art_.hud.fontAlternatives.size()) {
        const host::HelperReferences& alternatives = art_.hud.fontAlternatives[fontIndex];
        if (blockListOn_) {
            if (callIndex_ < blockPositions_.size() && !blockList_.empty()) {
                const std::size_t n = blockList_.size();
                const std::size_t p = blockPositions_[callIndex_];
                for (std::size_t i = 0; i < n; ++i) {
                    // The same backward walk as in pictureByBlock, but just blocks 0 to 8 can name
                    // a font picture; other entries are passed over.
                    const std::int32_t e = blockList_[(p + n - i) % n];
                    if (e >= 0 && e < 9 && alternatives[static_cast<std::size_t>(e)] != -1) {
                        picture = alternatives[static_cast<std::size_t>(e)];
                        break;
                    }
                }
            }
        } else if (callIndex_ < callBlocks_.size() && alternatives[callBlocks_[callIndex_]] != -1) {
            picture = alternatives[callBlocks_[callIndex_]];
        }
    }
    const std::span<const std::uint8_t> bytes(trace_.text);
    std::string& s = scratch_.line;
    s.clear();
    // A reference within 1024 above kSlice is an offset into the text of argument 16. The
    // difference is unsigned, so a smaller reference wraps to a large number and is taken as a
    // text of its own.
    const std::uint32_t start = static_cast<std::uint32_t>(call.args[3]) - ui::menu::kit::kSlice;
    if (start < 1024) {
        std::string& whole = scratch_.whole;
        whole.clear();
        appendTextRecord(whole, static_cast<std::uint32_t>(call.args[16]), bytes, lookup_, scratch_.buffers);
        const std::uint32_t limit = static_cast<std::uint32_t>(call.args[17]);
        // The limit cuts the whole text before the slice is taken, so it counts from the text's
        // start. From "ONE\nTWO" with limit 6 and offset 4 the slice is "TW".
        if (whole.size() > limit) whole.resize(limit);
        if (start < whole.size()) {
            const std::size_t end = whole.find('\n', start);
            s.assign(whole, start, end == std::string::npos ? std::string::npos : end - start);
        }
    } else {
        appendTextRecord(s, static_cast<std::uint32_t>(call.args[3]), bytes, lookup_, scratch_.buffers);
    }
    if (s.empty()) {
        ++result_.emptyTexts;
        return;
    }
    const std::int32_t g = font->columns;
    const float cellW = static_cast<float>(font->cellW);
    const float cellH = static_cast<float>(font->cellH);
    const float sheetW = static_cast<float>(g * font->cellW);
    // The row count is 96 characters divided by the columns, rounded up: 16 columns give 111 / 16
    // = 6 rows and 10 columns give 10.
    const float sheetH = static_cast<float>((g + 95) / g * font->cellH);
    float x = static_cast<float>(low16(call.args[1]));
    float y = static_cast<float>(low16(call.args[2]));
    if (f > 100) {
        // Fine coordinates count sixteenths of a pixel across and eighths down, rounded to the
        // nearest pixel: x 1608 becomes 101 and y 804 becomes 101.
        x = std::floor(x * 0.0625f + 0.5f);
        y = std::floor(y * 0.125f + 0.5f);
    }
    // Kept apart from y, which moves down at line breaks, because opening looks a text up by the
    // height it started at.
    const float startY = y;
    float colour[4];
    consoleColour(static_cast<std::uint32_t>(call.args[4]), colour);
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    result_.layer.quads.reserve(q0 + s.size());
    bool fixed = false;
    for (const char byte : s) {
        const std::uint8_t ch = static_cast<std::uint8_t>(byte);
        // Character 7 switches fixed spacing on and off and takes no room itself.
        if (ch == 7) {
            fixed = !fixed;
            continue;
        }
        if (ch == 10) {
            // A line break goes back to x 100, not to the x at which the text started.
            x = 100.0f;
            y += cellH;
            continue;
        }
        if (ch < 32 || ch > 127) {
            ++result_.badCharacters;
            continue;
        }
        const float a = static_cast<float>(font->advances[ch - 32]);
        // Sheets start at character 32: 'A' (65) is number 33, which with 16 columns is column 1
        // of row 2.
        const std::int32_t col = (ch - 32) % g;
        const std::int32_t row = (ch - 32) / g;
        // In fixed spacing the glyph is centred in its cell: a cell of 24 and an advance of 10
        // shift it by 7. The pen then moves by the cell width less 4, here 20, whatever the
        // character.
        HudQuad q = layerQuad(fixed ? x + (cellW - a) * 0.5f : x, y, cellW, cellH, picture, staffRoll ? 2 : 1, 1);
        q.uLeft = static_cast<float>(col) * cellW / sheetW;
        q.uRight = static_cast<float>(col + 1) * cellW / sheetW;
        q.vTop = static_cast<float>(row) * cellH / sheetH;
        q.vBottom = static_cast<float>(row + 1) * cellH / sheetH;
        std::copy(colour, colour + 4, q.colour);
        result_.layer.quads.push_back(q);
        x += fixed ? cellW - 4.0f : a;
    }
    // Also recorded for texts that are not part of the opening; opening picks the one it needs by
    // its height.
    textEnds_.emplace_back(startY, x);
    addSpan(q0, t0, call, call.reserved, 0xFFFFFFu);
}

// ---- lines, arrows, letters, messages and the lattice ------------------------------------------

void MenuLayerBuilder::line(const CallRecord& call) {
    const std::int32_t x0 = low16(call.args[0]);
    const std::int32_t y0 = low16(call.args[1]);
    const std::int32_t x1 = low16(call.args[2]);
    const std::int32_t y1 = low16(call.args[3]);
    const float dx = static_cast<float>(x1 - x0);
    const float dy = static_cast<float>(y1 - y0);
    const float dxx = dx * dx;
    const float dyy = dy * dy;
    const float len = std::sqrt(dxx + dyy);
    // A line of no length has no direction, and the division by len below needs one.
    if (len == 0.0f) return;
    const std::uint32_t c0 = static_cast<std::uint32_t>(call.args[4]);
    const std::uint32_t c1 = static_cast<std::uint32_t>(call.args[5]);
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    // A straight line in one colour is a plain quad, 2 high when horizontal and 1 wide when
    // vertical. A quad has a single colour, so a line that changes colour takes the triangles
    // below even when it is straight.
    if ((y0 == y1 || x0 == x1) && c0 == c1) {
        const bool horizontal = y0 == y1;
        HudQuad q = layerQuad(static_cast<float>(std::min(x0, x1)), static_cast<float>(std::min(y0, y1)),
                              horizontal ? std::fabs(dx) : 1.0f, horizontal ? 2.0f : std::fabs(dy), kNoPicture, 1, 0);
        byteColour(c0, q.colour);
        result_.layer.quads.push_back(q);
    } else {
        // Half a pixel at right angles to the line, which makes it one pixel thick. From (0, 0) to
        // (30, 40) the length is 50 and the offset is (-0.4, 0.3).
        const float nx = -dy / len * 0.5f;
        const float ny = dx / len * 0.5f;
        const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
        const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
        float a[4], b[4];
        byteColour(c0, a);
        byteColour(c1, b);
        HudTriangle t = kBlankTriangle;
        t.blend = 1;
        const float p1[6] = {fx0 + nx, fy0 + ny, fx0 - nx, fy0 - ny, fx1 + nx, fy1 + ny};
        std::copy(p1, p1 + 6, t.positions);
        std::copy(a, a + 4, t.colours);
        std::copy(a, a + 4, t.colours + 4);
        std::copy(b, b + 4, t.colours + 8);
        result_.layer.triangles.push_back(t);
        // The second triangle shares the diagonal from the start's lower side to the end's upper
        // side. In both triangles the start corners take the first colour and the end corners the
        // second, so the colours blend along the line.
        const float p2[6] = {fx0 - nx, fy0 - ny, fx1 - nx, fy1 - ny, fx1 + nx, fy1 + ny};
        std::copy(p2, p2 + 6, t.positions);
        std::copy(a, a + 4, t.colours);
        std::copy(b, b + 4, t.colours + 4);
        std::copy(b, b + 4, t.colours + 8);
        result_.layer.triangles.push_back(t);
    }
    addSpan(q0, t0, call, call.reserved, static_cast<std::uint32_t>(call.args[6]));
}

void MenuLayerBuilder::arrow(const CallRecord& call) {
    const std::int32_t b = call.args[2];
    const std::int32_t direction = call.args[3];
    // The cast refuses negative directions together with those above 3.
    if (b <= 0 || static_cast<std::uint32_t>(direction) > 3) {
        ++result_.unhandled[ui::menu::kit::kinds::drawArrow];
        return;
    }
    const std::array<std::int32_t, 6> p = arrowCorners(low16(call.args[0]), low16(call.args[1]), b, direction);
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    HudTriangle t = kBlankTriangle;
    t.blend = 0;
    for (std::size_t k = 0; k < 6; ++k) t.positions[k] = static_cast<float>(p[k]);
    float colour[4];
    byteColour(static_cast<std::uint32_t>(call.args[4]), colour);
    for (int k = 0; k < 3; ++k) std::copy(colour, colour + 4, t.colours + 4 * k);
    addTriangle(t);
    addSpan(q0, t0, call, call.reserved, 0xFFFFFFu);
}

void MenuLayerBuilder::letterTriangle(const host::TriangleRecord& r, std::int32_t slant, float scale, float x0,
                                      float y0, float size, std::int32_t base, const std::uint32_t* fixed) {
    const std::int32_t xs[3] = {r.x0, r.x1, r.x2};
    const std::int32_t ys[3] = {r.y0, r.y1, r.y2};
    // Read as unsigned, so a colour index above 32767 does not turn negative when it is added to
    // the base.
    const std::uint16_t cs[3] = {static_cast<std::uint16_t>(r.c0), static_cast<std::uint16_t>(r.c1),
                                 static_cast<std::uint16_t>(r.c2)};
    HudTriangle t = kBlankTriangle;
    t.blend = 1;
    for (int i = 0; i < 3; ++i) {
        std::int32_t xi = xs[i];
        // Leans the letter by a whole number of units: with slant 4 a vertex at y 100 moves 25 to
        // the left. Slant 0 means upright and must not reach the division.
        if (slant != 0) xi -= ys[i] / slant;
        // Model units are sixteenths of a pixel at size 1, so a vertex at 160 lies 10 pixels right
        // of x0.
        t.positions[2 * i] = static_cast<float>(xi) * 0.0625f * size + x0;
        t.positions[2 * i + 1] = static_cast<float>(ys[i]) * scale * 0.0625f * size + y0;
        // Summed in 64 bits so that it cannot overflow. A vertex whose word lies outside the table
        // is counted and keeps the blank triangle's colour, and the triangle is still drawn.
        const std::int64_t word = static_cast<std::int64_t>(base) + cs[i];
        if (fixed != nullptr)
            byteColour(*fixed, t.colours + 4 * i);
        else if (word >= 0 && static_cast<std::uint64_t>(word) < words_.size())
            byteColour(words_[static_cast<std::size_t>(word)], t.colours + 4 * i);
        else
            ++result_.badColourWords;
    }
    addTriangle(t);
}

void MenuLayerBuilder::letters(const CallRecord& call) {
    const std::uint32_t flags = static_cast<std::uint32_t>(call.args[1]);
    // The low four bits are the slant, bits 8 to 15 the colour base and the bits from 16 on the
    // letter set. 0x21004 means set 2, base 16, slant 4. The upper limit keeps the set within the
    // five that exist.
    if ((flags & 1u) != 0 || (flags & 0xFu) == 3 || flags >= 0x50000u) {
        ++result_.unhandled[call.kind];
        return;
    }
    const std::size_t set = flags >> 16;
    const std::int32_t slant = static_cast<std::int32_t>(flags & 0xFu);
    const std::int32_t base = static_cast<std::int32_t>(flags >> 8 & 0xFFu);
    float x, y, size;
    // These arguments hold the bits of floats, so they are copied and not converted.
    std::memcpy(&x, &call.args[16], sizeof x);
    std::memcpy(&y, &call.args[17], sizeof y);
    std::memcpy(&size, &call.args[18], sizeof size);
    // Written as a negated comparison so that a size that is not a number is refused as well.
    if (!(size > 0.0f)) {
        ++result_.flatLetters;
        return;
    }
    std::string& s = scratch_.line;
    s.clear();
    appendTextRecord(s, static_cast<std::uint32_t>(call.args[0]), trace_.text, lookup_, scratch_.buffers);
    const host::ArtLetterSet& letters = art_.letterSets[set];
    auto printable = [](std::uint8_t c) { return c >= 32 && c <= 126; };
    auto advance = [&](std::uint8_t c) { return letters.advances[c - 32]; };
    // Centres the text: the advances from the second character on, each with 90 added, and the
    // closing one are summed, and the start moves left by half of that. This must use the same
    // characters as the loop below, before x moves.
    if (call.args[19] == 1) {
        float sum = 0.0f;
        for (std::size_t k = 1; k < s.size(); ++k) {
            const std::uint8_t c = static_cast<std::uint8_t>(s[k]);
            if (printable(c)) sum += (advance(c) + 90.0f) * size * 0.0625f;
        }
        if (!s.empty()) sum += (letters.closing + 90.0f) * size * 0.0625f;
        x -= sum / 2.0f;
    }
    const float gap = set == 4 ? 18.0f : 180.0f;
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    for (std::size_t k = 0; k < s.size(); ++k) {
        const std::uint8_t c = static_cast<std::uint8_t>(s[k]);
        if (!printable(c)) {
            ++result_.badCharacters;
            // The text ends at the first character outside 32 to 126. What was drawn before it
            // stays and still gets its span.
            break;
        }
        // Letter k draws character 33 + k, so a space has no model and just moves the pen.
        // Characters past the end of a short set are skipped in the same way.
        if (c != ' ' && static_cast<std::size_t>(c - 33) < letters.letters.size())
            for (const host::TriangleRecord& r : letters.letters[c - 33])
                letterTriangle(r, slant, art_.letterScale, x, y, size, base);
        if (k + 1 < s.size()) {
            const std::uint8_t next = static_cast<std::uint8_t>(s[k + 1]);
            if (!printable(next)) {
                ++result_.badCharacters;
                break;
            }
            // Half of both neighbours' advances plus half the gap, in sixteenths. Advances of 200
            // and 220 with gap 180 at size 1 move the pen by 600 / 32 = 18.75.
            x += (advance(next) + advance(c) + gap) * size * 0.03125f;
        }
    }
    addSpan(q0, t0, call, call.reserved, 0xFFFFFFu);
}

void MenuLayerBuilder::messageCharacter(const CallRecord& call) {
    if (art_.sprites.empty()) {
        ++result_.unhandled[ui::menu::kit::kinds::typedCharacter];
        return;
    }
    // Sprite row 0 is the character sheet, cut into cells of 16 by 16 texels.
    const host::ArtSprite& sheet = art_.sprites[0];
    std::int32_t picture = sheet.primary;
    if (blockListOn_) picture = pictureByBlock(0, picture);
    if (picture == -1 || sheet.r2 <= 0 || sheet.r3 <= 0) {
        ++result_.unhandled[ui::menu::kit::kinds::typedCharacter];
        return;
    }
    const std::uint32_t d = static_cast<std::uint32_t>(call.args[0]);
    // The low five bits are the column and the rest the row: character 37 is column 5 of row 1, at
    // texels 80 to 96 across and 16 to 32 down.
    const std::int64_t col = d & 0x1Fu;
    const std::int64_t row = d >> 5;
    // The cell must lie fully on the sheet. This also keeps the divisions below within 0 to 1.
    if ((col + 1) * 16 > sheet.r2 || (row + 1) * 16 > sheet.r3) {
        ++result_.badCharacters;
        return;
    }
    const float r2 = static_cast<float>(sheet.r2);
    const float r3 = static_cast<float>(sheet.r3);
    HudQuad q = layerQuad(static_cast<float>(low16(call.args[1])), static_cast<float>(low16(call.args[2])), 16.0f,
                          16.0f, picture, 1, 1);
    q.uLeft = static_cast<float>(col * 16) / r2;
    q.uRight = static_cast<float>((col + 1) * 16) / r2;
    q.vTop = static_cast<float>(row * 16) / r3;
    q.vBottom = static_cast<float>((row + 1) * 16) / r3;
    consoleColour(static_cast<std::uint32_t>(call.args[3]), q.colour);
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    result_.layer.quads.push_back(q);
    const std::size_t before = result_.spans.size();
    addSpan(q0, t0, call, call.reserved, 0xFFFFFFu);
    if (result_.spans.size() > before) {
        LayerSpan& s = result_.spans.back();
        // Widens the span's bounds to at least 30 to 600, so characters typed at different places
        // along a line report a similar extent. A span of 576 or more is cut to 575 from its right
        // end: a character ending at 636 gets 61 to 636.
        s.maxX = std::max(s.maxX, 600.0f);
        s.minX = std::min(s.minX, 30.0f);
        if (s.maxX - s.minX >= 576.0f) s.minX = s.maxX - 575.0f;
    }
}

void MenuLayerBuilder::latticeCells(std::int32_t n, const LayerMatrix& m,
                                    std::vector<std::array<LatticeVertex, 4>>& cells) const {
    cells.clear();
    const float factor = art_.lattice.factor;
    // Eight columns by eight rows when n is 0, and eight more cells for each step of n. The extra
    // rows are added at the low end of j, where the lattice grows.
    for (std::int32_t i = -4; i <= 3; ++i)
        for (std::int32_t j = -n - 4; j <= 3; ++j) {
            std::array<LatticeVertex, 4> cell{};
            bool kept = true;
            for (std::int32_t k = 0; k < 4 && kept; ++k) {
                // Bit 0 of k picks the corner's side across and bit 1 the side down, so corners 0,
                // 1, 2 and 1, 2, 3 are the cell's two triangles.
                const float X = static_cast<float>(102 * i + 102 * (k & 1));
                const float Y = static_cast<float>(128 * j + 128 * (k >> 1));
                float v[4];
                for (int c = 0; c < 4; ++c) {
                    // The product of (Y, X, 0, 1) with the matrix, whose rows are four floats
                    // each. The third row would be multiplied by zero and is left out.
                    const float a = Y * m[0 + c];
                    const float b = X * m[4 + c];
                    v[c] = a + b + m[12 + c];
                }
                // A corner at or behind the eye would divide by zero or flip over. One such corner
                // drops the whole cell, since kept ends the loop and guards the push.
                if (!(v[3] > 0.001f) || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
                    kept = false;
                    break;
                }
                LatticeVertex& out = cell[static_cast<std::size_t>(k)];
                // Moves the projected point into the 640 by 448 screen: 2048 gives 320 across and
                // (2048 - 1936) * 2 = 224 down, which is the middle.
                out.x = snapSixteenth(v[0] / v[3]) - 1728.0f;
                out.y = (snapSixteenth(v[1] / v[3]) - 1936.0f) * 2.0f;
                out.z = snapSixteenth(v[2] / v[3]);
                const std::int64_t depth = saturatingInt(out.z);
                // The lattice fades with its z value: 220 and less is invisible, 300 gives 80, and
                // 348 and more gives the full 128, which the drawing below scales to 1.0.
                out.alpha = static_cast<float>(std::clamp<std::int64_t>(depth - 220, 0, 128));
                out.u = static_cast<float>(128 * (k & 1));
                out.v = factor * 256.0f * static_cast<float>(k >> 1);
            }
            if (kept) cells.push_back(cell);
        }
}

void MenuLayerBuilder::lattice(const CallRecord& call) {
    const host::LatticeArt& art = art_.lattice;
    // All four are needed: the block for the matrices, the picture for drawing and its size as the
    // divisor of the texture coordinates.
    if (lattice_ == nullptr || art.picture == 0xFFFFFFFFu || art.width == 0 || art.height == 0) {
        ++result_.unhandled[ui::menu::kit::kinds::markScene];
        return;
    }
    const host::LatticeBlock& block = *lattice_;
    std::array<float, 9> projection;
    // The block holds floats by byte offset: 0 to 35 the projection, 36 to 63 the camera, 64 to 75
    // the rotations about x, y and z, 80 to 91 the offset and 92 to 95 a packed colour.
    for (std::size_t k = 0; k < 9; ++k) projection[k] = blockFloat(block, 4 * k);
    std::array<float, 7> camera;
    for (std::size_t k = 0; k < 7; ++k) camera[k] = blockFloat(block, 36 + 4 * k);
    LayerMatrix local;
    identityMatrix(local);
    // Rotations about different axes do not commute, so this order decides how the lattice stands.
    // The offset is added afterwards and is therefore not rotated.
    rotationZ(local, local, blockFloat(block, 72));
    rotationY(local, local, blockFloat(block, 68));
    rotationX(local, local, blockFloat(block, 64));
    local[12] = local[12] + blockFloat(block, 80);
    local[13] = local[13] + blockFloat(block, 84);
    local[14] = local[14] + blockFloat(block, 88);
    LayerMatrix view, proj, lv, m;
    viewMatrix(view, camera);
    projectionMatrix(proj, projection, block.word != 0);
    // Points are multiplied from the left, so the local matrix comes first, then the view, then
    // the projection.
    mulMatrix(lv, local, view);
    mulMatrix(m, lv, proj);
    std::uint32_t colourWord = 0;
    std::memcpy(&colourWord, block.bytes.data() + 92, sizeof colourWord);
    const float r = static_cast<float>(colourWord & 0xFFu) * 0.0078125f;
    const float g = static_cast<float>(colourWord >> 8 & 0xFFu) * 0.0078125f;
    const float b = static_cast<float>(colourWord >> 16 & 0xFFu) * 0.0078125f;
    const float A = static_cast<float>(art.width);
    const float B = static_cast<float>(art.height);
    std::vector<std::array<LatticeVertex, 4>>& cells = scratch_.cells;
    // How far left the lattice has to reach: 0 on a layer 640 wide, -160 on one 800 wide.
    const float reach = -(width_ - kGameWidth);
    for (std::int32_t n = 0; n <= 40; ++n) {
        latticeCells(n, m, cells);
        float least = std::numeric_limits<float>::infinity();
        for (const auto& cell : cells)
            for (const LatticeVertex& v : cell) least = std::min(least, v.x);
        // Stops at the first lattice whose leftmost corner passes the reach, and that one is
        // drawn. When no cell is kept, least stays infinite and more rows are tried, up to n 40.
        if (least <= reach) break;
    }
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    float deepest = 0.0f;
    const std::int32_t picture = static_cast<std::int32_t>(art.picture);
    for (const auto& cell : cells) {
        bool inside = true;
        // Negated, so a coordinate that is not a number drops the cell along with the very distant
        // ones.
        for (const LatticeVertex& v : cell)
            if (!(std::fabs(v.x) < 1000000.0f) || !(std::fabs(v.y) < 1000000.0f)) inside = false;
        if (!inside) continue;
        // Just cells that are drawn count, as the result becomes the span's value for sorting.
        for (const LatticeVertex& v : cell) deepest = std::max(deepest, v.z);
        static constexpr int corners[2][3] = {{0, 1, 2}, {1, 2, 3}};
        for (const auto& triple : corners) {
            HudTriangle t = kBlankTriangle;
            t.blend = 1;
            t.picture = picture;
            for (int k = 0; k < 3; ++k) {
                const LatticeVertex& v = cell[static_cast<std::size_t>(triple[k])];
                t.positions[2 * k] = v.x;
                t.positions[2 * k + 1] = v.y;
                t.uvs[2 * k] = v.u / A;
                t.uvs[2 * k + 1] = v.v / B;
                const float c[4] = {r, g, b, v.alpha * 0.0078125f};
                std::copy(c, c + 4, t.colours + 4 * k);
            }
            addTriangle(t);
        }
    }
    const float truncated = std::trunc(deepest);
    // The range is tested first, because converting a float that does not fit an unsigned word is
    // undefined.
    const std::uint32_t value = truncated < 4294967296.0f ? static_cast<std::uint32_t>(truncated) : 0xFFFFFFFFu;
    addSpan(q0, t0, call, kSpanRight, value);
}

// ---- game calls and commands ------------------------------------------------------------------

void MenuLayerBuilder::gameCall(const CallRecord& call) {
    const std::int32_t routine = call.args[0];
    // These routines add nothing to the layer and are left out of the counts too, unlike class 4
    // further down, which counts as ignored.
    static constexpr std::int32_t quiet[] = {0x21FD98, 0x238890, 0x246E70, 0x246F08,
                                             0x246FF0, 0x247100, 0x247560, 0x247690};
    if (std::find(std::begin(quiet), std::end(quiet), routine) != std::end(quiet)) return;
    if (routine == kCourseChoiceRoutine) {
        // Remembered for finishCalls, which reports it in the result as the trail's restart.
        restartSeen_ = true;
        return;
    }
    switch (routine) {
        case kEndingTitleRoutine:
            endingTitle(call);
            return;
        case kTitlePlateRoutine:
        case kSecondTitlePlateRoutine: {
            LayerPiece& piece = freshPiece();
            titlePlateBands(routine == kSecondTitlePlateRoutine, piece);
            piece.value = 0x1000000;
            piece.mode = kSpanCentre;
            addPiece(piece, call);
            return;
        }
        case kGaugeSpriteRoutine:
            gaugeSprite(call);
            return;
        case kPointerBarRoutine:
            pointerBar(call);
            return;
        case kPlainRectangleRoutine:
            plainRectangle(call);
            return;
        default:
            break;
    }
    if (isEndingRoutine(routine)) {
        LayerPiece& piece = freshPiece();
        // A refused routine counts as unhandled. One that is accepted but gives no quads is simply
        // left out.
        if (!endingRoutine(call, art_.ending, piece, result_.endingMisses)) {
            ++result_.unhandled[ui::menu::kit::kinds::gameCall];
            return;
        }
        if (piece.quads.empty()) return;
        piece.mode = kSpanCentre;
        addPiece(piece, call);
        return;
    }
    if (art_.hud.present == 0) {
        // Four panels draw without the pause's art.
        LayerPiece& piece = freshPiece();
        if (needsArgCount(routine) && panelRoutine(call, art_, 4, {}, piece)) {
            // A mode chosen by the panel itself is kept; left is the default just for these panels
            // without the pause's art.
            if (piece.mode == 0) piece.mode = kSpanLeft;
            addPiece(piece, call);
        } else {
            ++result_.unhandled[ui::menu::kit::kinds::gameCall];
        }
        return;
    }
    switch (gameRoutineClass(routine)) {
        case 0:
            panelCall(call);
            break;
        case 1:
            // Draws nothing yet: a pause letter command recorded with this site should follow, and
            // finishCalls counts the call as unhandled if none was drawn.
            expectedA_.push_back(call.site);
            break;
        case 2:
        case 3:
            ++result_.pictureSelections;
            break;
        case 4:
            ++result_.ignoredCalls;
            break;
        default:
            // Other classes wait for a rectangle or triangle command of the same site in the same
            // way.
            expectedB_.push_back(call.site);
            break;
    }
}

void MenuLayerBuilder::panelCall(const CallRecord& call) {
    std::string& text = scratch_.line;
    text.clear();
    // A zero argument means no text, and the panel then gets an empty one.
    if (call.args[16] != 0)
        appendTextRecord(text, static_cast<std::uint32_t>(call.args[16]), trace_.text, lookup_, scratch_.buffers);
    std::uint32_t block = callIndex_ < callBlocks_.size() ? callBlocks_[callIndex_] : 4;
    // The list's entry at the call's position replaces the chosen block. It can also be a tagged
    // number or the closing -1, which arrives as 0xFFFFFFFF.
    if (blockListOn_ && callIndex_ < blockPositions_.size() && blockPositions_[callIndex_] < blockList_.size())
        block = static_cast<std::uint32_t>(blockList_[blockPositions_[callIndex_]]);
    LayerPiece& piece = freshPiece();
    if (panelRoutine(call, art_, block, text, piece))
        addPiece(piece, call);
    else
        ++result_.unhandled[ui::menu::kit::kinds::gameCall];
}

std::uint32_t MenuLayerBuilder::wordAt(std::uint32_t n) const {
    // The value at the last readWord call comes first, the current word second, and 0 for a word
    // outside the table.
    const auto at = std::find_if(wordReads_.begin(), wordReads_.end(), [&](const auto& e) { return e.first == n; });
    if (at != wordReads_.end()) return at->second;
    return n < words_.size() ? words_[n] : 0u;
}

// ---- commands ------------------------------------------------------------------------------------

namespace {

float wordFloat(std::int32_t word) {
    float f = 0;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

// A figure command's alpha step as the silhouette's alpha.
float glyphAlpha(std::int32_t step) { return static_cast<float>(std::clamp(step, 0, 48)) * 0.01171875f; }

HudTriangle plainTriangle(const float p[6], const float colour[4]) {
    HudTriangle t = kBlankTriangle;
    t.blend = 1;
    std::copy(p, p + 6, t.positions);
    for (int k = 0; k < 3; ++k) std::copy(colour, colour + 4, t.colours + 4 * k);
    return t;
}

} // namespace

void MenuLayerBuilder::endingTitle(const CallRecord& call) {
    // The float argument is optional, and without it the picture keeps its natural size.
    const float scale = call.floatArgCount > 0 ? wordFloat(call.args[8]) : 1.0f;
    const std::optional<HudQuad> quad = endingTitleQuad(
        static_cast<std::uint32_t>(call.args[17]), static_cast<std::uint32_t>(call.args[1]),
        static_cast<std::uint32_t>(call.args[3]), static_cast<std::uint32_t>(call.args[4]), scale, art_.endingTitle);
    if (!quad) {
        // A title whose low byte is 0 in argument 1 is not counted as missed when there is no quad
        // for it.
        if ((call.args[1] & 0xFF) != 0) ++result_.undrawnPictures;
        return;
    }
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    result_.layer.quads.push_back(*quad);
    addSpan(q0, t0, call, kSpanCentre, 1);
}

void MenuLayerBuilder::gaugeSprite(const CallRecord& call) {
    const auto row = static_cast<std::uint32_t>(call.args[16]);
    const auto frames = static_cast<std::uint32_t>(call.args[18]);
    // Argument 18 packs three fields: the low byte must be 0, the next is the cell in the column
    // and the upper half is the height factor. The cell has to be below thirdWord, which also
    // keeps the divisor below above zero.
    const std::int32_t e = static_cast<std::int32_t>(frames >> 8 & 0xFFu);
    if (row >= art_.sprites.size() || art_.sprites[row].third == -1 || (frames & 0xFFu) != 0 ||
        e >= art_.sprites[row].thirdWord) {
        ++result_.missingSprites;
        return;
    }
    const host::ArtSprite& r = art_.sprites[row];
    const auto m = static_cast<std::int32_t>(frames >> 16);
    // The factor counts in 64ths of the row's height. Height 32 with factor 64 gives 2048, half is
    // 16 and the gauge is 32 high; factor 32 makes it 16 high. Below 128 the half would be 0 and
    // nothing is drawn.
    const std::int32_t f = wrapMul(r.r3, m);
    if (f < 128) return;
    const std::int64_t x = low16(call.args[17]);
    const std::int64_t y = static_cast<std::int16_t>(static_cast<std::uint32_t>(call.args[17]) >> 16);
    const std::int64_t half = f >> 7;
    const float d = static_cast<float>(r.thirdWord);
    // Half the height is taken off the top edge, so the gauge shrinks and grows about its middle
    // line.
    HudQuad q = layerQuad(static_cast<float>(x + r.r0 - 1), static_cast<float>(y + r.r1 - half - 1),
                          static_cast<float>(r.r2), static_cast<float>(2 * half), r.third, 1, 1);
    // The cells lie one below the other: cell 2 of 8 shows 0.25 to 0.375.
    q.vTop = static_cast<float>(e) / d;
    q.vBottom = static_cast<float>(e + 1) / d;
    consoleColour(static_cast<std::uint32_t>(call.args[19]), q.colour);
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    result_.layer.quads.push_back(q);
    addSpan(q0, t0, call, call.reserved, 0xFFFFFF);
}

void MenuLayerBuilder::pointerBar(const CallRecord& call) {
    const float a = static_cast<float>(call.args[16]);
    const float b = static_cast<float>(call.args[17]);
    // Argument 19 is added on both sides of the 640 pixels: with 80 the bar ends at 800.
    const float end = static_cast<float>(640 + 2 * std::int64_t{call.args[19]});
    float colour[4];
    // The colour's own alpha is replaced by 0x80, which byteColour turns into 1.0.
    byteColour((static_cast<std::uint32_t>(call.args[18]) & 0xFFFFFFu) | 0x80000000u, colour);
    // Five corners of one strip: the first triangle is the tip, 16 pixels long, and the other two
    // form the bar, 13 pixels high. Each triangle takes three neighbouring corners.
    const float xs[5] = {a, a + 16.0f, a + 16.0f, end, end};
    const float ys[5] = {b + 6.0f, b, b + 13.0f, b, b + 13.0f};
    LayerPiece& piece = freshPiece();
    for (int i = 0; i < 3; ++i) {
        const float p[6] = {xs[i], ys[i], xs[i + 1], ys[i + 1], xs[i + 2], ys[i + 2]};
        piece.triangles.push_back(plainTriangle(p, colour));
    }
    piece.value = 0xFFFFFF;
    addPiece(piece, call);
}

void MenuLayerBuilder::plainRectangle(const CallRecord& call) {
    const auto corner = static_cast<std::uint32_t>(call.args[16]);
    const auto size = static_cast<std::uint32_t>(call.args[17]);
    // Two signed halves per argument, the low one across and the high one down: 0x00640032 is x
    // 50, y 100.
    HudQuad q = layerQuad(static_cast<float>(static_cast<std::int16_t>(corner & 0xFFFFu)),
                          static_cast<float>(static_cast<std::int16_t>(corner >> 16)),
                          static_cast<float>(static_cast<std::int16_t>(size & 0xFFFFu)),
                          static_cast<float>(static_cast<std::int16_t>(size >> 16)), kNoPicture, 0, 0);
    byteColour(static_cast<std::uint32_t>(call.args[18]), q.colour);
    LayerPiece& piece = freshPiece();
    piece.quads.push_back(q);
    piece.value = static_cast<std::uint32_t>(call.args[19]);
    piece.mode = kSpanCentre;
    addPiece(piece, call);
}

void MenuLayerBuilder::figures(const CommandRecord& command) {
    if (figure_ == nullptr) {
        ++result_.missingFigures;
        return;
    }
    // The step is held to 0 to 48, so the alpha runs from 0 to 0.5625. At 0 nothing is drawn and
    // no figure is handed out.
    const float a = glyphAlpha(command.words[3]);
    if (!(a > 0.0f)) return;
    const std::size_t n = figure_->points.size();
    // The figure is taken whole or not at all, with its full triangle count added to the dropped
    // ones.
    if (n >= 32769) {
        result_.droppedTriangles += n;
        return;
    }
    if (n == 0) return;
    // The triangles do not enter the layer. They go to the result for layerSilhouette, and the
    // layer gets a single quad that shows the bound picture in the figure's colour.
    result_.figures.assign(figure_->points.begin(), figure_->points.end());
    result_.figureWidth = width_;
    result_.figureShift = bandShift(kSpanCentre, width_);
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    // Starts at minus the centre shift and is width_ wide, so the quad covers the full layer when
    // its centred span is shifted.
    HudQuad q = layerQuad(-result_.figureShift, 0.0f, width_, 448.0f, kBoundPicture0, 1, 1);
    byteColour(figure_->sheetWord, q.colour);
    q.colour[3] = a;
    result_.layer.quads.push_back(q);
    result_.figureEntries += n;
    addSpan(q0, t0, CallRecord{}, kSpanCentre, 0x10000);
}

void MenuLayerBuilder::cardLetters(const CommandRecord& command) {
    const assets::CourseCards* cards = art_.courseCards;
    if (cards == nullptr) return;
    const auto card = static_cast<std::uint32_t>(command.words[1]);
    const host::ArtLetterSet& set = art_.letterSets[3];
    if (card >= cards->nameLetterPlaces.size() || set.letters.empty()) {
        ++result_.unhandled[ui::menu::kit::kinds::drawLettersAt];
        return;
    }
    std::string& text = scratch_.line;
    text.clear();
    appendTextRecord(text, static_cast<std::uint32_t>(command.words[4]), trace_.text, lookup_, scratch_.buffers);
    const auto& points = cards->nameLetterPlaces[card].rows;
    const float k = core::cosf(wordFloat(command.words[2]));
    const float offset = wordFloat(command.words[0]);
    const float aspect = art_.letterScale;
    float colour[4];
    byteColour(static_cast<std::uint32_t>(command.words[3]), colour);
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    // Letters and places run in step, and the shorter of the two ends the name. A space or a
    // character without a model uses up its place without drawing.
    for (std::size_t i = 0; i < text.size() && i < points.size(); ++i) {
        const std::uint8_t c = static_cast<std::uint8_t>(text[i]);
        if (c <= 32 || static_cast<std::size_t>(c - 33) >= set.letters.size()) continue;
        const auto& [x, y, z] = points[i];
        for (const host::TriangleRecord& r : set.letters[c - 33]) {
            const std::int32_t xs[3] = {r.x0, r.x1, r.x2};
            const std::int32_t ys[3] = {r.y0, r.y1, r.y2};
            float p[6];
            for (int v = 0; v < 3; ++v) {
                p[2 * v] = static_cast<float>(xs[v]) * 0.0625f * z + x + offset;
                // The cosine flattens the letter towards a fixed line. At angle 0 it has its full
                // height; at a right angle its vertices fall together at 16.25 times z below y, as
                // 260 / 16 is 16.25.
                p[2 * v + 1] = (static_cast<float>(ys[v]) * aspect * k + 260.0f) * 0.0625f * z + y;
            }
            if (!addTriangle(plainTriangle(p, colour))) break;
        }
    }
    // Commands pass an empty call record, since the span takes its key from commandKey_ and its
    // mode from here.
    addSpan(q0, t0, CallRecord{}, kSpanCentre, 0xFFFFFE);
}

void MenuLayerBuilder::trailTriangles(const StripSet& set, float shift, std::vector<TrailTriangle>& out) const {
    // Strip s runs from starts[s] up to starts[s + 1], so the list has one more entry than there
    // are strips. Testing s + 1 also covers an empty list.
    for (std::size_t s = 0; s + 1 < set.starts.size(); ++s) {
        const std::uint32_t first = set.starts[s], end = set.starts[s + 1];
        if (end - first <= 2) continue;
        for (std::uint32_t k = first + 2; k < end; ++k) {
            // A vertex without the kick just moves the strip on. One with it closes a triangle
            // with the two vertices before it, which is why k starts at the third.
            if (set.vertices[k].kick == 0) continue;
            TrailTriangle t;
            for (std::uint32_t v = 0; v < 3; ++v) {
                const TrailVertex& from = set.vertices[k - 2 + v];
                TrailCorner& c = t.corners[v];
                // The shift is added here because these triangles leave the build beside the
                // layer. layerStrips adds none, as its triangles lie in a centred span.
                c.x = from.x + shift;
                c.y = from.y;
                // The depth becomes unsigned, so a negative one is raised to 0 instead of wrapping
                // to the far end.
                c.depth = static_cast<std::uint32_t>(std::max(from.depth, 0));
                c.r = static_cast<std::uint8_t>(from.rgb & 0xFFu);
                c.g = static_cast<std::uint8_t>(from.rgb >> 8 & 0xFFu);
                c.b = static_cast<std::uint8_t>(from.rgb >> 16 & 0xFFu);
                c.a = from.alpha;
            }
            out.push_back(t);
        }
    }
}

void MenuLayerBuilder::layerStrips(const StripSet& set) {
    for (std::size_t s = 0; s + 1 < set.starts.size(); ++s) {
        const std::uint32_t first = set.starts[s], end = set.starts[s + 1];
        if (end - first <= 2) continue;
        for (std::uint32_t k = first + 2; k < end; ++k) {
            if (set.vertices[k].kick == 0) continue;
            HudTriangle t = kBlankTriangle;
            t.blend = 1;
            for (std::uint32_t v = 0; v < 3; ++v) {
                const TrailVertex& from = set.vertices[k - 2 + v];
                t.positions[2 * v] = from.x;
                t.positions[2 * v + 1] = from.y;
                // The vertex keeps its alpha apart from the colour; byteColour expects it in the
                // top byte.
                byteColour(std::uint32_t{from.alpha} << 24 | from.rgb, t.colours + 4 * v);
            }
            addTriangle(t);
        }
    }
}

void MenuLayerBuilder::cardTrail(const CommandRecord& command) {
    const assets::CourseCards* cards = art_.courseCards;
    if (cards == nullptr) return;
    const std::int32_t* w = command.words;
    // A negative second word moves the third on by 7, so 3 becomes 10. The last two words are
    // divided by 4, rounding toward zero.
    const TrailParameters parameters{w[1] < 0 ? wrapAdd(w[2], 7) : w[2], w[0], w[1], w[4] / 4, w[5] / 4};
    // Taken through wordAt, so the trail has the colours as the calls read them and not as later
    // fades left them.
    const TrailColours colours{wordAt(95), wordAt(93)};
    TrailWorkspace* workspace = workspace_;
    if (workspace == nullptr) {
        workspace = &scratch_.trail;
        // Without a caller's workspace the scratch one serves, marked invalid so that nothing from
        // an earlier build is taken over.
        workspace->valid = false;
    }
    const TrailWorkspace& trail = courseCardTrail(*workspace, *cards, parameters, colours);
    result_.trailOn = 1;
    result_.trailWordA = static_cast<std::int32_t>(wordAt(94));
    result_.trailWordB = static_cast<std::int32_t>(wordAt(92));
    result_.trailRefused = trail.refused;
    const auto spare = [](const StripSet& s) {
        const std::int64_t n =
            static_cast<std::int64_t>(s.vertices.size()) - 2 * static_cast<std::int64_t>(s.starts.size()) + 2;
        return static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
    };
    result_.trailTrianglesA.reserve(result_.trailTrianglesA.size() + spare(trail.a));
    result_.trailTrianglesB.reserve(result_.trailTrianglesB.size() + spare(trail.c));
    const std::int64_t layerSpare = static_cast<std::int64_t>(trail.b.vertices.size() + trail.c.vertices.size()) -
                                    2 * static_cast<std::int64_t>(trail.b.starts.size() + trail.c.starts.size()) + 4;
    result_.layer.triangles.reserve(triangleCount() +
                                    static_cast<std::size_t>(std::clamp<std::int64_t>(layerSpare, 0, 16384)));
    const float shift = bandShift(kSpanCentre, width_);
    trailTriangles(trail.a, shift, result_.trailTrianglesA);
    trailTriangles(trail.c, shift, result_.trailTrianglesB);
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    // Two pictures cover the whole layer below the strips: the first at full alpha, the second at
    // 0.75 on top of it.
    for (const auto& [picture, alpha] : {std::pair{kBoundPicture1, 1.0f}, std::pair{kBoundPicture0, 0.75f}}) {
        HudQuad q = layerQuad(-shift, 0.0f, width_, 448.0f, picture, 1, 1);
        q.colour[3] = alpha;
        result_.layer.quads.push_back(q);
    }
    // The strips go into the same span as the two quads, and finish puts a span's triangles behind
    // its own quads. The order of c and b is kept within the span.
    layerStrips(trail.c);
    layerStrips(trail.b);
    result_.trailStrips += trail.a.strips() + trail.b.strips() + trail.c.strips();
    const std::size_t spans = result_.spans.size();
    addSpan(q0, t0, CallRecord{}, kSpanCentre, 2);
    // Marks the span just added. With such a mark in the frame, finish sorts without barriers.
    if (result_.spans.size() > spans) result_.spans.back().trailMark = 1;
}

void MenuLayerBuilder::roundLetters(const CommandRecord& command) {
    const auto model = static_cast<std::uint32_t>(command.words[0]);
    const auto flags = static_cast<std::uint32_t>(command.words[1]);
    const float size = wordFloat(command.words[4]);
    // The same slants are refused as in letters, and a size that is not a number fails the last
    // test.
    if (model >= art_.roundModels.models.size() || (flags & 1u) != 0 || (flags & 0xFu) == 3 || !(size > 0.0f)) {
        ++result_.badGlyphTexts;
        return;
    }
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    const auto colour = static_cast<std::uint32_t>(command.words[5]);
    // The fixed colour is used for the three vertices, so the base of 0 and the colour words play
    // no part.
    for (const host::TriangleRecord& r : art_.roundModels.models[model])
        letterTriangle(r, static_cast<std::int32_t>(flags & 0xFu), art_.roundModels.verticalScale,
                       wordFloat(command.words[2]), wordFloat(command.words[3]), size, 0, &colour);
    addSpan(q0, t0, CallRecord{}, kSpanUnplaced, 0xFFFFFE);
}

void MenuLayerBuilder::opening(const CommandRecord& command) {
    OpeningInput input;
    input.frame = command.words[0];
    input.overlay = command.words[1];
    input.cursorLevel = command.words[2];
    input.cursorY = command.words[3];
    // The cursor stands at 13 unless a text started at the cursor's height; then it follows that
    // text's end. Of several such texts the last one counts. This works because the texts are
    // drawn before the commands.
    input.cursorX = 13.0f;
    for (const auto& [startY, endX] : textEnds_)
        if (startY == static_cast<float>(command.words[3])) input.cursorX = endX;
    std::vector<OpeningCard>& cards = scratch_.openingCards;
    cards.clear();
    for (const CommandRecord& c : trace_.commands) {
        // The opening takes its cards from the whole frame, wherever their commands stand.
        // applyCommand passes over 0x103 for that reason.
        if (c.code != 0x103) continue;
        cards.push_back({static_cast<std::uint32_t>(c.words[0]), wordFloat(c.words[1]), wordFloat(c.words[2]),
                         wordFloat(c.words[3]), static_cast<std::uint32_t>(c.words[4]),
                         static_cast<std::uint32_t>(c.words[5])});
    }
    input.cards = cards;
    renderOpening(input, art_.opening, scratch_.opening);
    for (const OpeningBatch& batch : scratch_.opening.batches()) {
        LayerPiece& piece = freshPiece();
        piece.quads.insert(piece.quads.end(), batch.quads.begin(), batch.quads.end());
        piece.value = batch.kind;
        // One command yields several batches, so the command's own key would be the same for all
        // of them. The batch's kind makes the difference.
        commandKey_ = 0x8000007F00000000ull | batch.kind;
        addPiece(piece, CallRecord{});
    }
}

void MenuLayerBuilder::pauseCommand(const CommandRecord& command) {
    if (art_.hud.present == 0) return;
    LayerPiece& piece = freshPiece();
    bool drawn = false;
    if (command.code == 0x800) {
        drawn = pauseLetterPiece(command, art_, piece);
        // The command's value is the site of the call that asked for it, which finishCalls
        // matches. Only a drawn command answers, so a refused one leaves its call counted as
        // unhandled.
        if (drawn) drawnA_.push_back(static_cast<std::uint32_t>(command.value));
    } else {
        drawn = command.code == 0x801 ? pauseRectPiece(command, piece) : pauseTrianglePiece(command, piece);
        if (drawn) drawnB_.push_back(static_cast<std::uint32_t>(command.value));
        // The same value that plainQuad gives its quads in block mode, so the two sort together.
        if (drawn && command.code == 0x801) piece.value = 2;
    }
    if (drawn) addPiece(piece, CallRecord{});
}

void MenuLayerBuilder::glyph(const CommandRecord& command) {
    const auto g = static_cast<std::uint32_t>(command.words[0]);
    const float size = wordFloat(command.words[4]);
    const std::vector<host::TriangleModel>& letters = art_.letterSets[0].letters;
    // The word is the model's index itself, not a character code, so 33 is not taken off as it is
    // for texts.
    if (g >= letters.size() || !(size > 0.0f)) {
        ++result_.badGlyphs;
        return;
    }
    const float x = wordFloat(command.words[2]), y = wordFloat(command.words[3]);
    const float angle = wordFloat(command.words[5]), depth = wordFloat(command.words[6]);
    const float k = core::cosf(angle), sn = core::sinf(angle);
    const float aspect = art_.letterScale;
    float colour[4];
    byteColour(static_cast<std::uint32_t>(command.words[1]), colour);
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    for (const host::TriangleRecord& r : letters[g]) {
        const std::int32_t xs[3] = {r.x0, r.x1, r.x2};
        const std::int32_t ys[3] = {r.y0, r.y1, r.y2};
        float p[6];
        for (int v = 0; v < 3; ++v) {
            p[2 * v] = static_cast<float>(xs[v]) * 0.0625f * size + x;
            const float lean = static_cast<float>(ys[v]) * k;
            const float sunk = sn * depth;
            // Turns the flat letter about a horizontal axis: the height shrinks with the cosine,
            // and the sine moves the letter up by its share of the depth. At angle 0 the depth has
            // no effect.
            p[2 * v + 1] = (lean - sunk) * aspect * 0.0625f * size + y;
        }
        if (!addTriangle(plainTriangle(p, colour))) break;
    }
    addSpan(q0, t0, CallRecord{}, kSpanUnplaced, 0xFFFFFF);
}

void MenuLayerBuilder::gradientBox(const CommandRecord& command) {
    // Room for both triangles is checked first, as half a box must not be drawn. The missing box
    // counts as one dropped triangle.
    if (triangleCount() + 2 > kLayerTriangles) {
        ++result_.droppedTriangles;
        return;
    }
    const std::int32_t* w = command.words;
    const float x0 = static_cast<float>(w[0]), y0 = static_cast<float>(w[1]);
    const float x1 = static_cast<float>(w[2]), y1 = static_cast<float>(w[3]);
    float a[4], b[4];
    byteColour(static_cast<std::uint32_t>(w[4]), a);
    byteColour(static_cast<std::uint32_t>(w[5]), b);
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    HudTriangle t = kBlankTriangle;
    t.blend = 1;
    const float p1[6] = {x0, y0, x1, y0, x0, y1};
    std::copy(p1, p1 + 6, t.positions);
    // The two upper corners take the first colour and the lower ones the second, in both
    // triangles, so the box shades from top to bottom.
    std::copy(a, a + 4, t.colours);
    std::copy(a, a + 4, t.colours + 4);
    std::copy(b, b + 4, t.colours + 8);
    result_.layer.triangles.push_back(t);
    const float p2[6] = {x1, y0, x1, y1, x0, y1};
    std::copy(p2, p2 + 6, t.positions);
    std::copy(a, a + 4, t.colours);
    std::copy(b, b + 4, t.colours + 4);
    std::copy(b, b + 4, t.colours + 8);
    result_.layer.triangles.push_back(t);
    addSpan(q0, t0, CallRecord{}, kSpanUnplaced, 0xFFFFFF);
}

void MenuLayerBuilder::disc(const CommandRecord& command) {
    const std::int32_t x = command.words[0], y = command.words[1], r = command.words[2];
    // The disc is slightly flattened: radius 50 gives 48 down. The product is made in 64 bits so
    // that a large radius cannot overflow.
    const float ry = static_cast<float>(static_cast<std::int32_t>(std::int64_t{r} * 96 / 100));
    float colour[4];
    byteColour(static_cast<std::uint32_t>(command.words[3]), colour);
    std::array<std::array<float, 2>, 13> points;
    for (std::int32_t i = 0; i < 12; ++i) {
        const float angle = static_cast<float>(i) * 30.0f * 3.1415927f / 180.0f;
        // Offsets are cut to whole pixels toward zero before the centre is added, so the ring
        // stays even on both sides of it.
        const std::int64_t dx = saturatingInt(static_cast<float>(r) * core::cosf(angle));
        const std::int64_t dy = saturatingInt(ry * core::sinf(angle));
        points[static_cast<std::size_t>(i)] = {static_cast<float>(x + dx), static_cast<float>(y + dy)};
    }
    // The ring closes on the exact point at angle 0, which lets the twelfth triangle use points i
    // and i + 1 like the others.
    points[12] = {static_cast<float>(std::int64_t{x} + r), static_cast<float>(y)};
    const std::size_t q0 = quadCount();
    const std::size_t t0 = triangleCount();
    for (std::size_t i = 0; i < 12; ++i) {
        const float p[6] = {static_cast<float>(x), static_cast<float>(y), points[i][0],
                            points[i][1],          points[i + 1][0],      points[i + 1][1]};
        if (!addTriangle(plainTriangle(p, colour))) break;
    }
    addSpan(q0, t0, CallRecord{}, kSpanUnplaced, 0xFFFFFF);
}

void MenuLayerBuilder::applyCommand(const CommandRecord& command) {
    order_ = static_cast<std::uint32_t>(wrapMul(static_cast<std::int32_t>(command.callIndex), 2));
    // Marks that no call is being drawn, so addSpan takes commandKey_ and block searches are
    // skipped.
    callIndex_ = 0xFFFFFFFFu;
    // Bit 63 marks a command. The site it was recorded with and its index fill the lower bits, so
    // commands from the same site can differ.
    commandKey_ = 0x8000000000000000ull | static_cast<std::uint64_t>(static_cast<std::uint32_t>(command.value)) << 16 |
                  command.index;
    switch (command.code) {
        case 0x100:
            opening(command);
            break;
        case 0x102:
            figures(command);
            break;
        case 0x400:
            cardLetters(command);
            break;
        case 0x401:
            cardTrail(command);
            break;
        case 0x501:
            roundLetters(command);
            break;
        case 0x800:
        case 0x801:
        case 0x803:
            pauseCommand(command);
            break;
        case 0xA00:
            glyph(command);
            break;
        case 0xA01:
            gradientBox(command);
            break;
        case 0xA02:
            disc(command);
            break;
        // Codes 0x103, 0x200 and 0x201 end here too: opening and modeBand read them from the trace
        // themselves.
        default:
            break;
    }
}

void MenuLayerBuilder::finishCalls() {
    // Must follow the last command, since drawn commands fill the answer lists. Both counts share
    // one working list, which unmatchedSites fills anew each time.
    const std::uint64_t missing =
        unmatchedSites(expectedA_, drawnA_, scratch_.answered) + unmatchedSites(expectedB_, drawnB_, scratch_.answered);
    if (missing > 0) result_.unhandled[ui::menu::kit::kinds::gameCall] += missing;
    result_.trailRestart = restartSeen_ ? 1 : 0;
    result_.trailWidth = width_;
}

void MenuLayerBuilder::finish() {
    std::vector<LayerSpan>& spans = result_.spans;
    // A frame with a course card trail is sorted without barriers, so its spans go by value and
    // order alone.
    const bool trailPresent = std::any_of(spans.begin(), spans.end(), [](const LayerSpan& s) { return s.trailMark; });
    std::vector<std::uint32_t>& barriers = scratch_.barriers;
    barriers.clear();
    if (!trailPresent)
        for (const LayerSpan& s : spans)
            if (s.barrier) barriers.push_back(s.order);
    std::sort(barriers.begin(), barriers.end());
    auto rank = [&](const LayerSpan& s) {
        // The rank is the number of barriers with a smaller order. With barriers at 7 and 15,
        // order 3 ranks 0, orders 9 and 15 rank 1 and order 20 ranks 2, so a barrier belongs to
        // the group before it.
        return static_cast<std::size_t>(std::lower_bound(barriers.begin(), barriers.end(), s.order) - barriers.begin());
    };
    std::vector<std::size_t>& indices = scratch_.sortOrder;
    indices.resize(spans.size());
    for (std::size_t k = 0; k < indices.size(); ++k) indices[k] = k;
    // The last key makes the order total, so a plain sort is stable.
    std::sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
        const LayerSpan& x = spans[a];
        const LayerSpan& y = spans[b];
        const std::size_t rx = rank(x), ry = rank(y);
        // Groups after later barriers come first in the list, and values are compared just within
        // a group. Two spans on different sides of a barrier cannot change places, whatever their
        // values.
        if (rx != ry) return rx > ry;
        // Within its group the barrier's own span comes first.
        if (!trailPresent && x.barrier != y.barrier) return x.barrier > y.barrier;
        // Smaller values come first, and for equal values the later order does. Values 2 and
        // 0xFFFFFF put the 2 in front even if it was recorded last.
        if (x.value != y.value) return x.value < y.value;
        if (x.order != y.order) return x.order > y.order;
        return a > b;
    });
    std::vector<HudQuad>& quads = scratch_.quads;
    std::vector<HudTriangle>& triangles = scratch_.triangles;
    std::vector<LayerSpan>& sorted = scratch_.spans;
    quads.clear();
    triangles.clear();
    sorted.clear();
    quads.reserve(result_.layer.quads.size());
    triangles.reserve(result_.layer.triangles.size());
    sorted.reserve(spans.size());
    for (const std::size_t k : indices) {
        // A copy, because its first indices are rewritten below while the old lists are still
        // being read through them.
        LayerSpan s = spans[k];
        const std::size_t firstQuad = quads.size();
        quads.insert(quads.end(), result_.layer.quads.begin() + static_cast<std::ptrdiff_t>(s.firstQuad),
                     result_.layer.quads.begin() + static_cast<std::ptrdiff_t>(s.firstQuad + s.quadCount));
        const std::size_t firstTriangle = triangles.size();
        for (std::size_t t = 0; t < s.triangleCount; ++t) {
            HudTriangle tri = result_.layer.triangles[s.firstTriangle + t];
            // Set after the span's quads were copied, so the count includes them and the span's
            // triangles stand behind its own quads and before those of the next span.
            tri.quadsBefore = static_cast<std::uint32_t>(quads.size());
            triangles.push_back(tri);
        }
        s.firstQuad = firstQuad;
        s.firstTriangle = firstTriangle;
        sorted.push_back(s);
    }
    // Swapped, so both lists keep their storage for the next build.
    result_.layer.quads.swap(quads);
    result_.layer.triangles.swap(triangles);
    spans.swap(sorted);
}

} // namespace

void MenuLayerResult::reset(float width) {
    // Lists are cleared and not freed, and the scratch is left alone, so a result that is used
    // again keeps its storage. The counters add up during a build and must start from zero here.
    layer.clear(width);
    spans.clear();
    unhandled.fill(0);
    emptyTexts = undrawnPictures = endingMisses = missingSprites = emptyQuads = flatLetters = droppedTriangles =
        badColourWords = stripOverruns = wideSpriteMisses = trailStrips = figureEntries = missingFigures =
            badGlyphTexts = badGlyphs = badCharacters = pictureSelections = ignoredCalls = 0;
    trailRefused = {};
    figures.clear();
    figureWidth = 640.0f;
    figureShift = 0.0f;
    trailOn = trailRestart = 0;
    trailWordA = trailWordB = 0;
    trailTrianglesA.clear();
    trailTrianglesB.clear();
    trailWidth = width;
}

float menuLayerWidth(std::uint32_t width, std::uint32_t height) {
    // Zero sizes, as a window may briefly have, get the game's width and stay out of the division.
    if (width == 0 || height == 0) return kGameWidth;
    // The width that keeps the window's shape at a height of 480, in whole pixels: 1920 by 1080
    // gives 853. A 1280 by 1024 window would give 600 and is raised to 640.
    const float x = std::round(static_cast<float>(width) / static_cast<float>(height) * 480.0f);
    return std::min(std::max(x, kGameWidth), kMaxLayerWidth);
}

void buildMenuLayer(MenuLayerResult& result, const CallTrace& trace, const host::MenuArt& art, const TextLookup& lookup,
                    float width, const host::LatticeBlock* lattice, const LayerCarry* carry, TrailWorkspace* workspace,
                    const host::PosedFigure* figure) {
    // A width that is out of range, has a fraction or is not a number is replaced by 640.
    // menuLayerWidth's answers pass, as it rounds and limits them.
    const bool accepted = width >= kGameWidth && width <= kMaxLayerWidth && std::floor(width) == width;
    const float w = accepted ? width : kGameWidth;
    result.reset(w);
    MenuLayerBuilder builder(result, trace, art, lookup, w, lattice, workspace, figure);
    builder.prepare();
    for (std::size_t i = 0; i < trace.calls.size(); ++i)
        builder.applyCall(trace.calls[i], static_cast<std::uint32_t>(i));
    // Commands run after the last call because they need the line ends and the words read that
    // calls record. Their place among the calls is not lost: finish sorts by the order made from
    // their call index.
    for (const CommandRecord& command : trace.commands) builder.applyCommand(command);
    builder.finishCalls();
    builder.finish();
    // Comes after finish, so it works on the sorted lists, with the spans pointing at their final
    // quads and triangles.
    widenLayer(result, carry);
}

void layerTrail(const MenuLayerResult& result, CourseCardTrail& trail) {
    trail.active = result.trailOn != 0;
    trail.restart = result.trailRestart != 0;
    // The words are stored as signed in the result and go back to the same bits here. The lists
    // are copied, so the trail stays usable after the result's next build.
    trail.a.tint = static_cast<std::uint32_t>(result.trailWordA);
    trail.a.triangles.assign(result.trailTrianglesA.begin(), result.trailTrianglesA.end());
    trail.b.tint = static_cast<std::uint32_t>(result.trailWordB);
    trail.b.triangles.assign(result.trailTrianglesB.begin(), result.trailTrianglesB.end());
    trail.width = result.trailWidth;
}

void layerSilhouette(const MenuLayerResult& result, Silhouette& silhouette) {
    // Set to the figure's size first, so a frame without a figure empties the list left from the
    // frame before.
    silhouette.triangles.resize(result.figures.size());
    for (std::size_t k = 0; k < result.figures.size(); ++k) {
        const ui::FigureTriangle& f = result.figures[k];
        const float corners[6] = {f.x0, f.y0, f.x1, f.y1, f.x2, f.y2};
        std::copy(corners, corners + 6, silhouette.triangles[k].corners);
    }
    silhouette.width = result.figureWidth;
    silhouette.xOffset = result.figureShift;
}

void byteColour(std::uint32_t c, float out[4]) {
    out[0] = static_cast<float>(c & 0xFFu) / 255.0f;
    out[1] = static_cast<float>(c >> 8 & 0xFFu) / 255.0f;
    out[2] = static_cast<float>(c >> 16 & 0xFFu) / 255.0f;
    // Colours are divided by 255 but alpha by 128, so an alpha of 0x80 is already full and larger
    // ones are held at 1.
    out[3] = std::min(static_cast<float>(c >> 24) * 0.0078125f, 1.0f);
}

void consoleColour(std::uint32_t c, float out[4]) {
    // For textured quads the colours count 0x80 as 1.0 too, and they are not held there: 0xFF
    // gives 1.9921875, which brightens the picture. Alpha alone is limited to 1. Taking byteColour
    // instead would draw pictures at about half their brightness.
    out[0] = static_cast<float>(c & 0xFFu) * 0.0078125f;
    out[1] = static_cast<float>(c >> 8 & 0xFFu) * 0.0078125f;
    out[2] = static_cast<float>(c >> 16 & 0xFFu) * 0.0078125f;
    out[3] = std::min(static_cast<float>(c >> 24) * 0.0078125f, 1.0f);
}

HudQuad layerQuad(float x, float y, float w, float h, std::int32_t picture, std::uint8_t pipeline,
                  std::uint8_t second) {
    HudQuad q;
    q.x = x;
    q.y = y;
    q.w = w;
    q.h = h;
    // The whole picture by default; callers that show a part of it change the edges afterwards.
    // The colour is not set here and is left to the caller.
    q.uLeft = 0.0f;
    q.vTop = 0.0f;
    q.uRight = 1.0f;
    q.vBottom = 1.0f;
    q.picture = picture;
    q.blend = pipeline;
    q.filter = second;
    return q;
}

} // namespace varnel::render::menu
