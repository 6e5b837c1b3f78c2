// The menus' scene painter in a played run, counted over a device that
// counts every list's copies whatever thread submits it: pictures come
// while the build runs, the build task submits nothing, a set goes up one
// budget a picture (the budget checked before each copy), and a set larger
// than the budget takes several pictures where a small one takes one.
#include "host/menu_scene/menu_scene_painter.hpp"

#include "assets/game/game_files.hpp"
#include "flow/menu_setup.hpp"
#include "render/menus/menu_recorder.hpp"
#include "scene_commands.hpp"
#include "support/copy_counting_device.hpp"
#include "support/cpu_device.hpp"
#include "support/menu_set_disc.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace varnel::host::live {
namespace {

using scene_test::traceOf;
using scene_test::wordOf;
using ui::menu::kit::CallTrace;

// The reflection maps' picture made 1024 x 1024 (8-bit, buffer width 16):
// each of the three is 4 MiB as the scene holds it, so the set's upload is
// above 12 MiB.
constexpr std::uint64_t kLargeReflectionTex0 =
    (0x2003D00621311A80ull & ~((0xFull << 26) | (0xFull << 30) | (0x3Full << 14))) | (10ull << 26) | (10ull << 30) |
    (16ull << 14);

struct UploadRig {
    test::CopyCountingDevice* counting = nullptr;
    std::unique_ptr<rhi::Device> device;
    test::SyntheticDisc disc;
    assets::ReleaseRow row;
    MenuAssets assets;
    core::CounterClock clock;
    std::unique_ptr<render::MenuRecorder> recorder;
    std::unique_ptr<MenuScenePainter> painter;
    std::shared_ptr<rhi::Texture> out;
    render::menu::MenuLayerResult layer;

