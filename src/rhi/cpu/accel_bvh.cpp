// Binned surface-area builds of the two levels, their folding into nodes of
// four, the watertight triangle test and the traversals: the closest hit is
// chosen by (t, instance index, geometry index, primitive index), so a node
// is skipped only when its box starts past the best hit's distance. A
// first-hit search takes the first hit in the traversal's order: a node's
// children nearest entry first, equal entries in the children's order, a
// leaf's items in their order.
//
// The four-lane box and triangle tests are the scalar ones lane by lane
// (the same operations in the same order, no contraction): the same bits
// from either compiler on every x86-64 processor.

#include "rhi/cpu/accel_bvh.hpp"

#include "rhi/cpu/lanes.hpp"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

namespace varnel::rhi::cpu {

namespace {

constexpr std::uint32_t kBins = 16;
constexpr std::uint32_t kLeafItems = 4; // at most a pack's lanes
constexpr std::uint32_t kMaxBuildDepth = 60;
// Room for a traversal of the deepest hierarchy the build makes (depth at
// most kMaxBuildDepth + 2, three more entries a level).
constexpr std::uint32_t kTraceStack = 256;

using BuildItem = BvhBuildItem;

float surfaceArea(const float lo[3], const float hi[3]) {
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    if (!(dx >= 0.0f)) return 0.0f;
    return dx * dy + dy * dz + dz * dx;
}

struct Box {
    float lo[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity()};
    float hi[3] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                   -std::numeric_limits<float>::infinity()};
    // std::min and std::max by value (their results, with the compares
    // made into selects rather than branches).
    void add(const float l[3], const float h[3]) {
        for (int a = 0; a < 3; ++a) {
            const float low = l[a], high = h[a], curLo = lo[a], curHi = hi[a];
            lo[a] = low < curLo ? low : curLo;
            hi[a] = curHi < high ? high : curHi;
        }
    }
    void addPoint(const float p[3]) { add(p, p); }
};

// Builds nodes over items[begin, end), reordering the items; the root is
// node 0. Deterministic: the same items give the same nodes.
class BinnedBuilder {
public:
    // The nodes go into `nodes` and the partitions through `scratch`, both
    // kept by the caller (a rebuild reuses their room).
    BinnedBuilder(std::vector<BuildItem>& items, std::vector<BuildItem>& scratch, std::vector<BvhNode>& nodes)
        : items_(items), scratch_(scratch), nodes_(nodes) {}
    void build() {
        nodes_.clear();
        if (items_.empty()) return;
        nodes_.reserve(2 * items_.size());
        if (scratch_.size() < items_.size()) scratch_.resize(items_.size());
        nodes_.push_back({});
        split(0, 0, static_cast<std::uint32_t>(items_.size()), 0);
    }

private:
    void makeLeaf(std::uint32_t node, std::uint32_t begin, std::uint32_t end) {
        nodes_[node].first = begin;
        nodes_[node].count = end - begin;
    }
    void split(std::uint32_t node, std::uint32_t begin, std::uint32_t end, std::uint32_t depth) {
        Box bounds, centres;
        for (std::uint32_t i = begin; i < end; ++i) {
            bounds.add(items_[i].lo, items_[i].hi);
            centres.addPoint(items_[i].centre);
        }
        std::memcpy(nodes_[node].lo, bounds.lo, sizeof bounds.lo);
        std::memcpy(nodes_[node].hi, bounds.hi, sizeof bounds.hi);
        const std::uint32_t n = end - begin;
        if (n <= 2) return makeLeaf(node, begin, end);
        std::uint32_t mid = begin;
        if (depth < kMaxBuildDepth) mid = bestSplit(begin, end, bounds, centres);
        if (mid == begin || mid == end) {
            if (n <= kLeafItems && depth < kMaxBuildDepth) return makeLeaf(node, begin, end);
            // Centres that bins cannot part (or a hierarchy grown too deep):
            // halves in the items' order.
            mid = begin + n / 2;
        } else if (mid == kLeafSplit) {
            return makeLeaf(node, begin, end);
        }
        const auto left = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back({});
        nodes_.push_back({});
        nodes_[node].first = left;
        nodes_[node].count = 0;
        split(left, begin, mid, depth + 1);
        split(left + 1, mid, end, depth + 1);
    }
    static constexpr std::uint32_t kLeafSplit = 0xFFFFFFFFu;
    // The partition point of the cheapest binned split, begin when none
    // parts the items, kLeafSplit when a leaf costs less.
    std::uint32_t bestSplit(std::uint32_t begin, std::uint32_t end, const Box& bounds, const Box& centres) {
        float bestCost = std::numeric_limits<float>::infinity();
        int bestAxis = -1;
        std::uint32_t bestBin = 0;
        // The items binned along every axis that parts their centres, in
        // one pass over them.
        bool parts[3];
        float scales[3];
        for (int a = 0; a < 3; ++a) {
            const float extent = centres.hi[a] - centres.lo[a];
            parts[a] = extent > 0.0f;
            scales[a] = parts[a] ? static_cast<float>(kBins) / extent : 0.0f;
        }
        Box binsOf[3][kBins];
        std::uint32_t countsOf[3][kBins] = {};
        for (std::uint32_t i = begin; i < end; ++i) {
            const BuildItem& item = items_[i];
            for (int a = 0; a < 3; ++a) {
                if (!parts[a]) continue;
                const std::uint32_t b = binOf(item.centre[a], centres.lo[a], scales[a]);
                binsOf[a][b].add(item.lo, item.hi);
                ++countsOf[a][b];
            }
        }
        for (int a = 0; a < 3; ++a) {
            if (!parts[a]) continue;
            const Box* bins = binsOf[a];
            const std::uint32_t* counts = countsOf[a];
            // The sweeps visit the bins that hold items only: a split after an
            // empty bin costs what the split after the bin before it costs
            // (the same boxes either side), and the first of equal costs wins.
            std::uint32_t used[kBins];
            std::uint32_t usedCount = 0;
            for (std::uint32_t b = 0; b < kBins; ++b) {
                used[usedCount] = b;
                usedCount += counts[b] != 0 ? 1 : 0;
            }
            float rightArea[kBins];
            std::uint32_t rightCount[kBins];
            Box right;
            std::uint32_t rc = 0;
            if (usedCount < 2) continue;
            for (std::uint32_t i = usedCount - 1; i > 0; --i) {
                right.add(bins[used[i]].lo, bins[used[i]].hi);
                rc += counts[used[i]];
                rightArea[i] = surfaceArea(right.lo, right.hi);
                rightCount[i] = rc;
            }
            Box left;
            std::uint32_t lc = 0;
            for (std::uint32_t i = 0; i + 1 < usedCount; ++i) {
                left.add(bins[used[i]].lo, bins[used[i]].hi);
                lc += counts[used[i]];
                const float cost = surfaceArea(left.lo, left.hi) * static_cast<float>(lc) +
                                   rightArea[i + 1] * static_cast<float>(rightCount[i + 1]);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestAxis = a;
                    bestBin = used[i];
                }
            }
        }
        if (bestAxis < 0) return begin;
        const std::uint32_t n = end - begin;
        const float leafCost = surfaceArea(bounds.lo, bounds.hi) * static_cast<float>(n);
        // A traversal step costs about one item test.
        if (n <= kLeafItems && !(bestCost + surfaceArea(bounds.lo, bounds.hi) < leafCost)) return kLeafSplit;
        const float extent = centres.hi[bestAxis] - centres.lo[bestAxis];
        const float scale = static_cast<float>(kBins) / extent;
        const float lo = centres.lo[bestAxis];
        // A stable partition of our own through one scratch array: the same
        // order from any standard library.
        // Each item is written to both places and only the side it goes to
        // advances (no branch on the side): the left one's slot has already
        // been read.
        std::uint32_t left = begin, right = 0;
        for (std::uint32_t i = begin; i < end; ++i) {
            const BuildItem item = items_[i];
            const std::uint32_t goesLeft = binOf(item.centre[bestAxis], lo, scale) <= bestBin ? 1 : 0;
            items_[left] = item;
            scratch_[right] = item;
            left += goesLeft;
            right += 1 - goesLeft;
        }
        std::copy(scratch_.begin(), scratch_.begin() + right, items_.begin() + left);
        return left;
    }
    static std::uint32_t binOf(float centre, float lo, float scale) {
        const float f = (centre - lo) * scale;
        if (!(f > 0.0f)) return 0;
        const auto b = static_cast<std::uint32_t>(f);
        return b < kBins ? b : kBins - 1;
    }
    std::vector<BuildItem>& items_;
    std::vector<BuildItem>& scratch_;
    std::vector<BvhNode>& nodes_;
};

bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Folds the binary hierarchy `nodes` into nodes of four (root first):
// each node's children are its binary node's two, the inner one of the
// largest area opened into its own two in its place while fewer than four.
// With `merge`, a binary node over at most kLeafItems items (its leaves'
// items follow one another) is one leaf of them all (a bottom level's,
// whose leaves are tested four triangles at once; a top level keeps its
// leaves, whose instances each cost a ray's transform).
// `leafOf(first, items)` gives a leaf child's reference.
template <class LeafOf> class Folder {
public:
    Folder(const std::vector<BvhNode>& nodes, std::vector<BvhWideNode>& wide, bool merge, const LeafOf& leafOf)
        : nodes_(nodes), wide_(wide), merge_(merge), leafOf_(leafOf) {}
    void fold() {
        wide_.clear();
        if (nodes_.empty()) return;
        // At most one node of four an inner binary node.
        wide_.reserve(nodes_.size() / 2 + 1);
        wide_.emplace_back();
        foldNode(0, 0);
    }

private:
    // Whether the node's items are at most kLeafItems: then their first and
    // their number.
    bool small(std::uint32_t binary, std::uint32_t& first, std::uint32_t& count) const {
        const BvhNode& c = nodes_[binary];
        if (c.count != 0) {
            first = c.first;
            count = c.count;
            return true;
        }
        if (!merge_) return false;
        std::uint32_t f1 = 0, n1 = 0, f2 = 0, n2 = 0;
        if (!small(c.first, f1, n1) || !small(c.first + 1, f2, n2) || n1 + n2 > kLeafItems) return false;
        first = f1;
        count = n1 + n2;
        return true;
    }
    void foldNode(std::uint32_t binary, std::uint32_t at) {
        std::uint32_t kids[4];
        bool leaf[4];
        std::uint32_t firsts[4], counts[4];
        std::uint32_t n = 0;
        const auto add = [&](std::uint32_t slot, std::uint32_t node) {
            kids[slot] = node;
            leaf[slot] = small(node, firsts[slot], counts[slot]);
        };
        if (small(binary, firsts[0], counts[0])) {
            kids[0] = binary;
            leaf[0] = true;
            n = 1;
        } else {
            add(n++, nodes_[binary].first);
            add(n++, nodes_[binary].first + 1);
        }
        while (n < 4) {
            std::uint32_t pick = n;
            float largest = -1.0f;
            for (std::uint32_t k = 0; k < n; ++k) {
                const BvhNode& c = nodes_[kids[k]];
                if (leaf[k]) continue;
                const float area = surfaceArea(c.lo, c.hi);
                if (pick == n || area > largest) {
                    pick = k;
                    largest = area;
                }
            }
            if (pick == n) break;
            const std::uint32_t first = nodes_[kids[pick]].first;
            for (std::uint32_t k = n; k > pick + 1; --k) {
                kids[k] = kids[k - 1];
                leaf[k] = leaf[k - 1];
                firsts[k] = firsts[k - 1];
                counts[k] = counts[k - 1];
            }
            add(pick, first);
            add(pick + 1, first + 1);
            ++n;
        }
        BvhWideNode w{};
        w.children = n;
        std::uint32_t inner[4];
        for (std::uint32_t k = 0; k < n; ++k) {
            const BvhNode& c = nodes_[kids[k]];
            for (int a = 0; a < 3; ++a) {
                w.lo[a][k] = c.lo[a];
                w.hi[a][k] = c.hi[a];
            }
            if (leaf[k]) {
                w.child[k] = leafOf_(firsts[k], counts[k]);
                w.items[k] = static_cast<std::uint8_t>(counts[k]);
                inner[k] = 0;
            } else {
                w.child[k] = static_cast<std::uint32_t>(wide_.size());
                wide_.emplace_back();
                inner[k] = w.child[k];
            }
        }
        wide_[at] = w;
        for (std::uint32_t k = 0; k < n; ++k)
            if (!leaf[k]) foldNode(kids[k], inner[k]);
    }
    const std::vector<BvhNode>& nodes_;
    std::vector<BvhWideNode>& wide_;
    bool merge_;
    const LeafOf& leafOf_;
};

template <class LeafOf> void foldHierarchy(const std::vector<BvhNode>& nodes, std::vector<BvhWideNode>& wide,
                                           bool merge, const LeafOf& leafOf) {
    Folder<LeafOf>(nodes, wide, merge, leafOf).fold();
}

// The ray against a node's four boxes: the slabs' distances from the
// inverse direction, each axis's nearer plane first by the inverse's sign
// (an axis the ray runs along gives infinities, or not-a-number for an
// origin on the slab's plane, which bounds nothing).
struct BoxRay {
    __m128 origin[3], inverse[3], tMin;
    std::uint32_t near[3], far[3]; // the planes' offsets in a node's lo and hi, in floats
    float inverses[4];             // the inverse direction, and 1
};

// The box ray from the inverse direction (three quotients 1 / direction).
[[gnu::always_inline]] inline BoxRay boxRayOf(const float origin[3], const float direction[3], float tMin) {
    BoxRay r;
    const __m128 inverses = _mm_div_ps(_mm_set1_ps(1.0f), _mm_setr_ps(direction[0], direction[1], direction[2], 1.0f));
    _mm_storeu_ps(r.inverses, inverses);
    const auto down = static_cast<std::uint32_t>(_mm_movemask_ps(inverses));
    for (std::uint32_t a = 0; a < 3; ++a) {
        r.origin[a] = _mm_set1_ps(origin[a]);
        r.inverse[a] = _mm_set1_ps(r.inverses[a]);
        const std::uint32_t flip = (down >> a & 1u) * 12u;
        r.near[a] = flip + 4u * a;
        r.far[a] = (12u - flip) + 4u * a;
    }
    r.tMin = _mm_set1_ps(tMin);
    return r;
}

// Whether the ray enters one box short of `reach` (and no later than the
// best hit): enterChildren's test on one lane.
bool entersBox(const BoxRay& r, const float lo[3], const float hi[3], float reach, const RayHit& best) {
    float tNear = _mm_cvtss_f32(r.tMin), tFar = reach;
    for (std::uint32_t a = 0; a < 3; ++a) {
        const float inverse = r.inverses[a], origin = _mm_cvtss_f32(r.origin[a]);
        const bool down = std::signbit(inverse);
        const float t0 = ((down ? hi[a] : lo[a]) - origin) * inverse;
        const float t1 = ((down ? lo[a] : hi[a]) - origin) * inverse;
        tNear = t0 > tNear ? t0 : tNear;
        tFar = t1 < tFar ? t1 : tFar;
    }
    tFar = tFar * 1.0000005f + 1e-30f;
    tNear = tNear - std::fabs(tNear) * 5e-7f - 1e-30f;
    return tNear <= tFar && (!best.hit || tNear <= best.t);
}

// The children the ray enters short of `reach` and, when `best` holds a
// hit, no later than it: a bit a child, with the entries. Conservative: the
// interval is widened by a few rounding steps at both ends, so a point of a
// box that the ray reaches is never left out.
[[gnu::always_inline]] inline std::uint32_t enterChildren(const BoxRay& r, const BvhWideNode& node, float reach,
                                                          const RayHit& best, float (&entry)[4]) {
    static_assert(offsetof(BvhWideNode, hi) == 48);
    const float* planes = &node.lo[0][0];
    __m128 tNear = r.tMin, tFar = _mm_set1_ps(reach);
#pragma GCC unroll 3
    for (int a = 0; a < 3; ++a) {
        const __m128 t0 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(planes + r.near[a]), r.origin[a]), r.inverse[a]);
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(planes + r.far[a]), r.origin[a]), r.inverse[a]);
        // The greater near and the lesser far: a not-a-number distance,
        // the first operand, leaves the bound as it was.
        tNear = _mm_max_ps(t0, tNear);
        tFar = _mm_min_ps(t1, tFar);
    }
    tFar = _mm_add_ps(_mm_mul_ps(tFar, _mm_set1_ps(1.0000005f)), _mm_set1_ps(1e-30f));
    const __m128 magnitude = _mm_and_ps(tNear, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    tNear = _mm_sub_ps(_mm_sub_ps(tNear, _mm_mul_ps(magnitude, _mm_set1_ps(5e-7f))), _mm_set1_ps(1e-30f));
    __m128 in = _mm_cmple_ps(tNear, tFar);
    if (best.hit) in = _mm_and_ps(in, _mm_cmple_ps(tNear, _mm_set1_ps(best.t)));
    _mm_storeu_ps(entry, tNear);
    return static_cast<std::uint32_t>(_mm_movemask_ps(in)) & ((1u << node.children) - 1u);
}

struct StackEntry {
    std::uint32_t child, items; // a node's index (items 0) or a leaf's first item and items
    float entry;
};

// Of the children in `in` (at least one), the nearest entry's slot; the
// others pushed onto the traversal's stack so that they come off nearest
// entry first, equal entries in the children's order (a stable sort by
// entry), none past the stack's room.
[[gnu::always_inline]] inline std::uint32_t nearestChild(const BvhWideNode& node, std::uint32_t in,
                                                         const float (&entry)[4], StackEntry (&stack)[kTraceStack],
                                                         std::uint32_t& top) {
    const auto first = static_cast<std::uint32_t>(__builtin_ctz(in));
    in &= in - 1;
    if (in == 0) return first;
    const auto second = static_cast<std::uint32_t>(__builtin_ctz(in));
    in &= in - 1;
    if (in == 0) {
        // A later child goes first only when it is entered strictly nearer.
        const bool swap = entry[second] < entry[first];
        const std::uint32_t nearer = swap ? second : first, farther = swap ? first : second;
        if (top < kTraceStack) stack[top++] = {node.child[farther], node.items[farther], entry[farther]};
        return nearer;
    }
    std::uint32_t order[4] = {first, second, 0, 0};
    if (entry[second] < entry[first]) {
        order[0] = second;
        order[1] = first;
    }
    std::uint32_t n = 2;
    for (; in != 0; in &= in - 1) {
        const auto k = static_cast<std::uint32_t>(__builtin_ctz(in));
        std::uint32_t at = n++;
        // Insertion by entry: a later child goes past every child it does
        // not enter before.
        while (at > 0 && entry[k] < entry[order[at - 1]]) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = k;
    }
    for (std::uint32_t i = n; i-- > 1 && top < kTraceStack;) {
        const std::uint32_t k = order[i];
        stack[top++] = {node.child[k], node.items[k], entry[k]};
    }
    return order[0];
}

