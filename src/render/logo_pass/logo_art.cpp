#include "render/logo_pass/logo_art.hpp"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

namespace varnel::render {

namespace {

using core::Done;

std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* format, ...) {
    char out[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, sizeof out, format, args);
    va_end(args);
    return out;
}

constexpr float kStreakSpread[3][2] = {{-24.0f, 8.0f}, {-8.0f, 24.0f}, {-16.0f, 16.0f}};

} // namespace

const std::array<LogoPiece, kLogoPieces> kLogoAtlasPieces = {{{384, 0, 64, 32},
                                                              {192, 0, 64, 32},
                                                              {256, 0, 64, 32},
                                                              {128, 0, 64, 32},
                                                              {0, 32, 64, 32},
                                                              {448, 0, 64, 32},
                                                              {64, 0, 64, 32},
                                                              {320, 0, 64, 32},
                                                              {0, 0, 64, 32},
                                                              {64, 32, 64, 32},
                                                              {128, 32, 160, 16}}};

core::Outcome<LogoAtlas> readLogoAtlas(std::span<const assets::LogoTexture> pictures) {
    using Result = core::Outcome<LogoAtlas>;
    LogoAtlas atlas{};
    for (std::size_t k = 0; k < kLogoPieces; ++k) {
        const LogoPiece& piece = kLogoAtlasPieces[k];
        bool found = false;
        for (std::size_t i = 0; i < pictures.size() && !found; ++i) {
            const assets::LogoTexture& p = pictures[i];
            if (p.chain != 3 || p.x != piece.x || p.y != piece.y) continue;
            if (p.picture.width != piece.width || p.picture.height != piece.height)
                return Result::failure(text("the logo's atlas image at (%u, %u) is %u x %u, and its piece is %u x %u",
                                            piece.x, piece.y, p.picture.width, p.picture.height, piece.width,
                                            piece.height));
            atlas[k] = static_cast<std::uint32_t>(i);
            found = true;
        }
        if (!found)
            return Result::failure(
                text("the logo's atlas has no image at (%u, %u) for piece %zu", piece.x, piece.y, k));
    }
    return atlas;
}

core::Outcome<LogoDrawSprite> readLogoSprite(const view::LogoSprite& sprite, const LogoAtlas& atlas) {
    using Result = core::Outcome<LogoDrawSprite>;
    if (sprite.piece >= kLogoPieces)
        return Result::failure(
            text("the logo's sprite names atlas piece %u, and the atlas has %zu", sprite.piece, kLogoPieces));
    const LogoPiece& piece = kLogoAtlasPieces[sprite.piece];
    LogoDrawSprite s;
    s.image = atlas[sprite.piece];
    s.x0 = static_cast<float>(static_cast<std::int16_t>(sprite.x));
    s.y0 = static_cast<float>(static_cast<std::int16_t>(sprite.y)) * 0.5f - 2.0f;
    s.x1 = s.x0 + static_cast<float>(piece.width);
    s.y1 = s.y0 + static_cast<float>(piece.height) * ((sprite.flags & 1u) != 0 ? 1.0f : 0.5f);
    s.s0 = 0.0f;
    s.t0 = 0.0f;
    s.s1 = 1.0f;
    s.t1 = 1.0f;
    s.r = static_cast<std::uint8_t>(sprite.colour);
    s.g = static_cast<std::uint8_t>(sprite.colour >> 8);
    s.b = static_cast<std::uint8_t>(sprite.colour >> 16);
    s.a = static_cast<std::uint8_t>(sprite.colour >> 24);
    s.additive = (sprite.flags & 2u) != 0 ? 1u : 0u;
    return s;
}

core::Outcome<LogoModel> readLogoModel(const assets::LogoFile& file, float focalLength, float verticalScale) {
    using Result = core::Outcome<LogoModel>;
    const auto& parts = file.model.parts;
    if (parts.size() != kLogoLetters)
        return Result::failure(
            text("the logo's model has %zu parts, and the pass draws %zu", parts.size(), kLogoLetters));
    LogoModel model;
    bool sphere = false;
    for (std::size_t i = 0; i < file.textures.size() && !sphere; ++i)
        if (file.textures[i].chain == 1) {
            model.spherePicture = static_cast<std::uint32_t>(i);
            sphere = true;
        }
    if (!sphere) return Result::failure("the logo file has no sphere picture (chain 1)");
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const assets::ModelPart& part = parts[p];
        const auto first = static_cast<std::uint32_t>(model.vertices.size());
        std::uint32_t environment = 0;
        for (int sweep = 0; sweep < 2; ++sweep) {
            for (const assets::PartDraw& block : part.draws) {
                const bool isEnvironment = block.blockType >= 6 && block.blockType <= 9;
                if (isEnvironment != (sweep == 0)) continue;
                if (std::uint64_t{block.firstIndex} + block.indexCount > part.indices.size())
                    return Result::failure(text("part %zu has a block whose triangles run past its index list", p));
                for (std::uint32_t k = 0; k < block.indexCount; ++k) {
                    const std::uint32_t index = part.indices[block.firstIndex + k];
                    if (index >= part.vertices.size())
                        return Result::failure(text("part %zu has a triangle with a vertex outside its mesh", p));
                    const assets::PartVertex& v = part.vertices[index];
                    model.vertices.push_back(ModelVertex{{v.position[0], v.position[1], v.position[2]},
                                                         {v.normal[0], v.normal[1], v.normal[2]}});
                }
            }
            if (sweep == 0) environment = static_cast<std::uint32_t>(model.vertices.size()) - first;
        }
        const auto count = static_cast<std::uint32_t>(model.vertices.size()) - first;
        if (count == 0) return Result::failure(text("part %zu of the logo's model has no triangle", p));
        model.parts[p] = {first, count, environment};
    }
    model.focalLength = focalLength;
    model.verticalScale = verticalScale;
    return model;
}

