#include "render/screen_pass/screen_lists.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace varnel::render {

namespace {

using core::Done;

constexpr std::uint32_t kGlowBlock = 0x1C00;
constexpr float kSixteenth = 0.0625f;

float clampedLevel(float e) {
    if (e < 0.0f) return 0.0f;
    if (e > 255.0f) return 255.0f;
    return static_cast<float>(static_cast<std::int32_t>(e));
}

// The glow's level 0 to 255, or -1 when the glow is not drawn at this tick.
float glowLevel(std::uint32_t glow, std::int32_t k) {
    if (glow == 0) {
        if (k >= 885) return -1.0f;
        if (k < 60) return clampedLevel(static_cast<float>(k) * 0.016666668f * 128.0f);
        if (k <= 855) return 128.0f;
        return clampedLevel(128.0f - static_cast<float>(k - 855) * 0.033333335f * 128.0f);
    }
    if (k <= 870) return -1.0f;
    if (k <= 899) return clampedLevel(static_cast<float>(k - 870) * 0.033333335f * 128.0f);
    if (k <= 1740) return 128.0f;
    return clampedLevel(128.0f - static_cast<float>(k - 1740) * 0.016666668f * 128.0f);
}

std::uint8_t gridLattice(std::int32_t i, std::int32_t j) { return (i & 3) != 0 && (j & 3) != 0 ? 176 : 104; }

core::Outcome<ScreenDrawList> capped(ScreenDrawList&& list, const char* what) {
    if (list.primitives.size() > kScreenQuadCapacity)
        return core::Outcome<ScreenDrawList>::failure(std::string(what) + std::to_string(list.primitives.size()) +
                                                      " primitives, over the capacity");
    return std::move(list);
}

} // namespace

ScreenPrimitive newScreenPrimitive() { return ScreenPrimitive{}; }

bool makeTexturedQuad(ScreenPrimitive& p, QuadCorner& a, QuadCorner& b, float width, float height, float clipTop,
                      float clipBottom) {
    if (a.x > b.x) {
        std::swap(a.x, b.x);
        std::swap(a.u, b.u);
    }
    if (a.y > b.y) {
        std::swap(a.y, b.y);
        std::swap(a.v, b.v);
    }
    if (!(b.x > a.x) || !(b.y > a.y)) return false;
    const float top = std::max(clipTop, a.y);
    const float bottom = std::min(clipBottom, b.y);
    if (!(bottom > top)) return false;
    const float du = (b.u - a.u) / (b.x - a.x) * 0.5f;
    const float dv = (b.v - a.v) / (b.y - a.y);
    const float s0 = (a.u - du) / width, s1 = (b.u - du) / width;
    const float t0 = ((top - a.y - 0.5f) * dv + a.v) / height;
    const float t1 = ((bottom - a.y - 0.5f) * dv + a.v) / height;
    const float xs[4] = {a.x, b.x, a.x, b.x}, ys[4] = {top, top, bottom, bottom};
    const float ss[4] = {s0, s1, s0, s1}, ts[4] = {t0, t0, t1, t1};
    for (std::size_t k = 0; k < 4; ++k) {
        ScreenCorner& c = p.corners[k];
        c.x = xs[k];
        c.y = ys[k];
        c.s = ss[k];
        c.t = ts[k];
        c.q = 1.0f;
    }
    return true;
}

void setQuadColour(ScreenPrimitive& p, float r, float g, float b, float a) {
    for (ScreenCorner& c : p.corners) {
        c.r = r;
        c.g = g;
        c.b = b;
        c.a = a;
    }
}

void makeSolidQuad(ScreenPrimitive& p, float x0, float y0, float x1, float y1, float r, float g, float b, float a,
                   std::uint8_t blend) {
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (std::size_t k = 0; k < 4; ++k) p.corners[k] = ScreenCorner{xs[k], ys[k], 0.0f, 0.0f, 1.0f, r, g, b, a};
    p.image = kScreenNoImage;
    p.blend = blend;
    p.linear = 1;
    p.repeat = 0;
}

