#include "render/post/taa_pass.hpp"

#include "render/post/compose_pass.hpp"
#include "render/post/post_kernel.hpp"
#include "render/post/upscaler_pass.hpp"
#include "rhi/error.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;
using post::asWord;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

enum Entry : std::uint32_t { kColour = 0, kDepth = 1, kMotion = 2, kReactive = 3, kHistory = 4 };

struct YCoCg {
    float y = 0, co = 0, cg = 0;
};

YCoCg toYCoCg(float r, float g, float b) {
    return {r / 4.0f + g / 2.0f + b / 4.0f, (r - b) / 2.0f, g / 2.0f - r / 4.0f - b / 4.0f};
}

// One pixel at a time, each texel loaded where it lies: batches that reach
// past the picture's edges.
void taaPixelByPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t base = k.constant(0, 0);
    const auto W = static_cast<std::int32_t>(k.constant(0, 1)), H = static_cast<std::int32_t>(k.constant(0, 2));
    const bool use = k.constant(0, 3) != 0;
    const std::uint32_t read = k.constant(0, 4);
    const float jx = k.constantFloat(0, 5), jy = k.constantFloat(0, 6);
    const float weight = k.constantFloat(0, 7), clipScale = k.constantFloat(0, 8);
    // The Gaussian weights depend on the jitter alone: the same for every pixel.
    float gaussians[9];
    for (std::int32_t j = -1; j <= 1; ++j)
        for (std::int32_t i = -1; i <= 1; ++i) {
            const float di = static_cast<float>(i) - jx, dj = static_cast<float>(j) - jy;
            gaussians[(j + 1) * 3 + (i + 1)] = taaExp(-2.29f * (di * di + dj * dj));
        }
    for (std::uint32_t n = 0; n < b.count; ++n) {
        const std::int32_t x = b.x + static_cast<std::int32_t>(n), y = b.y;
        if (!use) {
            const rhi::cpu::Float4 c = k.load(base + kColour, x, y, 0);
            b.colour[0][0][n] = c.x;
            b.colour[0][1][n] = c.y;
            b.colour[0][2][n] = c.z;
            b.colour[0][3][n] = 1.0f;
            continue;
        }
        YCoCg mean, square;
        float current[3] = {0, 0, 0}, gaussian = 0.0f, reactive = 0.0f;
        float bestDepth = k.load(base + kDepth, x, y, 0).x;
        std::int32_t bestX = x, bestY = y;
        for (std::int32_t j = -1; j <= 1; ++j)
            for (std::int32_t i = -1; i <= 1; ++i) {
                const std::int32_t sx = std::clamp(x + i, 0, W - 1), sy = std::clamp(y + j, 0, H - 1);
                const rhi::cpu::Float4 c = k.load(base + kColour, sx, sy, 0);
                const YCoCg v = toYCoCg(c.x, c.y, c.z);
                mean = {mean.y + v.y, mean.co + v.co, mean.cg + v.cg};
                square = {square.y + v.y * v.y, square.co + v.co * v.co, square.cg + v.cg * v.cg};
                const float g = gaussians[(j + 1) * 3 + (i + 1)];
                current[0] = current[0] + g * c.x;
                current[1] = current[1] + g * c.y;
                current[2] = current[2] + g * c.z;
                gaussian = gaussian + g;
                const float d = k.load(base + kDepth, sx, sy, 0).x;
                if (d > bestDepth) {
                    bestDepth = d;
                    bestX = sx;
                    bestY = sy;
                }
                reactive = std::max(reactive, k.load(base + kReactive, sx, sy, 0).x);
            }
        mean = {mean.y / 9.0f, mean.co / 9.0f, mean.cg / 9.0f};
        const YCoCg s = {std::sqrt(std::max(square.y / 9.0f - mean.y * mean.y, 0.0f)),
                         std::sqrt(std::max(square.co / 9.0f - mean.co * mean.co, 0.0f)),
                         std::sqrt(std::max(square.cg / 9.0f - mean.cg * mean.cg, 0.0f))};
        for (float& c : current) c = c / gaussian;
        const rhi::cpu::Float4 motion = k.load(base + kMotion, bestX, bestY, 0);
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(W) + motion.x;
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(H) + motion.y;
        const bool inside = u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f;
        const rhi::cpu::Float4 h = k.sampleLevel(2, base + kHistory + read, u, v, 0.0f);
        const YCoCg hy = toYCoCg(h.x, h.y, h.z);
        const YCoCg d = {hy.y - mean.y, hy.co - mean.co, hy.cg - mean.cg};
        const YCoCg e = {std::max(clipScale * s.y, 0.0001f), std::max(clipScale * s.co, 0.0001f),
                         std::max(clipScale * s.cg, 0.0001f)};
        const float t =
            std::max(std::max(std::fabs(d.y) / e.y, std::fabs(d.co) / e.co), std::max(std::fabs(d.cg) / e.cg, 1.0f));
        const YCoCg c = {mean.y + d.y / t, mean.co + d.co / t, mean.cg + d.cg / t};
        const float clipped[3] = {c.y + c.co - c.cg, c.y + c.cg, c.y - c.co - c.cg};
        const float a = inside ? weight * (1.0f - reactive) : 0.0f;
        for (std::uint32_t q = 0; q < 3; ++q)
            b.colour[0][q][n] = std::max(current[q] + a * (clipped[q] - current[q]), 0.0f);
        b.colour[0][3][n] = 1.0f;
    }
}

