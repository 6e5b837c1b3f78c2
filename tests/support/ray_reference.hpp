#pragma once
// Ray-query answers checked against references: two answers' bits field by
// field, and the closest hit of every triangle of a top level in double
// precision, with rays whose answer float rounding could decide marked.

#include "rhi/cpu/accel_bvh.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace varnel::test {

using rhi::cpu::BvhTriangle;
using rhi::cpu::RayDesc;
using rhi::cpu::RayHit;
using rhi::cpu::TopLevelData;
using rhi::cpu::TopLevelInstance;

inline std::uint32_t bitsOfFloat(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Both answers the same bits, field by field.
inline ::testing::AssertionResult sameAnswer(const RayHit& a, const RayHit& b) {
    if (a.hit != b.hit) return ::testing::AssertionFailure() << "hit " << a.hit << " vs " << b.hit;
    if (!a.hit) return ::testing::AssertionSuccess();
    if (bitsOfFloat(a.t) != bitsOfFloat(b.t) || bitsOfFloat(a.barycentrics[0]) != bitsOfFloat(b.barycentrics[0]) ||
        bitsOfFloat(a.barycentrics[1]) != bitsOfFloat(b.barycentrics[1]) || a.instanceIndex != b.instanceIndex ||
        a.geometryIndex != b.geometryIndex || a.primitiveIndex != b.primitiveIndex || a.instanceId != b.instanceId ||
        a.frontFace != b.frontFace || std::memcmp(a.objectToWorld, b.objectToWorld, 48) != 0)
        return ::testing::AssertionFailure()
               << "t " << a.t << " vs " << b.t << ", instance " << a.instanceIndex << " vs " << b.instanceIndex
               << ", geometry " << a.geometryIndex << " vs " << b.geometryIndex << ", primitive " << a.primitiveIndex
               << " vs " << b.primitiveIndex;
    return ::testing::AssertionSuccess();
}

// The double-precision reference: the closest hit by (t, instance,
// geometry, primitive), with `ambiguous` set when float rounding could
// decide it otherwise (a hit within a hair of an edge or of the interval's
// ends, or two different winners within a hair of one distance).
struct Reference {
    bool hit = false, ambiguous = false;
    double t = 0;
    std::uint32_t instance = 0, geometry = 0, primitive = 0;
};

inline Reference referenceTrace(const TopLevelData& s, const RayDesc& ray, std::uint32_t mask) {
    Reference best;
    double runnerUp = std::numeric_limits<double>::infinity();
    for (const TopLevelInstance& inst : s.instances) {
        if ((inst.mask & mask) == 0) continue;
        double o[3], d[3];
        const float* m = inst.worldToObject;
        for (int r = 0; r < 3; ++r) {
            o[r] = double(m[r * 4]) * ray.origin[0] + double(m[r * 4 + 1]) * ray.origin[1] +
                   double(m[r * 4 + 2]) * ray.origin[2] + m[r * 4 + 3];
            d[r] = double(m[r * 4]) * ray.direction[0] + double(m[r * 4 + 1]) * ray.direction[1] +
                   double(m[r * 4 + 2]) * ray.direction[2];
        }
        for (const BvhTriangle& tri : inst.bottom->triangles) {
            // Moller-Trumbore in double.
            double e1[3], e2[3], p[3], q[3], tv[3];
            for (int k = 0; k < 3; ++k) {
                e1[k] = double(tri.v[1][k]) - tri.v[0][k];
                e2[k] = double(tri.v[2][k]) - tri.v[0][k];
                tv[k] = o[k] - tri.v[0][k];
            }
            p[0] = d[1] * e2[2] - d[2] * e2[1];
            p[1] = d[2] * e2[0] - d[0] * e2[2];
            p[2] = d[0] * e2[1] - d[1] * e2[0];
            const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
            const double scale = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]) *
                                 std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]) *
                                 std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (std::fabs(det) <= 1e-6 * scale) {
                // Grazing: rounding decides.
                best.ambiguous = best.ambiguous || scale > 0;
                continue;
            }
            const double u = (tv[0] * p[0] + tv[1] * p[1] + tv[2] * p[2]) / det;
            q[0] = tv[1] * e1[2] - tv[2] * e1[1];
            q[1] = tv[2] * e1[0] - tv[0] * e1[2];
            q[2] = tv[0] * e1[1] - tv[1] * e1[0];
            const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
            const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
            const double edge = std::min({u, v, 1.0 - u - v});
            const double tTol = 1e-5 * (std::fabs(t) + 1e-3);
            const bool inside = edge >= 0, near = std::fabs(edge) < 1e-5;
            const bool inRange = t >= ray.tMin && t <= ray.tMax;
            const bool nearRange = std::fabs(t - ray.tMin) < tTol || std::fabs(t - ray.tMax) < tTol;
            if (near || nearRange) {
                // Hit or not is rounding's to decide: it matters only where
                // it could be the closest.
                if (!best.hit || t <= best.t + tTol) best.ambiguous = true;
            }
            if (!inside || !inRange) continue;
            const bool wins = !best.hit || t < best.t ||
                              (t == best.t && (inst.index < best.instance ||
                                               (inst.index == best.instance &&
                                                (tri.geometry < best.geometry ||
                                                 (tri.geometry == best.geometry && tri.primitive < best.primitive)))));
            if (wins) {
                if (best.hit) runnerUp = std::min(runnerUp, best.t);
                best.hit = true;
                best.t = t;
                best.instance = inst.index;
                best.geometry = tri.geometry;
                best.primitive = tri.primitive;
            } else {
                runnerUp = std::min(runnerUp, t);
            }
        }
    }
    if (best.hit && runnerUp != best.t && std::fabs(runnerUp - best.t) < 1e-5 * (std::fabs(best.t) + 1e-3))
        best.ambiguous = true;
    return best;
}

} // namespace varnel::test
