// Scene targets and their check, picture upload, layerScale and the
// picture-resolve filter, in pixels on the CPU reference device.
#include "render/targets/picture_resolve.hpp"
#include "render/targets/picture_upload.hpp"
#include "render/targets/scene_targets.hpp"

#include "../pass_fixtures.hpp"
#include "support/recording_device.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace varnel::render {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::vector<std::uint8_t> sheetBytes(std::uint32_t w, std::uint32_t h, std::uint8_t seed) {
    std::vector<std::uint8_t> b(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

RgbaView view(const std::vector<std::uint8_t>& bytes, std::uint32_t w, std::uint32_t h) {
    return {w, h, bytes.data(), bytes.size()};
}

std::string uploadRaised(const auto& call) {
    try {
        call();
    } catch (const rhi::Error& e) {
        EXPECT_EQ(e.hr, rhi::kFail);
        return e.what();
    }
    return "nothing raised";
}

TEST(LayerScale, FollowsTheUsedHeight) {
    struct Case {
        std::uint32_t w, h, scale;
    };
    const Case cases[] = {{1920, 1080, 3}, {3840, 2160, 5}, {640, 448, 1},  {1280, 720, 2},
                          {0, 0, 1},       {1440, 1081, 3}, {1000, 1080, 2}};
    for (const Case& c : cases) EXPECT_EQ(layerScale(c.w, c.h, 640.0f), c.scale) << c.w << " x " << c.h;
    EXPECT_EQ(pictureScale(1920, 1080), 3u);
    // A wider layer leaves less height: 1920 units at 1920 x 1080 use 480 lines.
    EXPECT_EQ(layerScale(1920, 1080, 1920.0f), 2u);
    EXPECT_EQ(layerScale(1920, 1080, 0.0f), 3u);
    const rhi::TextureDesc d = pictureTargetDesc(2, "screen picture");
    EXPECT_EQ(d.width, 1280u);
    EXPECT_EQ(d.height, 896u);
    EXPECT_EQ(d.format, rhi::Format::RGBA8);
    EXPECT_EQ(d.usage, rhi::UseRenderTarget | rhi::UseShaderRead);
}

TEST(SceneTargets, AreMadeAsTheTableSaysAndCheckedInOrder) {
    auto device = fixtures::cpuDevice();
    SceneTargets t = makeSceneTargets(*device, 6, 4);
    EXPECT_EQ(t.check(), nullptr);
    EXPECT_STREQ(t.colour->desc().name, "scene colour");
    EXPECT_EQ(t.colour->desc().clearColour[3], 1.0f);
    EXPECT_EQ(t.depth->desc().clearStencil, 128);
    EXPECT_EQ(t.depth->desc().format, rhi::Format::D32S8);
    EXPECT_EQ(t.motion->desc().initialUse, 0u);

    const auto wrong = [&](rhi::Format f) {
        return fixtures::makeTexture(*device, f, 6, 4, rhi::UseShaderRead, "wrong");
    };
    SceneTargets bad = t;
    bad.colour = wrong(rhi::Format::RGBA8);
    bad.motion = nullptr;
    bad.depth = nullptr;
    EXPECT_STREQ(bad.check(), "the scene colour is not RGBA16F of the targets' size");
    bad.colour = nullptr;
    EXPECT_STREQ(bad.check(), "the scene colour is missing");
    bad = t;
    bad.height = 5;
    EXPECT_STREQ(bad.check(), "the scene colour is not RGBA16F of the targets' size");
    bad = t;
    bad.motion = nullptr;
    EXPECT_STREQ(bad.check(), "the motion vectors are missing");
    bad.motion = wrong(rhi::Format::RGBA16F);
    EXPECT_STREQ(bad.check(), "the motion vectors are not RG16F of the targets' size");
    bad = t;
    bad.reactive = wrong(rhi::Format::RGBA8);
    EXPECT_STREQ(bad.check(), "the reactive mask is not R8 of the targets' size");
    bad = t;
    bad.depth = nullptr;
    EXPECT_STREQ(bad.check(), "the scene depth is missing");
    bad.depth = wrong(rhi::Format::R32F);
    EXPECT_STREQ(bad.check(), "the scene depth is not D32S8 of the targets' size");
    EXPECT_THAT(uploadRaised([&] { requireSoundTargets(bad); }), StartsWith("the scene depth is not D32S8"));
}

TEST(PictureUpload, CopiesEverySheetInOneSubmission) {
    auto device = fixtures::cpuDevice();
    const auto a = sheetBytes(3, 2, 1), b = sheetBytes(130, 5, 9);
    const RgbaView sheets[] = {view(a, 3, 2), view(b, 130, 5)};
    PictureUpload upload = uploadPictures(*device, sheets, "hud sheet");
    ASSERT_EQ(upload.footprints.size(), 2u);
    EXPECT_EQ(upload.footprints[1].offset % 512, 0u);
    EXPECT_GT(upload.footprints[1].offset, upload.footprints[0].offset);
    PictureUpload moved = std::move(upload);
    EXPECT_EQ(upload.device, nullptr);
    const auto textures = moved.finish(true);
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(moved.device, nullptr);
    EXPECT_STREQ(textures[1]->desc().name, "hud sheet");
    EXPECT_EQ(fixtures::readBytes(*device, *textures[0]), a);
    EXPECT_EQ(fixtures::readBytes(*device, *textures[1]), b);

    // updatePicture replaces the whole picture; a sheet one pixel narrow is refused.
    const auto c = sheetBytes(3, 2, 77);
    updatePicture(*device, *textures[0], view(c, 3, 2));
    EXPECT_EQ(fixtures::readBytes(*device, *textures[0]), c);
    const auto narrow = sheetBytes(2, 2, 5);
    EXPECT_THAT(uploadRaised([&] { updatePicture(*device, *textures[0], view(narrow, 2, 2)); }),
                StartsWith("updatePicture: the picture is not RGBA8 of the texture's size"));
    EXPECT_EQ(fixtures::readBytes(*device, *textures[0]), c);
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
}

// A sheet copied into the upload buffer 1 to 63 bytes past where it lies
// modulo 4,096 takes core::copyBytes' slow way: the sheet goes a placement
// further on instead. Sources at every 16 bytes of a page, each upload's
// sheets whole in the buffer, apart, and copied right.
TEST(PictureUpload, PlacesSheetsWhereTheirCopiesRunAtFullSpeed) {
    auto device = fixtures::cpuDevice();
    const auto pattern = sheetBytes(64, 64, 5), small = sheetBytes(3, 2, 1);
    std::vector<std::uint8_t> backing(pattern.size() + 4096);
    for (std::size_t shift = 0; shift < 4096; shift += 16) {
        std::uint8_t* at = backing.data() + shift;
        std::copy(pattern.begin(), pattern.end(), at);
        const RgbaView sheets[] = {view(small, 3, 2), {64, 64, at, pattern.size()}, {64, 64, at, pattern.size()}};
        PictureUpload upload = uploadPictures(*device, sheets, "hud sheet");
        ASSERT_EQ(upload.footprints.size(), 3u);
        const std::uint8_t* mapped = upload.staging->mapped();
        for (std::size_t i = 1; i < 3; ++i) {
            const rhi::CopyLayout& f = upload.footprints[i];
            const std::uintptr_t gap =
                (reinterpret_cast<std::uintptr_t>(mapped + f.offset) - reinterpret_cast<std::uintptr_t>(at)) & 4095u;
            EXPECT_TRUE(gap == 0 || gap >= 64) << "shift " << shift << " sheet " << i << " gap " << gap;
            EXPECT_EQ(f.offset % 512, 0u);
            EXPECT_GE(f.offset, upload.footprints[i - 1].offset + upload.footprints[i - 1].bytes);
        }
        EXPECT_LE(upload.footprints[2].offset + upload.footprints[2].bytes, upload.staging->desc().size);
        const auto textures = upload.finish(true);
        ASSERT_EQ(textures.size(), 3u);
        EXPECT_EQ(fixtures::readBytes(*device, *textures[0]), small);
        EXPECT_EQ(fixtures::readBytes(*device, *textures[1]), pattern) << "shift " << shift;
        EXPECT_EQ(fixtures::readBytes(*device, *textures[2]), pattern) << "shift " << shift;
    }
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
}

TEST(PictureUpload, RefusesAMalformedSheetByIndexBeforeMakingAnything) {
    ::varnel::test::RecordingDevice device;
    const auto good = sheetBytes(4, 4, 0), tall = sheetBytes(2, 3, 0);
    std::vector<std::uint8_t> extra = good;
    extra.push_back(0);
    struct Case {
        RgbaView bad;
        const char* index;
    };
    const Case cases[] = {
        {{0, 10, good.data(), 0}, "hud sheet 3 is not RGBA8 of its size"},
        {view(extra, 4, 4), "hud sheet 3 is not RGBA8 of its size"},
        {{4, 4, good.data(), good.size() - 1}, "hud sheet 3 is not RGBA8 of its size"},
        {{2, 2, tall.data(), tall.size()}, "hud sheet 3 is not RGBA8 of its size"},
    };
    for (const Case& c : cases) {
        device.log.clear();
        const RgbaView sheets[] = {view(good, 4, 4), view(good, 4, 4), view(tall, 2, 3), c.bad};
        EXPECT_THAT(uploadRaised([&] { (void)uploadPictures(device, sheets, "hud sheet"); }), StartsWith(c.index));
        EXPECT_TRUE(device.calls("createBuffer").empty());
        EXPECT_TRUE(device.calls("createTexture").empty());
    }
    // No sheets: an empty upload that touches no device when finished.
    PictureUpload none = uploadPictures(device, {}, "logo image");
    device.log.clear();
    EXPECT_TRUE(none.finish(true).empty());
    EXPECT_TRUE(device.log.empty());
}

TEST(PictureUpload, DiscardRetiresAtFenceZero) {
    ::varnel::test::RecordingDevice device;
    const auto a = sheetBytes(2, 2, 3);
    const RgbaView sheets[] = {view(a, 2, 2), view(a, 2, 2)};
    {
        PictureUpload upload = uploadPictures(device, sheets, "screen image");
        device.log.clear();
    }
    const auto retired = device.calls("retire");
    ASSERT_EQ(retired.size(), 3u);
    for (const auto& line : retired) EXPECT_THAT(line, ::testing::EndsWith(" 0"));
}

// The picture-resolve of a picture at scale 1 whose left half is red and
// right half green (a blue line 224), read back from an output.
struct Resolve {
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(2);
    std::shared_ptr<rhi::Texture> picture;
    std::shared_ptr<rhi::DescriptorSet> set;
    std::shared_ptr<rhi::Pipeline> pipeline;

    Resolve() {
        std::vector<std::uint8_t> bytes(640 * 448 * 4);
        for (std::uint32_t y = 0; y < 448; ++y)
            for (std::uint32_t x = 0; x < 640; ++x) {
                std::uint8_t* p = &bytes[(std::size_t{y} * 640 + x) * 4];
                p[0] = x < 320 ? 255 : 0;
                p[1] = x < 320 ? 0 : 255;
                p[2] = y == 224 ? 255 : 0;
                p[3] = 255;
            }
        const RgbaView v{640, 448, bytes.data(), bytes.size()};
        picture = uploadPicturesNow(*device, {&v, 1}, "screen image")[0];
        set = device->createDescriptorSet(1, "picture");
        set->set(0, picture.get(), -1, false);
        pipeline = makePictureResolve(*device);
    }
    std::vector<std::array<float, 4>> draw(std::uint32_t w, std::uint32_t h, PicturePlacement placement) {
        auto output = fixtures::makeTexture(*device, rhi::Format::RGBA8, w, h, rhi::UseRenderTarget, "output");
        rhi::CommandList* list = device->createCommandList();
        drawPictureResolve(*pipeline, *list, *picture, set->baseIndex(), *output, placement);
        device->waitIdle(device->submit(list));
        return fixtures::readColour(*device, *output);
    }
};

TEST(PictureResolve, FillsA4By3OutputAndLeavesBarsOn16By9) {
    Resolve r;
    // 320 x 240: each output pixel covers 2 x 1.866 texels; the halves meet at x 160.
    const auto full = r.draw(320, 240, {});
    const auto at = [](const auto& p, std::uint32_t w, std::uint32_t x, std::uint32_t y) { return p[y * w + x]; };
    EXPECT_EQ(at(full, 320, 0, 0)[0], 1.0f);
    EXPECT_EQ(at(full, 320, 159, 10)[0], 1.0f);
    EXPECT_EQ(at(full, 320, 160, 10)[1], 1.0f);
    EXPECT_EQ(at(full, 320, 319, 239)[1], 1.0f);
    EXPECT_EQ(at(full, 320, 5, 5)[3], 1.0f);
    // The blue line 224 lands on row 120 (its footprint 224 / 1.866 = 120.0) with 1 / 1.866 of a texel.
    EXPECT_NEAR(at(full, 320, 10, 120)[2], 0.5359f, 0.004f);
    EXPECT_EQ(at(full, 320, 10, 118)[2], 0.0f);

    // 16:9 at 426 x 240: the picture is 320 wide in the middle, bars of 53 columns.
    const auto wide = r.draw(426, 240, {});
    EXPECT_EQ(at(wide, 426, 52, 100), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_NEAR(at(wide, 426, 53, 100)[0], 1.0f, 0.01f);
    EXPECT_NEAR(at(wide, 426, 372, 100)[1], 1.0f, 0.01f);
    EXPECT_EQ(at(wide, 426, 373, 100), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(at(wide, 426, 425, 0), (std::array<float, 4>{0, 0, 0, 1}));
}

TEST(PictureResolve, ZoomAndCentreLineMoveThePicture) {
    Resolve r;
    const auto at = [](const auto& p, std::uint32_t x, std::uint32_t y) { return p[y * 320 + x]; };
    // Zoom 2 about the centre: the middle half of the picture fills the output, still split at x 160.
    const auto zoomed = r.draw(320, 240, {2.0f, 224.0f});
    EXPECT_EQ(at(zoomed, 159, 0)[0], 1.0f);
    EXPECT_EQ(at(zoomed, 160, 0)[1], 1.0f);
    // Line 224 at the middle: rows 119 and 120 share it (footprint 0.933 texels).
    EXPECT_GT(at(zoomed, 10, 119)[2] + at(zoomed, 10, 120)[2], 0.9f);
    // Centre line 112 puts line 112 at the middle: the picture moves down by a quarter, line 224 to row 180.
    const auto moved = r.draw(320, 240, {1.0f, 112.0f});
    EXPECT_EQ(at(moved, 10, 120)[2], 0.0f);
    EXPECT_GT(at(moved, 10, 180)[2], 0.5f);
    // The top quarter is above the picture: a bar.
    EXPECT_EQ(at(moved, 10, 30), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(at(moved, 10, 60)[0], 1.0f);
    EXPECT_EQ(fixtures::deviceErrors(*r.device), "");
}

} // namespace
} // namespace varnel::render