    // `reflectionTex0` 0 keeps the disc's picture of the reflection maps.
    explicit UploadRig(std::uint64_t reflectionTex0) {
        auto made = std::make_unique<test::CopyCountingDevice>(test::cpuDevice({}, 1));
        counting = made.get();
        device = std::move(made);
        recorder = render::makeMenuRecorder(*device, {}, 1);
        test::menu::addSyntheticCarSetFiles(disc);
        row = disc.row();
        if (reflectionTex0 != 0) row.menuReflectionTex0 = reflectionTex0;
        auto game = assets::GameFiles::create(disc.fileSystem(), row);
        EXPECT_TRUE(game.ok) << game.error;
        assets.game = std::move(game.value);
        assets.exe = disc.executableImage();
        assets.pictures.colours.assign(128, 0x80808080u);
        auto painted = makeMenuScenePainter(*device, assets, recorder, clock, 2, 0, false, 64, 48);
        EXPECT_TRUE(painted.ok) << painted.error;
        painter = std::move(painted.value);
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = 64;
        d.height = 48;
        d.usage = rhi::UseRenderTarget | rhi::UseCopySource;
        d.initialUse = rhi::UseRenderTarget;
        d.name = "uploads output";
        out = device->createTexture(d);
        layer.reset(640.0f);
    }
    ~UploadRig() {
        // The painter goes before the device it draws on.
        painter.reset();
        recorder.reset();
    }
    core::Outcome<std::uint64_t> picture(const CallTrace& trace) {
        MenuScenePicture p;
        p.trace = &trace;
        return painter->draw(p, layer, *out, rhi::UseCopySource, true);
    }
};

// One picture's copies: every list it submitted, and their bytes together.
struct PictureCopies {
    std::vector<test::CopyCountingDevice::Submission> lists;
    std::uint64_t bytes = 0;
};

PictureCopies copiesOf(std::vector<test::CopyCountingDevice::Submission> lists) {
    PictureCopies p;
    for (const auto& s : lists) p.bytes += s.bytes;
    p.lists = std::move(lists);
    return p;
}

// The car page of car 4 (model 2) in group 2, its car on a glowing platform.
CallTrace uploadCarPage() {
    return traceOf({{0x704, {1, 2, 4}},
                    {0x700, {wordOf(0.0f), wordOf(0.0f), wordOf(0.0f), wordOf(-40.0f), wordOf(-600.0f)}},
                    {0x703, {0, wordOf(0.0f), 0, 0, wordOf(0.0f), wordOf(0.5f)}},
                    {0x702, {0, wordOf(0.0f), wordOf(1.0f)}},
                    {0x701, {0, wordOf(0.0f), 40, 0}}});
}

TEST(MenuSceneUploads, ASetGoesUpOneBudgetAPictureOnTheLoopThreadWhileItsBuildRuns) {
    constexpr std::uint64_t kBudget = MenuScenePainter::kUploadBudget;
    struct Case {
        const char* name;
        std::uint64_t reflectionTex0;
        bool larger; // the set's upload is larger than one budget
    };
    const Case cases[] = {
        {"the synthetic set", 0, false},
        {"reflection maps of 1024 x 1024", kLargeReflectionTex0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadRig rig(c.reflectionTex0);
        MenuScenePainter& p = *rig.painter;
        const std::thread::id loop = std::this_thread::get_id();

        // The layer's own copies of a picture without a scene: the floor
        // above which a picture's copies are the set's upload.
        std::uint64_t layerBytes = 0;
        for (int i = 0; i < 3; ++i) {
            rig.counting->takeSubmissions();
            ASSERT_TRUE(rig.picture(CallTrace{}).ok);
            layerBytes = std::max(layerBytes, copiesOf(rig.counting->takeSubmissions()).bytes);
        }
        ASSERT_LT(layerBytes, std::uint64_t{1} << 20);

        const CallTrace page = uploadCarPage();
        std::vector<PictureCopies> pictures;
        bool drewWhileBuilding = false;
        for (int i = 0; i < 4000 && !(p.carSet() != nullptr && !p.buildRunning() && !p.buildPending()); ++i) {
            ASSERT_TRUE(rig.picture(page).ok);
            drewWhileBuilding = drewWhileBuilding || p.buildRunning();
            pictures.push_back(copiesOf(rig.counting->takeSubmissions()));
            if (p.carSet() == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_NE(p.carSet(), nullptr) << "the set went in";
        EXPECT_TRUE(drewWhileBuilding) << "a picture came while the build ran";

        std::uint64_t uploaded = 0;
        std::size_t uploadPictures = 0;
        std::vector<std::uint64_t> steps;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const PictureCopies& pic = pictures[i];
            for (const auto& list : pic.lists) {
                EXPECT_EQ(list.thread, loop) << "picture " << i << ": only the loop thread submits";
                // The budget is tested before each copy: what came before a
                // list's last copy is under it.
                EXPECT_LT(list.bytes - list.lastCopy, kBudget) << "picture " << i;
            }
            if (pic.bytes <= layerBytes) continue;
            ++uploadPictures;
            uploaded += pic.bytes - layerBytes;
            steps.push_back(pic.bytes - layerBytes);
            const std::uint64_t largest =
                std::max_element(pic.lists.begin(), pic.lists.end(), [](const auto& a, const auto& b) {
                    return a.largestCopy < b.largestCopy;
                })->largestCopy;
            EXPECT_LE(pic.bytes - layerBytes, kBudget + largest) << "picture " << i << ": one copy past the budget";
        }
        if (c.larger) {
            EXPECT_GT(uploaded, kBudget) << "the fixture's set is larger than one budget";
            EXPECT_GE(uploadPictures, 2u);
            // A step ends once it has reached the budget: every picture but
            // the last moved a whole budget.
            for (std::size_t s = 0; s + 1 < steps.size(); ++s) EXPECT_GE(steps[s], kBudget) << "step " << s;
        } else {
            EXPECT_LT(uploaded, kBudget);
            EXPECT_EQ(uploadPictures, 1u) << "a set under the budget goes up in one picture";
        }

        // The set installed, the scene is drawn and nothing more goes up.
        ASSERT_TRUE(rig.picture(page).ok);
        EXPECT_TRUE(p.lastFrameValid());
        EXPECT_LE(copiesOf(rig.counting->takeSubmissions()).bytes, layerBytes);
    }
}

} // namespace
} // namespace varnel::host::live
