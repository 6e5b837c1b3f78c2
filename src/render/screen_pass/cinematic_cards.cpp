#include "render/screen_pass/cinematic_cards.hpp"

#include "render/screen_pass/screen_lists.hpp"

#include <string>

namespace varnel::render {

namespace {

HudQuad layerQuad(float x, float y, float w, float h, const float texture[4], std::int32_t picture,
                  const float colour[4], std::uint8_t blend) {
    HudQuad q;
    q.x = x;
    q.y = y;
    q.w = w;
    q.h = h;
    q.uLeft = texture[0];
    q.vTop = texture[1];
    q.uRight = texture[2];
    q.vBottom = texture[3];
    q.picture = picture;
    for (std::size_t c = 0; c < 4; ++c) q.colour[c] = colour[c];
    q.blend = blend;
    return q;
}

std::int32_t slotPicture(const CinematicPictureTable& table, std::uint16_t slot) {
    return slot < table.slots.size() ? table.slots[slot] : -1;
}

} // namespace

ScreenCorner cardPrimitiveCorner(const ui::CinematicVertex& v, float width, float height, float divisor,
                                 std::uint8_t blendCode) {
    ScreenCorner c;
    c.x = v.x;
    c.y = v.y;
    c.s = v.u / width;
    c.t = v.v / height;
    c.q = 1.0f;
    c.r = static_cast<float>(v.r) / divisor;
    c.g = static_cast<float>(v.g) / divisor;
    c.b = static_cast<float>(v.b) / divisor;
    c.a = blendCode != 0 ? static_cast<float>(v.a) / 128.0f : 1.0f;
    return c;
}

core::Outcome<ScreenDrawList> buildCardPrimitives(const ui::CinematicFrame& frame, std::span<const RgbaView> pictures) {
    ScreenDrawList list;
    auto built = buildCardPrimitives(list, frame, pictures);
    if (!built.ok) return core::Outcome<ScreenDrawList>::passOn(built);
    return list;
}

core::Outcome<core::Done> buildCardPrimitives(ScreenDrawList& list, const ui::CinematicFrame& frame,
                                              std::span<const RgbaView> pictures) {
    using Result = core::Outcome<core::Done>;
    list.primitives.clear();
    list.top = 46.0f;
    list.bottom = 408.0f;
    for (std::size_t i = 0; i < frame.cardPrimitives.size(); ++i) {
        const ui::CinematicPrimitive& card = frame.cardPrimitives[i];
        ScreenPrimitive p = newScreenPrimitive();
        p.blend = card.blend == 1 ? ScreenAdd : card.blend == 2 ? ScreenSubtract : ScreenOver;
        float width = 1.0f, height = 1.0f, divisor = 128.0f;
        if (card.texture == 1) {
            if (card.picture >= pictures.size() || pictures[card.picture].width == 0)
                return Result::failure("card primitive " + std::to_string(i) + " names picture " +
                                       std::to_string(card.picture) + " of " + std::to_string(pictures.size()));
            p.image = card.picture;
            width = static_cast<float>(pictures[card.picture].width);
            height = static_cast<float>(pictures[card.picture].height);
        } else if (card.texture == 2) {
            p.image = kScreenPictureSoFar;
            width = 640.0f;
            height = 224.0f;
        }
        if (card.texture == 0) divisor = 255.0f;
        const auto corner = [&](std::size_t k) {
            return cardPrimitiveCorner(card.vertices[k], width, height, divisor, card.blend);
        };
        const std::size_t n = card.vertices.size();
        if (card.kind == 1) {
            if (n < 2)
                return Result::failure("card primitive " + std::to_string(i) + " is a sprite of " + std::to_string(n) +
                                       " vertices");
            const ScreenCorner c0 = corner(0), c1 = corner(1);
            p.corners[0] = c1;
            p.corners[1] = c1;
            p.corners[2] = c1;
            p.corners[3] = c1;
            const float xs[4] = {c0.x, c1.x, c0.x, c1.x}, ys[4] = {c0.y, c0.y, c1.y, c1.y};
            const float ss[4] = {c0.s, c1.s, c0.s, c1.s}, ts[4] = {c0.t, c0.t, c1.t, c1.t};
            for (std::size_t k = 0; k < 4; ++k) {
                p.corners[k].x = xs[k];
                p.corners[k].y = ys[k];
                p.corners[k].s = ss[k];
                p.corners[k].t = ts[k];
                p.corners[k].q = 1.0f;
            }
            list.primitives.push_back(p);
            continue;
        }
        for (std::size_t k = 0; 2 * k + 2 < n; ++k) {
            const bool d2 = card.vertices[2 * k + 2].draws != 0;
            const bool d3 = 2 * k + 3 < n && card.vertices[2 * k + 3].draws != 0;
            if (!d2 && !d3) continue;
            p.corners[0] = corner(d2 ? 2 * k : 2 * k + 1);
            p.corners[1] = corner(2 * k + 1);
            p.corners[2] = corner(2 * k + 2);
            p.corners[3] = corner(d3 ? 2 * k + 3 : 2 * k + 2);
            list.primitives.push_back(p);
        }
    }
    return core::Done{};
}

float characterLayerWidth(float aspect) {
    const float width = aspect * 480.0f;
    if (width < 640.0f) return 640.0f;
    if (width > 3200.0f) return 3200.0f;
    return width;
}

HudLayer buildCharacterScreen(const CharacterScreenRecords& records, float aspect, const CinematicPictureTable& table,
                              const PicturePlacement& placement) {
    HudLayer layer;
    buildCharacterScreen(layer, records, aspect, table, placement);
    return layer;
}

HudLayer buildCharacterOverlay(const CharacterScreenRecords& records, float aspect, const CinematicPictureTable& table,
                               const PicturePlacement& placement) {
    HudLayer layer;
    buildCharacterOverlay(layer, records, aspect, table, placement);
    return layer;
}

void buildCharacterScreen(HudLayer& layer, const CharacterScreenRecords& records, float aspect,
                          const CinematicPictureTable& table, const PicturePlacement& placement) {
    layer.clear(characterLayerWidth(aspect));
    const float s = placement.zoom, m = placement.centreLine;
    if (records.barsShown != 0) {
        static constexpr float kBars[2][2] = {{0.0f, 46.0f}, {406.0f, 448.0f}};
        const float texture[4] = {0.0f, 0.0f, 1.0f, 1.0f}, black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (const auto& bar : kBars) {
            const float y0 = (bar[0] - m) * s + 224.0f, y1 = (bar[1] - m) * s + 224.0f;
            layer.quads.push_back(layerQuad(0.0f, y0, layer.width, y1 - y0, texture, -1, black, kBlendAlpha));
        }
    }
    const std::size_t first = layer.quads.size();
    addCinematicBanner(layer, records, table);
    placeCharacterLayer(layer, placement, first);
}

void buildCharacterOverlay(HudLayer& layer, const CharacterScreenRecords& records, float aspect,
                           const CinematicPictureTable& table, const PicturePlacement& placement) {
    layer.clear(characterLayerWidth(aspect));
    addCinematicGrid(layer, records, table);
    placeCharacterLayer(layer, placement, 0);
}

void addCinematicBanner(HudLayer& layer, const CharacterScreenRecords& records, const CinematicPictureTable& table) {
    if (records.bannerLevel != 0 && table.banner != -1) {
        const float texture[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        const float colour[4] = {1.0f, 1.0f, 1.0f, static_cast<float>(records.bannerLevel) / 128.0f};
        layer.quads.push_back(layerQuad(152.0f, 196.0f, 512.0f, 56.0f, texture, table.banner, colour, kBlendAlpha));
    }
    const float texture[4] = {0.9921875f, 0.9921875f, 0.0078125f, 0.0078125f};
    for (const CinematicGlint& g : records.glints) {
        const std::int32_t picture = slotPicture(table, g.slot);
        if (picture == -1) continue;
        const float colour[4] = {static_cast<float>(g.r) / 128.0f, static_cast<float>(g.g) / 128.0f,
                                 static_cast<float>(g.b) / 128.0f, static_cast<float>(g.a) / 128.0f};
        for (const float sx : {-1.0f, 1.0f})
            for (const float sy : {-1.0f, 1.0f})
                layer.quads.push_back(
                    layerQuad(g.x, g.y, sx * g.w, sy * g.h, texture, picture, colour, kBlendAlphaAdd));
    }
}

void addCinematicGrid(HudLayer& layer, const CharacterScreenRecords& records, const CinematicPictureTable& table) {
    const std::int32_t picture = slotPicture(table, records.cellSlot);
    if (picture == -1) return;
    const float texture[4] = {0.03125f, 0.03125f, 0.96875f, 0.96875f};
    for (const CinematicCellGroup& group : records.cellGroups) {
        const float colour[4] = {static_cast<float>(group.r) / 128.0f, static_cast<float>(group.g) / 128.0f,
                                 static_cast<float>(group.b) / 128.0f, static_cast<float>(group.alpha) / 128.0f};
        for (const auto& cell : group.cells)
            layer.quads.push_back(layerQuad(cell[0], cell[1], cell[2] - cell[0], cell[3] - cell[1], texture, picture,
                                            colour, kBlendAlphaAdd));
    }
}

void placeCharacterLayer(HudLayer& layer, const PicturePlacement& placement, std::size_t first) {
    const float s = placement.zoom, m = placement.centreLine;
    if (s == 1.0f && m == 224.0f && layer.width == 640.0f) return;
    const float half = layer.width * 0.5f;
    for (std::size_t i = first; i < layer.quads.size(); ++i) {
        HudQuad& q = layer.quads[i];
        q.x = (q.x - 320.0f) * s + half;
        q.y = (q.y - m) * s + 224.0f;
        q.w = q.w * s;
        q.h = q.h * s;
        q.pivotX = (q.pivotX - 320.0f) * s + half;
        q.pivotY = (q.pivotY - m) * s + 224.0f;
    }
    for (HudTriangle& t : layer.triangles)
        for (std::size_t k = 0; k < 3; ++k) {
            t.positions[2 * k] = (t.positions[2 * k] - 320.0f) * s + half;
            t.positions[2 * k + 1] = (t.positions[2 * k + 1] - m) * s + 224.0f;
        }
}

} // namespace varnel::render
