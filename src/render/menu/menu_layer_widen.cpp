/*
 * Spreads a layer laid out at 640 units over a wider one by giving each span a side to hold to, or
 * by stretching it. classifySpans groups spans that belong together and picks their modes, and
 * widenLayer turns modes into anchors, eases them from the previous carry and moves the quads and
 * triangles. The span boxes themselves stay in 640 units, so makeLayerCarry can store them
 * afterwards for comparison with the next build. SpanCarries, at the end, is the hash table behind
 * that carry.
 */
#include "render/menu/menu_layer.hpp"

#include <cmath>
#include <numeric>

namespace varnel::render::menu {
namespace {

constexpr float kLayoutWidth = 640.0f;
constexpr float kEaseStep = 1.0f / 24.0f;

bool isWide(const LayerSpan& s) {
    // A thin line of at most 4 units in height counts as wide as soon as it touches either edge,
    // whatever its length, so a rule running off the layout stretches with it.
    return s.maxX - s.minX >= 576.0f || (s.maxY - s.minY <= 4.0f && (s.minX <= 0.0f || s.maxX >= kLayoutWidth));
}

bool isPanel(const LayerSpan& s) {
    const float h = s.maxY - s.minY;
    return s.maxX - s.minX >= 576.0f && h > 4.0f && h < 224.0f;
}

// Ranks modes by how far they move to the right. A stretched or unplaced span ranks with the left
// ones.
int modeRank(std::uint8_t mode) {
    if (mode == kSpanCentre) return 1;
    if (mode == kSpanRight) return 2;
    return 0;
}

float modeAnchor(std::uint8_t mode) {
    if (mode == kSpanCentre) return 0.5f;
    if (mode == kSpanRight) return 1.0f;
    return 0.0f;
}

// A union-find over span indices, working in the caller's vector to reuse its storage. The root is
// the lowest index of its group, so a group's extents can be stored under that index.
struct SpanGroups {
    std::vector<std::size_t>& parent;
    SpanGroups(std::vector<std::size_t>& kept, std::size_t n) : parent(kept) {
        parent.resize(n);
        std::iota(parent.begin(), parent.end(), std::size_t{0});
    }
    std::size_t find(std::size_t i) {
        while (parent[i] != i) {
            // Halves the path while walking it, which keeps later searches short.
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    }
    void join(std::size_t a, std::size_t b) {
        a = find(a);
        b = find(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
};

} // namespace

float bandShift(std::uint8_t mode, float width) {
    // The half is rounded down to a whole unit: at width 853 the centre moves by 106 and the right
    // by 213.
    if (mode == kSpanCentre) return std::floor((width - kLayoutWidth) * 0.5f);
    if (mode == kSpanRight) return width - kLayoutWidth;
    return 0.0f;
}

void classifySpans(std::span<LayerSpan> spans) {
    MenuLayerScratch scratch;
    classifySpans(spans, scratch);
}

namespace {

// A backdrop of tiles: sprites drawn from one call site that together reach
// both edges of the layout. Each tile alone is narrow, and placed as narrow
// spans they would join every span they lie under into one centred block
// that no longer covers the layer's sides; like a band, they stretch.
void markTiledBackdrops(std::span<const LayerSpan> spans, std::vector<std::uint8_t>& tiled) {
    const std::size_t n = spans.size();
    tiled.assign(n, 0);
    constexpr std::uint64_t kCommandBit = std::uint64_t{1} << 63;
    auto tile = [&](std::size_t i) {
        const LayerSpan& s = spans[i];
        return s.mode == kSpanUnplaced && (s.key & kCommandBit) == 0 &&
               ((s.key >> 16) & 0xFF) == ui::menu::kit::kinds::drawSprite && !isWide(s);
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (tiled[i] != 0 || !tile(i)) continue;
        // Dropping the low 16 bits removes the sequence number, so calls of one kind from one site
        // compare equal.
        const std::uint64_t site = spans[i].key >> 16;
        float left = spans[i].minX, right = spans[i].maxX, widths = 0.0f;
        std::size_t count = 0;
        for (std::size_t j = i; j < n; ++j) {
            if (!tile(j) || spans[j].key >> 16 != site) continue;
            left = std::min(left, spans[j].minX);
            right = std::max(right, spans[j].maxX);
            widths += spans[j].maxX - spans[j].minX;
            ++count;
        }
        // The tiles cover as much as a wide span would: a pair of corner marks
        // drawn by one routine at both edges keeps its edges.
        const std::uint8_t mark = count >= 2 && left <= 0.0f && right >= kLayoutWidth && widths >= 576.0f ? 2 : 1;
        for (std::size_t j = i; j < n; ++j)
            if (tile(j) && spans[j].key >> 16 == site) tiled[j] = mark;
    }
}

} // namespace

void classifySpans(std::span<LayerSpan> spans, MenuLayerScratch& scratch) {
    const std::size_t n = spans.size();
    SpanGroups groups(scratch.groups, n);
    std::vector<std::uint8_t>& tiled = scratch.tiled;
    markTiledBackdrops(spans, tiled);
    // Only open spans take part in grouping. A mode set beforehand is kept, and wide spans and
    // backdrop tiles are left out because they would tie together everything they overlap.
    auto open = [&](std::size_t i) { return spans[i].mode == kSpanUnplaced && !isWide(spans[i]) && tiled[i] != 2; };
    for (std::size_t i = 0; i < n; ++i) {
        if (!open(i)) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!open(j)) continue;
            const LayerSpan& a = spans[i];
            const LayerSpan& b = spans[j];
            // Neighbours join across a horizontal gap of up to 12 units, but vertically their
            // boxes must at least touch. A span ending at x 200 joins one starting at 212 in the
            // same row, not one at 213.
            if (a.minX <= b.maxX + 12.0f && a.maxX + 12.0f >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY)
                groups.join(i, j);
        }
    }
    for (std::size_t p = 0; p < n; ++p) {
        const LayerSpan& panel = spans[p];
        if (panel.mode != kSpanUnplaced || !isPanel(panel)) continue;
        // Everything at least 12 units wide that lies fully inside a panel becomes one group, so a
        // panel's contents keep their spacing while the panel stretches. `lead` is the first such
        // span, and n means none has been found yet.
        std::size_t lead = n;
        for (std::size_t s = 0; s < n; ++s) {
            const LayerSpan& x = spans[s];
            if (!open(s) || x.maxX - x.minX < 12.0f) continue;
            if (x.minX < panel.minX || x.minY < panel.minY || x.maxX > panel.maxX || x.maxY > panel.maxY) continue;
            if (lead == n)
                lead = s;
            else
                groups.join(lead, s);
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>>& rowPairs = scratch.rowPairs;
    rowPairs.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (!open(i)) continue;
        for (std::size_t j = 0; j < n; ++j) {
            if (i == j || !open(j)) continue;
            const LayerSpan& a = spans[i];
            const LayerSpan& b = spans[j];
            // Records that i lies wholly to the left of j in an overlapping row. The boxes do not
            // change below, so one pass over the pairs is enough.
            if (a.maxX <= b.minX && a.minY < b.maxY && a.maxY > b.minY) rowPairs.emplace_back(i, j);
        }
    }
    std::vector<std::uint8_t>& modes = scratch.modes;
    std::vector<std::uint8_t>& seen = scratch.seen;
    std::vector<float>& left = scratch.left;
    std::vector<float>& right = scratch.right;
    modes.assign(n, kSpanUnplaced);
    seen.assign(n, 0);
    left.assign(n, 0.0f);
    right.assign(n, 0.0f);
    // Each round measures the groups, picks their modes and joins at most one pair. Every join
    // leaves one group fewer, so the loop ends.
    for (;;) {
        std::fill(seen.begin(), seen.end(), std::uint8_t{0});
        for (std::size_t i = 0; i < n; ++i) {
            if (!open(i)) continue;
            const std::size_t g = groups.find(i);
            if (!seen[g]) {
                left[g] = spans[i].minX;
                right[g] = spans[i].maxX;
                seen[g] = 1;
            } else {
                left[g] = std::min(left[g], spans[i].minX);
                right[g] = std::max(right[g], spans[i].maxX);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!open(i)) continue;
            const std::size_t g = groups.find(i);
            const float c = (left[g] + right[g]) / 2.0f - 320.0f;
            // A group is centred if its middle is within 107 units of 320, or if it reaches at
            // least 12 units past 320 on both sides. A group from 40 to 340 has its middle 130 to
            // the left but is centred by the second test; one from 40 to 200 goes left.
            if (std::fabs(c) < 107.0f || (left[g] + 12.0f <= 320.0f && right[g] - 12.0f >= 320.0f))
                modes[i] = kSpanCentre;
            else
                modes[i] = c < 0.0f ? kSpanLeft : kSpanRight;
        }
        bool joined = false;
        for (const auto& [i, j] : rowPairs) {
            // The left span would move further right than its neighbour and could run into it, so
            // the two groups are merged and move as one.
            if (groups.find(i) == groups.find(j) || modeRank(modes[j]) >= modeRank(modes[i])) continue;
            groups.join(i, j);
            joined = true;
            // The join changes the group's extents, so all modes must be worked out again before
            // another pair is judged.
            break;
        }
        if (!joined) break;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (spans[i].mode != kSpanUnplaced) continue;
        spans[i].mode = isWide(spans[i]) || tiled[i] == 2 ? kSpanStretched : modes[i];
    }
}

float spanAnchor(const LayerSpan& span, const LayerCarry* carry) {
    const float a = modeAnchor(span.mode);
    if (carry == nullptr) return a;
    const SpanCarries::Entry* at = carry->spans.find(span.key);
    if (at == nullptr) return a;
    const auto [g, x, y] = *at;
    // A box that moved more than 64 units, or a span that was stretched before, takes its new
    // anchor at once. Otherwise the anchor moves by 1/24 a step, so centre to right takes about 12
    // steps, and the last step lands exactly on the target.
    if (g < 0.0f || std::fabs(x - span.minX) > 64.0f || std::fabs(y - span.minY) > 64.0f ||
        std::fabs(a - g) <= kEaseStep)
        return a;
    return a > g ? g + kEaseStep : g - kEaseStep;
}

void widenLayer(MenuLayerResult& result, const LayerCarry* carry) {
    std::vector<LayerSpan>& spans = result.spans;
    classifySpans(spans, result.scratch);
    for (LayerSpan& s : spans) s.anchor = s.mode == kSpanStretched ? -1.0f : spanAnchor(s, carry);
    // While anchors ease, a span may still be further right than its mode asks and cover a
    // neighbour to its right. The neighbour is raised to the same anchor: a span easing from right
    // to centre at 0.96 lifts a centred one beside it from 0.5 to 0.96. Without a carry, anchors
    // equal those of their modes and this cannot arise. Anchors only rise to values already
    // present, so the loop ends.
    if (carry != nullptr) {
        for (bool changed = true; changed;) {
            changed = false;
            for (const LayerSpan& j : spans) {
                if (j.anchor < 0.0f) continue;
                for (LayerSpan& k : spans) {
                    if (&k == &j || k.anchor < 0.0f || !(k.anchor < j.anchor)) continue;
                    if (k.minX >= j.maxX && k.maxY > j.minY && k.minY < j.maxY &&
                        modeAnchor(j.mode) <= modeAnchor(k.mode)) {
                        k.anchor = j.anchor;
                        changed = true;
                    }
                }
            }
        }
    }
    const float width = result.layer.width;
    const float e = width - kLayoutWidth;
    const float d = width / kLayoutWidth;
    for (const LayerSpan& s : spans) {
        HudQuad* quads = result.layer.quads.data() + s.firstQuad;
        HudTriangle* triangles = result.layer.triangles.data() + s.firstTriangle;
        if (s.mode != kSpanStretched) {
            // Rounding down keeps the shift whole, and a settled anchor gives the same distance as
            // bandShift.
            const float shift = std::floor(e * s.anchor);
            for (std::size_t k = 0; k < s.quadCount; ++k) quads[k].x += shift;
            for (std::size_t k = 0; k < s.triangleCount; ++k)
                for (int v = 0; v < 3; ++v) triangles[k].positions[2 * v] += shift;
            continue;
        }
        for (std::size_t k = 0; k < s.quadCount; ++k) {
            HudQuad& q = quads[k];
            const float reach = q.x + q.w;
            // A quad ending just short of 640 is drawn out to the layer's edge. From 0 to 639.5 at
            // width 1280, plain scaling would end at 1279 and leave a strip open. The new x must
            // be set first, since the width is measured from it.
            if (e > 0.0f && q.w > 0.0f && reach >= 639.0f && reach < 640.0f) {
                q.x = d * q.x;
                q.w = width - q.x;
            } else {
                q.x = d * q.x;
                q.w = d * q.w;
            }
        }
        for (std::size_t k = 0; k < s.triangleCount; ++k)
            for (int v = 0; v < 3; ++v) triangles[k].positions[2 * v] *= d;
    }
}

LayerCarry makeLayerCarry(std::span<const LayerSpan> spans, std::uint32_t screenKey) {
    LayerCarry carry;
    makeLayerCarry(spans, screenKey, carry);
    return carry;
}

void makeLayerCarry(std::span<const LayerSpan> spans, std::uint32_t screenKey, LayerCarry& carry) {
    carry.screenKey = screenKey;
    carry.spans.clear();
    carry.spans.reserve(spans.size());
    // Stretched spans store their -1, which spanAnchor reads as nothing to ease from. If two spans
    // share a key, the later one wins.
    for (const LayerSpan& s : spans) carry.spans[s.key] = {s.anchor, s.minX, s.minY};
}

// ---- the carry's table -------------------------------------------------------------------------

std::size_t SpanCarries::slotOf(std::uint64_t key) const {
    // The slot count must be a power of two for the mask to work, and not 0, so callers check or
    // grow the table first. The probe ends because at least half of the slots are unused.
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (slots_[at].used && slots_[at].key != key) at = (at + 1) & mask;
    return at;
}

void SpanCarries::reserve(std::size_t count) {
    std::size_t want = 16;
    while (want < 2 * count) want *= 2;
    // The table only grows, and at least doubles when it does. Entries are inserted anew because
    // their slots depend on the table's size.
    if (want <= slots_.size()) return;
    std::vector<Slot> old(want);
    old.swap(slots_);
    size_ = 0;
    for (const Slot& s : old)
        if (s.used) (*this)[s.key] = s.entry;
}

SpanCarries::Entry& SpanCarries::operator[](std::uint64_t key) {
    // Keeps the table at most half full: 16 slots hold 8 entries, and the ninth grows it to 32.
    // Growth moves the entries, so a reference returned earlier is no longer valid after it.
    if (2 * (size_ + 1) > slots_.size()) reserve(size_ + 1);
    Slot& slot = slots_[slotOf(key)];
    if (!slot.used) {
        slot.used = true;
        slot.key = key;
        slot.entry = {};
        ++size_;
    }
    return slot.entry;
}

const SpanCarries::Entry* SpanCarries::find(std::uint64_t key) const {
    if (size_ == 0) return nullptr;
    const Slot& slot = slots_[slotOf(key)];
    return slot.used ? &slot.entry : nullptr;
}

void SpanCarries::clear() {
    // Old keys and entries stay in place, but nothing reads them once `used` is false.
    for (Slot& s : slots_) s.used = false;
    size_ = 0;
}

} // namespace varnel::render::menu
