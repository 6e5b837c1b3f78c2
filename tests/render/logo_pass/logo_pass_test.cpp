// The logo pass: the field's records, its refusals, the two pictures that
// take turns, showing a field again, and a drawn field on the CPU device.

#include "assets/hud/logo.hpp"
#include "render/logo_pass/logo_pass.hpp"
#include "render/pass_fixtures.hpp"
#include "support/pipeline_blends.hpp"
#include "support/recording_device.hpp"
#include "support/screen_art_builders.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace varnel::render {
namespace {

using fixtures::makeTexture;

std::unique_ptr<LogoArt> discArt() {
    auto file = assets::readLogoPack(varnel::test::screens::screenArtLogoFile());
    EXPECT_TRUE(file.ok) << file.error;
    auto art = loadLogoArt(file.value, 512.0f, 1.0f);
    EXPECT_TRUE(art.ok) << art.error;
    return std::move(art.value);
}

float floatAt(const LogoPrims& p, std::size_t prim, std::size_t word) {
    float f;
    std::memcpy(&f, p.records.data() + prim * kLogoPrimBytes + 4 * word, 4);
    return f;
}

std::int32_t intAt(const LogoPrims& p, std::size_t prim, std::size_t word) {
    std::int32_t v;
    std::memcpy(&v, p.records.data() + prim * kLogoPrimBytes + 4 * word, 4);
    return v;
}

TEST(LogoPrimitives, OrderRunsAndRefusals) {
    LogoDraw d;
    d.sprites.push_back({4, 0, 0, 64, 32, 0, 0, 1, 1, 128, 64, 0, 128, 1});
    d.points.push_back({10.6f, 20.2f, 255, 0, 0, 64, 51});
    d.triangles.push_back({0, 0, 10, 0, 0, 10, 255, 0, 0, 128});
    LogoPrims out;
    ASSERT_TRUE(convertLogoDraw(d, 5, out).ok);
    ASSERT_EQ(out.records.size(), 3 * kLogoPrimBytes); // no fade rectangle at fade 0
    EXPECT_EQ(intAt(out, 0, 14), 6);                   // sprite slot: image + 2
    EXPECT_EQ(floatAt(out, 0, 8), 1.0f);
    EXPECT_EQ(floatAt(out, 0, 9), 0.5f);
    EXPECT_EQ(floatAt(out, 1, 0), 10.0f); // a point: a 1 x 1 rectangle at its floor
    EXPECT_EQ(floatAt(out, 1, 3), 21.0f);
    EXPECT_EQ(floatAt(out, 1, 8), 0.2f);  // 255/255 x 51/255
    EXPECT_EQ(floatAt(out, 1, 11), 0.5f); // 64/128
    EXPECT_EQ(intAt(out, 1, 14), -1);
    EXPECT_EQ(intAt(out, 2, 13), 1); // a triangle
    EXPECT_EQ(floatAt(out, 2, 5), 10.0f);
    EXPECT_EQ(floatAt(out, 2, 6), 1.0f);
    ASSERT_EQ(out.runs.size(), 3u); // add, over, add
    EXPECT_EQ(out.runs[0].blend, 1u);
    EXPECT_EQ(out.runs[1].blend, 0u);
    EXPECT_EQ(out.runs[2].first, 2u);

    d.fade = 1.0f;
    ASSERT_TRUE(convertLogoDraw(d, 5, out).ok);
    ASSERT_EQ(out.records.size(), 4 * kLogoPrimBytes);
    EXPECT_EQ(floatAt(out, 2, 2), 640.0f); // after the points, before the triangles
    EXPECT_EQ(floatAt(out, 2, 3), 224.0f);
    EXPECT_EQ(floatAt(out, 2, 11), 1.0f);

    d.sprites[0].image = 5;
    EXPECT_EQ(convertLogoDraw(d, 5, out).error, "sprite 0 names image 5, and there are 5");
    d.sprites[0].image = 4;
    d.triangles.resize(12289);
    EXPECT_EQ(convertLogoDraw(d, 5, out).error,
              "12289 triangles, 1 sprites and 1 points are more than the 12288, 256 and 4096 a field holds");
}

TEST(LogoPass, ConstructionRefusals) {
    const auto art = discArt();
    varnel::test::RecordingDevice device;
    const auto refusal = [&](const LogoArt& a, std::uint32_t frames) {
        try {
            LogoPass pass(device, a, frames);
        } catch (const rhi::Error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_THAT(refusal(*art, 0), ::testing::HasSubstr("logo pass: no frame in flight"));
    LogoArt ambient = *art;
    ambient.model.ambient = 0.3f;
    EXPECT_THAT(refusal(ambient, 2),
                ::testing::HasSubstr("logo pass: the model's ambient colour is not a whole weight"));
    LogoArt sphere = *art;
    sphere.model.spherePicture = static_cast<std::uint32_t>(art->pictures.size());
    EXPECT_THAT(refusal(sphere, 2),
                ::testing::HasSubstr("logo pass: the model's sphere picture is not one of the images"));
    LogoArt part = *art;
    part.model.parts[3].environmentCount = part.model.parts[3].count + 1;
    EXPECT_THAT(refusal(part, 2), ::testing::HasSubstr("logo pass: a part of the model lies outside its vertices"));
}

TEST(LogoPass, FieldsTakeTurnsAndShowingDoesNotAdvanceTheRing) {
    const auto art = discArt();
    varnel::test::RecordingDevice device;
    LogoPass pass(device, *art, 2);
    auto output = makeTexture(device, rhi::Format::RGBA8, 640, 448, rhi::UseRenderTarget, "output");
    view::LogoFrame frame;
    frame.kind = 1;
    frame.fadeShown = 1;
    frame.lastLetterAlpha = 0; // no glow

    // The first show draws a field; a second shows it again.
    device.log.clear();
    ASSERT_TRUE(pass.show(frame, *output, rhi::UseCopySource).ok);
    EXPECT_EQ(pass.ring().count(), 1u);
    EXPECT_EQ(pass.current(), 1u);
    const std::size_t draws = device.calls("list.draw").size();
    ASSERT_TRUE(pass.show(frame, *output, rhi::UseCopySource).ok);
    EXPECT_EQ(pass.ring().count(), 1u);
    EXPECT_EQ(pass.current(), 1u);
    EXPECT_EQ(device.calls("list.draw").size(), draws + 1); // one resolve
    EXPECT_TRUE(device.calls("list.draw 3 0 1 0").size() >= 2);

    // Two more fields: back at 0; a glow of 300 draws (as 255) reading the
    // other picture.
    frame.lastLetterAlpha = 255;
    ASSERT_TRUE(pass.draw(frame, *output, rhi::UseCopySource).ok);
    EXPECT_EQ(pass.current(), 0u);
    ASSERT_TRUE(pass.draw(frame, *output, rhi::UseCopySource).ok);
    EXPECT_EQ(pass.current(), 1u);
    EXPECT_EQ(pass.ring().count(), 3u);

    auto wrong = makeTexture(device, rhi::Format::RGBA16F, 640, 448, rhi::UseRenderTarget, "wrong");
    EXPECT_EQ(pass.draw(frame, *wrong, rhi::UseCopySource).error, "logo pass: the output is not RGBA8");
    EXPECT_EQ(pass.show(frame, *wrong, rhi::UseCopySource).error, "logo pass: the output is not RGBA8");
    EXPECT_EQ(pass.ring().count(), 3u);
    frame.streaks = {{0, 0, 1, 1, 0, 9}};
    EXPECT_EQ(pass.draw(frame, *output, rhi::UseCopySource).error,
              "the logo's draw: a streak names group 9, and the frame has alphas for 6");

    // New pictures after they are dropped: the next show draws.
    pass.dropPictures();
    EXPECT_FALSE(pass.drawn());
    frame.streaks.clear();
    ASSERT_TRUE(pass.show(frame, *output, rhi::UseCopySource).ok);
    EXPECT_EQ(pass.ring().count(), 4u);
}

TEST(LogoPass, AFieldOnTheCpuDeviceShowsTheLettersTheirBaseAndTheFade) {
    const auto art = discArt();
    auto device = fixtures::cpuDevice();
    LogoPass pass(*device, *art, 2);
    auto output =
        makeTexture(*device, rhi::Format::RGBA8, 640, 448, rhi::UseRenderTarget | rhi::UseCopySource, "output");
    view::LogoFrame frame;
    frame.kind = 1;
    for (std::size_t i = 0; i < 5; ++i) frame.letters[i] = {1, 0.0f, 4.0f, 0.0f, {}, 0};
    ASSERT_TRUE(pass.draw(frame, *output, rhi::UseCopySource).ok);
    const auto lit = fixtures::readBytes(*device, *output);
    // The middle letter (R) covers the screen's centre column near its top
    // row of cells; lit there by the sphere, black beside the letters.
    std::uint64_t litPixels = 0;
    for (std::size_t i = 0; i < lit.size(); i += 4) litPixels += lit[i + 2] > 40 ? 1 : 0;
    EXPECT_GT(litPixels, 2000u);
    EXPECT_EQ(lit[(200 * 640 + 20) * 4 + 2], 0);
    // A whole fade covers the field.
    frame.fade = 128;
    ASSERT_TRUE(pass.draw(frame, *output, rhi::UseCopySource).ok);
    const auto faded = fixtures::readBytes(*device, *output);
    for (std::size_t i = 0; i < faded.size(); i += 4) ASSERT_EQ(faded[i + 2], 0) << i / 4;
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
}

// The field's two pipelines (over, then add), the glow's and the model's
// against their table.
TEST(LogoPass, PipelinesBlendAndTestDepthAsTheirTableSays) {
    const auto art = discArt();
    varnel::test::RecordingDevice device;
    LogoPass pass(device, *art, 2);
    using F = rhi::BlendFactor;
    constexpr auto add = rhi::BlendOp::Add;
    EXPECT_EQ(varnel::test::blendMismatches(
                  device,
                  {
                      {"logo-vs", "logo-ps", 1, F::SrcAlpha, F::InvSrcAlpha, F::One, F::Zero, add, 0xF},
                      {"logo-vs", "logo-ps", 1, F::SrcAlpha, F::One, F::One, F::Zero, add, 0xF},
                      varnel::test::blendOff("logo-glow-vs", "logo-glow-ps"),
                      varnel::test::blendOff("logo-model-vs", "logo-model-base-ps"),
                      {"logo-model-vs", "logo-model-environment-ps", 1, F::One, F::One, F::One, F::Zero, add, 0xF},
                      // The scaling of the logo's picture onto the output.
                      varnel::test::blendOff("picture-resolve-vs", "picture-resolve-ps"),
                  }),
              "");
    int fields = 0;
    for (const auto& d : device.pipelines) fields += std::strcmp(d.ps.name, "logo-ps") == 0 ? 1 : 0;
    EXPECT_EQ(fields, 2) << "one field pipeline for each of the two blends";
    for (const auto& d : device.pipelines) {
        EXPECT_EQ(d.colourFormats[0], rhi::Format::RGBA8) << d.ps.name << ": one RGBA8 target";
        EXPECT_EQ(d.colourFormats[1], rhi::Format::None) << d.ps.name;
        if (std::strcmp(d.ps.name, "picture-resolve-ps") == 0) {
            EXPECT_EQ(d.depthFormat, rhi::Format::None) << "the resolve has no depth";
            continue;
        }
        EXPECT_EQ(d.depthFormat, rhi::Format::D32) << d.ps.name;
        const bool model = std::strncmp(d.ps.name, "logo-model", 10) == 0;
        EXPECT_EQ(d.depthTest, model ? 1 : 0) << d.ps.name;
        EXPECT_EQ(d.depthWrite, std::strcmp(d.ps.name, "logo-model-base-ps") == 0 ? 1 : 0) << d.ps.name;
        if (model) {
            EXPECT_EQ(d.depthCompare, rhi::CompareOp::GreaterEqual) << d.ps.name;
        }
    }
}

} // namespace
} // namespace varnel::render
