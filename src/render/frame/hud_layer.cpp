/*
 * Checks, copies and hashes a HUD layer, which is a width plus a list of quads and a list of
 * triangles. Each triangle carries the number of quads that go before it, which ties the two lists
 * into one order. The checks only report and change nothing, while the copy reuses the
 * destination's storage. The hash chains each value into the running result, so the order of the
 * feeds is part of the outcome.
 */
#include "render/frame/hud_layer.hpp"

#include "core/hash.hpp"

#include <algorithm>
#include <cstddef>

namespace varnel::render {

const HudTriangle kBlankTriangle{};

bool HudLayer::fits() const { return quads.size() <= kLayerQuads && triangles.size() <= kLayerTriangles; }

// The counts must never fall from one triangle to the next, though equal ones may repeat. With 3
// quads, 0, 2, 2, 3 passes, 2, 1 fails and 4 fails unless it is the kAfterAllQuads marker. An
// empty list passes.
bool HudLayer::trianglesInOrder() const {
    std::uint32_t running = 0;
    for (const HudTriangle& triangle : triangles) {
        const std::uint32_t before = triangle.quadsBefore;
        if (before != kAfterAllQuads && before > quads.size()) return false;
        if (before < running) return false;
        running = before;
    }
    return true;
}

bool HudLayer::namesBoundPicture() const {
    const auto bound = [](std::int32_t picture) { return picture == kBoundPicture0 || picture == kBoundPicture1; };
    for (const HudQuad& quad : quads) {
        if (bound(quad.picture)) return true;
    }
    for (const HudTriangle& triangle : triangles) {
        if (bound(triangle.picture)) return true;
    }
    return false;
}

namespace {

// An assign that grows the storage as appending would: assign alone makes
// it exactly as large as the source, so a layer one triangle longer each
// picture (the countdown's ring) would allocate every picture.
template <class T> void copyList(std::vector<T>& destination, const std::vector<T>& source) {
    if (source.size() > destination.capacity()) {
        // With capacity 100 and 101 items this reserves at least 200, so further growth up to
        // there needs no allocation.
        destination.reserve(std::max(source.size(), 2 * destination.capacity()));
    }
    destination.assign(source.begin(), source.end());
}

} // namespace

void copyHudLayer(HudLayer& destination, const HudLayer& source) {
    destination.width = source.width;
    // Assigning a vector from its own iterators is not allowed, so a self-copy must stop here.
    if (&destination == &source) return;
    copyList(destination.quads, source.quads);
    copyList(destination.triangles, source.triangles);
}

namespace {

template <class T> std::uint64_t feed(std::uint64_t hash, const T& value) {
    return core::fnv1a64(&value, sizeof value, hash);
}

} // namespace

std::uint64_t hashHudLayer(const HudLayer& layer) {
    std::uint64_t h = feed(core::kFnv1a64Basis, std::uint32_t{7});
    h = feed(h, layer.width);
    // The widened count hashes the same whatever the size of size_t, and marks where the quads
    // end.
    h = feed(h, static_cast<std::uint64_t>(layer.quads.size()));
    for (const HudQuad& q : layer.quads) {
        // Sixteen words from x to the last colour channel, laid out back to back.
        h = core::fnv1a64(&q.x, 16 * 4, h);
        h = feed(h, q.blend);
        h = feed(h, q.filter);
        // With the test off, layers differing only in alphaReference hash alike.
        if (q.alphaTest != 0) {
            h = feed(h, q.alphaTest);
            h = feed(h, q.alphaReference);
        }
    }
    h = feed(h, static_cast<std::uint64_t>(layer.triangles.size()));
    for (const HudTriangle& t : layer.triangles) {
        h = core::fnv1a64(t.positions, 18 * 4, h);
        h = feed(h, t.blend);
        h = feed(h, t.filter);
        h = feed(h, t.picture);
        h = core::fnv1a64(t.uvs, 6 * 4, h);
        h = feed(h, t.quadsBefore);
    }
    return h;
}

// The hash reads raw spans, 16 * 4 = 64 bytes here and 18 * 4 = 72 below, so a layout change that
// alters either length stops the build.
static_assert(offsetof(HudQuad, colour) + sizeof(HudQuad::colour) - offsetof(HudQuad, x) == 64);
static_assert(offsetof(HudTriangle, colours) + sizeof(HudTriangle::colours) == 72);

} // namespace varnel::render
