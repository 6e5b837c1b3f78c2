/*
 * Draws a frame's 2D layer in two passes: its quads and triangles go into an intermediate picture
 * sized by a whole scale of the layer's units, and that picture is then resolved onto the target.
 * The public record calls all end in recordLayer, which checks the layer, writes its records into
 * the slot's upload buffers and then fills the command list. A frame slot owns its two buffers and
 * its intermediate picture, and slot numbers wrap around the slot count. To save pixels, the
 * resolve is cut to boxes around what the layer reaches; a HudTargetState carries the last boxes
 * to the next call, so that stale parts are overwritten without clearing the target.
 */
#include "render/hud_pass/hud_pass.hpp"

#include "render/targets/picture_resolve.hpp"
#include "render/targets/picture_upload.hpp"
#include "rhi/error.hpp"
#include "rhi/shader.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;
using hud::kBoundLimit;

// One static description serves both passes, and pipeline descriptions hold its address. The five
// constants are the words recordLayer fills; buffer 0 holds the quads and buffer 1 the triangles.
const rhi::LayoutDesc& hudLayout() {
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "hud";
        d.count = 3;
        d.inputAssembler = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 5, 7};
        d.entries[1] = {rhi::LayoutEntryKind::ReadBuffer, 0, 0, 7};
        d.entries[2] = {rhi::LayoutEntryKind::ReadBuffer, 1, 0, 7};
        return d;
    }();
    return layout;
}

// The blending of one kind within the layer's picture. Apart from opaque and alpha, the kinds
// leave the alpha already there as it is, so adding or scaling light does not change how much the
// layer covers.
rhi::TargetBlend blendOf(std::uint8_t kind) {
    using F = rhi::BlendFactor;
    rhi::TargetBlend b;
    b.writeMask = 0xF;
    if (kind == kBlendOpaque) return b;
    b.enable = 1;
    b.srcAlpha = F::Zero;
    b.dstAlpha = F::One;
    switch (kind) {
        case kBlendAlpha:
            b.srcColour = F::SrcAlpha;
            b.dstColour = F::InvSrcAlpha;
            // Alpha gathers as coverage: half over half gives 0.5 + 0.5 * 0.5 = 0.75. Over the
            // cleared picture the colour comes out already multiplied by it, which is what the
            // over resolve expects.
            b.srcAlpha = F::One;
            b.dstAlpha = F::InvSrcAlpha;
            break;
        case kBlendAlphaAdd:
            b.srcColour = F::SrcAlpha;
            b.dstColour = F::One;
            break;
        case kBlendScale:
            // Source times target is counted twice, so the result is 2 * source * target: a source
            // of 0.5 leaves the target unchanged and 1.0 doubles it.
            b.srcColour = F::DstColour;
            b.dstColour = F::SrcColour;
            break;
        default: // add
            b.srcColour = F::One;
            b.dstColour = F::One;
            break;
    }
    return b;
}

std::shared_ptr<rhi::Pipeline> hudPipeline(rhi::Device& device, const char* vs, const char* ps,
                                           const rhi::TargetBlend& blend) {
    rhi::GraphicsPipelineDesc d;
    d.layout = &hudLayout();
    d.vs = rhi::shaderByName(vs);
    d.ps = rhi::shaderByName(ps);
    d.colourFormats[0] = rhi::Format::RGBA8;
    d.blend[0] = blend;
    // Quads may have a negative width or height, which turns their winding round, so neither side
    // is culled.
    d.cull = rhi::CullMode::None;
    return device.graphicsPipeline(d);
}

// A buffer the processor writes through its mapping and the shaders read. The constructor makes
// one of each kind per frame slot, so that writing one slot's records leaves those of the other
// slots alone.
std::shared_ptr<rhi::Buffer> recordBuffer(rhi::Device& device, std::uint64_t bytes, const char* name) {
    rhi::BufferDesc d;
    d.size = bytes;
    d.memory = rhi::MemoryKind::Upload;
    d.usage = rhi::UseShaderRead;
    d.initialUse = rhi::UseShaderRead;
    d.name = name;
    return device.createBuffer(d, nullptr, 0);
}

// Both overloads copy four bytes as they are. The argument must be exactly a float or an int32: an
// unsigned or a double is ambiguous between them.
void put(std::uint8_t* at, float v) { std::memcpy(at, &v, 4); }
void put(std::uint8_t* at, std::int32_t v) { std::memcpy(at, &v, 4); }

std::string layerWidthText(float width) {
    // Even the largest float fits: 39 digits, the point, six decimals and a sign make 47
    // characters.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(width));
    return text;
}

} // namespace