// Walks a hierarchy of nodes of four from its root, nearest entry first:
// leaf(first item, items) for each leaf the ray enters short of its reach
// and, once `best` holds a hit, no later than it; the walk ends when leaf
// returns true. A child taken at once (the nearest of those entered) is
// not checked against the best hit again: nothing is committed between.
template <class Leaf> [[gnu::always_inline]] inline void walkNodes(const BvhWideNode* wide, const BoxRay& boxRay,
                                                                   float tMax, const RayHit& best, const Leaf& leaf) {
    StackEntry stack[kTraceStack];
    std::uint32_t top = 0;
    std::uint32_t child = 0, items = 0;
    for (;;) {
        if (items != 0) {
            if (leaf(child, items)) return;
        } else {
            const BvhWideNode& node = wide[child];
            float entry[4];
            const std::uint32_t in = enterChildren(boxRay, node, best.hit ? best.t : tMax, best, entry);
            if (in != 0) {
                const std::uint32_t k = nearestChild(node, in, entry, stack, top);
                child = node.child[k];
                items = node.items[k];
                continue;
            }
        }
        // The next entry not entered past the best hit found since it was
        // pushed.
        for (;;) {
            if (top == 0) return;
            const StackEntry& e = stack[--top];
            if (best.hit && e.entry > best.t) continue;
            child = e.child;
            items = e.items;
            break;
        }
    }
}

// Whether candidate (t, instance, geometry, primitive) beats the best.
bool beats(float t, std::uint32_t instance, std::uint32_t geometry, std::uint32_t primitive, const RayHit& best) {
    if (!best.hit) return true;
    if (t != best.t) return t < best.t;
    if (instance != best.instanceIndex) return instance < best.instanceIndex;
    if (geometry != best.geometryIndex) return geometry < best.geometryIndex;
    return primitive < best.primitiveIndex;
}

// The triangle's verdict under the ray's and the instance's flags.
bool accepted(bool triangleOpaque, const TopLevelInstance& inst, std::uint32_t flags, bool clockwise) {
    bool opaque = triangleOpaque;
    if ((inst.flags & InstanceForceOpaque) != 0) opaque = true;
    if ((inst.flags & InstanceForceNonOpaque) != 0) opaque = false;
    if ((flags & RayForceOpaque) != 0) opaque = true;
    if ((flags & RayForceNonOpaque) != 0) opaque = false;
    if ((flags & RayCullOpaque) != 0 && opaque) return false;
    if ((flags & RayCullNonOpaque) != 0 && !opaque) return false;
    if ((inst.flags & InstanceCullDisable) == 0) {
        const bool front = clockwise != ((inst.flags & InstanceFrontCounterClockwise) != 0);
        if ((flags & RayCullBackFacing) != 0 && !front) return false;
        if ((flags & RayCullFrontFacing) != 0 && front) return false;
    }
    return true;
}

void commit(RayHit& best, const TopLevelInstance& inst, std::uint32_t geometry, std::uint32_t primitive, float t,
            float b1, float b2, bool clockwise) {
    best.hit = true;
    best.t = t;
    best.barycentrics[0] = b1;
    best.barycentrics[1] = b2;
    best.primitiveIndex = primitive;
    best.geometryIndex = geometry;
    best.instanceIndex = inst.index;
    best.instanceId = inst.instanceId;
    best.frontFace = clockwise != ((inst.flags & InstanceFrontCounterClockwise) != 0);
    std::memcpy(best.objectToWorld, inst.objectToWorld, sizeof best.objectToWorld);
}

bool validRay(const RayDesc& ray) {
    if (!finite3(ray.origin) || !finite3(ray.direction)) return false;
    if (ray.direction[0] == 0.0f && ray.direction[1] == 0.0f && ray.direction[2] == 0.0f) return false;
    if (std::isnan(ray.tMin) || std::isnan(ray.tMax) || !(ray.tMin <= ray.tMax)) return false;
    return true;
}

// The sheared ray for a pack's four lanes.
struct PackRay {
    std::uint32_t kx, ky, kz;
    __m128 ox, oy, oz, sx, sy, sz, tMin, tMax;
};

PackRay packRayOf(const ShearedRay& r) {
    PackRay p;
    p.kx = r.kx;
    p.ky = r.ky;
    p.kz = r.kz;
    p.ox = _mm_set1_ps(r.origin[r.kx]);
    p.oy = _mm_set1_ps(r.origin[r.ky]);
    p.oz = _mm_set1_ps(r.origin[r.kz]);
    p.sx = _mm_set1_ps(r.sx);
    p.sy = _mm_set1_ps(r.sy);
    p.sz = _mm_set1_ps(r.sz);
    p.tMin = _mm_set1_ps(r.tMin);
    p.tMax = _mm_set1_ps(r.tMax);
    return p;
}

// A lane's answer of the four-lane test.
struct PackHits {
    alignas(16) float t[4], b1[4], b2[4];
    std::uint32_t hits, clockwise; // a bit a lane
};

// hitTriangle on a pack's lanes, each lane's bits the scalar test's: the
// lanes on an edge in float are decided by the scalar test itself.
[[gnu::always_inline]] inline void hitPack(const ShearedRay& ray, const PackRay& r, const BvhTrianglePack& p,
                                           const BvhTriangle* triangles, PackHits& out) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 ax = _mm_sub_ps(_mm_load_ps(p.v[0][r.kx]), r.ox), ay = _mm_sub_ps(_mm_load_ps(p.v[0][r.ky]), r.oy),
                 az = _mm_sub_ps(_mm_load_ps(p.v[0][r.kz]), r.oz);
    const __m128 bx = _mm_sub_ps(_mm_load_ps(p.v[1][r.kx]), r.ox), by = _mm_sub_ps(_mm_load_ps(p.v[1][r.ky]), r.oy),
                 bz = _mm_sub_ps(_mm_load_ps(p.v[1][r.kz]), r.oz);
    const __m128 cx = _mm_sub_ps(_mm_load_ps(p.v[2][r.kx]), r.ox), cy = _mm_sub_ps(_mm_load_ps(p.v[2][r.ky]), r.oy),
                 cz = _mm_sub_ps(_mm_load_ps(p.v[2][r.kz]), r.oz);
    const __m128 axs = _mm_sub_ps(ax, _mm_mul_ps(r.sx, az)), ays = _mm_sub_ps(ay, _mm_mul_ps(r.sy, az));
    const __m128 bxs = _mm_sub_ps(bx, _mm_mul_ps(r.sx, bz)), bys = _mm_sub_ps(by, _mm_mul_ps(r.sy, bz));
    const __m128 cxs = _mm_sub_ps(cx, _mm_mul_ps(r.sx, cz)), cys = _mm_sub_ps(cy, _mm_mul_ps(r.sy, cz));
    const __m128 u = _mm_sub_ps(_mm_mul_ps(cxs, bys), _mm_mul_ps(cys, bxs));
    const __m128 w1 = _mm_sub_ps(_mm_mul_ps(axs, cys), _mm_mul_ps(ays, cxs));
    const __m128 w2 = _mm_sub_ps(_mm_mul_ps(bxs, ays), _mm_mul_ps(bys, axs));
    const std::uint32_t lanes = (1u << p.lanes) - 1u;
    const std::uint32_t onEdge =
        static_cast<std::uint32_t>(_mm_movemask_ps(
            _mm_or_ps(_mm_or_ps(_mm_cmpeq_ps(u, zero), _mm_cmpeq_ps(w1, zero)), _mm_cmpeq_ps(w2, zero)))) &
        lanes;
    const __m128 negative = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(u, zero), _mm_cmplt_ps(w1, zero)), _mm_cmplt_ps(w2, zero));
    const __m128 positive = _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(u, zero), _mm_cmpgt_ps(w1, zero)), _mm_cmpgt_ps(w2, zero));
    const __m128 outside = _mm_and_ps(negative, positive);
    if (onEdge == 0 && (static_cast<std::uint32_t>(_mm_movemask_ps(outside)) & lanes) == lanes) {
        // Every lane's triangle beside the ray: nothing more to find.
        out.hits = 0;
        out.clockwise = 0;
        return;
    }
    const __m128 det = _mm_add_ps(_mm_add_ps(u, w1), w2);
    const __m128 magnitude = _mm_and_ps(det, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    const __m128 usable = _mm_and_ps(_mm_cmpneq_ps(det, zero),
                                     _mm_cmplt_ps(magnitude, _mm_set1_ps(std::numeric_limits<float>::infinity())));
    const __m128 tScaled =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(u, _mm_mul_ps(r.sz, az)), _mm_mul_ps(w1, _mm_mul_ps(r.sz, bz))),
                   _mm_mul_ps(w2, _mm_mul_ps(r.sz, cz)));
    const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), det);
    const __m128 t = _mm_mul_ps(tScaled, inverse);
    const __m128 inRange = _mm_and_ps(_mm_cmpge_ps(t, r.tMin), _mm_cmple_ps(t, r.tMax));
    const __m128 hit = _mm_and_ps(_mm_andnot_ps(outside, usable), inRange);
    _mm_store_ps(out.t, t);
    _mm_store_ps(out.b1, _mm_mul_ps(w1, inverse));
    _mm_store_ps(out.b2, _mm_mul_ps(w2, inverse));
    out.hits = static_cast<std::uint32_t>(_mm_movemask_ps(hit)) & lanes & ~onEdge;
    out.clockwise = static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(det, zero)));
    for (std::uint32_t edge = onEdge; edge != 0; edge &= edge - 1) {
        const auto k = static_cast<std::uint32_t>(__builtin_ctz(edge));
        bool clockwise = false;
        if (!hitTriangle(ray, triangles[p.first + k].v, out.t[k], out.b1[k], out.b2[k], clockwise)) continue;
        out.hits |= 1u << k;
        out.clockwise = (out.clockwise & ~(1u << k)) | (clockwise ? 1u << k : 0u);
    }
}

