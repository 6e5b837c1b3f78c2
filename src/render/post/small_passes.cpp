/*
 * Pairs each pass with the CPU pixel kernels that shade it. A constructor checks its textures,
 * fills a descriptor set if its kernels read any, and builds its pipelines. record then checks its
 * arguments, declares how the textures are used, packs the constants into words and draws. The
 * order of those words, the indices the kernel reads and the counts in layoutOf form one contract
 * and must change together. The blend state does part of the arithmetic, so a kernel's output is
 * not yet the final colour.
 */
#include "render/post/small_passes.hpp"

#include "render/post/compose_pass.hpp"
#include "render/post/post_kernel.hpp"
#include "rhi/error.hpp"

#include <cmath>
#include <mutex>
#include <string>

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;
using post::asFloat;
using post::asWord;
using post::clamp01;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

// Passes the picture's texel through unchanged; the pipeline's blend does the laying over. Texels
// are loaded by target position, without scaling, which is why the constructor insists on equal
// sizes.
void overlayPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t picture = k.constant(0, 0);
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const rhi::cpu::Float4 t = k.load(picture, b.x + static_cast<std::int32_t>(j), b.y, 0);
        b.colour[0][0][j] = t.x;
        b.colour[0][1][j] = t.y;
        b.colour[0][2][j] = t.z;
        b.colour[0][3][j] = t.w;
    }
}

// Returns a whole level from 0 to 255, not a fraction. With c = 0.5, offset 0 and lift 0.2, v
// becomes 0.5 + 0.5 x 0.2 = 0.6 and q = floor(153.5) = 153.
float gradeLevel(float c, float offset, float lift, bool curve, float p0, float p1) {
    float v = clamp01(c + offset);
    v = v + (1.0f - v) * lift;
    // Clamped a second time because lift has no range check: v = 0.5 with a lift of 2 gives 1.5.
    // Adding 0.5 before floor rounds to the nearest level.
    float q = std::floor(clamp01(v) * 255.0f + 0.5f);
    if (curve) {
        const float x = q / 255.0f;
        // The bracket is a factor on q, and floor here cuts down instead of rounding. With p0 = p1
        // = 0 and q = 128 the factor is about 0.252, so 32.25 becomes 32. Levels 0 and 255 map to
        // themselves whatever p0 and p1 are, apart from float rounding.
        q = std::floor(q * ((p0 * (1.0f - x) + p1 * x) * (1.0f - x) + x * x));
        // p0 and p1 are only known to be finite, so the curve can leave the range in either
        // direction.
        q = q < 0.0f ? 0.0f : (q > 255.0f ? 255.0f : q);
    }
    return q;
}

void gradePixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t base = k.constant(0, 0);
    const bool curve = k.constant(0, 1) != 0;
    const float p0 = k.constantFloat(0, 2), p1 = k.constantFloat(0, 3);
    float rows[3][3];
    // Rows start four words apart, at words 4, 8 and 12; the fourth word of each row is skipped.
    for (std::uint32_t r = 0; r < 3; ++r)
        for (std::uint32_t c = 0; c < 3; ++c) rows[r][c] = k.constantFloat(0, 4 + r * 4 + c);
    const float offset = k.constantFloat(0, 16), lift = k.constantFloat(0, 17);
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const rhi::cpu::Float4 c = k.load(base, b.x + static_cast<std::int32_t>(j), b.y, 0);
        const float q[3] = {gradeLevel(c.x, offset, lift, curve, p0, p1) / 255.0f,
                            gradeLevel(c.y, offset, lift, curve, p0, p1) / 255.0f,
                            gradeLevel(c.z, offset, lift, curve, p0, p1) / 255.0f};
        // The level vector multiplies the matrix from the left: rows[0] says how much the red
        // level adds to each output channel, rows[1] the same for green and rows[2] for blue.
        for (std::uint32_t out = 0; out < 3; ++out)
            b.colour[0][out][j] = clamp01(rows[0][out] * q[0] + rows[1][out] * q[1] + rows[2][out] * q[2]);
        b.colour[0][3][j] = c.w;
    }
}