core::Outcome<std::array<std::uint32_t, 2>> findTitleGlows(std::span<const assets::TransferPicture> entries,
                                                           std::vector<TitlePictureKey>& keys) {
    keys.clear();
    std::array<std::int64_t, 2> found{-1, -1};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const assets::TransferPicture& e = entries[i];
        keys.push_back({e.block, e.paletteBlock, e.x, e.y, e.picture.width, e.picture.height});
        if (!e.picture.indexed && e.block == kGlowBlock && e.y == 0 && e.picture.width == 16 &&
            e.picture.height == 16 && (e.x == 0 || e.x == 16))
            found[e.x / 16] = static_cast<std::int64_t>(i);
    }
    if (found[0] < 0 || found[1] < 0)
        return core::Outcome<std::array<std::uint32_t, 2>>::failure(
            "the title's pictures do not hold the two 16 x 16 colour pictures of the glows");
    return std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(found[0]), static_cast<std::uint32_t>(found[1])};
}

std::array<std::uint8_t, 64 * 64> makeGridMask(std::uint32_t phase) {
    std::array<std::uint8_t, 64 * 64> mask{};
    for (std::int32_t r = 0; r < 64; ++r)
        for (std::int32_t c = 0; c < 64; ++c) {
            const std::int32_t X = static_cast<std::int32_t>(phase) - 8 + 4 * c, Y = 4 * r;
            const std::int32_t i = X >> 4, fx = X & 15, j = Y >> 4, fy = Y & 15;
            const std::int32_t left = gridLattice(i, j) * (16 - fy) + gridLattice(i, j + 1) * fy;
            const std::int32_t right = gridLattice(i + 1, j) * (16 - fy) + gridLattice(i + 1, j + 1) * fy;
            mask[static_cast<std::size_t>(r * 64 + c)] =
                static_cast<std::uint8_t>((left * (16 - fx) + right * fx) >> 8);
        }
    return mask;
}

core::Outcome<std::unique_ptr<TitlePictures>> loadTitlePictures(std::span<const assets::TransferPicture> entries) {
    using Result = core::Outcome<std::unique_ptr<TitlePictures>>;
    auto pictures = std::make_unique<TitlePictures>();
    const auto glows = findTitleGlows(entries, pictures->keys);
    if (!glows.ok) return Result::passOn(glows);
    pictures->glows = glows.value;
    pictures->pixels.reserve(entries.size() + 64);
    pictures->sheets.reserve(entries.size() + 64);
    for (const assets::TransferPicture& e : entries) {
        pictures->pixels.push_back(e.picture.rgbaBytes());
        const auto& px = pictures->pixels.back();
        pictures->sheets.push_back({e.picture.width, e.picture.height, px.data(), px.size()});
    }
    pictures->firstGridMask = static_cast<std::uint32_t>(entries.size());
    for (std::uint32_t phase = 0; phase < 64; ++phase) {
        const auto mask = makeGridMask(phase);
        std::vector<std::uint8_t> px(64 * 64 * 4, 255);
        for (std::size_t k = 0; k < mask.size(); ++k) px[4 * k + 3] = mask[k];
        pictures->pixels.push_back(std::move(px));
        const auto& kept = pictures->pixels.back();
        pictures->sheets.push_back({64, 64, kept.data(), kept.size()});
    }
    return pictures;
}

std::unique_ptr<LoadingPictures> makeLoadingPictures(const assets::LoadingScreen& screen) {
    auto pictures = std::make_unique<LoadingPictures>();
    const assets::Picture& picture = screen.picture.picture;
    pictures->pixels = picture.rgbaBytes();
    pictures->width = picture.width;
    pictures->height = picture.height;
    pictures->sheet = {picture.width, picture.height, pictures->pixels.data(), pictures->pixels.size()};
    return pictures;
}