// The sheared ray: its axis kz the direction's largest (the first of equal
// magnitudes), kx and ky the next two in turn, swapped where the direction
// runs down kz (so that the triangle's facing keeps its sign).
[[gnu::always_inline]] inline bool shearOf(const float origin[3], const float direction[3], float tMin, float tMax,
                                           ShearedRay& out) {
    if (!finite3(origin) || !finite3(direction)) return false;
    const float ax = std::fabs(direction[0]), ay = std::fabs(direction[1]), az = std::fabs(direction[2]);
    std::uint32_t kz = 0;
    if (ay > ax) kz = 1;
    if (az > (kz == 0 ? ax : ay)) kz = 2;
    if (direction[kz] == 0.0f) return false;
    std::uint32_t kx = kz == 2 ? 0 : kz + 1, ky = kz == 0 ? 2 : kz - 1;
    if (direction[kz] < 0.0f) std::swap(kx, ky);
    for (int a = 0; a < 3; ++a) out.origin[a] = origin[a];
    out.kx = kx;
    out.ky = ky;
    out.kz = kz;
    // The three quotients at once (each the scalar quotient's bits).
    float q[4];
    _mm_storeu_ps(q, _mm_div_ps(_mm_setr_ps(direction[kx], direction[ky], 1.0f, 1.0f), _mm_set1_ps(direction[kz])));
    out.sx = q[0];
    out.sy = q[1];
    out.sz = q[2];
    out.tMin = tMin;
    out.tMax = tMax;
    return true;
}

[[gnu::always_inline]] inline void toObject(const TopLevelInstance& inst, const RayDesc& ray, float origin[3],
                                            float direction[3]) {
    const float* m = inst.worldToObject;
    for (int r = 0; r < 3; ++r) {
        origin[r] =
            m[r * 4] * ray.origin[0] + m[r * 4 + 1] * ray.origin[1] + m[r * 4 + 2] * ray.origin[2] + m[r * 4 + 3];
        direction[r] = m[r * 4] * ray.direction[0] + m[r * 4 + 1] * ray.direction[1] + m[r * 4 + 2] * ray.direction[2];
    }
}

// One instance's bottom level; true when the search ends (a first hit
// accepted).
bool traceBottom(const TopLevelInstance& inst, const RayDesc& ray, std::uint32_t flags, RayHit& best) {
    const BottomLevelData& b = *inst.bottom;
    if (b.wide.empty()) return false;
    float origin[3], direction[3];
    toObject(inst, ray, origin, direction);
    const BoxRay boxRay = boxRayOf(origin, direction, ray.tMin);
    ShearedRay sheared;
    if (!shearOf(origin, direction, ray.tMin, ray.tMax, sheared)) return false;
    const PackRay packRay = packRayOf(sheared);
    bool ended = false;
    walkNodes(b.wide.data(), boxRay, ray.tMax, best, [&](std::uint32_t first, std::uint32_t) {
        const BvhTrianglePack& p = b.packs[first];
        PackHits h;
        hitPack(sheared, packRay, p, b.triangles.data(), h);
        for (std::uint32_t m = h.hits; m != 0; m &= m - 1) {
            const auto k = static_cast<std::uint32_t>(__builtin_ctz(m));
            const bool clockwise = (h.clockwise >> k & 1u) != 0;
            if (!accepted((p.opaque >> k & 1u) != 0, inst, flags, clockwise)) continue;
            if (!beats(h.t[k], inst.index, p.geometry[k], p.primitive[k], best)) continue;
            commit(best, inst, p.geometry[k], p.primitive[k], h.t[k], h.b1[k], h.b2[k], clockwise);
            if ((flags & RayAcceptFirstHit) != 0) return ended = true;
        }
        return false;
    });
    return ended;
}

// Four rays side by side, lane by lane, for the boxes of a traversal of
// them together.
struct RayPacket {
    __m128 origin[3], inverse[3], tMin, tMax;
    __m128 down[3];       // where the inverse's sign is set
    std::uint32_t way[3]; // the lanes' planes: 0 all lo first, 1 all hi first, 2 mixed
};

RayPacket packetOf(const float (&origin)[4][3], const float (&direction)[4][3], const float (&tMin)[4],
                   const float (&tMax)[4], std::uint32_t lanes) {
    RayPacket p;
    for (std::uint32_t a = 0; a < 3; ++a) {
        p.origin[a] = _mm_setr_ps(origin[0][a], origin[1][a], origin[2][a], origin[3][a]);
        p.inverse[a] = _mm_div_ps(_mm_set1_ps(1.0f),
                                  _mm_setr_ps(direction[0][a], direction[1][a], direction[2][a], direction[3][a]));
        p.down[a] = _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(p.inverse[a]), 31));
        const std::uint32_t down = static_cast<std::uint32_t>(_mm_movemask_ps(p.down[a])) & lanes;
        p.way[a] = down == 0 ? 0u : down == lanes ? 1u : 2u;
    }
    p.tMin = _mm_loadu_ps(tMin);
    p.tMax = _mm_loadu_ps(tMax);
    return p;
}

// The lanes that enter box (lo, hi) short of their tMax: each lane the
// single ray's test (enterChildren's operations).
[[gnu::always_inline]] inline std::uint32_t packetEnters(const RayPacket& p, const float lo[3], const float hi[3]) {
    __m128 tNear = p.tMin, tFar = p.tMax;
    for (std::uint32_t a = 0; a < 3; ++a) {
        const __m128 l = _mm_set1_ps(lo[a]), h = _mm_set1_ps(hi[a]);
        __m128 nearPlane = l, farPlane = h;
        if (p.way[a] == 1) {
            nearPlane = h;
            farPlane = l;
        } else if (p.way[a] == 2) {
            nearPlane = _mm_or_ps(_mm_and_ps(p.down[a], h), _mm_andnot_ps(p.down[a], l));
            farPlane = _mm_or_ps(_mm_and_ps(p.down[a], l), _mm_andnot_ps(p.down[a], h));
        }
        const __m128 t0 = _mm_mul_ps(_mm_sub_ps(nearPlane, p.origin[a]), p.inverse[a]);
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(farPlane, p.origin[a]), p.inverse[a]);
        tNear = _mm_max_ps(t0, tNear);
        tFar = _mm_min_ps(t1, tFar);
    }
    tFar = _mm_add_ps(_mm_mul_ps(tFar, _mm_set1_ps(1.0000005f)), _mm_set1_ps(1e-30f));
    const __m128 magnitude = _mm_and_ps(tNear, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    tNear = _mm_sub_ps(_mm_sub_ps(tNear, _mm_mul_ps(magnitude, _mm_set1_ps(5e-7f))), _mm_set1_ps(1e-30f));
    return static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmple_ps(tNear, tFar)));
}

struct PacketEntry {
    std::uint32_t child, items, lanes;
};

// The lanes that enter child k of a node, from the children's planes axis
// by axis (near and far already swapped on the axes where every lane runs
// down): packetEnters on the child's box, the same operations.
template <int k> [[gnu::always_inline]] inline std::uint32_t
packetChild(const RayPacket& p, const __m128 (&nearPlanes)[3], const __m128 (&farPlanes)[3]) {
    __m128 tNear = p.tMin, tFar = p.tMax;
#pragma GCC unroll 3
    for (std::uint32_t a = 0; a < 3; ++a) {
        __m128 nearPlane = _mm_shuffle_ps(nearPlanes[a], nearPlanes[a], k * 0x55);
        __m128 farPlane = _mm_shuffle_ps(farPlanes[a], farPlanes[a], k * 0x55);
        if (p.way[a] == 2) {
            const __m128 l = nearPlane, h = farPlane;
            nearPlane = _mm_or_ps(_mm_and_ps(p.down[a], h), _mm_andnot_ps(p.down[a], l));
            farPlane = _mm_or_ps(_mm_and_ps(p.down[a], l), _mm_andnot_ps(p.down[a], h));
        }
        const __m128 t0 = _mm_mul_ps(_mm_sub_ps(nearPlane, p.origin[a]), p.inverse[a]);
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(farPlane, p.origin[a]), p.inverse[a]);
        tNear = _mm_max_ps(t0, tNear);
        tFar = _mm_min_ps(t1, tFar);
    }
    tFar = _mm_add_ps(_mm_mul_ps(tFar, _mm_set1_ps(1.0000005f)), _mm_set1_ps(1e-30f));
    const __m128 magnitude = _mm_and_ps(tNear, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    tNear = _mm_sub_ps(_mm_sub_ps(tNear, _mm_mul_ps(magnitude, _mm_set1_ps(5e-7f))), _mm_set1_ps(1e-30f));
    return static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmple_ps(tNear, tFar)));
}

// The lanes that enter each of a node's four slots, four bits a slot
// (slot k's at bit 4k): packetEnters on each slot's box.
[[gnu::always_inline]] inline std::uint32_t packetChildren(const RayPacket& p, const BvhWideNode& node) {
    __m128 nearPlanes[3], farPlanes[3];
    for (std::uint32_t a = 0; a < 3; ++a) {
        const __m128 lo = _mm_load_ps(node.lo[a]), hi = _mm_load_ps(node.hi[a]);
        const bool down = p.way[a] == 1;
        nearPlanes[a] = down ? hi : lo;
        farPlanes[a] = down ? lo : hi;
    }
    return packetChild<0>(p, nearPlanes, farPlanes) | packetChild<1>(p, nearPlanes, farPlanes) << 4 |
           packetChild<2>(p, nearPlanes, farPlanes) << 8 | packetChild<3>(p, nearPlanes, farPlanes) << 12;
}

