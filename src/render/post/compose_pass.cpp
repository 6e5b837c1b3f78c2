#include "render/post/compose_pass.hpp"

#include "render/post/post_kernel.hpp"
#include "rhi/cpu/lanes.hpp"
#include "rhi/error.hpp"

#include <bit>
#include <mutex>
#include <string>

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;
using post::clamp01;

void fullscreenVertex(const rhi::cpu::KernelContext&, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const std::uint32_t i = in.vertexId;
    out.position[0] = static_cast<float>((i << 1) & 2u) * 2.0f - 1.0f;
    out.position[1] = static_cast<float>(i & 2u) * 2.0f - 1.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
}

#if defined(__SSE2__)
// Four RGBA16F texels' red, green and blue as planes (lanes::halfTexelsToPlanes'
// bits); the scene's alpha is never read, so t[3] is +0 in place of it.
inline void sceneColours(__m128i t01, __m128i t23, __m128 (&t)[4]) {
    const __m128i even = _mm_unpacklo_epi16(t01, t23), odd = _mm_unpackhi_epi16(t01, t23);
    rhi::cpu::lanes::floatsOfHalves8(_mm_unpacklo_epi16(even, odd), t[0], t[1]);
    // The blue halves alone: floatsOfHalves8's low four lanes.
    const __m128i h = _mm_unpackhi_epi16(even, odd);
    const __m128i special = _mm_cmpeq_epi16(_mm_and_si128(h, _mm_set1_epi16(0x7C00)), _mm_set1_epi16(0x7C00));
    const __m128i zero = _mm_setzero_si128();
    const __m128i em = _mm_unpacklo_epi16(zero, _mm_and_si128(h, _mm_set1_epi16(0x7FFF)));
    const __m128i sign = _mm_unpacklo_epi16(zero, _mm_and_si128(h, _mm_set1_epi16(static_cast<short>(0x8000))));
    const __m128 f = _mm_mul_ps(_mm_castsi128_ps(_mm_srli_epi32(em, 3)), _mm_castsi128_ps(_mm_set1_epi32(0x77800000)));
    t[2] =
        _mm_castsi128_ps(_mm_or_si128(_mm_or_si128(_mm_castps_si128(f), sign),
                                      _mm_and_si128(_mm_unpacklo_epi16(special, special), _mm_set1_epi32(0x7F800000))));
    t[3] = _mm_setzero_ps();
}
#endif