core::Outcome<ScreenDrawList> buildLoadingScreen(const view::LoadingFrame& frame, float width, float height) {
    ScreenDrawList list;
    for (const view::LoadingLayer& layer : frame.layers) {
        if (layer.alpha == 0) continue;
        for (const view::LetterQuad& q : layer.quads) {
            ScreenPrimitive p = newScreenPrimitive();
            QuadCorner a{q.xA, q.yA, q.uA, q.vA}, b{q.xB, q.yB, q.uB, q.vB};
            if (!makeTexturedQuad(p, a, b, width, height, 0.0f, 448.0f)) continue;
            setQuadColour(p, 1.0f, 1.0f, 1.0f, static_cast<float>(layer.alpha) / 128.0f);
            p.image = 0;
            p.blend = ScreenAdd;
            list.primitives.push_back(p);
        }
    }
    return capped(std::move(list), "the loading screen's draw holds ");
}

void addTitleGlows(ScreenDrawList& list, const view::TitleFrame& frame, const std::array<std::uint32_t, 2>& glows) {
    static constexpr std::int32_t kCentres[2][2] = {{30848, 33776}, {37248, 31776}};
    static constexpr std::int32_t kRings[4][2] = {{9280, 2880}, {7424, 2304}, {5568, 1728}, {3712, 1152}};
    for (std::uint32_t g = 0; g < 2; ++g) {
        const float level = glowLevel(g, frame.cycle);
        if (level < 0.0f) continue;
        const float c = level / 128.0f;
        const std::int32_t cx = kCentres[g][0] - frame.scroll / 2, cy = kCentres[g][1];
        const float X = static_cast<float>(cx - 27648) * kSixteenth;
        const float Y = static_cast<float>(cy - 30976) * kSixteenth * 2.0f;
        for (const auto& ring : kRings)
            for (std::uint32_t q = 0; q < 4; ++q) {
                const std::int32_t ox = (q & 1) == 0 ? cx - ring[0] : cx + ring[0];
                const std::int32_t oy = q < 2 ? cy - ring[1] : cy + ring[1];
                QuadCorner a{X, Y, 15.5f, 15.5f};
                QuadCorner b{static_cast<float>(ox - 27648) * kSixteenth,
                             static_cast<float>(oy - 30976) * kSixteenth * 2.0f, 0.0f, 0.0f};
                ScreenPrimitive p = newScreenPrimitive();
                if (!makeTexturedQuad(p, a, b, 16.0f, 16.0f, 46.0f, 410.0f)) continue;
                setQuadColour(p, c, c, c, 0.375f);
                p.image = glows[g];
                p.blend = ScreenAdd;
                list.primitives.push_back(p);
            }
    }
}

core::Outcome<Done> addTitleSprites(ScreenDrawList& list, const view::TitleFrame& frame,
                                    std::span<const TitlePictureKey> keys) {
    using Result = core::Outcome<Done>;
    for (const view::TitleSprite& s : frame.sprites) {
        const auto block = static_cast<std::uint32_t>(s.word & 0x3FFFu);
        const auto palette = static_cast<std::uint32_t>((s.word >> 37) & 0x3FFFu);
        std::size_t k = 0;
        while (k < keys.size() && (keys[k].block != block || keys[k].paletteBlock != palette)) ++k;
        if (k == keys.size())
            return Result::failure("sprite " + std::to_string(s.index) + " names a picture at block " +
                                   std::to_string(block) + " with its palette at " + std::to_string(palette) +
                                   ", which the title's pictures do not hold");
        const TitlePictureKey& key = keys[k];
        const float kx = static_cast<float>(key.x), ky = static_cast<float>(key.y);
        const float kw = static_cast<float>(key.width), kh = static_cast<float>(key.height);
        if (kx > std::min(s.uA, s.uB) || std::max(s.uA, s.uB) > kw + kx + 1.0f || ky > std::min(s.vA, s.vB) ||
            std::max(s.vA, s.vB) > kh + ky + 1.0f)
            return Result::failure("sprite " + std::to_string(s.index) + " reads texels outside its picture");
        QuadCorner a{s.xA, s.yA, s.uA - kx, s.vA - ky}, b{s.xB, s.yB, s.uB - kx, s.vB - ky};
        ScreenPrimitive p = newScreenPrimitive();
        if (!makeTexturedQuad(p, a, b, kw, kh, 0.0f, 448.0f)) continue;
        setQuadColour(p, 1.0f, 1.0f, 1.0f, static_cast<float>(s.alpha) / 128.0f);
        p.image = static_cast<std::uint32_t>(k);
        p.blend = ScreenOver;
        list.primitives.push_back(p);
    }
    return Done{};
}

