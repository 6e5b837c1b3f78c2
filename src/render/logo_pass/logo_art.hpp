#pragma once
// The logo's art, prepared once from the logo file (its pictures as RGBA,
// the five letter models, the sprite atlas), and each tick's draw made from
// the logo screen's frame: the streaks' triangles, the letters' poses, the
// atlas sprites, the points, the fade and the glow, in the logo's field
// coordinates (640 across, 224 field lines down).

#include "assets/hud/logo.hpp"
#include "core/outcome.hpp"
#include "render/frame/screen_frames.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varnel::render {

inline constexpr std::size_t kLogoTriangles = 12288;
inline constexpr std::size_t kLogoSprites = 256;
inline constexpr std::size_t kLogoPoints = 4096;
inline constexpr std::size_t kLogoPieces = 11;
inline constexpr std::size_t kLogoLetters = 5;

struct LogoTriangle {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct LogoPose {
    std::uint8_t visible = 0;
    float lift = 0, size = 0, drop = 0;
};

struct LogoDrawSprite {
    std::uint32_t image = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    std::uint32_t additive = 0;
};

struct LogoDrawPoint {
    float x = 0, y = 0;
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    std::uint8_t brightness = 0;
};

struct LogoDraw {
    std::vector<LogoTriangle> triangles;
    std::array<LogoPose, kLogoLetters> poses{};
    std::vector<LogoDrawSprite> sprites;
    std::vector<LogoDrawPoint> points;
    float fade = 0.0f;
    std::uint32_t glow = 0;
};

// A piece of the logo's graphics memory the sprites read.
struct LogoPiece {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
};
extern const std::array<LogoPiece, kLogoPieces> kLogoAtlasPieces;

using LogoAtlas = std::array<std::uint32_t, kLogoPieces>;

struct ModelVertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
};
static_assert(sizeof(ModelVertex) == 24, "the model buffer's stride is 24 bytes");

struct LogoPart {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t environmentCount = 0;
};

struct LogoModel {
    std::vector<ModelVertex> vertices;
    std::array<LogoPart, kLogoLetters> parts{};
    std::uint32_t spherePicture = 0;
    float focalLength = 0.0f;
    float verticalScale = 0.0f;
    float depthOffset = -108.0f;
    float ambient = 0.25f;
};

struct LogoPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> bytes;
};

struct LogoArt {
    std::vector<std::vector<std::uint8_t>> pixels;
    std::vector<LogoPicture> pictures; // the logo file's picture order
    LogoModel model;
    LogoAtlas atlas{};
};

core::Outcome<LogoAtlas> readLogoAtlas(std::span<const assets::LogoTexture> pictures);
core::Outcome<LogoDrawSprite> readLogoSprite(const view::LogoSprite& sprite, const LogoAtlas& atlas);
core::Outcome<LogoModel> readLogoModel(const assets::LogoFile& file, float focalLength, float verticalScale);
core::Outcome<std::unique_ptr<LogoArt>> loadLogoArt(const assets::LogoFile& file, float focalLength,
                                                    float verticalScale);
// Fills `draw` (its storage reused) from the tick's frame.
core::Outcome<core::Done> tickLogo(const view::LogoFrame& frame, const LogoAtlas& atlas, LogoDraw& draw);
core::Outcome<LogoDraw> tickLogo(const view::LogoFrame& frame, const LogoAtlas& atlas);

} // namespace varnel::render
