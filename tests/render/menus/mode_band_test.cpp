// The mode band's writer on the CPU reference device: the band's sheet is
// replaced once per change of a frame's mark, and the summary of its writes.

#include "render/menus/mode_band.hpp"

#include "render/pass_fixtures.hpp"
#include "support/menu_builders.hpp"

#include <gtest/gtest.h>

namespace varnel::render {
namespace {

constexpr std::uint32_t kBandSheet = 1;

ui::menu::kit::CallTrace marked(std::int32_t item, std::int32_t frame, bool swapped) {
    ui::menu::kit::CallTrace trace;
    if (swapped) ui::menu::kit::beginCommand(trace, 0x201, 0);
    auto& c = ui::menu::kit::beginCommand(trace, 0x200, 0);
    c.words[0] = item;
    c.words[1] = frame;
    return trace;
}

struct Band {
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(1);
    std::vector<assets::RgbaSheet> sheets{assets::blankModeBand(), assets::blankModeBand()};
    std::unique_ptr<MenuRecorder> recorder = makeMenuRecorder(*device, sheets, 1);
    assets::ModePicturePack pack{test::menu::modePack(test::menu::modeFrame(0)), kBandSheet};
    ModeBand band{recorder.get(), &pack};

    // The band's sheet drawn texel for texel into the top of a 640 x 448 output.
    std::vector<std::uint8_t> bandPicture() {
        HudLayer layer;
        HudQuad q;
        q.w = 640.0f;
        q.h = 160.0f;
        q.picture = sheetPicture(static_cast<std::int32_t>(kBandSheet));
        q.blend = kBlendOpaque;
        q.filter = 1;
        layer.quads.push_back(q);
        auto output = fixtures::makeTexture(*device, rhi::Format::RGBA8, 640, 448,
                                            rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopyDest, "output");
        EXPECT_TRUE(recorder->record(layer, true, *output, rhi::UseShaderRead).ok);
        return fixtures::readBytes(*device, *output);
    }
};

TEST(ModeBand, WritesOncePerChangeOfTheMark) {
    Band b;
    const struct {
        const char* name;
        ui::menu::kit::CallTrace trace;
        std::uint64_t written, unanswered;
    } frames[] = {
        {"a frame without a mark writes nothing", {}, 0, 0},
        {"the first mark writes", marked(13, 59, false), 1, 0},
        {"the same mark again does not", marked(13, 59, false), 1, 0},
        {"the same item and frame swapped writes", marked(13, 59, true), 2, 0},
        {"a frame without a mark keeps the band", {}, 2, 0},
        {"a mark the pack cannot answer writes the blank band", marked(14, 59, false), 3, 1},
    };
    for (const auto& f : frames) {
        modeBandWriter(b.band, f.trace);
        EXPECT_EQ(b.band.written, f.written) << f.name;
        EXPECT_EQ(b.band.unanswered, f.unanswered) << f.name;
    }
    // Every write's decode and write together take at most the worst.
    EXPECT_LE(b.band.decodeSeconds + b.band.writeSeconds,
              b.band.worstSeconds * static_cast<double>(b.band.written) + 1e-9);
}

TEST(ModeBand, TheSheetShowsTheMarksPicture) {
    Band b;
    const auto before = b.bandPicture();
    modeBandWriter(b.band, marked(13, 59, false));
    EXPECT_NE(b.bandPicture(), before); // the pack's picture in place of the blank sheet
    // A mark the pack cannot answer puts the blank band back.
    modeBandWriter(b.band, marked(14, 59, false));
    EXPECT_EQ(b.bandPicture(), before);
}

TEST(ModeBand, TheSummary) {
    ModeBand band;
    EXPECT_EQ(menusStats(band), "the mode band was written 0 times (0 requests the pack could not answer): decode "
                                "0.000 ms and write 0.000 ms on average, 0.000 ms at worst");
    band.written = 2;
    band.unanswered = 1;
    band.decodeSeconds = 0.004;
    band.writeSeconds = 0.001;
    band.worstSeconds = 0.003;
    EXPECT_EQ(menusStats(band), "the mode band was written 2 times (1 requests the pack could not answer): decode "
                                "2.000 ms and write 0.500 ms on average, 3.000 ms at worst");
}

} // namespace
} // namespace varnel::render