void addScreenFade(ScreenDrawList& list, std::uint8_t level) {
    if (level == 0) return;
    ScreenPrimitive p = newScreenPrimitive();
    makeSolidQuad(p, 0.0f, 0.0f, 640.0f, 448.0f, 0.0f, 0.0f, 0.0f, static_cast<float>(level) / 128.0f, ScreenOver);
    list.primitives.push_back(p);
}

core::Outcome<ScreenDrawList> buildTitleScreen(const view::TitleFrame& frame, std::span<const TitlePictureKey> keys,
                                               const std::array<std::uint32_t, 2>& glows, std::uint32_t firstGridMask) {
    using Result = core::Outcome<ScreenDrawList>;
    ScreenDrawList list;
    if (frame.shownAgain == 0) return list;
    if (frame.visible != 0) {
        static constexpr float kBars[2][2] = {{46.0f, 58.0f}, {406.0f, 394.0f}};
        for (const auto& bar : kBars) {
            const float a = bar[0], b = bar[1];
            ScreenPrimitive solid = newScreenPrimitive();
            if (b > a)
                makeSolidQuad(solid, 0.0f, 0.0f, 640.0f, a, 0.0f, 0.0f, 0.0f, 1.0f, ScreenOver);
            else
                makeSolidQuad(solid, 0.0f, a, 640.0f, 448.0f, 0.0f, 0.0f, 0.0f, 1.0f, ScreenOver);
            list.primitives.push_back(solid);
            ScreenPrimitive edge = newScreenPrimitive();
            makeSolidQuad(edge, 0.0f, std::min(a, b), 640.0f, std::max(a, b), 0.0f, 0.0f, 0.0f, 1.0f, ScreenOver);
            for (ScreenCorner& c : edge.corners)
                if (c.y == b) c.a = 0.0f;
            list.primitives.push_back(edge);
        }
        addTitleGlows(list, frame, glows);
        ScreenPrimitive grid = newScreenPrimitive();
        const float x0 = static_cast<float>(-8000 - frame.scroll) * kSixteenth;
        const float x1 = static_cast<float>(18240 - frame.scroll) * kSixteenth;
        const float xs[4] = {x0, x1, x0, x1}, ys[4] = {46.0f, 46.0f, 406.0f, 406.0f};
        const float ss[4] = {-5.0f, 5.0f, -5.0f, 5.0f}, ts[4] = {0.49f, 0.49f, 4.99f, 4.99f};
        const float qs[4] = {0.36f, 0.36f, 0.6f, 0.6f};
        for (std::size_t k = 0; k < 4; ++k)
            grid.corners[k] = ScreenCorner{xs[k], ys[k], ss[k], ts[k], qs[k], 0.0f, 0.0f, 0.0f, 1.9921875f};
        grid.image = (frame.shade & 63u) + firstGridMask;
        grid.blend = ScreenScale;
        grid.linear = 1;
        grid.repeat = 1;
        list.primitives.push_back(grid);
        const auto sprites = addTitleSprites(list, frame, keys);
        if (!sprites.ok) return Result::failure("the title's draw: " + sprites.error);
    }
    addScreenFade(list, frame.fade);
    if (frame.blinking != 0) addScreenFade(list, frame.blink);
    return capped(std::move(list), "the title's draw holds ");
}

} // namespace varnel::render