// Runs with the same constants as grade-ps; the scratch is entry 1 of the set, hence the base
// index plus one.
void gradeCopyPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t scratch = k.constant(0, 0) + 1;
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const rhi::cpu::Float4 t = k.load(scratch, b.x + static_cast<std::int32_t>(j), b.y, 0);
        b.colour[0][0][j] = t.x;
        b.colour[0][1][j] = t.y;
        b.colour[0][2][j] = t.z;
        b.colour[0][3][j] = t.w;
    }
}

// The same colour for each pixel. Its alpha is not stored in the target but serves as the SrcAlpha
// factor of the blend.
void fadePixel(const KernelContext& k, PixelBatch& b) {
    const float v[4] = {k.constantFloat(0, 0), k.constantFloat(0, 1), k.constantFloat(0, 2), k.constantFloat(0, 3)};
    for (std::uint32_t j = 0; j < b.count; ++j)
        for (std::uint32_t c = 0; c < 4; ++c) b.colour[0][c][j] = v[c];
}

// Colour is scaled by the constant alpha alone, as the blend expects premultiplied colour. When
// opaque, a texel alpha of 0 still covers: t.x = 0.5 at alpha 0.5 gives 0.25 plus half of the
// output.
void menuOverPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t picture = k.constant(0, 0);
    const float alpha = k.constantFloat(0, 1);
    const bool opaque = k.constant(0, 2) != 0;
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const rhi::cpu::Float4 t = k.load(picture, b.x + static_cast<std::int32_t>(j), b.y, 0);
        const float a = opaque ? 1.0f : t.w;
        b.colour[0][0][j] = t.x * alpha;
        b.colour[0][1][j] = t.y * alpha;
        b.colour[0][2][j] = t.z * alpha;
        b.colour[0][3][j] = a * alpha;
    }
}

void registerSmallKernels() {
    // Passes may be constructed on several threads; call_once registers the table a single time
    // and makes the others wait until it is done.
    static std::once_flag once;
    std::call_once(once, [] {
        using rhi::cpu::KernelInfo;
        using rhi::cpu::Stage;
        constexpr std::uint32_t plain = rhi::cpu::KernelNoDerivatives;
        const KernelInfo kernels[] = {
            {"overlay-ps", Stage::Pixel, nullptr, overlayPixel, nullptr, 0, plain},
            {"grade-ps", Stage::Pixel, nullptr, gradePixel, nullptr, 0, plain},
            {"grade-copy-ps", Stage::Pixel, nullptr, gradeCopyPixel, nullptr, 0, plain},
            {"fade-ps", Stage::Pixel, nullptr, fadePixel, nullptr, 0, plain},
            {"menu-over-ps", Stage::Pixel, nullptr, menuOverPixel, nullptr, 0, plain},
        };
        rhi::cpu::registerKernels(kernels);
    });
}

// The position in the array is the value of Layout, so both must keep one order. The counts 1, 20,
// 4 and 3 match the word arrays that the record methods pass. The static array gives pipeline
// creation and drawing the same layout objects.
const rhi::LayoutDesc& layoutOf(int which) {
    static const rhi::LayoutDesc layouts[4] = {post::constantsLayout("overlay", 1), post::constantsLayout("grade", 20),
                                               post::constantsLayout("fade", 4), post::constantsLayout("menu-over", 3)};
    return layouts[which];
}
enum Layout { kOverlay = 0, kGrade = 1, kFade = 2, kMenuOver = 3 };

// A full-screen pipeline of `format` whose first target blends `blend`.
std::shared_ptr<rhi::Pipeline> pipeline(rhi::Device& device, int layout, const char* kernel, rhi::Format format,
                                        const rhi::TargetBlend& blend) {
    // Must come before kernelCode, which looks the kernel up by name.
    registerSmallKernels();
    rhi::GraphicsPipelineDesc d = makeFullscreenShader(layoutOf(layout), rhi::cpu::kernelCode(kernel));
    d.colourFormats[0] = format;
    d.blend[0] = blend;
    return device.graphicsPipeline(d);
}

// The factors Zero and One on alpha keep the target's alpha even if the mask were to include that
// channel.
rhi::TargetBlend blendOf(rhi::BlendFactor src, rhi::BlendFactor dst, std::uint8_t mask) {
    rhi::TargetBlend b;
    b.enable = 1;
    b.srcColour = src;
    b.dstColour = dst;
    b.srcAlpha = rhi::BlendFactor::Zero;
    b.dstAlpha = rhi::BlendFactor::One;
    b.writeMask = mask;
    return b;
}

} // namespace