// packetChildren in AVX2, two slots a register (the four lanes of slot k,
// then of slot k + 1): each lane's operations the same.
[[gnu::target("avx2")]] std::uint32_t packetChildrenAvx2(const RayPacket& p, const BvhWideNode& node) {
    const __m256i firstPair = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i secondPair = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    __m256 tNear01 = _mm256_broadcast_ps(&p.tMin), tFar01 = _mm256_broadcast_ps(&p.tMax);
    __m256 tNear23 = tNear01, tFar23 = tFar01;
#pragma GCC unroll 3
    for (std::uint32_t a = 0; a < 3; ++a) {
        const bool swap = p.way[a] == 1;
        const __m256 lo = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(swap ? node.hi[a] : node.lo[a]));
        const __m256 hi = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(swap ? node.lo[a] : node.hi[a]));
        __m256 near01 = _mm256_permutevar_ps(lo, firstPair), far01 = _mm256_permutevar_ps(hi, firstPair);
        __m256 near23 = _mm256_permutevar_ps(lo, secondPair), far23 = _mm256_permutevar_ps(hi, secondPair);
        if (p.way[a] == 2) {
            // Each lane's nearer plane by its inverse's sign.
            const __m256 down = _mm256_broadcast_ps(&p.down[a]);
            const __m256 l01 = near01, h01 = far01, l23 = near23, h23 = far23;
            near01 = _mm256_blendv_ps(l01, h01, down);
            far01 = _mm256_blendv_ps(h01, l01, down);
            near23 = _mm256_blendv_ps(l23, h23, down);
            far23 = _mm256_blendv_ps(h23, l23, down);
        }
        const __m256 origin = _mm256_broadcast_ps(&p.origin[a]), inverse = _mm256_broadcast_ps(&p.inverse[a]);
        tNear01 = _mm256_max_ps(_mm256_mul_ps(_mm256_sub_ps(near01, origin), inverse), tNear01);
        tFar01 = _mm256_min_ps(_mm256_mul_ps(_mm256_sub_ps(far01, origin), inverse), tFar01);
        tNear23 = _mm256_max_ps(_mm256_mul_ps(_mm256_sub_ps(near23, origin), inverse), tNear23);
        tFar23 = _mm256_min_ps(_mm256_mul_ps(_mm256_sub_ps(far23, origin), inverse), tFar23);
    }
    const __m256 grow = _mm256_set1_ps(1.0000005f), tiny = _mm256_set1_ps(1e-30f), shrink = _mm256_set1_ps(5e-7f);
    const __m256 magnitudeBits = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    tFar01 = _mm256_add_ps(_mm256_mul_ps(tFar01, grow), tiny);
    tFar23 = _mm256_add_ps(_mm256_mul_ps(tFar23, grow), tiny);
    tNear01 = _mm256_sub_ps(_mm256_sub_ps(tNear01, _mm256_mul_ps(_mm256_and_ps(tNear01, magnitudeBits), shrink)), tiny);
    tNear23 = _mm256_sub_ps(_mm256_sub_ps(tNear23, _mm256_mul_ps(_mm256_and_ps(tNear23, magnitudeBits), shrink)), tiny);
    const auto in01 = static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(tNear01, tFar01, _CMP_LE_OQ)));
    const auto in23 = static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(tNear23, tFar23, _CMP_LE_OQ)));
    return in01 | in23 << 8;
}

// Pushes each child of `node` with the lanes of `lanes` that enter it, so
// that they come off in the children's order.
template <bool wide>
[[gnu::always_inline]] inline void pushPacketChildren(const RayPacket& p, const BvhWideNode& node, std::uint32_t lanes,
                                                      PacketEntry (&stack)[kTraceStack], std::uint32_t& top) {
    const std::uint32_t in = wide ? packetChildrenAvx2(p, node) : packetChildren(p, node);
    for (std::uint32_t k = node.children; k-- > 0;) {
        const std::uint32_t enter = in >> 4 * k & lanes;
        if (enter != 0 && top < kTraceStack) stack[top++] = {node.child[k], node.items[k], enter};
    }
}

// One leaf of a packet's walk through a bottom level: each lane of `open`
// not yet blocked tests the leaf's triangles, its triangle test set up at
// the first leaf it reaches (`ready`; a lane that cannot be sheared is
// `unusable` and hits nothing here), and an accepted hit blocks it.
template <std::size_t N> [[gnu::always_inline]] inline void
packetLeaf(const BvhTrianglePack& p, const BvhTriangle* triangles, const TopLevelInstance& inst, std::uint32_t flags,
           std::uint32_t open, const float (&origin)[N][3], const float (&direction)[N][3], const float (&tMin)[N],
           const float (&tMax)[N], ShearedRay (&sheared)[N], PackRay (&packRays)[N], std::uint32_t& ready,
           std::uint32_t& unusable, std::uint32_t& blocked) {
    for (std::uint32_t m = open; m != 0; m &= m - 1) {
        const auto r = static_cast<std::uint32_t>(__builtin_ctz(m));
        if ((ready >> r & 1u) == 0) {
            ready |= 1u << r;
            if (!shearOf(origin[r], direction[r], tMin[r], tMax[r], sheared[r])) {
                unusable |= 1u << r;
                continue;
            }
            packRays[r] = packRayOf(sheared[r]);
        }
        PackHits h;
        hitPack(sheared[r], packRays[r], p, triangles, h);
        for (std::uint32_t hits = h.hits; hits != 0; hits &= hits - 1) {
            const auto k = static_cast<std::uint32_t>(__builtin_ctz(hits));
            if (!accepted((p.opaque >> k & 1u) != 0, inst, flags, (h.clockwise >> k & 1u) != 0)) continue;
            blocked |= 1u << r;
            break;
        }
    }
}

// The lanes of `lanes` that one instance's bottom level blocks.
template <bool wide> std::uint32_t packetBottom(const TopLevelInstance& inst, const RayDesc* rays, std::uint32_t lanes,
                                                std::uint32_t flags) {
    const BottomLevelData& b = *inst.bottom;
    if (b.wide.empty()) return 0;
    float origin[4][3] = {}, direction[4][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    float tMin[4] = {0, 0, 0, 0}, tMax[4] = {0, 0, 0, 0};
    for (std::uint32_t m = lanes; m != 0; m &= m - 1) {
        const auto r = static_cast<std::uint32_t>(__builtin_ctz(m));
        toObject(inst, rays[r], origin[r], direction[r]);
        tMin[r] = rays[r].tMin;
        tMax[r] = rays[r].tMax;
    }
    const RayPacket packet = packetOf(origin, direction, tMin, tMax, lanes);
    ShearedRay sheared[4];
    PackRay packRays[4];
    std::uint32_t ready = 0, unusable = 0;
    std::uint32_t blocked = 0;
    PacketEntry stack[kTraceStack];
    std::uint32_t top = 0;
    stack[top++] = {0, 0, lanes};
    while (top != 0) {
        const PacketEntry e = stack[--top];
        const std::uint32_t open = e.lanes & ~(blocked | unusable);
        if (open == 0) continue;
        if (e.items != 0) {
            packetLeaf(b.packs[e.child], b.triangles.data(), inst, flags, open, origin, direction, tMin, tMax, sheared,
                       packRays, ready, unusable, blocked);
            if ((blocked | unusable) == lanes) return blocked;
            continue;
        }
        pushPacketChildren<wide>(packet, b.wide[e.child], open, stack, top);
    }
    return blocked;
}

} // namespace

std::shared_ptr<const BottomLevelData> buildBottomLevel(const BvhGeometryInput* geometries, std::uint32_t count) {
    auto data = std::make_shared<BottomLevelData>();
    std::vector<BvhTriangle> all;
    for (std::uint32_t g = 0; g < count; ++g) {
        const BvhGeometryInput& in = geometries[g];
        const std::uint32_t triangles = (in.indices != nullptr ? in.indexCount : in.vertexCount) / 3;
        for (std::uint32_t p = 0; p < triangles; ++p) {
            BvhTriangle tri{};
            bool usable = true;
            for (int k = 0; k < 3 && usable; ++k) {
                const std::uint32_t v = in.indices != nullptr ? in.indices[3 * p + k] : 3 * p + k;
                if (v >= in.vertexCount) {
                    usable = false;
                    break;
                }
                std::memcpy(tri.v[k], in.vertices + std::uint64_t{v} * in.vertexStride, 12);
                usable = finite3(tri.v[k]);
            }
            if (!usable) continue;
            // No area, measured in double: a degenerate triangle is never hit.
            const double e1[3] = {double(tri.v[1][0]) - tri.v[0][0], double(tri.v[1][1]) - tri.v[0][1],
                                  double(tri.v[1][2]) - tri.v[0][2]};
            const double e2[3] = {double(tri.v[2][0]) - tri.v[0][0], double(tri.v[2][1]) - tri.v[0][1],
                                  double(tri.v[2][2]) - tri.v[0][2]};
            const double cx = e1[1] * e2[2] - e1[2] * e2[1], cy = e1[2] * e2[0] - e1[0] * e2[2],
                         cz = e1[0] * e2[1] - e1[1] * e2[0];
            if (cx == 0.0 && cy == 0.0 && cz == 0.0) continue;
            tri.geometry = g;
            tri.primitive = p;
            tri.opaque = in.opaque ? 1 : 0;
            all.push_back(tri);
        }
    }
    std::vector<BuildItem> items(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        Box box;
        for (const auto& v : all[i].v) box.addPoint(v);
        BuildItem& item = items[i];
        for (int a = 0; a < 3; ++a) {
            item.lo[a] = box.lo[a];
            item.hi[a] = box.hi[a];
            item.centre[a] = box.lo[a] * 0.5f + box.hi[a] * 0.5f;
        }
        item.id = static_cast<std::uint32_t>(i);
    }
    std::vector<BuildItem> scratch;
    BinnedBuilder(items, scratch, data->nodes).build();
    data->triangles.reserve(items.size());
    for (const BuildItem& item : items) data->triangles.push_back(all[item.id]);
    // A pack a leaf, the leaf's triangles lane by lane (the lanes past
    // them empty).
    foldHierarchy(data->nodes, data->wide, true, [&](std::uint32_t first, std::uint32_t lanes) {
        BvhTrianglePack p{};
        p.first = first;
        p.lanes = lanes;
        for (std::uint32_t k = 0; k < lanes; ++k) {
            const BvhTriangle& tri = data->triangles[first + k];
            for (int v = 0; v < 3; ++v)
                for (int a = 0; a < 3; ++a) p.v[v][a][k] = tri.v[v][a];
            p.geometry[k] = tri.geometry;
            p.primitive[k] = tri.primitive;
            p.opaque |= tri.opaque != 0 ? 1u << k : 0u;
        }
        data->packs.push_back(p);
        return static_cast<std::uint32_t>(data->packs.size() - 1);
    });
    return data;
}

