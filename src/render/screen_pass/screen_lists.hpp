#pragma once
// The title's and the Now Loading wait's draw lists, built each picture from
// the flow screens' frames with the game's positions, colours, fades and
// tick phases, and the pictures they read, prepared once: the title's
// pictures with its two glow pictures and 64 grid masks, and the loading
// screen's picture. The small quad builders are shared with the cinematic's
// cards.

#include "assets/gs/transfer_log.hpp"
#include "assets/hud/screens.hpp"
#include "core/outcome.hpp"
#include "render/frame/screen_frames.hpp"
#include "render/screen_pass/screen_pass.hpp"
#include "render/targets/picture_upload.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varnel::render {

// Every position, s and t 0, q 1, colour (1, 1, 1, 1), no image, over,
// linear, clamped.
ScreenPrimitive newScreenPrimitive();

// A corner in screen units and texels.
struct QuadCorner {
    float x = 0.0f, y = 0.0f, u = 0.0f, v = 0.0f;
};

// The primitive's positions and texture coordinates for the rectangle from
// a to b (sorted in place) on a width x height picture, cut to the lines
// clipTop to clipBottom; false when nothing is left to draw.
bool makeTexturedQuad(ScreenPrimitive& primitive, QuadCorner& a, QuadCorner& b, float width, float height,
                      float clipTop, float clipBottom);
void setQuadColour(ScreenPrimitive& primitive, float r, float g, float b, float a);
void makeSolidQuad(ScreenPrimitive& primitive, float x0, float y0, float x1, float y1, float r, float g, float b,
                   float a, std::uint8_t blend);

// Where the game uploads a title picture and the picture's size.
struct TitlePictureKey {
    std::uint32_t block = 0;
    std::uint32_t paletteBlock = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct TitlePictures {
    std::vector<std::vector<std::uint8_t>> pixels;
    // One sheet per entry in entry order, then the 64 grid masks by phase:
    // the title pass's images.
    std::vector<RgbaView> sheets;
    std::vector<TitlePictureKey> keys;
    std::array<std::uint32_t, 2> glows{};
    std::uint32_t firstGridMask = 0;
};

struct LoadingPictures {
    std::vector<std::uint8_t> pixels;
    RgbaView sheet;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The keys and the two glow pictures' indices; fails "the title's pictures
// do not hold the two 16 x 16 colour pictures of the glows".
core::Outcome<std::array<std::uint32_t, 2>> findTitleGlows(std::span<const assets::TransferPicture> entries,
                                                           std::vector<TitlePictureKey>& keys);
core::Outcome<std::unique_ptr<TitlePictures>> loadTitlePictures(std::span<const assets::TransferPicture> entries);
std::unique_ptr<LoadingPictures> makeLoadingPictures(const assets::LoadingScreen& screen);

// The 64 x 64 mask bytes of the grid at phase 0 to 63, rows from the top.
std::array<std::uint8_t, 64 * 64> makeGridMask(std::uint32_t phase);

core::Outcome<ScreenDrawList> buildLoadingScreen(const view::LoadingFrame& frame, float width, float height);
core::Outcome<ScreenDrawList> buildTitleScreen(const view::TitleFrame& frame, std::span<const TitlePictureKey> keys,
                                               const std::array<std::uint32_t, 2>& glows, std::uint32_t firstGridMask);

void addTitleGlows(ScreenDrawList& list, const view::TitleFrame& frame, const std::array<std::uint32_t, 2>& glows);
core::Outcome<core::Done> addTitleSprites(ScreenDrawList& list, const view::TitleFrame& frame,
                                          std::span<const TitlePictureKey> keys);
void addScreenFade(ScreenDrawList& list, std::uint8_t level);

} // namespace varnel::render
