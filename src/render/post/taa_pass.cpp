/*
 * Resolves the jittered scene into one of two history textures and holds the planning around it.
 * makeResolvePlan compares the camera with the TaaHistory of the last picture and decides whether
 * to blend and which texture to read; TaaPass::resolve draws into the other one. The plan's next
 * field describes that result and has to come back as the history of the following picture. The
 * remaining functions choose the anti-aliasing pass and recover camera distances from a projection
 * matrix.
 */
#include "render/post/taa_pass.hpp"

#include "render/post/compose_pass.hpp"
#include "render/post/post_kernel.hpp"
#include "render/post/upscaler_pass.hpp"
#include "rhi/shader.hpp"

#include <cmath>
#include <string>
#include <utility>

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;
using post::asWord;

// One static layout serves the pipeline and the draw; 9 is the number of words resolve packs.
const rhi::LayoutDesc& taaLayout() {
    static const rhi::LayoutDesc layout = post::constantsLayout("taa", 9);
    return layout;
}

std::string taaSize(std::uint32_t w, std::uint32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

} // namespace

float taaExp(float x) {
    // The negated comparison sends NaN here as well, and it is returned as it came. Cutting off at
    // -87 keeps results out of the subnormal range, as e^-87 is about 1.6e-38.
    if (!(x > -87.0f)) return x != x ? x : 0.0f;
    if (x > 88.0f) return INFINITY;
    // n is the power of two nearest to e^x, which leaves r within about 0.35 of zero, where the
    // short polynomial is accurate. For x = 1, n = 1, r = 0.30685 and p = 1.35914; doubled, that
    // is 2.71828.
    const float n = std::floor(x * 1.44269504f + 0.5f);
    // The first part has so few significant bits that n times it is exact; the small second part
    // restores the rest of ln 2.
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
    // History counts only if it has the output's size and comes from the picture directly before
    // this one. A skipped frame or a resize therefore starts afresh.
    p.useHistory = history.valid != 0 && history.index < 2 && history.width == s.outputWidth &&
                           history.height == s.outputHeight && history.frameNumber + 1 == s.frameNumber &&
                           s.historyValid != 0
                       ? 1u
                       : 0u;
    // An index other than 1 reads texture 0, so readIndex is in range even when the history is
    // invalid.
    p.readIndex = history.index == 1 ? 1u : 0u;
    // Turns jitter in clip units, where the picture is 2 wide, into pixels; y changes sign because
    // rows count downward. At 1920 x 1080 a jitter of 0.001 on both axes gives 0.96 and -0.54.
    p.jitterX = static_cast<float>(p.width) * 0.5f * s.jitter[0];
    p.jitterY = static_cast<float>(p.height) * -0.5f * s.jitter[1];
    p.historyWeight = weights.history;
    p.clipScale = weights.clipScale;
    // Names the texture that resolve writes: reading 0 gives index 1, so the next plan reads 1 and
    // writes 0.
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
    // Both histories stay bound for good; the readIndex word tells the shader which to read, so
    // the set need not change between pictures.
    set_ = device.createDescriptorSet(6, "taa");
    set_->set(kTaaColour, targets_.colour.get(), -1, false);
    set_->set(kTaaDepth, targets_.depth.get(), -1, false);
    set_->set(kTaaMotion, targets_.motion.get(), -1, false);
    set_->set(kTaaReactive, targets_.reactive.get(), -1, false);
    set_->set(kTaaHistory, histories_[0].get(), -1, false);
    set_->set(kTaaHistory + 1, histories_[1].get(), -1, false);
    rhi::GraphicsPipelineDesc d = makeFullscreenShader(taaLayout(), rhi::shaderByName("taa-ps"));
    d.colourFormats[0] = rhi::Format::RGBA16F;
    pipeline_ = device.graphicsPipeline(d);
}

TaaPass::~TaaPass() = default;

const std::string& TaaPass::failure() const {
    static const std::string none;
    return none;
}