InstanceRecord readInstanceRecord(const std::uint8_t* bytes) {
    InstanceRecord r;
    std::memcpy(r.transform, bytes, 48);
    std::uint32_t w[2];
    std::memcpy(w, bytes + 48, 8);
    r.id = w[0] & 0xFFFFFFu;
    r.mask = w[0] >> 24;
    r.contribution = w[1] & 0xFFFFFFu;
    r.flags = w[1] >> 24;
    std::memcpy(&r.address, bytes + 56, 8);
    return r;
}

std::shared_ptr<const TopLevelData> buildTopLevel(std::vector<TopLevelInstance>&& input, std::uint32_t recordCount) {
    auto data = std::make_shared<TopLevelData>();
    TopLevelScratch scratch;
    scratch.input = std::move(input);
    rebuildTopLevel(*data, recordCount, scratch);
    return data;
}

void rebuildTopLevel(TopLevelData& out, std::uint32_t recordCount, TopLevelScratch& scratch) {
    TopLevelData* data = &out;
    data->instanceCount = recordCount;
    std::vector<TopLevelInstance>& kept = scratch.kept;
    std::vector<BuildItem>& items = scratch.items;
    kept.clear();
    items.clear();
    for (TopLevelInstance& inst : scratch.input) {
        if (inst.mask == 0 || !inst.bottom || inst.bottom->nodes.empty()) continue;
        const float* m = inst.objectToWorld;
        bool finite = true;
        for (int k = 0; k < 12; ++k) finite = finite && std::isfinite(m[k]);
        if (!finite) continue;
        // The inverse in double, kept in float.
        const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
        const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
        const double det = a * A + b * B + c * C;
        if (!(std::fabs(det) > 1e-30) || !std::isfinite(det)) continue;
        const double inv[9] = {A / det, -(b * i - c * h) / det, (b * f - c * e) / det,
                               B / det, (a * i - c * g) / det,  -(a * f - c * d) / det,
                               C / det, -(a * h - b * g) / det, (a * e - b * d) / det};
        const double t[3] = {m[3], m[7], m[11]};
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) inst.worldToObject[r * 4 + k] = static_cast<float>(inv[r * 3 + k]);
            inst.worldToObject[r * 4 + 3] =
                static_cast<float>(-(inv[r * 3] * t[0] + inv[r * 3 + 1] * t[1] + inv[r * 3 + 2] * t[2]));
        }
        // The world box of the bottom level's box, widened so that rounding
        // in the ray's transform never leaves a hit outside it.
        // Each row's least and greatest over the eight corners, term by
        // term: the products of floats are exact in double and every sum's
        // rounding keeps order, so the sums of the terms' least (greatest)
        // are the corners' least (greatest).
        const BvhNode& root = inst.bottom->nodes[0];
        double lo[3], hi[3];
        for (int r = 0; r < 3; ++r) {
            double low[3], high[3];
            for (int k = 0; k < 3; ++k) {
                const double atLo = double(m[r * 4 + k]) * double(root.lo[k]);
                const double atHi = double(m[r * 4 + k]) * double(root.hi[k]);
                low[k] = atHi < atLo ? atHi : atLo;
                high[k] = atLo < atHi ? atHi : atLo;
            }
            lo[r] = low[0] + low[1] + low[2] + double(m[r * 4 + 3]);
            hi[r] = high[0] + high[1] + high[2] + double(m[r * 4 + 3]);
        }
        double span = 0;
        for (int r = 0; r < 3; ++r) span = std::max({span, std::fabs(lo[r]), std::fabs(hi[r])});
        const double pad = span * 1e-5 + 1e-20;
        BuildItem item;
        for (int r = 0; r < 3; ++r) {
            item.lo[r] = static_cast<float>(lo[r] - pad);
            item.hi[r] = static_cast<float>(hi[r] + pad);
            item.centre[r] = item.lo[r] * 0.5f + item.hi[r] * 0.5f;
        }
        item.id = static_cast<std::uint32_t>(kept.size());
        std::memcpy(inst.lo, item.lo, sizeof inst.lo);
        std::memcpy(inst.hi, item.hi, sizeof inst.hi);
        kept.push_back(std::move(inst));
        items.push_back(item);
    }
    BinnedBuilder(items, scratch.partition, data->nodes).build();
    foldHierarchy(data->nodes, data->wide, false, [](std::uint32_t first, std::uint32_t) { return first; });
    data->instances.clear();
    for (const BuildItem& item : items) data->instances.push_back(std::move(kept[item.id]));
    scratch.input.clear();
}

bool shearRay(const float origin[3], const float direction[3], float tMin, float tMax, ShearedRay& out) {
    return shearOf(origin, direction, tMin, tMax, out);
}

bool hitTriangle(const ShearedRay& r, const float (&v)[3][3], float& t, float& b1, float& b2, bool& clockwise) {
    const float* o = r.origin;
    const float a[3] = {v[0][0] - o[0], v[0][1] - o[1], v[0][2] - o[2]};
    const float b[3] = {v[1][0] - o[0], v[1][1] - o[1], v[1][2] - o[2]};
    const float c[3] = {v[2][0] - o[0], v[2][1] - o[1], v[2][2] - o[2]};
    const float axs = a[r.kx] - r.sx * a[r.kz], ays = a[r.ky] - r.sy * a[r.kz];
    const float bxs = b[r.kx] - r.sx * b[r.kz], bys = b[r.ky] - r.sy * b[r.kz];
    const float cxs = c[r.kx] - r.sx * c[r.kz], cys = c[r.ky] - r.sy * c[r.kz];
    float u = cxs * bys - cys * bxs;
    float w1 = axs * cys - ays * cxs;
    float w2 = bxs * ays - bys * axs;
    if (u == 0.0f || w1 == 0.0f || w2 == 0.0f) {
        // On an edge in float: decided in double, so that of two triangles
        // that share the edge exactly one is hit.
        u = static_cast<float>(double(cxs) * double(bys) - double(cys) * double(bxs));
        w1 = static_cast<float>(double(axs) * double(cys) - double(ays) * double(cxs));
        w2 = static_cast<float>(double(bxs) * double(ays) - double(bys) * double(axs));
    }
    if ((u < 0.0f || w1 < 0.0f || w2 < 0.0f) && (u > 0.0f || w1 > 0.0f || w2 > 0.0f)) return false;
    const float det = u + w1 + w2;
    if (det == 0.0f || !std::isfinite(det)) return false;
    const float az = r.sz * a[r.kz], bz = r.sz * b[r.kz], cz = r.sz * c[r.kz];
    const float tScaled = u * az + w1 * bz + w2 * cz;
    const float inverse = 1.0f / det;
    const float hit = tScaled * inverse;
    if (!(hit >= r.tMin && hit <= r.tMax)) return false;
    t = hit;
    b1 = w1 * inverse;
    b2 = w2 * inverse;
    clockwise = det > 0.0f;
    return true;
}

void rayToObject(const TopLevelInstance& inst, const RayDesc& ray, float origin[3], float direction[3]) {
    toObject(inst, ray, origin, direction);
}

RayHit traceRay(const TopLevelData* s, const RayDesc& ray, std::uint32_t flags, std::uint32_t mask) {
    RayHit best;
    if (s == nullptr || s->wide.empty() || !validRay(ray) || (flags & RaySkipTriangles) != 0) return best;
    mask &= 0xFFu;
    const BoxRay boxRay = boxRayOf(ray.origin, ray.direction, ray.tMin);
    walkNodes(s->wide.data(), boxRay, ray.tMax, best, [&](std::uint32_t first, std::uint32_t items) {
        for (std::uint32_t i = first; i < first + items; ++i) {
            const TopLevelInstance& inst = s->instances[i];
            if ((inst.mask & mask) == 0) continue;
            // A leaf's box holds its instances': each one's own first.
            if (items > 1 && !entersBox(boxRay, inst.lo, inst.hi, best.hit ? best.t : ray.tMax, best)) continue;
            if (traceBottom(inst, ray, flags, best)) return true;
        }
        return false;
    });
    return best;
}