core::Outcome<std::unique_ptr<LogoArt>> loadLogoArt(const assets::LogoFile& file, float focalLength,
                                                    float verticalScale) {
    using Result = core::Outcome<std::unique_ptr<LogoArt>>;
    auto atlas = readLogoAtlas(file.textures);
    if (!atlas.ok) return Result::passOn(atlas);
    auto model = readLogoModel(file, focalLength, verticalScale);
    if (!model.ok) return Result::passOn(model);
    auto art = std::make_unique<LogoArt>();
    art->pixels.reserve(file.textures.size());
    for (const assets::LogoTexture& t : file.textures) art->pixels.push_back(t.picture.rgbaBytes());
    for (std::size_t i = 0; i < file.textures.size(); ++i)
        art->pictures.push_back({file.textures[i].picture.width, file.textures[i].picture.height, art->pixels[i]});
    art->model = std::move(model.value);
    art->atlas = atlas.value;
    return art;
}

core::Outcome<Done> tickLogo(const view::LogoFrame& frame, const LogoAtlas& atlas, LogoDraw& draw) {
    using Result = core::Outcome<Done>;
    draw.triangles.clear();
    draw.sprites.clear();
    draw.points.clear();
    draw.poses = {};
    draw.fade = 0.0f;
    draw.glow = 0;
    const auto addSprite = [&](const view::LogoSprite& sprite) -> Result {
        const auto s = readLogoSprite(sprite, atlas);
        if (!s.ok) return Result::passOn(s);
        draw.sprites.push_back(s.value);
        return Done{};
    };
    if (frame.kind == 1) {
        for (const view::LogoStreak& streak : frame.streaks) {
            if (streak.group >= frame.streakLevels.size())
                return Result::failure(text("a streak names group %u, and the frame has alphas for %zu", streak.group,
                                            frame.streakLevels.size()));
            const std::uint8_t alpha = frame.streakLevels[streak.group];
            if (alpha == 0) continue;
            for (const auto& d : kStreakSpread) {
                LogoTriangle t;
                t.x0 = streak.x0;
                t.y0 = streak.y0 * 0.5f;
                t.x1 = streak.x1;
                t.y1 = streak.y1 * 0.5f + d[0] * 0.0625f;
                t.x2 = streak.x1;
                t.y2 = streak.y1 * 0.5f + d[1] * 0.0625f;
                t.r = streak.kind;
                t.a = alpha;
                draw.triangles.push_back(t);
            }
        }
        for (std::size_t i = 0; i < kLogoLetters; ++i) {
            const view::LogoLetter& letter = frame.letters[i];
            if (letter.mode == 1) {
                draw.poses[i] = {1, letter.lift, letter.size, letter.drop};
                continue;
            }
            if (letter.spriteCount > letter.sprites.size())
                return Result::failure(text("part %zu has %u sprites, and a part holds %zu", i, letter.spriteCount,
                                            letter.sprites.size()));
            for (std::uint8_t k = 0; k < letter.spriteCount; ++k) {
                const auto added = addSprite(letter.sprites[k]);
                if (!added.ok) return added;
            }
        }
        draw.fade = static_cast<float>(frame.fade) * 0.0078125f;
        if (frame.fadeShown != 0) draw.glow = frame.lastLetterAlpha;
        if (frame.overlayShown != 0) {
            const auto added = addSprite(frame.overlay);
            if (!added.ok) return added;
        }
    } else if (frame.kind == 2 || frame.kind == 3) {
        for (const view::LogoPoint& p : frame.points)
            draw.points.push_back({p.x, p.y * 0.5f, p.kind, 0, 0, 128, frame.level});
        if (frame.overlayShown != 0) {
            const auto added = addSprite(frame.overlay);
            if (!added.ok) return added;
        }
    }
    if (draw.triangles.size() > kLogoTriangles || draw.sprites.size() > kLogoSprites ||
        draw.points.size() > kLogoPoints)
        return Result::failure(
            text("the logo's tick has %zu triangles, %zu sprites and %zu points, over what a draw holds",
                 draw.triangles.size(), draw.sprites.size(), draw.points.size()));
    return Done{};
}

core::Outcome<LogoDraw> tickLogo(const view::LogoFrame& frame, const LogoAtlas& atlas) {
    LogoDraw draw;
    const auto done = tickLogo(frame, atlas, draw);
    if (!done.ok) return core::Outcome<LogoDraw>::passOn(done);
    return draw;
}

} // namespace varnel::render
