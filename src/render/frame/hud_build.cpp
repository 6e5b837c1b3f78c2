// The HUD build of one view: the checks of the facts against the art, the
// layout art, the layer's width from the output's aspect, and the re-scale
// of a two-player view from its half of the screen to the whole view.
#include "render/frame/hud.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace varnel::render {

// Builds a view's HUD in three stages: prepareLayoutArt gathers what the layout reads, layoutHud
// fills the call list, and compileHudList draws that list into the layer. The first stage to fail
// ends the build with its own error. A two-player view is compiled in the coordinates of its half
// screen and enlarged only afterwards, so the earlier stages work in unscaled units. countHudGaps
// stands apart: it reads a filled call list and adds to counters.
core::Outcome<core::Done> prepareLayoutArt(HudLayoutArt& out, const sim::HudFacts& facts, const assets::RaceHud& art) {
    using Result = core::Outcome<core::Done>;
    if (static_cast<std::int64_t>(facts.kind) != art.kind) {
        return Result::failure("the HUD's facts are of kind " + std::to_string(facts.kind) +
                               " and the art is of kind " + std::to_string(art.kind));
    }
    // Kind 2 reads sprite 2 * 8 + 6 = 22; the range test has to come before the table is indexed
    // with it.
    const auto digitSprite = static_cast<std::int32_t>(facts.kind * 8u + 6u);
    if (digitSprite < 0 || static_cast<std::size_t>(digitSprite) >= art.sprites.size()) {
        return Result::failure("the art has no speed digit (sprite " + std::to_string(digitSprite) +
                               ") for the HUD kind " + std::to_string(facts.kind));
    }
    const assets::HudFont* nameFont = nullptr;
    for (const assets::HudFont& font : art.fonts) {
        if (font.number == 15) {
            nameFont = &font;
            break;
        }
    }
    if (nameFont == nullptr) return Result::failure("the art has no name font for the lap and gain signs");

    // Word 4 is the width hudSprite uses when a call gives none, read as a signed 16-bit value
    // there too.
    out.speedDigitWidth = static_cast<std::int16_t>(art.sprites[static_cast<std::size_t>(digitSprite)].recordWords[4]);
    out.cellColumnWord = static_cast<std::int32_t>(art.rankWord);
    // The labels are views, so the art has to outlive them and the calls that carry them.
    for (std::size_t k = 0; k < art.strings.size(); ++k) out.labels[k] = art.strings[k];
    out.labels[7] = art.messageTexts.message;
    out.labels[8] = art.messageTexts.timeUp;
    std::int32_t width = 0;
    for (const char c : art.strings[6]) {
        const auto byte = static_cast<std::uint8_t>(c);
        // Bytes without a glyph add no width, just as textCall draws nothing for them.
        if (byte >= 32 && byte <= 127) width += nameFont->glyphWidths[byte - 32u];
    }
    out.nameWidth = width;
    for (std::size_t k = 0; k < out.ramp.size(); ++k) out.ramp[k] = static_cast<std::int32_t>(art.fadeTable.words[k]);
    out.startText = art.countdownGo.text;
    out.pose = art.countdownGo.layout;
    out.thresholds = art.gaugeLimits;
    return core::Done{};
}

core::Outcome<core::Done> buildHud(HudLayer& layer, HudCallList& calls, const sim::HudFacts& facts,
                                   std::int32_t lapTotal, const assets::RaceHud& art, float aspect) {
    using Result = core::Outcome<core::Done>;
    HudLayoutArt layoutArt;
    if (auto prepared = prepareLayoutArt(layoutArt, facts, art); !prepared.ok) return prepared;
    if (auto laid = layoutHud(calls, facts, lapTotal, layoutArt); !laid.ok) return laid;
    // The negated comparison also catches NaN, which a plain test for zero or less would let
    // through.
    if (!(aspect > 0.0f) || !std::isfinite(aspect)) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(aspect));
        return Result::failure(std::string("the output's aspect ") + text + " is not a positive number");
    }
    const bool twoPlayer = facts.mode == 6;
    // An aspect of 2 gives 960 for one player; two players get 480, which the next line raises to
    // 640.
    float width = (twoPlayer ? aspect / 2.0f : aspect) * 480.0f;
    if (width < 640.0f) width = 640.0f;
    if (auto compiled = compileHudList(layer, calls, art, facts, width); !compiled.ok) return compiled;
    if (twoPlayer) {
        // The second view starts 224 lines down. The offset comes off before the doubling, so y =
        // 234 becomes (234 - 224) * 2 = 20; sizes carry no offset.
        const float o = static_cast<float>(facts.viewIndex * 224u);
        for (HudQuad& q : layer.quads) {
            q.x *= 2.0f;
            q.w *= 2.0f;
            q.h *= 2.0f;
            q.pivotX *= 2.0f;
            q.y = (q.y - o) * 2.0f;
            q.pivotY = (q.pivotY - o) * 2.0f;
        }
        for (HudTriangle& t : layer.triangles) {
            for (int k = 0; k < 3; ++k) {
                t.positions[2 * k] *= 2.0f;
                t.positions[2 * k + 1] = (t.positions[2 * k + 1] - o) * 2.0f;
            }
        }
        // The cap is the largest width compileHudList accepts.
        layer.width = std::min(layer.width * 2.0f, 3200.0f);
    }
    return core::Done{};
}

// The counters are added to, not reset, so one HudGaps can gather several views.
void countHudGaps(HudGaps& gaps, const HudCallList& calls, const sim::HudFacts& facts, const assets::RaceHud& art) {
    for (const HudCall& call : calls.calls) {
        if (const auto* s = std::get_if<SpriteCall>(&call)) {
            if (s->sprite < 0 || static_cast<std::size_t>(s->sprite) >= art.sprites.size()) continue;
            const assets::HudSprite& sprite = art.sprites[static_cast<std::size_t>(s->sprite)];
            // The same picture choice as in hudSprite, so this counts the calls that return null
            // there without an error.
            if ((facts.carFlag != 0 ? sprite.litPicture : sprite.unlitPicture) < 0) ++gaps.spritesWithoutPicture;
        } else if (const auto* t = std::get_if<TextCall>(&call)) {
            if (t->text.text().empty()) ++gaps.textsWithoutText;
        } else if (const auto* m = std::get_if<MeshTextCall>(&call)) {
            if (m->text.text().empty()) ++gaps.textsWithoutText;
        } else if (const auto* p = std::get_if<PosedTextCall>(&call)) {
            if (p->text.text().empty()) ++gaps.textsWithoutText;
        }
    }
}

} // namespace varnel::render