namespace {

// traceRaysHit's traversal, its nodes' boxes tested in AVX2 when `wide`.
template <bool wide> std::uint32_t packetTrace(const TopLevelData* s, const RayDesc* rays, std::uint32_t count,
                                               std::uint32_t flags, std::uint32_t mask) {
    if (s == nullptr || s->wide.empty() || (flags & RaySkipTriangles) != 0) return 0;
    mask &= 0xFFu;
    std::uint32_t lanes = 0;
    float origin[4][3] = {}, direction[4][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    float tMin[4] = {0, 0, 0, 0}, tMax[4] = {0, 0, 0, 0};
    for (std::uint32_t r = 0; r < count && r < 4; ++r) {
        if (!validRay(rays[r])) continue;
        lanes |= 1u << r;
        std::memcpy(origin[r], rays[r].origin, sizeof origin[r]);
        std::memcpy(direction[r], rays[r].direction, sizeof direction[r]);
        tMin[r] = rays[r].tMin;
        tMax[r] = rays[r].tMax;
    }
    if (lanes == 0) return 0;
    const RayPacket packet = packetOf(origin, direction, tMin, tMax, lanes);
    std::uint32_t blocked = 0;
    PacketEntry stack[kTraceStack];
    std::uint32_t top = 0;
    stack[top++] = {0, 0, lanes};
    while (top != 0) {
        const PacketEntry e = stack[--top];
        const std::uint32_t open = e.lanes & ~blocked;
        if (open == 0) continue;
        if (e.items != 0) {
            for (std::uint32_t i = e.child; i < e.child + e.items; ++i) {
                const TopLevelInstance& inst = s->instances[i];
                if ((inst.mask & mask) == 0) continue;
                std::uint32_t in = open & ~blocked;
                if (e.items > 1) in &= packetEnters(packet, inst.lo, inst.hi);
                if (in == 0) continue;
                blocked |= packetBottom<wide>(inst, rays, in, flags);
                if (blocked == lanes) return blocked;
            }
            continue;
        }
        pushPacketChildren<wide>(packet, s->wide[e.child], open, stack, top);
    }
    return blocked;
}

// Eight rays side by side in AVX2, lane by lane: RayPacket's eight-lane
// form, each lane's operations the same.
struct RayPacket8 {
    __m256 origin[3], inverse[3], tMin, tMax;
    __m256 down[3];
    std::uint32_t way[3];
};

[[gnu::target("avx2")]] RayPacket8 packet8Of(const float (&origin)[8][3], const float (&direction)[8][3],
                                             const float (&tMin)[8], const float (&tMax)[8], std::uint32_t lanes) {
    RayPacket8 p;
    for (std::uint32_t a = 0; a < 3; ++a) {
        p.origin[a] = _mm256_setr_ps(origin[0][a], origin[1][a], origin[2][a], origin[3][a], origin[4][a], origin[5][a],
                                     origin[6][a], origin[7][a]);
        p.inverse[a] = _mm256_div_ps(
            _mm256_set1_ps(1.0f), _mm256_setr_ps(direction[0][a], direction[1][a], direction[2][a], direction[3][a],
                                                 direction[4][a], direction[5][a], direction[6][a], direction[7][a]));
        p.down[a] = _mm256_castsi256_ps(_mm256_srai_epi32(_mm256_castps_si256(p.inverse[a]), 31));
        const std::uint32_t down = static_cast<std::uint32_t>(_mm256_movemask_ps(p.down[a])) & lanes;
        p.way[a] = down == 0 ? 0u : down == lanes ? 1u : 2u;
    }
    p.tMin = _mm256_loadu_ps(tMin);
    p.tMax = _mm256_loadu_ps(tMax);
    return p;
}

// packetEnters for eight lanes, a box's planes given axis by axis: its
// nearer plane then its farther where every lane runs one way along the
// axis, else its lo then its hi plane.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint32_t
packet8Enters(const RayPacket8& p, const __m256 (&nearPlanes)[3], const __m256 (&farPlanes)[3]) {
    __m256 tNear = p.tMin, tFar = p.tMax;
#pragma GCC unroll 3
    for (std::uint32_t a = 0; a < 3; ++a) {
        __m256 nearPlane = nearPlanes[a], farPlane = farPlanes[a];
        if (p.way[a] == 2) {
            nearPlane = _mm256_blendv_ps(nearPlanes[a], farPlanes[a], p.down[a]);
            farPlane = _mm256_blendv_ps(farPlanes[a], nearPlanes[a], p.down[a]);
        }
        tNear = _mm256_max_ps(_mm256_mul_ps(_mm256_sub_ps(nearPlane, p.origin[a]), p.inverse[a]), tNear);
        tFar = _mm256_min_ps(_mm256_mul_ps(_mm256_sub_ps(farPlane, p.origin[a]), p.inverse[a]), tFar);
    }
    tFar = _mm256_add_ps(_mm256_mul_ps(tFar, _mm256_set1_ps(1.0000005f)), _mm256_set1_ps(1e-30f));
    const __m256 magnitude = _mm256_and_ps(tNear, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
    tNear =
        _mm256_sub_ps(_mm256_sub_ps(tNear, _mm256_mul_ps(magnitude, _mm256_set1_ps(5e-7f))), _mm256_set1_ps(1e-30f));
    return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(tNear, tFar, _CMP_LE_OQ)));
}

// A box's planes for packet8Enters: each axis's pair, swapped where every
// lane runs down it.
[[gnu::target("avx2"), gnu::always_inline]] inline void packet8Planes(const RayPacket8& p, const float* const (&lo)[3],
                                                                      const float* const (&hi)[3], std::uint32_t at,
                                                                      __m256 (&nearPlanes)[3], __m256 (&farPlanes)[3]) {
    for (std::uint32_t a = 0; a < 3; ++a) {
        const bool swap = p.way[a] == 1;
        nearPlanes[a] = _mm256_set1_ps((swap ? hi[a] : lo[a])[at]);
        farPlanes[a] = _mm256_set1_ps((swap ? lo[a] : hi[a])[at]);
    }
}

[[gnu::target("avx2"), gnu::always_inline]] inline std::uint32_t packet8Box(const RayPacket8& p, const float lo[3],
                                                                            const float hi[3]) {
    const float* const l[3] = {lo, lo + 1, lo + 2};
    const float* const h[3] = {hi, hi + 1, hi + 2};
    __m256 nearPlanes[3], farPlanes[3];
    packet8Planes(p, l, h, 0, nearPlanes, farPlanes);
    return packet8Enters(p, nearPlanes, farPlanes);
}

// Pushes each child of `node` with the lanes of `lanes` that enter it, the
// children's last first.
[[gnu::target("avx2"), gnu::always_inline]] inline void push8Children(const RayPacket8& p, const BvhWideNode& node,
                                                                      std::uint32_t lanes,
                                                                      PacketEntry (&stack)[kTraceStack],
                                                                      std::uint32_t& top) {
    // Each axis's planes in the order the lanes meet them, chosen once.
    const float* nearOf[3];
    const float* farOf[3];
    for (std::uint32_t a = 0; a < 3; ++a) {
        const bool swap = p.way[a] == 1;
        nearOf[a] = swap ? node.hi[a] : node.lo[a];
        farOf[a] = swap ? node.lo[a] : node.hi[a];
    }
    for (std::uint32_t k = node.children; k-- > 0;) {
        const __m256 nearPlanes[3] = {_mm256_set1_ps(nearOf[0][k]), _mm256_set1_ps(nearOf[1][k]),
                                      _mm256_set1_ps(nearOf[2][k])};
        const __m256 farPlanes[3] = {_mm256_set1_ps(farOf[0][k]), _mm256_set1_ps(farOf[1][k]),
                                     _mm256_set1_ps(farOf[2][k])};
        const std::uint32_t enter = packet8Enters(p, nearPlanes, farPlanes) & lanes;
        if (enter != 0 && top < kTraceStack) stack[top++] = {node.child[k], node.items[k], enter};
    }
}

// packetBottom for up to eight lanes.
[[gnu::target("avx2")]] std::uint32_t packet8Bottom(const TopLevelInstance& inst, const RayDesc* rays,
                                                    std::uint32_t lanes, std::uint32_t flags) {
    const BottomLevelData& b = *inst.bottom;
    if (b.wide.empty()) return 0;
    float origin[8][3] = {}, direction[8][3];
    float tMin[8] = {}, tMax[8] = {};
    for (auto& d : direction) d[0] = d[1] = d[2] = 1.0f;
    for (std::uint32_t m = lanes; m != 0; m &= m - 1) {
        const auto r = static_cast<std::uint32_t>(__builtin_ctz(m));
        toObject(inst, rays[r], origin[r], direction[r]);
        tMin[r] = rays[r].tMin;
        tMax[r] = rays[r].tMax;
    }
    const RayPacket8 packet = packet8Of(origin, direction, tMin, tMax, lanes);
    ShearedRay sheared[8];
    PackRay packRays[8];
    std::uint32_t ready = 0, unusable = 0, blocked = 0;
    PacketEntry stack[kTraceStack];
    std::uint32_t top = 0;
    stack[top++] = {0, 0, lanes};
    while (top != 0) {
        const PacketEntry e = stack[--top];
        const std::uint32_t open = e.lanes & ~(blocked | unusable);
        if (open == 0) continue;
        if (e.items == 0) {
            push8Children(packet, b.wide[e.child], open, stack, top);
            continue;
        }
        packetLeaf(b.packs[e.child], b.triangles.data(), inst, flags, open, origin, direction, tMin, tMax, sheared,
                   packRays, ready, unusable, blocked);
        if ((blocked | unusable) == lanes) return blocked;
    }
    return blocked;
}

// packet8Of for up to eight rays read straight from their RayDescs, each
// ray's eight floats one register, turned into one register a field. The
// rays validRay refuses are left out of `lanes` with an empty lane's
// values (origin 0, direction 1, interval 0 to 0).
[[gnu::target("avx2")]] RayPacket8 packet8OfRays(const RayDesc* rays, std::uint32_t count, std::uint32_t& lanes) {
    static_assert(sizeof(RayDesc) == 32 && offsetof(RayDesc, origin) == 0 && offsetof(RayDesc, tMin) == 12 &&
                  offsetof(RayDesc, direction) == 16 && offsetof(RayDesc, tMax) == 28);
    const __m256 empty = _mm256_setr_ps(0, 0, 0, 0, 1, 1, 1, 0);
    __m256 row[8];
    for (std::uint32_t r = 0; r < 8; ++r)
        row[r] = r < count ? _mm256_loadu_ps(reinterpret_cast<const float*>(rays + r)) : empty;
    __m256 pairs[8], quads[8], field[8];
    for (std::uint32_t r = 0; r < 8; r += 2) {
        pairs[r] = _mm256_unpacklo_ps(row[r], row[r + 1]);
        pairs[r + 1] = _mm256_unpackhi_ps(row[r], row[r + 1]);
    }
    for (std::uint32_t r = 0; r < 8; r += 4) {
        quads[r] = _mm256_shuffle_ps(pairs[r], pairs[r + 2], 0x44);
        quads[r + 1] = _mm256_shuffle_ps(pairs[r], pairs[r + 2], 0xEE);
        quads[r + 2] = _mm256_shuffle_ps(pairs[r + 1], pairs[r + 3], 0x44);
        quads[r + 3] = _mm256_shuffle_ps(pairs[r + 1], pairs[r + 3], 0xEE);
    }
    for (std::uint32_t f = 0; f < 4; ++f) {
        field[f] = _mm256_permute2f128_ps(quads[f], quads[f + 4], 0x20);
        field[f + 4] = _mm256_permute2f128_ps(quads[f], quads[f + 4], 0x31);
    }
    // field: origin x, y, z, tMin, direction x, y, z, tMax. validRay in
    // lanes: a finite origin and direction, a direction not 0, an interval
    // of numbers that does not end before it starts.
    const __m256 magnitudeBits = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 infinity = _mm256_set1_ps(std::numeric_limits<float>::infinity()), zero = _mm256_setzero_ps();
    __m256 usable = _mm256_cmp_ps(field[3], field[7], _CMP_LE_OQ);
    __m256 moves = zero;
    for (std::uint32_t f : {0u, 1u, 2u, 4u, 5u, 6u})
        usable = _mm256_and_ps(usable, _mm256_cmp_ps(_mm256_and_ps(field[f], magnitudeBits), infinity, _CMP_LT_OQ));
    for (std::uint32_t f : {4u, 5u, 6u}) moves = _mm256_or_ps(moves, _mm256_cmp_ps(field[f], zero, _CMP_NEQ_UQ));
    usable = _mm256_and_ps(usable, moves);
    lanes = static_cast<std::uint32_t>(_mm256_movemask_ps(usable)) & ((1u << count) - 1u);
    RayPacket8 p;
    const __m256 one = _mm256_set1_ps(1.0f);
    for (std::uint32_t a = 0; a < 3; ++a) {
        p.origin[a] = _mm256_and_ps(field[a], usable);
        p.inverse[a] = _mm256_div_ps(one, _mm256_blendv_ps(one, field[4 + a], usable));
        p.down[a] = _mm256_castsi256_ps(_mm256_srai_epi32(_mm256_castps_si256(p.inverse[a]), 31));
        const std::uint32_t down = static_cast<std::uint32_t>(_mm256_movemask_ps(p.down[a])) & lanes;
        p.way[a] = down == 0 ? 0u : down == lanes ? 1u : 2u;
    }
    p.tMin = _mm256_and_ps(field[3], usable);
    p.tMax = _mm256_and_ps(field[7], usable);
    return p;
}

// traceRaysHit's traversal of up to eight rays together in AVX2.
[[gnu::target("avx2")]] std::uint32_t packet8Trace(const TopLevelData* s, const RayDesc* rays, std::uint32_t count,
                                                   std::uint32_t flags, std::uint32_t mask) {
    std::uint32_t lanes = 0;
    const RayPacket8 packet = packet8OfRays(rays, count, lanes);
    if (lanes == 0) return 0;
    std::uint32_t blocked = 0;
    PacketEntry stack[kTraceStack];
    std::uint32_t top = 0;
    stack[top++] = {0, 0, lanes};
    while (top != 0) {
        const PacketEntry e = stack[--top];
        const std::uint32_t open = e.lanes & ~blocked;
        if (open == 0) continue;
        if (e.items == 0) {
            push8Children(packet, s->wide[e.child], open, stack, top);
            continue;
        }
        for (std::uint32_t i = e.child; i < e.child + e.items; ++i) {
            const TopLevelInstance& inst = s->instances[i];
            if ((inst.mask & mask) == 0) continue;
            std::uint32_t in = open & ~blocked;
            if (e.items > 1) in &= packet8Box(packet, inst.lo, inst.hi);
            if (in == 0) continue;
            blocked |= packet8Bottom(inst, rays, in, flags);
            if (blocked == lanes) return blocked;
        }
    }
    return blocked;
}

} // namespace