// next.index is 1 - readIndex, the texture resolve draws into.
std::shared_ptr<rhi::Texture> TaaPass::output(const ResolvePlan& plan) const {
    return histories_[plan.next.index & 1u];
}

Recorded TaaPass::resolve(rhi::CommandList& list, const ResolveInputs& inputs) {
    const ResolvePlan& p = inputs.plan;
    if (p.width != targets_.width || p.height != targets_.height)
        return Recorded::failure("the plan was made for " + taaSize(p.width, p.height) + " and the resolve is for " +
                                 taaSize(targets_.width, targets_.height));
    if (p.readIndex >= 2)
        return Recorded::failure("the plan reads history texture " + std::to_string(p.readIndex) +
                                 ", and there are two");
    // Guards against a history left over from another pass object: the textures of a new pass hold
    // no picture yet.
    if (p.useHistory != 0 && !historyWritten_)
        return Recorded::failure("the plan blends a history this resolve has not written: start from a default "
                                 "TaaHistory");
    // Never the texture being read, since a draw cannot sample its own target.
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

// dlaa and fsr both need an upscaler; without one they fall back to the TaaPass, as do the other
// settings.
std::unique_ptr<AntiAliasingPass> makeAntiAliasingPass(rhi::Device& device, const SceneTargets& targets,
                                                       AntiAliasing asked, rhi::TemporalUpscaler* upscaler) {
    if ((asked == AntiAliasing::dlaa || asked == AntiAliasing::fsr) && upscaler != nullptr)
        return std::make_unique<UpscalerPass>(device, targets, *upscaler);
    return std::make_unique<TaaPass>(device, targets);
}

// Works on the columns that give clip w, z and y for a row vector. A rotation of the view changes
// neither their lengths nor their dot products, so a combined view and projection matrix works
// too. A column w without direction, as in an orthographic projection, is invalid.
CameraRange cameraFromProjection(const Matrix16& f) {
    double m[16];
    for (std::size_t i = 0; i < 16; ++i) m[i] = static_cast<double>(f[i]);
    const auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const double wv[3] = {m[3], m[7], m[11]}, zv[3] = {m[2], m[6], m[10]}, yv[3] = {m[1], m[5], m[9]};
    CameraRange invalid;
    const double ww = dot(wv, wv);
    if (!(ww > 0.0)) return invalid;
    // For a perspective matrix z is a multiple of w plus a constant, z = i x w + q, so the z
    // direction must be parallel to the w direction within a small tolerance.
    const double i = dot(zv, wv) / ww;
    const double rest[3] = {zv[0] - i * wv[0], zv[1] - i * wv[1], zv[2] - i * wv[2]};
    if (!(std::sqrt(dot(rest, rest)) <= std::sqrt(dot(zv, zv)) * 0.0001 + 0.000000001)) return invalid;
    const double q = m[14] - m[15] * i;
    const double ylen = std::sqrt(dot(yv, yv));
    if (!(ylen > 0.0) || q == 0.0) return invalid;
    // Depth is i + q / w: it reaches 1 at w = q / (1 - i), the near plane, and 0 at w = -q / i,
    // the far plane. Near 0.1 and far 100 give i = -0.001001 and q = 0.1001, hence 0.1 and 100.
    const double p = 1.0 - i;
    if (std::fabs(p) < 1e-12 || !(q / p > 0.0)) return invalid;
    const double wlen = std::sqrt(ww);
    CameraRange r;
    r.near = static_cast<float>(q / p / wlen);
    // With i at zero the depth approaches 0 without reaching it, so there is no far plane.
    if (std::fabs(i) < 1e-9) {
        r.infiniteFar = true;
        r.far = INFINITY;
    } else if (q / p < -q / i) {
        r.far = static_cast<float>(-q / i / wlen);
    } else {
        // Depth running from 0 at near to 1 at far ends here, because its two distances come out
        // swapped.
        return invalid;
    }
    // ylen / wlen is the cotangent of half the angle; equal lengths give 90 degrees.
    r.verticalFov = static_cast<float>(2.0 * std::atan(wlen / ylen));
    r.valid = true;
    return r;
}

} // namespace varnel::render
