#pragma once
// The race HUD's draw list of one view: the layout turns the view's HUD facts
// into calls of the HUD art, the compiler draws the calls into a layer, and
// buildHud checks the inputs, sizes the layer from the output's aspect and
// re-scales a two-player view. buildHud fills a layer and a call list that
// the caller keeps from picture to picture, so a steady run allocates
// nothing.

#include "assets/hud/race_hud.hpp"
#include "core/outcome.hpp"
#include "render/frame/hud_calls.hpp"
#include "render/frame/hud_layer.hpp"
#include "sim/facts/frame_facts.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::render {

// What the layout reads of the art, prepared once per build: views of the
// art's strings and copies of its small tables.
struct HudLayoutArt {
    std::int32_t speedDigitWidth = 0;
    std::int32_t cellColumnWord = 0; // the kind-4 message's sprite cell column
    std::array<std::string_view, 9> labels{};
    std::int32_t nameWidth = 0; // the seventh label in the name font
    std::array<std::int32_t, 20> ramp{};
    std::string_view startText;
    std::array<float, 11> pose{}; // arc (5), digit (3), start text (3)
    std::array<std::int32_t, 26> thresholds{};

    float digitScale() const { return pose[5]; }
    float digitAngleFactor() const { return pose[6]; }
    float digitAngleOffset() const { return pose[7]; }
    float startX() const { return pose[8]; }
    float startScale() const { return pose[9]; }
    float startTilt() const { return pose[10]; }
};

using RampTable = std::array<std::int32_t, 20>;

// ---- shared HUD operations ---------------------------------------------------

// The ramp table over `duration` ticks scaled to `scale`: 0 before t = 0,
// the last entry from t = duration on.
float hudCurve(const RampTable& curve, std::int64_t t, std::int64_t duration, std::int32_t scale);
// Rise over `rise`, hold to `holdEnd`, fall to `end`; 0 outside 0 to end.
float hudEnvelope(const RampTable& curve, std::int64_t t, std::int64_t rise, std::int64_t holdEnd, std::int64_t end,
                  std::int32_t scale);
// The split and time-gap messages' shade: the envelope of t - 120 while t
// lies in 120 to 359, else 0.
float hudRowFade(const RampTable& curve, std::int64_t t);
// A console alpha (0 to 128) of a ramp value.
std::int32_t hudAlphaOf(float value);
// a - b, but a when b is not positive and 0 when b is larger.
std::uint32_t subtractFloor(std::uint32_t a, std::int32_t b);

// The race-time text: byte 7 (the cell font's monospace switch) around the
// prefix with the minutes, the apostrophe, the two second digits, the
// double quote and the three millisecond digits; the sign is dropped.
HudText formatRaceTime(std::string_view prefix, std::int64_t milliseconds);

// The race-end messages and the extra message that the end-message layout
// calls; each appends to the list.
void formatLapSeconds(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art);
void hudBanner(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art);
bool hudTimeGap(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art);
void hudTimeGlyphs(HudCallList& list, std::int32_t signKind, std::int64_t milliseconds, std::uint32_t colour,
                   std::uint32_t opacity);
void hudGapCaption(HudCallList& list, const HudLayoutArt& art, std::uint32_t colour, std::uint32_t opacity);
void hudShadeBand(HudCallList& list, std::int32_t opacity);

// ---- layout --------------------------------------------------------------------

// The calls of one view's HUD (one-player kinds 0 to 26, the two-player kind
// 27); refuses a kind, player or lap row count out of range. `list` is
// cleared first.
core::Outcome<core::Done> layoutHud(HudCallList& list, const sim::HudFacts& facts, std::int32_t lapTotal,
                                    const HudLayoutArt& art);
void layoutCountdown(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art);
void layoutBanner(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art);
void layoutEndMessage(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art);
void hudTimeRows(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art);

// The eleven cells of lap row i (label, minutes, mark 10, seconds, mark 11,
// milliseconds) and whether the row is marked best.
struct LapRowCells {
    std::array<std::int32_t, 11> cells{};
    bool best = false;
};
LapRowCells lapRowCells(const sim::HudFacts& facts, std::int32_t row);

// ---- compiler and art calls --------------------------------------------------

// What every art call receives; `error` stays empty while all is well.
struct HudRgba {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct HudCompile {
    const assets::RaceHud& art;
    const sim::HudFacts& facts;
    HudLayer& layer;
    std::string error;
    // The last colours looked up: the calls of one list repeat them.
    std::array<bool, 4> coloursSet{};
    std::array<HudColour, 4> colours{};
    std::array<HudRgba, 4> rgbas{};
    std::size_t colourNext = 0;
};

// Draws the calls into `layer` (cleared to `width` first), moves each
// call's primitives by its anchor and reverses the drawing order.
core::Outcome<core::Done> compileHudList(HudLayer& layer, const HudCallList& list, const assets::RaceHud& art,
                                         const sim::HudFacts& facts, float width);
void hudArtCall(HudCompile& context, const HudCall& call);
// The sprite path: the quad it appended, or null when it drew none.
HudQuad* hudSprite(HudCompile& context, const SpriteCall& call);

HudRgba hudColourOf(const HudColour& colour, const std::vector<std::uint32_t>& table);

// The needle's angle for a gauge value.
float needleAngle(const assets::NeedleFile& needle, std::int32_t value);
// Soft edges for the triangles from `first` on.
void edgeFringe(HudLayer& layer, std::size_t first);
// Empty when every byte lies in 32 to 126, else the refusal naming the kind.
std::string meshGlyphAdvance(std::string_view text, std::string_view kindWord);

// ---- the build ------------------------------------------------------------------

// The art's share the layout reads, with the build's checks of the art.
core::Outcome<core::Done> prepareLayoutArt(HudLayoutArt& out, const sim::HudFacts& facts, const assets::RaceHud& art);

// The HUD layer of one view on an output of the given aspect (width over
// height). `calls` is working storage the caller keeps.
core::Outcome<core::Done> buildHud(HudLayer& layer, HudCallList& calls, const sim::HudFacts& facts,
                                   std::int32_t lapTotal, const assets::RaceHud& art, float aspect);

// Adds to the gaps what the view's calls ask of the art and it lacks.
void countHudGaps(HudGaps& gaps, const HudCallList& calls, const sim::HudFacts& facts, const assets::RaceHud& art);

} // namespace varnel::render
