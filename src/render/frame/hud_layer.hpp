#pragma once
// The 2D draw list of a picture: quads and triangles in the units of the
// console's 640 x 448 screen (the width grows with wider outputs), drawn by
// the HUD pass in the order the layer fixes. The records are copied as they
// are into the pass's buffers, so their layouts are fixed.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnel::render {

// `picture` values: no picture, the two pictures only the menus' recorder
// binds, and sheet n of the HUD art as kSheetPicture + n (the top bit set).
inline constexpr std::int32_t kNoPicture = -1;
inline constexpr std::int32_t kBoundPicture0 = -3;
inline constexpr std::int32_t kBoundPicture1 = -2;
inline constexpr std::uint32_t kSheetPicture = 0x80000000u;
inline std::int32_t sheetPicture(std::int32_t n) {
    return static_cast<std::int32_t>(kSheetPicture + static_cast<std::uint32_t>(n));
}

// `blend` values, one HUD pass pipeline each.
enum HudBlend : std::uint8_t {
    kBlendOpaque = 0,
    kBlendAlpha = 1, // the builders' default
    kBlendAlphaAdd = 2,
    kBlendScale = 3,
    kBlendAdd = 4,
};

// A triangle with this `quadsBefore` is drawn after every quad.
inline constexpr std::uint32_t kAfterAllQuads = 0xFFFFFFFFu;

inline constexpr std::size_t kLayerQuads = 8192;
inline constexpr std::size_t kLayerTriangles = 16384;

struct HudQuad {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    float uLeft = 0.0f;
    float vTop = 0.0f;
    float uRight = 1.0f;
    float vBottom = 1.0f;
    float angle = 0.0f; // radians about the pivot
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    std::int32_t picture = kNoPicture;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // 1.0 is full; above brightens
    std::uint8_t blend = kBlendAlpha;
    std::uint8_t filter = 0;         // 1: the nearest texel (every quad that samples an art picture)
    std::uint8_t alphaTest = 0;      // 1: texels below alphaReference are dropped
    std::uint8_t alphaReference = 0; // the reference of the alpha test
};
static_assert(sizeof(HudQuad) == 68, "the HUD pass copies quads as 68-byte records");

struct HudTriangle {
    float positions[6] = {}; // x, y of the three corners
    float colours[12] = {};  // RGBA of each corner
    std::uint8_t blend = kBlendAlpha;
    std::uint8_t filter = 0;
    std::uint8_t spare[2] = {};
    std::int32_t picture = kNoPicture;
    float uvs[6] = {};                          // u, v of the three corners
    std::uint32_t quadsBefore = kAfterAllQuads; // quads drawn before this triangle
};
static_assert(sizeof(HudTriangle) == 108, "the HUD pass copies triangles as 108-byte records");

// A triangle as it is default-made, to append copies of: made in place, its
// zeroed arrays become a string store that is slow to start for 108 bytes.
extern const HudTriangle kBlankTriangle;

struct HudLayer {
    float width = 640.0f; // screen units; the height is always 448 lines
    std::vector<HudQuad> quads;
    std::vector<HudTriangle> triangles;

    // Empties the lists and keeps their storage.
    void clear(float newWidth) {
        width = newWidth;
        quads.clear();
        triangles.clear();
    }
    // At most 8,192 quads and 16,384 triangles.
    bool fits() const;
    // Along the triangles `quadsBefore` never goes back (read unsigned, so
    // "after every quad" is the largest) and names no quad the layer lacks.
    bool trianglesInOrder() const;
    // Some quad or triangle reads one of the menus' bound pictures.
    bool namesBoundPicture() const;
};

// Copies the width and, unless the two are one layer, the lists.
void copyHudLayer(HudLayer& destination, const HudLayer& source);

// The layer's digest (FNV-1a 64 from the offset basis, fed field by field):
// tag 7, the width, the quad count and each quad's sixteen words, blend and
// filter bytes (and its alpha test and reference when the test is on), the
// triangle count and each triangle's eighteen words, two bytes, picture, six
// texture coordinates and quadsBefore.
std::uint64_t hashHudLayer(const HudLayer& layer);

} // namespace varnel::render