// Moves both ends of a span to whole units, a half going down: x 10.5 becomes 10. The end is
// rounded from x + w and not from w, so neighbours that share an edge still share it afterwards.
void snapQuadRect(float& x, float& w) {
    const float a = std::ceil(x - 0.5f);
    float e = std::ceil(x + w - 0.5f);
    // A thin span would vanish when both ends round alike, so it keeps one unit in its own
    // direction: x 10.6 and w 0.3 give 11 and 11, which becomes x 11, w 1. A width of exactly zero
    // stays zero.
    if (e == a && w != 0.0f) e = w > 0.0f ? a + 1.0f : a - 1.0f;
    x = a;
    w = e - a;
}

// Rounds up so that a fractional layer width keeps its last partial column: scale 2 and width
// 853.25 give 1707.
std::uint32_t layerPictureWidth(std::uint32_t scale, float layerWidth) {
    return static_cast<std::uint32_t>(std::ceil(static_cast<float>(scale) * layerWidth));
}

// The part of the target that a rectangle in layer units can touch once resolved, or an empty box
// when it lies outside. The fit must agree with the resolve shaders', since pixels outside the
// boxes are not drawn.
ResolveBox layerBox(float left, float top, float right, float bottom, std::uint32_t width, std::uint32_t height,
                    float layerWidth) {
    // The resolve's fit: layer units to target rows and columns.
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    // The picture height at which the layer would fill the target's width. For a 640 wide layer on
    // 1280 x 1024 that is 960, leaving bars of 32 rows above and below.
    float hp = W * 480.0f / layerWidth;
    // A picture that comes within 1/256 of the target's height, or would exceed it, takes the full
    // height. On 1920 x 1080 the 640 wide layer asks for 1440, so it gets 1080 and is 1440 wide
    // with 240 columns free at each side.
    if (!(H * 0.99609375f > hp)) hp = H;
    float wp = hp / 480.0f * layerWidth;
    // A gap narrower than one layer unit is closed by stretching to the full width.
    if (wp < W && W - wp < hp / 480.0f) wp = W;
    // Rows and columns scale differently: the layer's 448 rows are spread over the picture height,
    // while that height counts as 480 units when the width is worked out.
    const float l = hp / 448.0f, bar = (H - hp) * 0.5f;
    const float c = wp / layerWidth, side = (W - wp) * 0.5f;
    // The margin of two layer units and two target pixels errs on the large side: a box too big
    // costs some pixels, one too small cuts off the layer's edge.
    const float y0 = std::clamp(std::floor((top - 2.0f) * l + bar) - 2.0f, 0.0f, H);
    const float y1 = std::clamp(std::ceil((bottom + 2.0f) * l + bar) + 2.0f, 0.0f, H);
    const float x0 = std::clamp(std::floor((left - 2.0f) * c + side) - 2.0f, 0.0f, W);
    const float x1 = std::clamp(std::ceil((right + 2.0f) * c + side) + 2.0f, 0.0f, W);
    if (!(y1 > y0) || !(x1 > x0)) return {};
    // Whole batches of the resolve's pixels: their columns' covers are kept.
    constexpr std::uint32_t kBatch = hud::kResolveBatch;
    // The left edge goes down and the right edge up to a whole batch, but not past the target.
    // Were a batch 16 pixels, columns 233 to 250 would become 224 to 256.
    const auto first = static_cast<std::uint32_t>(x0) / kBatch * kBatch;
    const auto end = static_cast<std::uint32_t>(x1);
    return {first, static_cast<std::uint32_t>(y0), std::min(width, (end + kBatch - 1) / kBatch * kBatch),
            static_cast<std::uint32_t>(y1)};
}

