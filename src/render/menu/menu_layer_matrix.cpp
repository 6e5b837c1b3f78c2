/*
 * Builds the 4 x 4 matrices that carry points from the world through a camera to a perspective
 * picture. Turns are multiplied on the right, which for row vectors means that the one multiplied
 * last acts last. No state is kept between calls; each result is written to the caller's `out`.
 */
#include "core/maths.hpp"
#include "render/menu/menu_layer.hpp"

#include <cmath>

namespace varnel::render::menu {
namespace {

float flipSign(float v) { return -v; }

void rotateBy(LayerMatrix& out, const LayerMatrix& m, const LayerMatrix& r) {
    LayerMatrix product;
    mulMatrix(product, m, r);
    out = product;
}

} // namespace

void identityMatrix(LayerMatrix& out) {
    out.fill(0.0f);
    out[0] = out[5] = out[10] = out[15] = 1.0f;
}

// The sums gather in a local matrix, so `out` may be the same object as `a` or `b`.
void mulMatrix(LayerMatrix& out, const LayerMatrix& a, const LayerMatrix& b) {
    LayerMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = a[i * 4 + 0] * b[0 * 4 + j];
            s = s + 0.0f;
            s = s + a[i * 4 + 1] * b[1 * 4 + j];
            s = s + a[i * 4 + 2] * b[2 * 4 + j];
            s = s + a[i * 4 + 3] * b[3 * 4 + j];
            r[i * 4 + j] = s;
        }
    out = r;
}

void rotationX(LayerMatrix& out, const LayerMatrix& m, float angle) {
    const float c = core::cosf(angle);
    const float s = core::sinf(angle);
    rotateBy(out, m, {1, 0, 0, 0, 0, c, s, 0, 0, flipSign(s), c, 0, 0, 0, 0, 1});
}

void rotationY(LayerMatrix& out, const LayerMatrix& m, float angle) {
    const float c = core::cosf(angle);
    const float s = core::sinf(angle);
    rotateBy(out, m, {c, 0, flipSign(s), 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1});
}

void rotationZ(LayerMatrix& out, const LayerMatrix& m, float angle) {
    const float c = core::cosf(angle);
    const float s = core::sinf(angle);
    rotateBy(out, m, {c, s, 0, 0, flipSign(s), c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

void viewMatrix(LayerMatrix& out, const std::array<float, 7>& camera) {
    LayerMatrix m;
    identityMatrix(m);
    rotationY(m, m, -camera[1]);
    rotationX(m, m, -camera[0]);
    rotationZ(m, m, -camera[2]);
    const float x = -camera[4];
    const float y = -camera[5];
    const float z = -camera[6];
    // The translation is the negated position put through the finished rotation, so the camera's
    // own position maps to the origin.
    for (int j = 0; j < 3; ++j) {
        float s = y * m[4 + j];
        s = s + x * m[0 + j];
        s = s + z * m[8 + j];
        m[12 + j] = s;
    }
    out = m;
}

void projectionMatrix(LayerMatrix& out, const std::array<float, 9>& p, bool mirror) {
    out.fill(0.0f);
    out[0] = mirror ? -p[1] : p[1];
    out[5] = p[2];
    out[8] = p[3] / p[0];
    out[9] = p[4] / p[0];
    const float span = -p[7] + p[8];
    const float nearTerm = -p[7] * p[6];
    const float farTerm = p[8] * p[5];
    // After the divide by w, a point at distance p[7] gets depth p[6] and one at p[8] gets p[5].
    // The two distances must differ and p[0] must not be 0, as both are divided by.
    out[10] = (nearTerm + farTerm) / span / p[0];
    out[11] = 1.0f / p[0];
    out[14] = p[8] * p[7] * (p[6] - p[5]) / span / p[0];
}

// Truncation goes towards zero on both sides: 1.99 gives 31 / 16 = 1.9375 and -1.99 gives -1.9375.
float snapSixteenth(float x) { return std::trunc(16.0f * x) / 16.0f; }

} // namespace varnel::render::menu