OverlayPass::OverlayPass(rhi::Device& device, const SceneTargets& targets, std::shared_ptr<rhi::Texture> picture) {
    requireSoundTargets(targets);
    if (!picture || picture->desc().format != rhi::Format::RGBA8 || picture->desc().width != targets.width ||
        picture->desc().height != targets.height)
        rhi::refuse(VARNEL_RHI_HERE, "overlay: the picture is not RGBA8 of the scene's size");
    targets_ = targets;
    picture_ = std::move(picture);
    set_ = device.createDescriptorSet(1, "overlay");
    // The set is given a plain pointer; picture_ shares ownership so that the texture lives as
    // long as the pass.
    set_->set(0, picture_.get(), -1, false);
    // The factor One fits premultiplied colour; SrcAlpha here would apply the picture's alpha
    // twice.
    pipeline_ = pipeline(device, kOverlay, "overlay-ps", rhi::Format::RGBA16F,
                         blendOf(rhi::BlendFactor::One, rhi::BlendFactor::InvSrcAlpha, 0x7));
}

OverlayPass::~OverlayPass() = default;

Recorded OverlayPass::record(rhi::CommandList& list) {
    // drawFullscreen declares no uses, so both textures need theirs before the draw.
    list.use(*picture_, rhi::UseShaderRead, -1);
    list.use(*targets_.colour, rhi::UseRenderTarget, -1);
    const std::uint32_t words[1] = {set_->baseIndex()};
    post::drawFullscreen(list, *targets_.colour, layoutOf(kOverlay), *pipeline_, words, 1);
    return Done{};
}

GradePass::GradePass(rhi::Device& device, const SceneTargets& targets) {
    requireSoundTargets(targets);
    targets_ = targets;
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA16F;
    d.width = targets.width;
    d.height = targets.height;
    d.mips = 1;
    d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
    d.name = "grade scratch";
    // Grading reads the scene colour, which cannot be the render target of the same draw. The
    // result goes here first and is copied back.
    scratch_ = device.createTexture(d);
    set_ = device.createDescriptorSet(2, "grade");
    set_->set(0, targets_.colour.get(), -1, false);
    set_->set(1, scratch_.get(), -1, false);
    grade_ = pipeline(device, kGrade, "grade-ps", rhi::Format::RGBA16F, rhi::TargetBlend{});
    // The copy leaves the scene's alpha as it was, so the alpha that grade-ps writes to the
    // scratch goes no further.
    rhi::TargetBlend colourOnly;
    colourOnly.writeMask = 0x7;
    copy_ = pipeline(device, kGrade, "grade-copy-ps", rhi::Format::RGBA16F, colourOnly);
}

GradePass::~GradePass() = default;

// A grade that is off succeeds without touching the list. Otherwise the numbers are tested before
// the first use is declared, so a failure leaves nothing recorded.
Recorded GradePass::record(rhi::CommandList& list, const ColourGrade& grade) {
    if (grade.on == 0) return Done{};
    // These two fields carry float bits in integer words. They are turned into floats just for the
    // test; the raw words are what the kernel receives.
    const float offset = asFloat(grade.mode), lift = asFloat(grade.modeArgument);
    bool sound =
        post::finite(grade.levelScale) && post::finite(grade.levelOffset) && post::finite(offset) && post::finite(lift);
    // The fourth number of a row is not tested, because the kernel never reads it, although it is
    // packed below.
    for (const Float4& row : grade.matrixRows)
        for (std::size_t c = 0; c < 3; ++c) sound = sound && post::finite(row[c]);
    if (!sound) return Recorded::failure("the colour grade has a number that is not finite");
    // Words 18 and 19 keep their zeros; the kernels do not read them.
    std::uint32_t words[20] = {};
    words[0] = set_->baseIndex();
    words[1] = grade.levelsOn != 0 ? 1u : 0u;
    words[2] = asWord(grade.levelScale);
    words[3] = asWord(grade.levelOffset);
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 4; ++c) words[4 + r * 4 + c] = asWord(grade.matrixRows[r][c]);
    words[16] = grade.mode;
    words[17] = grade.modeArgument;
    list.use(*targets_.colour, rhi::UseShaderRead, -1);
    list.use(*scratch_, rhi::UseRenderTarget, -1);
    post::drawFullscreen(list, *scratch_, layoutOf(kGrade), *grade_, words, 20);
    // The two textures swap roles between the draws: the scratch must be readable, and the scene
    // colour a target again, before the copy.
    list.use(*scratch_, rhi::UseShaderRead, -1);
    list.use(*targets_.colour, rhi::UseRenderTarget, -1);
    post::drawFullscreen(list, *targets_.colour, layoutOf(kGrade), *copy_, words, 20);
    return Done{};
}