constexpr std::uint32_t kBatch = rhi::cpu::kPixelBatch;
constexpr std::uint32_t kSpan = kBatch + 2; // a batch's texels and one each side

// Three rows (y - 1, y and y + 1, clamped) of one view across a batch's span.
struct Rows {
    float t[3][4][kSpan];
    void load(const KernelContext& k, std::uint32_t index, std::int32_t x, const std::int32_t* rows,
              std::uint32_t count) {
        for (std::uint32_t r = 0; r < 3; ++r) {
            float* const planes[4] = {t[r][0], t[r][1], t[r][2], t[r][3]};
            k.loadRow(index, x, rows[r], count, planes);
        }
    }
};

// The resolve of a batch inside the picture: the neighbourhoods' texels are
// loaded once as rows and the history sampled for the batch at once. Each
// pixel's arithmetic is taaPixelByPixel's, in its order.
void taaPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t base = k.constant(0, 0);
    const auto W = static_cast<std::int32_t>(k.constant(0, 1)), H = static_cast<std::int32_t>(k.constant(0, 2));
    const bool use = k.constant(0, 3) != 0;
    if (!use) {
        float a[kBatch];
        float* const planes[4] = {b.colour[0][0], b.colour[0][1], b.colour[0][2], a};
        k.loadRow(base + kColour, b.x, b.y, b.count, planes);
        for (std::uint32_t n = 0; n < b.count; ++n) b.colour[0][3][n] = 1.0f;
        return;
    }
    const std::int32_t y = b.y;
    if (b.x < 0 || b.x + static_cast<std::int32_t>(b.count) > W || y < 0 || y >= H) {
        taaPixelByPixel(k, b);
        return;
    }
    const std::uint32_t read = k.constant(0, 4);
    const float jx = k.constantFloat(0, 5), jy = k.constantFloat(0, 6);
    const float weight = k.constantFloat(0, 7), clipScale = k.constantFloat(0, 8);
    float gaussians[9];
    for (std::int32_t j = -1; j <= 1; ++j)
        for (std::int32_t i = -1; i <= 1; ++i) {
            const float di = static_cast<float>(i) - jx, dj = static_cast<float>(j) - jy;
            gaussians[(j + 1) * 3 + (i + 1)] = taaExp(-2.29f * (di * di + dj * dj));
        }
    const std::int32_t rows[3] = {std::clamp(y - 1, 0, H - 1), y, std::clamp(y + 1, 0, H - 1)};
    const std::int32_t left = b.x - 1;
    const std::uint32_t span = b.count + 2;
    Rows colour, depth, reactive, motion;
    colour.load(k, base + kColour, left, rows, span);
    depth.load(k, base + kDepth, left, rows, span);
    reactive.load(k, base + kReactive, left, rows, span);
    motion.load(k, base + kMotion, left, rows, span);
    float u[kBatch] = {}, v[kBatch] = {}, blend[kBatch];
    YCoCg means[kBatch], spreads[kBatch];
    float currents[3][kBatch];
    for (std::uint32_t n = 0; n < b.count; ++n) {
        const std::int32_t x = b.x + static_cast<std::int32_t>(n);
        YCoCg mean, square;
        float current[3] = {0, 0, 0}, gaussian = 0.0f, react = 0.0f;
        float bestDepth = depth.t[1][0][n + 1];
        std::uint32_t bestColumn = n + 1, bestRow = 1;
        for (std::int32_t j = -1; j <= 1; ++j)
            for (std::int32_t i = -1; i <= 1; ++i) {
                const std::uint32_t column = static_cast<std::uint32_t>(std::clamp(x + i, 0, W - 1) - left);
                const auto row = static_cast<std::uint32_t>(j + 1);
                const float cx = colour.t[row][0][column], cy = colour.t[row][1][column], cz = colour.t[row][2][column];
                const YCoCg t = toYCoCg(cx, cy, cz);
                mean = {mean.y + t.y, mean.co + t.co, mean.cg + t.cg};
                square = {square.y + t.y * t.y, square.co + t.co * t.co, square.cg + t.cg * t.cg};
                const float g = gaussians[(j + 1) * 3 + (i + 1)];
                current[0] = current[0] + g * cx;
                current[1] = current[1] + g * cy;
                current[2] = current[2] + g * cz;
                gaussian = gaussian + g;
                const float d = depth.t[row][0][column];
                if (d > bestDepth) {
                    bestDepth = d;
                    bestColumn = column;
                    bestRow = row;
                }
                react = std::max(react, reactive.t[row][0][column]);
            }
        mean = {mean.y / 9.0f, mean.co / 9.0f, mean.cg / 9.0f};
        means[n] = mean;
        spreads[n] = {std::sqrt(std::max(square.y / 9.0f - mean.y * mean.y, 0.0f)),
                      std::sqrt(std::max(square.co / 9.0f - mean.co * mean.co, 0.0f)),
                      std::sqrt(std::max(square.cg / 9.0f - mean.cg * mean.cg, 0.0f))};
        for (std::uint32_t q = 0; q < 3; ++q) currents[q][n] = current[q] / gaussian;
        u[n] = (static_cast<float>(x) + 0.5f) / static_cast<float>(W) + motion.t[bestRow][0][bestColumn];
        v[n] = (static_cast<float>(y) + 0.5f) / static_cast<float>(H) + motion.t[bestRow][1][bestColumn];
        const bool inside = u[n] >= 0.0f && u[n] <= 1.0f && v[n] >= 0.0f && v[n] <= 1.0f;
        blend[n] = inside ? weight * (1.0f - react) : 0.0f;
    }
    float history[4][kBatch];
    k.sampleLevels(2, base + kHistory + read, u, v, 0.0f, b.count, history);
    for (std::uint32_t n = 0; n < b.count; ++n) {
        const YCoCg mean = means[n], s = spreads[n];
        const YCoCg hy = toYCoCg(history[0][n], history[1][n], history[2][n]);
        const YCoCg d = {hy.y - mean.y, hy.co - mean.co, hy.cg - mean.cg};
        const YCoCg e = {std::max(clipScale * s.y, 0.0001f), std::max(clipScale * s.co, 0.0001f),
                         std::max(clipScale * s.cg, 0.0001f)};
        const float t =
            std::max(std::max(std::fabs(d.y) / e.y, std::fabs(d.co) / e.co), std::max(std::fabs(d.cg) / e.cg, 1.0f));
        const YCoCg c = {mean.y + d.y / t, mean.co + d.co / t, mean.cg + d.cg / t};
        const float clipped[3] = {c.y + c.co - c.cg, c.y + c.cg, c.y - c.co - c.cg};
        const float a = blend[n];
        for (std::uint32_t q = 0; q < 3; ++q)
            b.colour[0][q][n] = std::max(currents[q][n] + a * (clipped[q] - currents[q][n]), 0.0f);
        b.colour[0][3][n] = 1.0f;
    }
}