// Covers what the layer reaches with a few boxes that do not overlap, which matters because the
// over resolve would blend a shared pixel twice. No value means that a corner is not a number or
// the boxes ran out, and the caller then resolves the whole target; an empty layer gives zero
// boxes.
std::optional<ResolveBoxes> planResolveBoxes(const HudLayer& layer, std::uint32_t width, std::uint32_t height) {
    // The target as a grid of at most 64 x 64 tiles, a tile whole batches of
    // the resolve's pixels wide; a bit per tile the layer reaches.
    constexpr std::uint32_t kGrid = 64, kBatch = hud::kResolveBatch;
    const std::uint32_t tileWidth = std::max(kBatch, (width + kGrid * kBatch - 1) / (kGrid * kBatch) * kBatch);
    // Rounding up keeps the rows within the 64 entries of reached: a height of 1080 gives tiles of
    // 17 rows, and 64 of them.
    const std::uint32_t tileHeight = std::max(16u, (height + kGrid - 1) / kGrid);
    std::uint64_t reached[kGrid] = {};
    // Marks the tiles under one shape's bounding box. False means the shape cannot be bounded; a
    // shape wholly off the target marks nothing and still counts as a success.
    const auto add = [&](const float* xs, const float* ys, std::uint32_t corners) {
        float left = xs[0], right = xs[0], top = ys[0], bottom = ys[0];
        for (std::uint32_t i = 0; i < corners; ++i) {
            // The min and max below would silently pass over a NaN and leave a box that looks
            // valid.
            if (std::isnan(xs[i]) || std::isnan(ys[i])) return false;
            left = std::min(left, xs[i]);
            right = std::max(right, xs[i]);
            top = std::min(top, ys[i]);
            bottom = std::max(bottom, ys[i]);
        }
        const ResolveBox box = layerBox(left, top, right, bottom, width, height, layer.width);
        if (box.x1 <= box.x0 || box.y1 <= box.y0) return true;
        const std::uint32_t c0 = box.x0 / tileWidth, c1 = (box.x1 + tileWidth - 1) / tileWidth;
        // One bit per column from c0 up to c1: columns 2 to 4 give 0b111 shifted by 2. All 64
        // columns need their own case, since shifting a 64-bit value by 64 is undefined.
        const std::uint64_t columns = (c1 - c0 == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (c1 - c0)) - 1) << c0;
        for (std::uint32_t r = box.y0 / tileHeight; r * tileHeight < box.y1; ++r) reached[r] |= columns;
        return true;
    };
    for (const HudQuad& q : layer.quads) {
        float xs[4], ys[4];
        for (std::uint32_t i = 0; i < 4; ++i) {
            // Bit 0 of i picks the left or right side, bit 1 the top or bottom.
            const float cx = static_cast<float>(i & 1u), cy = static_cast<float>(i >> 1);
            if (q.angle == 0.0f) {
                // recordLayer snaps these edges afterwards, which moves them outwards by at most
                // 1.5 units; layerBox's margin of two units takes that in.
                xs[i] = q.x + cx * q.w;
                ys[i] = q.y + cy * q.h;
                continue;
            }
            // The quad's vertex kernel's corner.
            const float px = cx * q.w + (q.x - q.pivotX), py = cy * q.h + (q.y - q.pivotY);
            const float c = std::cos(q.angle), s = std::sin(q.angle);
            xs[i] = c * px - s * py + q.pivotX;
            ys[i] = s * px + c * py + q.pivotY;
        }
        if (!add(xs, ys, 4)) return std::nullopt;
    }
    for (const HudTriangle& t : layer.triangles) {
        const float xs[3] = {t.positions[0], t.positions[2], t.positions[4]};
        const float ys[3] = {t.positions[1], t.positions[3], t.positions[5]};
        if (!add(xs, ys, 3)) return std::nullopt;
    }
    // Each row's runs of reached tiles; a run the row above had too makes
    // that box taller.
    ResolveBoxes out;
    for (std::uint32_t r = 0; r * tileHeight < height; ++r) {
        const std::uint32_t y0 = r * tileHeight, y1 = std::min(height, y0 + tileHeight);
        std::uint64_t bits = reached[r];
        while (bits != 0) {
            // The lowest set bit starts the run and the ones above it give its length: bits 0b0110
            // give c0 1 and run 2, so tiles 1 and 2. The run is then cleared, with a run up to bit
            // 63 handled apart to avoid a shift by 64.
            const auto c0 = static_cast<std::uint32_t>(std::countr_zero(bits));
            const auto run = static_cast<std::uint32_t>(std::countr_one(bits >> c0));
            bits = c0 + run >= 64 ? 0 : bits & ~(((std::uint64_t{1} << run) - 1) << c0);
            const std::uint32_t x0 = c0 * tileWidth, x1 = std::min(width, (c0 + run) * tileWidth);
            bool taller = false;
            for (std::uint32_t i = 0; i < out.count && !taller; ++i) {
                ResolveBox& b = out.boxes[i];
                // Just a box with the same columns that ends where this row begins can grow; the
                // result then stays a rectangle and overlaps no other box.
                taller = b.x0 == x0 && b.x1 == x1 && b.y1 == y0;
                if (taller) b.y1 = y1;
            }
            if (taller) continue;
            if (out.count == kResolveBoxLimit) return std::nullopt;
            out.boxes[out.count++] = {x0, y0, x1, y1};
        }
    }
    return out;
}