std::uint32_t traceRaysHit(const TopLevelData* s, const RayDesc* rays, std::uint32_t count, std::uint32_t flags,
                           std::uint32_t mask) {
    count = count < 8 ? count : 8;
    const bool wide = lanes::processorAvx2On();
    if (count > 4) {
        if (s == nullptr || s->wide.empty() || (flags & RaySkipTriangles) != 0) return 0;
        if (wide) return packet8Trace(s, rays, count, flags, mask & 0xFFu);
        // Two fours.
        return packetTrace<false>(s, rays, 4, flags, mask) | packetTrace<false>(s, rays + 4, count - 4, flags, mask)
                                                                 << 4;
    }
    return wide ? packetTrace<true>(s, rays, count, flags, mask) : packetTrace<false>(s, rays, count, flags, mask);
}

namespace {

// boxesEntered's eight rays together in AVX2.
[[gnu::target("avx2")]] std::uint32_t boxesEntered8(const BvhWideNode& node, const float (&origin)[8][3],
                                                    const float (&direction)[8][3], const float (&tMin)[8],
                                                    const float (&tMax)[8], std::uint32_t lanes) {
    const RayPacket8 packet = packet8Of(origin, direction, tMin, tMax, lanes);
    std::uint32_t in = 0;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const float lo[3] = {node.lo[0][k], node.lo[1][k], node.lo[2][k]};
        const float hi[3] = {node.hi[0][k], node.hi[1][k], node.hi[2][k]};
        in |= packet8Box(packet, lo, hi) << 8 * k;
    }
    return in;
}

} // namespace

std::uint32_t boxesEntered(const BvhWideNode& node, const RayDesc* rays, std::uint32_t count, bool together) {
    count = count < 8 ? count : 8;
    const std::uint32_t lanes = (1u << count) - 1u, slots = node.children < 4 ? node.children : 4;
    const std::uint32_t kept = lanes * 0x01010101u & (slots == 4 ? 0xFFFFFFFFu : (1u << 8 * slots) - 1u);
    if (!together) {
        std::uint32_t in = 0;
        for (std::uint32_t r = 0; r < count; ++r) {
            const BoxRay boxRay = boxRayOf(rays[r].origin, rays[r].direction, rays[r].tMin);
            float entry[4];
            const std::uint32_t boxes = enterChildren(boxRay, node, rays[r].tMax, RayHit{}, entry);
            for (std::uint32_t k = 0; k < 4; ++k) in |= (boxes >> k & 1u) << (8 * k + r);
        }
        return in & kept;
    }
    const bool wide = lanes::processorAvx2On();
    if (count > 4 && wide) {
        float origin[8][3] = {}, direction[8][3];
        float tMin[8] = {}, tMax[8] = {};
        for (std::uint32_t r = 0; r < 8; ++r) {
            direction[r][0] = direction[r][1] = direction[r][2] = 1.0f;
            if (r >= count) continue;
            std::memcpy(origin[r], rays[r].origin, sizeof origin[r]);
            std::memcpy(direction[r], rays[r].direction, sizeof direction[r]);
            tMin[r] = rays[r].tMin;
            tMax[r] = rays[r].tMax;
        }
        return boxesEntered8(node, origin, direction, tMin, tMax, lanes) & kept;
    }
    // Four at a time, as the four-ray traversal tests them.
    std::uint32_t in = 0;
    for (std::uint32_t base = 0; base < count; base += 4) {
        const std::uint32_t n = count - base < 4 ? count - base : 4;
        float origin[4][3] = {}, direction[4][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
        float tMin[4] = {0, 0, 0, 0}, tMax[4] = {0, 0, 0, 0};
        for (std::uint32_t r = 0; r < n; ++r) {
            std::memcpy(origin[r], rays[base + r].origin, sizeof origin[r]);
            std::memcpy(direction[r], rays[base + r].direction, sizeof direction[r]);
            tMin[r] = rays[base + r].tMin;
            tMax[r] = rays[base + r].tMax;
        }
        const RayPacket packet = packetOf(origin, direction, tMin, tMax, (1u << n) - 1u);
        const std::uint32_t four = wide ? packetChildrenAvx2(packet, node) : packetChildren(packet, node);
        for (std::uint32_t k = 0; k < 4; ++k) in |= (four >> 4 * k & 0xFu) << (8 * k + base);
    }
    return in & kept;
}

RayHit traceBruteForce(const TopLevelData& s, const RayDesc& ray, std::uint32_t flags, std::uint32_t mask) {
    RayHit best;
    if (!validRay(ray) || (flags & RaySkipTriangles) != 0) return best;
    for (const TopLevelInstance& inst : s.instances) {
        if ((inst.mask & mask & 0xFFu) == 0) continue;
        float origin[3], direction[3];
        rayToObject(inst, ray, origin, direction);
        ShearedRay sheared;
        if (!shearRay(origin, direction, ray.tMin, ray.tMax, sheared)) continue;
        for (const BvhTriangle& tri : inst.bottom->triangles) {
            float t, b1, b2;
            bool clockwise;
            if (!hitTriangle(sheared, tri.v, t, b1, b2, clockwise)) continue;
            if (!accepted(tri.opaque != 0, inst, flags, clockwise)) continue;
            if (!beats(t, inst.index, tri.geometry, tri.primitive, best)) continue;
            commit(best, inst, tri.geometry, tri.primitive, t, b1, b2, clockwise);
            if ((flags & RayAcceptFirstHit) != 0) return best;
        }
    }
    return best;
}

} // namespace varnel::rhi::cpu