void registerTaaKernels() {
    static std::once_flag once;
    std::call_once(once, [] {
        const rhi::cpu::KernelInfo kernels[] = {
            {"taa-ps", rhi::cpu::Stage::Pixel, nullptr, taaPixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
        };
        rhi::cpu::registerKernels(kernels);
    });
}

const rhi::LayoutDesc& taaLayout() {
    static const rhi::LayoutDesc layout = post::constantsLayout("taa", 9);
    return layout;
}

std::string size(std::uint32_t w, std::uint32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

} // namespace

float taaExp(float x) {
    if (!(x > -87.0f)) return x != x ? x : 0.0f;
    if (x > 88.0f) return INFINITY;
    const float n = std::floor(x * 1.44269504f + 0.5f);
    const float r = (x - n * 0.693145752f) - n * 1.42860677e-06f; // ln 2 in two parts
    const float p =
        1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f + r / 720.0f)))));
    return std::ldexp(p, static_cast<int>(n));
}

ResolvePlan makeResolvePlan(const CommandStream& stream, const TaaHistory& history, ResolveWeights weights) {
    const StreamCamera& s = stream.camera;
    ResolvePlan p;
    p.width = s.outputWidth;
    p.height = s.outputHeight;
    p.useHistory = history.valid != 0 && history.index < 2 && history.width == s.outputWidth &&
                           history.height == s.outputHeight && history.frameNumber + 1 == s.frameNumber &&
                           s.historyValid != 0
                       ? 1u
                       : 0u;
    p.readIndex = history.index == 1 ? 1u : 0u;
    p.jitterX = static_cast<float>(p.width) * 0.5f * s.jitter[0];
    p.jitterY = static_cast<float>(p.height) * -0.5f * s.jitter[1];
    p.historyWeight = weights.history;
    p.clipScale = weights.clipScale;
    p.next = {1u, p.width, p.height, s.frameNumber, 1u - p.readIndex};
    return p;
}