// The area of the previous boxes that no current box covers, again as boxes without overlap. No
// value means the pieces exceed the limit, and recordLayer then clears the target instead.
std::optional<ResolveBoxes> boxesLeftOut(const ResolveBoxes& previous, const ResolveBoxes& current) {
    ResolveBoxes out;
    for (std::uint32_t i = 0; i < previous.count; ++i) {
        // The pieces of box i not yet covered, cut down by each current box
        // in turn: above, below, left and right of the overlap.
        std::array<ResolveBox, kResolveBoxLimit> pieces{};
        std::uint32_t n = 0;
        pieces[n++] = previous.boxes[i];
        for (std::uint32_t c = 0; c < current.count; ++c) {
            const ResolveBox& cut = current.boxes[c];
            std::array<ResolveBox, kResolveBoxLimit> kept{};
            std::uint32_t k = 0;
            for (std::uint32_t p = 0; p < n; ++p) {
                const ResolveBox& b = pieces[p];
                const std::uint32_t x0 = std::max(b.x0, cut.x0), x1 = std::min(b.x1, cut.x1);
                const std::uint32_t y0 = std::max(b.y0, cut.y0), y1 = std::min(b.y1, cut.y1);
                const bool overlap = x0 < x1 && y0 < y1;
                // An overlapped piece splits into at most four: full-width strips above and below,
                // and left and right parts of the overlapped rows. Cutting rows 40 to 60 out of a
                // 100 x 100 box leaves rows 0 to 40 and 60 to 100, the side parts being empty. A
                // piece without overlap passes through whole.
                const ResolveBox parts[4] = {
                    overlap ? ResolveBox{b.x0, b.y0, b.x1, y0} : b,
                    overlap ? ResolveBox{b.x0, y1, b.x1, b.y1} : ResolveBox{},
                    overlap ? ResolveBox{b.x0, y0, x0, y1} : ResolveBox{},
                    overlap ? ResolveBox{x1, y0, b.x1, y1} : ResolveBox{},
                };
                for (const ResolveBox& part : parts) {
                    if (part.x1 <= part.x0 || part.y1 <= part.y0) continue;
                    if (k == kResolveBoxLimit) return std::nullopt;
                    kept[k++] = part;
                }
            }
            pieces = kept;
            n = k;
        }
        for (std::uint32_t p = 0; p < n; ++p) {
            if (out.count == kResolveBoxLimit) return std::nullopt;
            out.boxes[out.count++] = pieces[p];
        }
    }
    return out;
}

// Uploads the pictures and enters them in one descriptor set in the order given. That order is the
// contract: a sheet reference in a quad or triangle is a position in this list.
std::unique_ptr<HudSheets> makeHudSheets(rhi::Device& device, std::span<const assets::RgbaSheet> pictures) {
    std::vector<RgbaView> views;
    views.reserve(pictures.size());
    for (const assets::RgbaSheet& p : pictures) views.push_back({p.width, p.height, p.rgba.data(), p.rgba.size()});
    auto sheets = std::make_unique<HudSheets>();
    sheets->device = &device;
    sheets->sheets = uploadPicturesNow(device, views, "hud sheet");
    // The set has at least one entry, even when there are no pictures.
    sheets->set =
        device.createDescriptorSet(std::max<std::uint32_t>(static_cast<std::uint32_t>(views.size()), 1), "hud sheets");
    for (std::size_t i = 0; i < sheets->sheets.size(); ++i)
        sheets->set->set(static_cast<std::uint32_t>(i), sheets->sheets[i].get(), -1, false);
    return sheets;
}

// Updates the texture at its place in the list, so the descriptor set and the references to the
// sheet stay as they are.
void HudSheets::replace(std::uint32_t index, const assets::RgbaSheet& sheet) const {
    if (index >= sheets.size()) rhi::refuse(VARNEL_RHI_HERE, "HudSheets::replace: no such sheet");
    updatePicture(*device, *sheets[index], {sheet.width, sheet.height, sheet.rgba.data(), sheet.rgba.size()});
}

// Hands the textures and the set to the device with the given fence value. The struct keeps its
// own pointers, so it must not be drawn with afterwards.
void HudSheets::retire(std::uint64_t fence) const {
    for (const auto& t : sheets) device->retire(t, fence);
    if (set) device->retire(set, fence);
}

// The format is the one recordLayer accepts, and the target can also be read by a later pass.
std::shared_ptr<rhi::Texture> makeHudTarget(rhi::Device& device, std::uint32_t width, std::uint32_t height) {
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = width;
    d.height = height;
    d.mips = 1;
    d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
    d.name = "hud";
    return device.createTexture(d);
}