// No descriptor set is needed: the kernel reads constants only.
FadePass::FadePass(rhi::Device& device, const SceneTargets& targets) {
    requireSoundTargets(targets);
    targets_ = targets;
    pipeline_ = pipeline(device, kFade, "fade-ps", rhi::Format::RGBA16F,
                         blendOf(rhi::BlendFactor::SrcAlpha, rhi::BlendFactor::InvSrcAlpha, 0x7));
}

FadePass::~FadePass() = default;

Recorded FadePass::record(rhi::CommandList& list, const FadeSettings& fades) {
    // Both fades are checked before either is drawn. The test is written as a negated range so
    // that a NaN, which fails every comparison, is refused too.
    for (const Float4& fade : fades)
        for (const float v : fade)
            if (!(v >= 0.0f && v <= 1.0f))
                return Recorded::failure("a screen fade has a colour or an alpha outside 0 to 1");
    // With both alphas at 0 not even the texture use is recorded.
    if (!(fades[0][3] > 0.0f) && !(fades[1][3] > 0.0f)) return Done{};
    list.use(*targets_.colour, rhi::UseRenderTarget, -1);
    // Order matters: the second fade covers the first. A scene value of 1 under black at alpha 0.5
    // becomes 0.5, then white at alpha 0.5 makes it 0.75.
    for (const Float4& fade : fades) {
        if (!(fade[3] > 0.0f)) continue;
        const std::uint32_t words[4] = {asWord(fade[0]), asWord(fade[1]), asWord(fade[2]), asWord(fade[3])};
        post::drawFullscreen(list, *targets_.colour, layoutOf(kFade), *pipeline_, words, 4);
    }
    return Done{};
}

// Only the format can be checked here; the size has to wait for record, where the output is known.
MenuOverPass::MenuOverPass(rhi::Device& device, std::shared_ptr<rhi::Texture> picture, bool opaque) {
    if (!picture || picture->desc().format != rhi::Format::RGBA8)
        rhi::refuse(VARNEL_RHI_HERE, "menu over: the picture is not RGBA8");
    picture_ = std::move(picture);
    opaque_ = opaque;
    set_ = device.createDescriptorSet(1, "menu over");
    set_->set(0, picture_.get(), -1, false);
    pipeline_ = pipeline(device, kMenuOver, "menu-over-ps", rhi::Format::RGBA8,
                         blendOf(rhi::BlendFactor::One, rhi::BlendFactor::InvSrcAlpha, 0x7));
}

MenuOverPass::~MenuOverPass() = default;

Recorded MenuOverPass::record(rhi::CommandList& list, rhi::Texture& output, float alpha) {
    // The negated range also refuses a NaN. An alpha of 0 is accepted and still draws, leaving the
    // output's colour unchanged.
    if (!(alpha >= 0.0f && alpha <= 1.0f)) return Recorded::failure("menu over: the alpha is outside 0 to 1");
    const rhi::TextureDesc& o = output.desc();
    if (o.format != rhi::Format::RGBA8) return Recorded::failure("menu over: the output is not RGBA8");
    const rhi::TextureDesc& p = picture_->desc();
    // The kernel loads texels one to one, so the sizes must be equal.
    if (o.width != p.width || o.height != p.height)
        return Recorded::failure("menu over: the output is " + std::to_string(o.width) + "x" +
                                 std::to_string(o.height) + " and the picture is " + std::to_string(p.width) + "x" +
                                 std::to_string(p.height));
    list.use(*picture_, rhi::UseShaderRead, -1);
    list.use(output, rhi::UseRenderTarget, -1);
    const std::uint32_t words[3] = {set_->baseIndex(), asWord(alpha), opaque_ ? 1u : 0u};
    post::drawFullscreen(list, output, layoutOf(kMenuOver), *pipeline_, words, 3);
    return Done{};
}

} // namespace varnel::render