TaaPass::TaaPass(rhi::Device& device, const SceneTargets& targets) {
    requireSoundTargets(targets);
    targets_ = targets;
    const char* const names[2] = {"taa history 0", "taa history 1"};
    for (std::size_t i = 0; i < 2; ++i) {
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA16F;
        d.width = targets.width;
        d.height = targets.height;
        d.mips = 1;
        d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
        d.name = names[i];
        histories_[i] = device.createTexture(d);
    }
    set_ = device.createDescriptorSet(6, "taa");
    set_->set(kColour, targets_.colour.get(), -1, false);
    set_->set(kDepth, targets_.depth.get(), -1, false);
    set_->set(kMotion, targets_.motion.get(), -1, false);
    set_->set(kReactive, targets_.reactive.get(), -1, false);
    set_->set(kHistory, histories_[0].get(), -1, false);
    set_->set(kHistory + 1, histories_[1].get(), -1, false);
    registerTaaKernels();
    rhi::GraphicsPipelineDesc d = makeFullscreenShader(taaLayout(), rhi::cpu::kernelCode("taa-ps"));
    d.colourFormats[0] = rhi::Format::RGBA16F;
    pipeline_ = device.graphicsPipeline(d);
}

TaaPass::~TaaPass() = default;

const std::string& TaaPass::failure() const {
    static const std::string none;
    return none;
}