HudPass::HudPass(rhi::Device& device, std::shared_ptr<const HudSheets> sheets, std::uint32_t frameSlots)
    : device_(device), sheets_(std::move(sheets)) {
    // The slot count is the divisor that wraps slot numbers, so zero cannot be allowed.
    if (frameSlots == 0) rhi::refuse(VARNEL_RHI_HERE, "hud pass: no frame in flight");
    resolve_ = hudPipeline(device, "hud-vs-resolve", "hud-ps-resolve-lean", rhi::TargetBlend{});
    rhi::TargetBlend over;
    over.enable = 1;
    over.srcColour = rhi::BlendFactor::One;
    // The picture's colour already carries its alpha, so it is added unscaled and just the target
    // is dimmed. The target's own alpha is left alone, both by the factors and by the write mask.
    over.dstColour = rhi::BlendFactor::InvSrcAlpha;
    over.srcAlpha = rhi::BlendFactor::Zero;
    over.dstAlpha = rhi::BlendFactor::One;
    over.writeMask = 0x7;
    resolveOver_ = hudPipeline(device, "hud-vs-resolve", "hud-ps-resolve-over", over);
    // Both tables are indexed by blend kind and must keep the order of blendOf's kinds. Kinds 1
    // and 2 share a shader and differ in their blend factors alone.
    static const char* const quadShaders[5] = {"hud-ps-opaque", "hud-ps", "hud-ps", "hud-ps-scale", "hud-ps-add"};
    static const char* const triangleShaders[5] = {"hud-ps-triangle-opaque", "hud-ps-triangle", "hud-ps-triangle",
                                                   "hud-ps-triangle-scale", "hud-ps-triangle-add"};
    for (std::uint8_t kind = 0; kind < 5; ++kind) {
        quadPipelines_[kind] = hudPipeline(device, "hud-vs", quadShaders[kind], blendOf(kind));
        trianglePipelines_[kind] = hudPipeline(device, "hud-vs-triangle", triangleShaders[kind], blendOf(kind));
    }
    for (std::uint32_t s = 0; s < frameSlots; ++s) {
        quadBuffers_.push_back(recordBuffer(device, std::uint64_t{kLayerQuads} * kHudQuadBytes, "hud quads"));
        triangleBuffers_.push_back(
            recordBuffer(device, std::uint64_t{kLayerTriangles} * kHudTriangleBytes, "hud triangles"));
    }
    layers_.resize(frameSlots);
}

HudPass::~HudPass() = default;

void HudPass::setSheets(std::shared_ptr<const HudSheets> sheets) {
    if (!sheets) rhi::refuse(VARNEL_RHI_HERE, "hud pass: no sheets");
    sheets_ = std::move(sheets);
}

void HudPass::releaseLayers() {
    for (LayerPicture& l : layers_) {
        if (l.picture) device_.retire(std::move(l.picture), device_.signal());
        if (l.set) device_.retire(std::move(l.set), device_.signal());
        // The stored scale and width go too, since recordLayer compares them to decide whether a
        // picture can be used again.
        l = LayerPicture{};
    }
}

// Null when the slot has no picture, as after releaseLayers. Slots wrap here as in recordLayer:
// with 3 slots, slot 7 is slot 1.
const rhi::Texture* HudPass::layerPicture(std::uint32_t slot) const {
    return layers_[slot % layers_.size()].picture.get();
}

Recorded HudPass::record(rhi::CommandList& list, rhi::Texture& target, const HudLayer& layer, std::uint32_t slot,
                         std::span<const std::uint32_t> bound) {
    return recordLayer(list, target, layer, slot, bound, false, false, nullptr);
}

// The state belongs to this one target. Nothing else may draw to the target between two calls with
// it, and the lists must run in the order they were recorded, or the kept pixels will not be the
// zeros the state promises.
Recorded HudPass::record(rhi::CommandList& list, rhi::Texture& target, const HudLayer& layer, std::uint32_t slot,
                         HudTargetState& state, std::span<const std::uint32_t> bound) {
    return recordLayer(list, target, layer, slot, bound, false, false, &state);
}

// Blends the layer over what the output holds, or over opaque black when clearBlack is set. It
// needs no state, since nothing is erased.
Recorded HudPass::recordOver(rhi::CommandList& list, rhi::Texture& output, const HudLayer& layer, std::uint32_t slot,
                             bool clearBlack, std::span<const std::uint32_t> bound) {
    return recordLayer(list, output, layer, slot, bound, true, clearBlack, nullptr);
}

