#pragma once
// The calls of the HUD art that a view's layout makes, each tagged with an
// anchor that spreads it over the layer's real width, and the list they
// travel in from the layout to the compiler. A call's text is a view of one
// of the art's strings or up to 48 bytes held in the call itself, so a list
// that keeps its storage fills without allocating.

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <variant>
#include <vector>

namespace varnel::render {

// A direct colour (indexed 0: red, green, blue, alpha bytes from the lowest,
// 128 full) or a colour code (indexed 1), with an alpha word in 1/128 steps.
struct HudColour {
    std::uint8_t indexed = 0;
    std::uint32_t value = 0;
    std::uint32_t alpha = 128;
};
inline constexpr HudColour directColour(std::uint32_t value, std::uint32_t alpha = 128) { return {0, value, alpha}; }
inline constexpr HudColour colourCode(std::uint32_t code, std::uint32_t alpha = 128) { return {1, code, alpha}; }

// A call's byte string: a view of text that outlives the list (the art's
// strings), or bytes held inline.
class HudText {
public:
    static constexpr std::size_t kInline = 48;

    HudText() = default;
    static HudText view(std::string_view text) {
        HudText t;
        t.external_ = text.data();
        t.size_ = static_cast<std::uint32_t>(text.size());
        return t;
    }
    // At most 48 bytes are kept.
    static HudText copy(std::string_view text) {
        HudText t;
        t.size_ = static_cast<std::uint32_t>(text.size() < kInline ? text.size() : kInline);
        if (t.size_ != 0) std::memcpy(t.bytes_.data(), text.data(), t.size_);
        return t;
    }
    std::string_view text() const {
        return {external_ != nullptr ? external_ : bytes_.data(), static_cast<std::size_t>(size_)};
    }

private:
    const char* external_ = nullptr;
    std::uint32_t size_ = 0;
    std::array<char, kInline> bytes_{};
};

struct SpriteCall {
    std::int32_t sprite = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t column = 0;
    std::int32_t row = 0;
    HudColour colour;
    std::int32_t width = -1; // -1: the sprite's own
};
struct GaugeCall {
    std::int32_t player = 0;
};
struct MarkCall {
    std::uint8_t mark = 0; // draws nothing
};
struct BarBoxCall {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
struct TabBoxCall {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
struct RowBoxCall {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
struct StripBoxCall {
    std::int32_t player = 0;
};
struct MapCall {
    std::int32_t player = 0;
    HudColour colour;
    std::int32_t marker = 0;
};
struct TextCall {
    std::int32_t font = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    HudText text;
    HudColour colour;
};
struct MeshTextCall {
    std::int32_t scale = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    HudText text;
    HudColour colour;
};
struct PosedTextCall {
    float scale = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float tilt = 0.0f;
    float turn = 0.0f;
    std::uint8_t italic = 0;
    std::uint8_t centred = 0;
    HudText text;
    HudColour colour;
};
struct ArcCall {
    std::int32_t value = 0;
    std::int32_t radius = 0;
    std::array<HudColour, 3> colours{};
};
struct PanelCall {
    HudColour colour;
};
struct LineCall {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    HudColour colour;
};

// The tag is the alternative's index, 0 to 13 in this order.
using HudCall = std::variant<SpriteCall, GaugeCall, MarkCall, BarBoxCall, TabBoxCall, RowBoxCall, StripBoxCall, MapCall,
                             TextCall, MeshTextCall, PosedTextCall, ArcCall, PanelCall, LineCall>;

enum HudAnchor : std::uint8_t {
    kAnchorLeft = 0,    // nothing moves
    kAnchorCentre = 1,  // x moves by (width - 640) / 2
    kAnchorRight = 2,   // x moves by width - 640
    kAnchorStretch = 3, // x and widths scale by width / 640
};

// The layout's result: the calls in order and one anchor each.
struct HudCallList {
    std::vector<HudCall> calls;
    std::vector<std::uint8_t> anchors;
    std::uint8_t anchor = kAnchorLeft;

    // Empties the lists (storage kept) and starts again at the left anchor.
    void clear() {
        calls.clear();
        anchors.clear();
        anchor = kAnchorLeft;
    }
    // Inlined into each layout step, so that the call's fields go straight
    // into the list rather than through a copy read back from the stack.
    template <class Call> [[gnu::always_inline]] inline void add(const Call& call) {
        calls.emplace_back(call);
        anchors.push_back(anchor);
    }
};

// What a view's HUD asked of the art and the art did not hold: sprite
// calls whose sprite has no picture (they draw nothing) and text calls of
// any kind with no text.
struct HudGaps {
    std::uint64_t spritesWithoutPicture = 0;
    std::uint64_t textsWithoutText = 0;
};

} // namespace varnel::render