std::shared_ptr<rhi::Texture> TaaPass::output(const ResolvePlan& plan) const {
    return histories_[plan.next.index & 1u];
}

Recorded TaaPass::resolve(rhi::CommandList& list, const ResolveInputs& inputs) {
    const ResolvePlan& p = inputs.plan;
    if (p.width != targets_.width || p.height != targets_.height)
        return Recorded::failure("the plan was made for " + size(p.width, p.height) + " and the resolve is for " +
                                 size(targets_.width, targets_.height));
    if (p.readIndex >= 2)
        return Recorded::failure("the plan reads history texture " + std::to_string(p.readIndex) +
                                 ", and there are two");
    if (p.useHistory != 0 && !historyWritten_)
        return Recorded::failure("the plan blends a history this resolve has not written: start from a default "
                                 "TaaHistory");
    const std::uint32_t write = 1u - p.readIndex;
    list.beginScope("resolve");
    list.use(*targets_.colour, rhi::UseShaderRead, -1);
    list.use(*targets_.depth, rhi::UseShaderRead, -1);
    list.use(*targets_.motion, rhi::UseShaderRead, -1);
    list.use(*targets_.reactive, rhi::UseShaderRead, -1);
    list.use(*histories_[p.readIndex], rhi::UseShaderRead, -1);
    list.use(*histories_[write], rhi::UseRenderTarget, -1);
    const std::uint32_t words[9] = {set_->baseIndex(),  p.width,           p.height,          p.useHistory,
                                    p.readIndex,        asWord(p.jitterX), asWord(p.jitterY), asWord(p.historyWeight),
                                    asWord(p.clipScale)};
    post::drawFullscreen(list, *histories_[write], taaLayout(), *pipeline_, words, 9);
    list.endScope();
    historyWritten_ = true;
    return Done{};
}

std::unique_ptr<AntiAliasingPass> makeAntiAliasingPass(rhi::Device& device, const SceneTargets& targets,
                                                       AntiAliasing asked, rhi::TemporalUpscaler* upscaler) {
    if ((asked == AntiAliasing::dlaa || asked == AntiAliasing::fsr) && upscaler != nullptr)
        return std::make_unique<UpscalerPass>(device, targets, *upscaler);
    return std::make_unique<TaaPass>(device, targets);
}

CameraRange cameraFromProjection(const Matrix16& f) {
    double m[16];
    for (std::size_t i = 0; i < 16; ++i) m[i] = static_cast<double>(f[i]);
    const auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const double wv[3] = {m[3], m[7], m[11]}, zv[3] = {m[2], m[6], m[10]}, yv[3] = {m[1], m[5], m[9]};
    CameraRange invalid;
    const double ww = dot(wv, wv);
    if (!(ww > 0.0)) return invalid;
    const double i = dot(zv, wv) / ww;
    const double rest[3] = {zv[0] - i * wv[0], zv[1] - i * wv[1], zv[2] - i * wv[2]};
    if (!(std::sqrt(dot(rest, rest)) <= std::sqrt(dot(zv, zv)) * 0.0001 + 0.000000001)) return invalid;
    const double q = m[14] - m[15] * i;
    const double ylen = std::sqrt(dot(yv, yv));
    if (!(ylen > 0.0) || q == 0.0) return invalid;
    const double p = 1.0 - i;
    if (std::fabs(p) < 1e-12 || !(q / p > 0.0)) return invalid;
    const double wlen = std::sqrt(ww);
    CameraRange r;
    r.near = static_cast<float>(q / p / wlen);
    if (std::fabs(i) < 1e-9) {
        r.infiniteFar = true;
        r.far = INFINITY;
    } else if (q / p < -q / i) {
        r.far = static_cast<float>(-q / i / wlen);
    } else {
        return invalid;
    }
    r.verticalFov = static_cast<float>(2.0 * std::atan(wlen / ylen));
    r.valid = true;
    return r;
}

} // namespace varnel::render