void composePixel(const rhi::cpu::KernelContext& k, rhi::cpu::PixelBatch& b) {
    std::uint32_t words[4];
    k.constants(0, 0, 4, words);
    const std::uint32_t base = words[0], flags = words[1];
    const auto x0 = static_cast<std::int32_t>(words[2]), y0 = static_cast<std::int32_t>(words[3]);
    const std::uint32_t picture = base + (flags & 0xFFu);
    const bool mirror = (flags & 256u) != 0;
    // The pictures' texels, for the path of their own formats below.
    const rhi::cpu::LevelTexels hudLevel = k.levelTexels(base + 2), sceneLevel = k.levelTexels(picture);
    std::uint32_t w = sceneLevel.width, h = 0, levels = 0;
    if (mirror && sceneLevel.data == nullptr) k.textureSize(picture, 0, w, h, levels);
    const std::int32_t qy = b.y - y0;
    const std::int32_t qx0 = b.x - x0;
    // The batch's HUD texels and scene texels as rows; a mirrored scene row is
    // read from its far end and walked backwards.
    constexpr std::uint32_t kBatch = rhi::cpu::kPixelBatch;
    alignas(16) float hud[4][kBatch], scene[4][kBatch];
    const std::int32_t sceneX =
        mirror ? static_cast<std::int32_t>(w) - 1 - (qx0 + static_cast<std::int32_t>(b.count) - 1) : qx0;
    const std::uint32_t last = b.count - 1;
    std::uint32_t first = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each lane the scalar one's operations; a
    // mirrored scene's four texels are read from the far end and reversed.
    const __m128 one = _mm_set1_ps(1.0f);
    const auto compose = [&](const __m128(&s)[4], const __m128(&o)[4], std::uint32_t j) {
        const __m128 keep = _mm_sub_ps(one, o[3]);
        for (std::uint32_t c = 0; c < 3; ++c)
            _mm_storeu_ps(b.colour[0][c] + j,
                          post::clamp01Lanes(_mm_add_ps(_mm_mul_ps(post::clamp01Lanes(s[c]), keep), o[c])));
        _mm_storeu_ps(b.colour[0][3] + j, one);
    };
    const std::uint8_t* hudTexels = hudLevel.format == rhi::Format::RGBA8 ? hudLevel.row(qx0, qy, b.count) : nullptr;
    const std::uint8_t* sceneTexels =
        sceneLevel.format == rhi::Format::RGBA16F ? sceneLevel.row(sceneX, qy, b.count) : nullptr;
    if (hudTexels != nullptr && sceneTexels != nullptr && std::endian::native == std::endian::little) {
        // Straight from the rows' bytes: four clear HUD texels (most of a
        // HUD) are zeros with no division.
        const __m128i byte = _mm_set1_epi32(0xFF);
        const __m128 scale = _mm_set1_ps(255.0f);
        for (; first + 4 <= b.count; first += 4) {
            const std::uint8_t* at = sceneTexels + std::size_t{mirror ? last - first - 3 : first} * 8;
            __m128 t[4];
            sceneColours(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)), t);
            if (mirror)
                for (std::uint32_t c = 0; c < 3; ++c) t[c] = _mm_shuffle_ps(t[c], t[c], _MM_SHUFFLE(0, 1, 2, 3));
            const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hudTexels + std::size_t{first} * 4));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(o, _mm_setzero_si128())) == 0xFFFF) {
                // Under clear HUD texels the scene times 1 plus +0: its
                // clamp, a zero made +0; the second clamp changes nothing.
                for (std::uint32_t c = 0; c < 3; ++c)
                    _mm_storeu_ps(b.colour[0][c] + first, _mm_add_ps(post::clamp01Lanes(t[c]), _mm_setzero_ps()));
                _mm_storeu_ps(b.colour[0][3] + first, one);
                continue;
            }
            __m128 over[4];
            for (int c = 0; c < 3; ++c)
                over[c] =
                    _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srl_epi32(o, _mm_cvtsi32_si128(8 * c)), byte)), scale);
            over[3] = _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(o, 24)), scale);
            compose(t, over, first);
        }
        if (first == b.count) return;
        // The last one to three pixels: their texels as planes for the scalar way.
        const std::uint32_t rest = b.count - first, from = mirror ? 0u : first;
        rhi::cpu::lanes::rgba8ToPlanes(hudTexels + std::size_t{first} * 4, rest, hud[0] + first, hud[1] + first,
                                       hud[2] + first, hud[3] + first);
        rhi::cpu::lanes::rgba16fToPlanes(sceneTexels + std::size_t{from} * 8, rest, scene[0] + from, scene[1] + from,
                                         scene[2] + from, scene[3] + from);
    } else {
        float* const hudPlanes[4] = {hud[0], hud[1], hud[2], hud[3]};
        float* const scenePlanes[4] = {scene[0], scene[1], scene[2], scene[3]};
        k.loadRow(base + 2, qx0, qy, b.count, hudPlanes);
        k.loadRow(picture, sceneX, qy, b.count, scenePlanes);
        for (; first + 4 <= b.count; first += 4) {
            __m128 s[4], o[4];
            for (std::uint32_t c = 0; c < 4; ++c) {
                o[c] = _mm_load_ps(hud[c] + first);
                if (!mirror) {
                    s[c] = _mm_load_ps(scene[c] + first);
                    continue;
                }
                const __m128 backwards = _mm_loadu_ps(scene[c] + (last - first - 3));
                s[c] = _mm_shuffle_ps(backwards, backwards, _MM_SHUFFLE(0, 1, 2, 3));
            }
            compose(s, o, first);
        }
    }
#else
    float* const hudPlanes[4] = {hud[0], hud[1], hud[2], hud[3]};
    float* const scenePlanes[4] = {scene[0], scene[1], scene[2], scene[3]};
    k.loadRow(base + 2, qx0, qy, b.count, hudPlanes);
    k.loadRow(picture, sceneX, qy, b.count, scenePlanes);
#endif
    for (std::uint32_t j = first; j < b.count; ++j) {
        const std::uint32_t s = mirror ? last - j : j;
        const float keep = 1.0f - hud[3][j];
        b.colour[0][0][j] = clamp01(clamp01(scene[0][s]) * keep + hud[0][j]);
        b.colour[0][1][j] = clamp01(clamp01(scene[1][s]) * keep + hud[1][j]);
        b.colour[0][2][j] = clamp01(clamp01(scene[2][s]) * keep + hud[2][j]);
        b.colour[0][3][j] = 1.0f;
    }
}

