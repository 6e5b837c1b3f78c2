// The flow shots on the CPU reference device's swap chain: a picture of its
// own colour for each flow tick, presented through the pacer, which writes
// the asked ticks' pictures before they are presented.
#include "host/live/runs/flow_shots.hpp"

#include "core/number_text.hpp"
#include "host/live/runs/shots.hpp"
#include "support/cpu_device.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

namespace varnel::host::live {
namespace {

namespace fs = std::filesystem;

// The swap chain as the windowed run's presenter: the pictures it showed,
// by the flow tick they were drawn after. A present of a back buffer not
// declared for presenting throws.
class ChainPresenter final : public render::Presenter {
public:
    ChainPresenter(rhi::Device& device, const std::uint64_t& tick) : tick_(tick) {
        rhi::SwapchainDesc desc;
        desc.width = 16;
        desc.height = 8;
        desc.bufferCount = 3;
        desc.sink = [this](std::uint64_t, std::uint32_t w, std::uint32_t h, std::uint32_t pitch,
                           const std::uint8_t* bytes) {
            std::vector<std::uint8_t> rows;
            for (std::uint32_t y = 0; y < h; ++y) rows.insert(rows.end(), bytes + y * pitch, bytes + y * pitch + w * 4);
            shown[tick_] = pixelHash(rows);
        };
        chain_ = rhi::Swapchain::create(device, desc);
    }
    render::PictureTiming pace() override { return {}; }
    void present() override { chain_->present(rhi::PresentMode::VSync); }
    void restart() override {}
    rhi::Texture& target() override { return *chain_->backBuffer(); }

    std::map<std::uint64_t, std::uint64_t> shown;

private:
    const std::uint64_t& tick_;
    std::unique_ptr<rhi::Swapchain> chain_;
};

struct Shots {
    std::string out;
    std::vector<std::uint64_t> written; // the ticks of the files made
    std::string lines;
    std::string endText;
};

// The flow's ticks in `path` order, one picture after each, through a pacer
// asked for `asked`; every picture is presented.
Shots runFlow(const std::vector<std::uint64_t>& asked, const std::vector<std::uint64_t>& path, const fs::path& out) {
    auto device = test::cpuDevice();
    std::uint64_t tick = 0;
    ChainPresenter presenter(*device, tick);
    FlowShotPacer pacer(presenter, *device, asked, out.string(), [&tick] { return tick; });
    testing::internal::CaptureStdout();
    for (const std::uint64_t t : path) {
        tick = t;
        rhi::Texture& target = presenter.target();
        const float colour[4] = {static_cast<float>(t % 7) / 7.0f, static_cast<float>(t % 3) / 3.0f, 0.5f, 1.0f};
        rhi::CommandList* list = device->createCommandList();
        list->use(target, rhi::UseRenderTarget, -1);
        list->clearColour(target, colour);
        list->use(target, rhi::UsePresent, -1);
        device->submit(list);
        pacer.present();
    }
    Shots shots;
    shots.lines = testing::internal::GetCapturedStdout();
    shots.endText = pacer.endText();
    EXPECT_EQ(presenter.shown.size(), path.size()) << "every picture is presented";
    // Each file written is the picture presented after its tick, with the hash said for it.
    for (const std::uint64_t t : path) {
        const fs::path file = shotFileName(out.string(), std::to_string(t));
        if (!fs::exists(file)) continue;
        shots.written.push_back(t);
        EXPECT_NE(shots.lines.find(" " + file.string() + ", pixel hash " + core::hex16(presenter.shown[t]) + "\n"),
                  std::string::npos)
            << shots.lines;
    }
    return shots;
}

std::vector<std::uint64_t> upTo(std::uint64_t last) {
    std::vector<std::uint64_t> ticks;
    for (std::uint64_t t = 1; t <= last; ++t) ticks.push_back(t);
    return ticks;
}

TEST(FlowShotPacer, WritesTheAskedTicksAndSaysWhatItMissed) {
    test::TempDir dir;
    const std::string x = (dir / "x.png").string();
    struct Case {
        const char* name;
        std::vector<std::uint64_t> asked;
        std::vector<std::uint64_t> path;
        std::vector<std::uint64_t> written;
        std::string lines; // what the lines say besides the written files
        std::string endText;
    };
    const Case cases[] = {
        {"repeats collapse, any order", {100, 100, 50}, upTo(120), {50, 100}, "", ""},
        {"a jump over the tick",
         {100},
         {98, 99, 101, 102},
         {101},
         "flow shot: tick 100 was passed over; the picture after tick 101 is written for it\n",
         ""},
        {"two ticks passed over give one file",
         {5, 6, 9},
         {4, 8, 9},
         {8, 9},
         "flow shot: tick 5 was passed over; the picture after tick 8 is written for it\n",
         ""},
        {"a tick never reached",
         {7, 200, 300},
         upTo(10),
         {7},
         "",
         "--flow-shots: the run ended before the flow's tick 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
        const Shots shots = runFlow(c.asked, c.path, x);
        EXPECT_EQ(shots.written, c.written);
        EXPECT_EQ(shots.endText, c.endText);
        if (!c.lines.empty()) {
            EXPECT_NE(shots.lines.find(c.lines), std::string::npos) << shots.lines;
        }
        EXPECT_EQ(shots.lines.find("passed over") == std::string::npos, c.lines.empty()) << shots.lines;
    }
    // The stem loses a final ".png": the picture after tick 7 is x-7.png.
    EXPECT_TRUE(fs::exists(dir / "x-7.png"));
}

// A shot that cannot be written does not stop the run: its picture is
// still presented, the next shots are tried, and the first failure is the
// run's end text.
TEST(FlowShotPacer, AFailedWriteIsKeptAndThePictureStillShown) {
    test::TempDir dir;
    std::ofstream(dir / "file") << "not a folder";
    const Shots shots = runFlow({3, 5}, upTo(6), dir / "file" / "x.png");
    EXPECT_TRUE(shots.written.empty());
    EXPECT_TRUE(shots.endText.starts_with("--flow-shots: tick 3: ")) << shots.endText;
    EXPECT_NE(shots.endText.find((dir / "file" / "x-3.png").string()), std::string::npos) << shots.endText;
    EXPECT_EQ(shots.lines, "");
}

} // namespace
} // namespace varnel::host::live
