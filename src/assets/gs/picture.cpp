/*
 * Converts decoded pictures to colour words or RGBA bytes, tells whether one has translucent
 * texels, and cuts rectangles out of indexed ones. Crops and comparisons go through a view: a
 * picture holding part of a texture, where that part starts, and the texture's full size, with
 * coordinates counted in the full texture. A coordinate beyond the full size is an ordinary case,
 * while one inside it that was not read breaks a contract.
 */
#include "assets/gs/picture.hpp"

#include "core/contract.hpp"
#include "core/outcome.hpp"

#include <algorithm>

namespace varnel::assets {
namespace {

constexpr const char* kOutsideRead = "a texel outside the part of the texture that was read";

bool insideView(const PictureView& view, std::int64_t tx, std::int64_t ty) {
    const std::int64_t px = tx - view.x, py = ty - view.y;
    return px >= 0 && py >= 0 && px < view.picture->width && py < view.picture->height;
}

// Callers check insideView first, as nothing here tests the range. Rows are as wide as the part
// that was read: with a part 32 wide starting at (16, 8), texel (20, 10) is index 2 * 32 + 4 = 68.
std::uint8_t indexAt(const PictureView& view, std::int64_t tx, std::int64_t ty) {
    const std::size_t k = static_cast<std::size_t>((ty - view.y) * view.picture->width + (tx - view.x));
    return view.picture->indices[k];
}

// The view points into the read it is given, so the read has to outlive it.
PictureView viewOf(const ReadPicture& read) {
    return PictureView{&read.picture, static_cast<std::int32_t>(read.x), static_cast<std::int32_t>(read.y),
                       static_cast<std::int32_t>(read.fullWidth), static_cast<std::int32_t>(read.fullHeight)};
}

} // namespace

std::uint32_t widenAlpha(std::uint32_t colour) {
    const std::uint32_t a = colour >> 24;
    // Alpha 64 gives 64 * 255 >> 7 = 127. Without the clamp 129 would give 256, whose only set bit
    // the shift by 24 pushes out of the word, leaving alpha 0.
    const std::uint32_t wide = a >= 128 ? 255 : (a * 255) >> 7;
    return (colour & 0x00FFFFFFu) | wide << 24;
}

std::vector<std::uint32_t> Picture::texels() const {
    if (!indexed) return pixels;
    std::vector<std::uint32_t> out(indices.size());
    for (std::size_t k = 0; k < indices.size(); ++k) out[k] = palette[indices[k]];
    return out;
}

std::vector<std::uint8_t> Picture::rgbaBytes() const {
    const std::size_t count = indexed ? indices.size() : pixels.size();
    std::vector<std::uint8_t> out(count * 4);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t c = widenAlpha(indexed ? palette[indices[k]] : pixels[k]);
        out[k * 4 + 0] = static_cast<std::uint8_t>(c);
        out[k * 4 + 1] = static_cast<std::uint8_t>(c >> 8);
        out[k * 4 + 2] = static_cast<std::uint8_t>(c >> 16);
        out[k * 4 + 3] = static_cast<std::uint8_t>(c >> 24);
    }
    return out;
}

bool Picture::hasTranslucency() const {
    if (indexed) {
        // Marks the entries that texels use, so a low alpha in an unused palette slot does not
        // count.
        bool used[256] = {};
        for (std::uint8_t i : indices) used[i] = true;
        for (std::size_t e = 0; e < 256; ++e)
            if (used[e] && (palette[e] >> 24) < 128) return true;
        return false;
    }
    for (std::uint32_t p : pixels)
        if ((p >> 24) < 128) return true;
    return false;
}

RgbaSheet appendRgba(const Picture& picture) { return RgbaSheet{picture.width, picture.height, picture.rgbaBytes()}; }

Picture cropPicture(const PictureView& view, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (!view.picture->indexed) core::contractViolated("cropPicture: the source is an indexed picture");
    Picture out;
    out.indexed = true;
    out.width = static_cast<std::uint32_t>(std::max(width, 0));
    out.height = static_cast<std::uint32_t>(std::max(height, 0));
    out.palette = view.picture->palette;
    out.indices.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (std::uint32_t i = 0; i < out.height; ++i) {
        for (std::uint32_t k = 0; k < out.width; ++k) {
            const std::int64_t tx = static_cast<std::int64_t>(x) + k, ty = static_cast<std::int64_t>(y) + i;
            // This test comes before the contract check, so a cut-out hanging over the texture's
            // edge keeps index 0 there, whatever part was read.
            if (tx < 0 || ty < 0 || tx >= view.fullWidth || ty >= view.fullHeight) continue;
            if (!insideView(view, tx, ty)) core::contractViolated(kOutsideRead);
            out.indices[static_cast<std::size_t>(i) * out.width + k] = indexAt(view, tx, ty);
        }
    }
    return out;
}

Picture cropWhole(const Picture& picture, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    // Part and full size are equal here, so a texel is either held or outside the texture, and the
    // check for unread texels cannot fire.
    const PictureView view{&picture, 0, 0, static_cast<std::int32_t>(picture.width),
                           static_cast<std::int32_t>(picture.height)};
    return cropPicture(view, x, y, width, height);
}

Picture cropRead(const ReadPicture& read, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return cropPicture(viewOf(read), x, y, width, height);
}

bool ReadPicture::sameAs(const ReadPicture& other, const TextureRecord& record) const {
    const Picture& a = picture;
    const Picture& b = other.picture;
    if (!a.indexed || !b.indexed || fullWidth != other.fullWidth || fullHeight != other.fullHeight ||
        a.width != b.width || a.height != b.height || a.palette != b.palette)
        return false;
    // An empty rectangle has no texels to differ, so matching sizes and palettes are enough.
    if (record.width <= 0 || record.height <= 0) return true;
    const PictureView va = viewOf(*this), vb = viewOf(other);
    for (std::int64_t i = record.y; i < record.y + record.height; ++i) {
        for (std::int64_t j = record.x; j < record.x + record.width; ++j) {
            // Unlike a crop, a comparison that reaches past the full size gives false instead of
            // treating the texel as 0.
            if (j < 0 || i < 0 || j >= fullWidth || i >= fullHeight) return false;
            if (!insideView(va, j, i) || !insideView(vb, j, i)) core::contractViolated(kOutsideRead);
            if (indexAt(va, j, i) != indexAt(vb, j, i)) return false;
        }
    }
    return true;
}

} // namespace varnel::assets