void registerComposeKernels() {
    static std::once_flag once;
    std::call_once(once, [] {
        using rhi::cpu::KernelInfo;
        using rhi::cpu::Stage;
        const KernelInfo kernels[] = {
            {"fullscreen-vs", Stage::Vertex, fullscreenVertex, nullptr, nullptr, 0, 0},
            {"compose-ps", Stage::Pixel, nullptr, composePixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
        };
        rhi::cpu::registerKernels(kernels);
    });
}

const rhi::LayoutDesc& composeLayout() {
    static const rhi::LayoutDesc layout = post::constantsLayout("compose", 4);
    return layout;
}

std::string size(std::uint32_t w, std::uint32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

} // namespace

rhi::GraphicsPipelineDesc makeFullscreenShader(const rhi::LayoutDesc& layout, const rhi::ShaderCode& pixelShader) {
    registerComposeKernels();
    rhi::GraphicsPipelineDesc d;
    d.layout = &layout;
    d.vs = rhi::cpu::kernelCode("fullscreen-vs");
    d.ps = pixelShader;
    d.colourFormats[0] = rhi::Format::RGBA8;
    for (rhi::TargetBlend& blend : d.blend) blend = rhi::TargetBlend{};
    d.depthTest = 0;
    d.depthWrite = 0;
    d.depthFormat = rhi::Format::None;
    d.cull = rhi::CullMode::None;
    return d;
}

ComposePass::ComposePass(rhi::Device& device, std::array<std::shared_ptr<rhi::Texture>, 2> pictures,
                         std::shared_ptr<rhi::Texture> hudTarget) {
    if (!hudTarget || !pictures[0] || !pictures[1])
        rhi::refuse(VARNEL_RHI_HERE, "compose: a picture or the HUD target is missing");
    const rhi::TextureDesc& hud = hudTarget->desc();
    if (hud.format != rhi::Format::RGBA8) rhi::refuse(VARNEL_RHI_HERE, "compose: the HUD target is not RGBA8");
    for (const auto& p : pictures) {
        if (p->desc().format != rhi::Format::RGBA16F) rhi::refuse(VARNEL_RHI_HERE, "compose: a picture is not RGBA16F");
        if (p->desc().width != hud.width || p->desc().height != hud.height)
            rhi::refuse(VARNEL_RHI_HERE, "compose: a picture and the HUD target differ in size");
    }
    pictures_ = std::move(pictures);
    hud_ = std::move(hudTarget);
    set_ = device.createDescriptorSet(3, "compose");
    set_->set(0, pictures_[0].get(), -1, false);
    set_->set(1, pictures_[1].get(), -1, false);
    set_->set(2, hud_.get(), -1, false);
    registerComposeKernels();
    pipeline_ = device.graphicsPipeline(makeFullscreenShader(composeLayout(), rhi::cpu::kernelCode("compose-ps")));
}

ComposePass::~ComposePass() = default;

Recorded ComposePass::record(rhi::CommandList& list, rhi::Texture& picture, rhi::Texture& target, std::uint32_t x,
                             std::uint32_t y, bool mirror) {
    std::uint32_t entry = 0;
    if (&picture == pictures_[0].get())
        entry = 0;
    else if (&picture == pictures_[1].get())
        entry = 1;
    else
        return Recorded::failure("compose: the picture is not one this pass was made with");
    const rhi::TextureDesc& t = target.desc();
    if (t.format != rhi::Format::RGBA8) return Recorded::failure("compose: the target is not RGBA8");
    const std::uint32_t w = hud_->desc().width, h = hud_->desc().height;
    if (std::uint64_t{t.width} < std::uint64_t{w} + x || std::uint64_t{t.height} < std::uint64_t{h} + y)
        return Recorded::failure("compose: the pictures are " + size(w, h) + " at " + std::to_string(x) + "," +
                                 std::to_string(y) + " and the target is " + size(t.width, t.height));
    list.beginScope("compose");
    list.use(picture, rhi::UseShaderRead, -1);
    list.use(*hud_, rhi::UseShaderRead, -1);
    list.use(target, rhi::UseRenderTarget, -1);
    rhi::Targets targets;
    targets.colour[0].texture = &target;
    list.setTargets(targets);
    list.setLayout(composeLayout());
    list.setPipeline(*pipeline_);
    list.setViewport(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), 0.0f,
                     1.0f);
    list.setScissor(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(x + w),
                    static_cast<std::int32_t>(y + h));
    const std::uint32_t words[4] = {set_->baseIndex(), entry + (mirror ? 256u : 0u), x, y};
    list.setConstants(0, words, 4, 0);
    list.draw(3, 0, 1, 0);
    list.endTargets();
    list.endScope();
    return Done{};
}

Recorded ComposePass::recordView(rhi::CommandList& list, rhi::Texture& picture, rhi::Texture& target) {
    const std::uint32_t w = hud_->desc().width, h = hud_->desc().height;
    if (target.desc().width != w || target.desc().height != h)
        return Recorded::failure("compose: the target is " + size(target.desc().width, target.desc().height) +
                                 " and the pictures are " + size(w, h));
    return record(list, picture, target, 0, 0, false);
}

} // namespace varnel::render