// Every failure is returned before the first command, so a refused layer leaves the list and the
// state untouched.
Recorded HudPass::recordLayer(rhi::CommandList& list, rhi::Texture& target, const HudLayer& layer, std::uint32_t slot,
                              std::span<const std::uint32_t> bound, bool over, bool clearBlack, HudTargetState* state) {
    if (bound.size() > kBoundLimit) return Recorded::failure("hud pass: more bound pictures than the layer can name");
    if (!layer.fits())
        return Recorded::failure("hud pass: " + std::to_string(layer.quads.size()) + " quads and " +
                                 std::to_string(layer.triangles.size()) + " triangles are more than the " +
                                 std::to_string(kLayerQuads) + " and " + std::to_string(kLayerTriangles) +
                                 " the buffers hold");
    if (target.desc().format != rhi::Format::RGBA8) return Recorded::failure("hud pass: the target is not RGBA8");
    if (!layer.trianglesInOrder())
        return Recorded::failure("hud pass: the layer's triangles are out of order among its quads (a quadsBefore "
                                 "that goes back or names quads the layer lacks)");
    const std::uint32_t base = sheets_ && sheets_->set ? sheets_->set->baseIndex() : 0;
    const std::size_t sheetCount = sheets_ ? sheets_->sheets.size() : 0;
    // The shaders' index of a picture reference, or false when refused.
    const auto mapped = [&](std::int32_t picture, std::int32_t& out) {
        if (picture == kNoPicture) {
            out = -1;
            return true;
        }
        if (picture == kBoundPicture0 || picture == kBoundPicture1) {
            const std::size_t which = picture == kBoundPicture0 ? 0 : 1;
            if (which >= bound.size()) return false;
            // Bound pictures come as absolute descriptor indices, while the shaders get base in
            // their constants and sheet numbers count from it. The difference puts both on one
            // footing: base 100 and bound 140 give 40.
            out = static_cast<std::int32_t>(bound[which] - base);
            return true;
        }
        const auto bits = static_cast<std::uint32_t>(picture);
        // A sheet reference is the kSheetPicture bit plus the sheet's position, which must lie
        // within the list.
        if ((bits & kSheetPicture) == 0 || (bits & ~kSheetPicture) >= sheetCount) return false;
        out = static_cast<std::int32_t>(bits & ~kSheetPicture);
        return true;
    };
    // All references are checked before a record is written, which is why the writing loops below
    // can ignore what mapped returns.
    std::int32_t index = 0;
    for (std::size_t i = 0; i < layer.quads.size(); ++i)
        if (!mapped(layer.quads[i].picture, index))
            return Recorded::failure("hud pass: quad " + std::to_string(i) + " names a texture the pass does not hold");
    for (std::size_t i = 0; i < layer.triangles.size(); ++i)
        if (!mapped(layer.triangles[i].picture, index))
            return Recorded::failure("hud pass: triangle " + std::to_string(i) +
                                     " names a texture the pass does not hold");

    const std::uint32_t s = slot % static_cast<std::uint32_t>(layers_.size());
    std::uint8_t* quads = quadBuffers_[s]->mapped();
    for (std::size_t i = 0; i < layer.quads.size(); ++i) {
        const HudQuad& q = layer.quads[i];
        std::uint8_t* at = quads + i * kHudQuadBytes;
        float x = q.x, y = q.y, w = q.w, h = q.h;
        // A rotated quad's edges do not follow the pixel grid, so it keeps its exact rectangle.
        if (q.angle == 0.0f) {
            snapQuadRect(x, w);
            snapQuadRect(y, h);
        }
        // The record's first 44 bytes. The picture index follows at 44, the colour at 48, the
        // filter at 64 and the alpha reference at 68, and two zero words fill it up to 80 bytes.
        // The offsets must match what the shaders read.
        const float head[11] = {x, y, w, h, q.uLeft, q.vTop, q.uRight, q.vBottom, q.angle, q.pivotX, q.pivotY};
        std::memcpy(at, head, sizeof head);
        (void)mapped(q.picture, index);
        put(at + 44, index);
        std::memcpy(at + 48, q.colour, 16);
        put(at + 64, static_cast<std::int32_t>(q.filter == 1 ? 1 : 0));
        // A negative reference marks the alpha test as off.
        put(at + 68, q.alphaTest == 1 ? static_cast<float>(q.alphaReference) : -1.0f);
        put(at + 72, 0.0f);
        put(at + 76, 0.0f);
    }
    std::uint8_t* triangles = triangleBuffers_[s]->mapped();
    for (std::size_t i = 0; i < layer.triangles.size(); ++i) {
        const HudTriangle& t = layer.triangles[i];
        std::uint8_t* at = triangles + i * kHudTriangleBytes;
        // Three corners: positions in bytes 0 to 23, colours of four floats from 24, texture
        // coordinates from 72. With the index, the filter and two zero words the record comes to
        // 112 bytes.
        std::memcpy(at, t.positions, 24);
        std::memcpy(at + 24, t.colours, 48);
        std::memcpy(at + 72, t.uvs, 24);
        (void)mapped(t.picture, index);
        put(at + 96, index);
        put(at + 100, static_cast<std::int32_t>(t.filter == 1 ? 1 : 0));
        put(at + 104, 0.0f);
        put(at + 108, 0.0f);
    }

    const float L = layer.width;
    // Written as a negated range so that a NaN width fails as well.
    if (!(L >= 640.0f && L <= 3200.0f))
        return Recorded::failure("hud pass: the layer's width " + layerWidthText(L) + " is outside 640 to 3200");
    const rhi::TextureDesc& td = target.desc();
    const std::uint32_t scale = layerScale(td.width, td.height, L);
    const std::uint32_t pictureWidth = layerPictureWidth(scale, L);
    if (pictureWidth > kLayerPictureWidthLimit)
        return Recorded::failure("hud pass: the layer's picture would be " + std::to_string(pictureWidth) +
                                 " wide, over " + std::to_string(kLayerPictureWidthLimit));
    LayerPicture& lp = layers_[s];
    // The slot's picture is kept from call to call and remade when its size changes. The old one
    // is retired and not dropped at once, because earlier work may still read it.
    if (lp.scale != scale || lp.width != pictureWidth) {
        if (lp.picture) device_.retire(std::move(lp.picture), device_.signal());
        if (lp.set) device_.retire(std::move(lp.set), device_.signal());
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = pictureWidth;
        d.height = scale * 448u;
        d.mips = 1;
        d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
        d.name = "hud layer";
        lp.picture = device_.createTexture(d);
        lp.set = device_.createDescriptorSet(1, "hud layer");
        lp.set->set(0, lp.picture.get(), -1, false);
        lp.scale = scale;
        lp.width = pictureWidth;
    }

    list.beginScope("hud");
    // The layer into its picture, triangles interleaved among the quads.
    rhi::Texture& picture = *lp.picture;
    const std::uint32_t ph = scale * 448u;
    list.use(picture, rhi::UseRenderTarget, -1);
    list.useBuffer(*quadBuffers_[s], rhi::UseShaderRead);
    list.useBuffer(*triangleBuffers_[s], rhi::UseShaderRead);
    rhi::Targets targets;
    targets.colour[0].texture = &picture;
    // The picture starts from zeros, so places the layer does not draw have no coverage.
    targets.colour[0].load = 1;
    list.setTargets(targets);
    list.setLayout(hudLayout());
    list.setViewport(0.0f, 0.0f, static_cast<float>(pictureWidth), static_cast<float>(ph), 0.0f, 1.0f);
    list.setScissor(0, 0, static_cast<std::int32_t>(pictureWidth), static_cast<std::int32_t>(ph));
    list.setBuffer(0, quadBuffers_[s].get(), 0, 0);
    list.setBuffer(1, triangleBuffers_[s].get(), 0, 0);
    float pw = static_cast<float>(pictureWidth), phf = static_cast<float>(ph);
    // The shaders' constants: the sheets' first descriptor, the picture's width and height, the
    // batch's first record and the layer's width, floats being passed as their bits.
    std::uint32_t words[5] = {base, 0, 0, 0, 0};
    std::memcpy(&words[1], &pw, 4);
    std::memcpy(&words[2], &phf, 4);
    std::memcpy(&words[4], &L, 4);
    const std::size_t n = layer.quads.size(), m = layer.triangles.size();
    // How many quads come before triangle t, held to the number there are.
    const auto before = [&](std::size_t t) { return std::min<std::size_t>(n, layer.triangles[t].quadsBefore); };
    std::size_t q = 0, t = 0;
    // Merges the two lists in drawing order. With 5 quads and triangles whose quadsBefore are 2, 2
    // and 5, it draws quads 0 and 1, triangles 0 and 1, quads 2 to 4, then triangle 2. A round
    // takes at least one triangle or finishes the quads, so the loop ends.
    while (q < n || t < m) {
        const std::size_t stop = t < m ? before(t) : n;
        // Neighbours with the same blend go out as one instanced draw. Equal blends further apart
        // are not gathered, since that would change what lies on top.
        for (std::size_t a = q; a < stop;) {
            std::size_t e = a + 1;
            while (e < stop && layer.quads[e].blend == layer.quads[a].blend) ++e;
            list.setPipeline(*quadPipelines_[std::min<std::uint8_t>(layer.quads[a].blend, 4)]);
            // The draw counts its instances from zero, so the batch's first record reaches the
            // shader through this constant.
            words[3] = static_cast<std::uint32_t>(a);
            list.setConstants(0, words, 5, 0);
            list.draw(6, 0, static_cast<std::uint32_t>(e - a), 0);
            a = e;
        }
        std::size_t end = t;
        while (end < m && before(end) == stop) ++end;
        for (std::size_t a = t; a < end;) {
            std::size_t e = a + 1;
            while (e < end && layer.triangles[e].blend == layer.triangles[a].blend) ++e;
            // Kinds above 4 use the last pipeline, as for the quads.
            list.setPipeline(*trianglePipelines_[std::min<std::uint8_t>(layer.triangles[a].blend, 4)]);
            words[3] = static_cast<std::uint32_t>(a);
            list.setConstants(0, words, 5, 0);
            list.draw(3, 0, static_cast<std::uint32_t>(e - a), 0);
            a = e;
        }
        q = stop;
        t = end;
    }
    list.endTargets();

    // The picture onto the target. Where the target's zeros are known, only
    // this layer's boxes and the last one's it leaves out are resolved: the
    // latter give zeros, as a clear would.
    const std::optional<ResolveBoxes> boxes = planResolveBoxes(layer, td.width, td.height);
    std::optional<ResolveBoxes> leftOut;
    // Without a known state, or when the pieces run out, leftOut stays empty and the target is
    // cleared below.
    if (state != nullptr && state->known && boxes) leftOut = boxesLeftOut(state->boxes, *boxes);
    list.use(picture, rhi::UseShaderRead, -1);
    list.use(target, rhi::UseRenderTarget, -1);
    if (over && clearBlack) {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        list.clearColour(target, black);
    }
    rhi::Targets onto;
    onto.colour[0].texture = &target;
    // 0 keeps the target's contents and 1 clears them. Keeping is right when blending over, and
    // when the stale parts are about to be overwritten with zeros.
    onto.colour[0].load = over || leftOut ? 0 : 1;
    list.setTargets(onto);
    list.setLayout(hudLayout());
    const auto tw = static_cast<std::int32_t>(td.width), th = static_cast<std::int32_t>(td.height);
    // The viewport spans the whole target for every box, so the picture lands in the same place
    // however the scissor cuts it.
    list.setViewport(0.0f, 0.0f, static_cast<float>(td.width), static_cast<float>(td.height), 0.0f, 1.0f);
    list.setPipeline(over ? *resolveOver_ : *resolve_);
    const float W = static_cast<float>(td.width), H = static_cast<float>(td.height);
    // The same five words with the layer picture's descriptor and the target's size; the record
    // index is not needed here and stays zero.
    std::uint32_t resolveWords[5] = {lp.set->baseIndex(), 0, 0, 0, 0};
    std::memcpy(&resolveWords[1], &W, 4);
    std::memcpy(&resolveWords[2], &H, 4);
    std::memcpy(&resolveWords[4], &L, 4);
    list.setConstants(0, resolveWords, 5, 0);
    // Draws the same three vertices for each box and lets the scissor limit them to it.
    const auto resolveIn = [&](const ResolveBoxes& in) {
        for (std::uint32_t i = 0; i < in.count; ++i) {
            const ResolveBox& box = in.boxes[i];
            list.setScissor(static_cast<std::int32_t>(box.x0), static_cast<std::int32_t>(box.y0),
                            static_cast<std::int32_t>(box.x1), static_cast<std::int32_t>(box.y1));
            list.draw(3, 0, 1, 0);
        }
    };
    if (boxes) {
        resolveIn(*boxes);
        // Outside the current boxes the picture holds no coverage, so this writes zeros over what
        // the last layer left there.
        if (leftOut) resolveIn(*leftOut);
        list.setScissor(0, 0, tw, th);
    } else {
        list.setScissor(0, 0, tw, th);
        list.draw(3, 0, 1, 0);
    }
    if (state != nullptr) {
        // Without boxes the next call cannot tell which pixels are zero, so known turns false and
        // that call clears the target.
        state->known = boxes.has_value();
        state->boxes = boxes ? *boxes : ResolveBoxes{};
    }
    list.endTargets();
    list.endScope();
    return Done{};
}

} // namespace varnel::render
