#include "rhi/upscale/dlss_upscaler.hpp"

#include "rhi/error.hpp"
#include "rhi/types.hpp"
#include "rhi/upscale/interposer_load.hpp"
#include "upscale_fakes.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel::rhi::upscale {
namespace {

using test::FakeClock;
using test::FakeDevice;
using test::FakeList;
using test::Images;

// Streamline as the upscaler sees it: every call written down, each result
// set by hand.
class FakeStreamline final : public StreamlineApi {
public:
    StreamlineLoad loadResult = StreamlineLoad::Loaded;
    std::int32_t initResult = 0, supportedFirst = 0, deviceResult = 0, supportedSecond = 0;
    std::int32_t featureResult = 0, optionsResult = 0, tokenResult = 0, constantsResult = 0, tagsResult = 0,
                 evaluateResult = 0;
    bool hooks = false;

    std::vector<std::string> calls;
    StreamlinePreferences preferences;
    std::vector<DlssOptions> options;
    std::vector<std::uint32_t> frameIndices;
    std::vector<DlssConstants> constants;
    std::vector<std::vector<DlssTag>> tags;
    std::vector<std::uint32_t> viewports; // of each set of constants
    std::vector<std::uint32_t> freed;     // viewports whose resources were freed
    int supportedCalls = 0;
    int presents = 0, afterPresents = 0;

    // When set, the load runs through it instead of answering loadResult.
    std::function<StreamlineLoad(const std::string& folder)> loader;

    StreamlineLoad load(const std::string& folder) override { return loader ? loader(folder) : loadResult; }
    std::int32_t slInit(const StreamlinePreferences& p, std::uint64_t version) override {
        calls.push_back("slInit");
        preferences = p;
        EXPECT_EQ(version, kStreamlineSdkVersion);
        return initResult;
    }
    std::int32_t slIsFeatureSupported(std::uint32_t, std::uint64_t luid) override {
        calls.push_back("slIsFeatureSupported");
        EXPECT_EQ(luid, 0x0000000100002345ull);
        return ++supportedCalls == 1 ? supportedFirst : supportedSecond;
    }
    std::int32_t slSetD3DDevice(void*) override {
        calls.push_back("slSetD3DDevice");
        return deviceResult;
    }
    std::int32_t slShutdown() override {
        calls.push_back("slShutdown");
        return 0;
    }
    std::int32_t slGetFeatureFunction(std::uint32_t, const char* name) override {
        calls.push_back(std::string("slGetFeatureFunction ") + name);
        return featureResult;
    }
    std::int32_t slDLSSSetOptions(const StreamlineViewport&, const DlssOptions& o) override {
        options.push_back(o);
        return optionsResult;
    }
    std::int32_t slGetNewFrameToken(void*& token, const std::uint32_t* frameIndex) override {
        frameIndices.push_back(*frameIndex);
        token = tokenResult == 0 ? reinterpret_cast<void*>(0x70C) : nullptr;
        return tokenResult;
    }
    std::int32_t slSetConstants(const DlssConstants& c, void*, const StreamlineViewport& viewport) override {
        constants.push_back(c);
        viewports.push_back(viewport.id);
        return constantsResult;
    }
    std::int32_t slSetTagForFrame(void*, const StreamlineViewport&, const DlssTag* t, std::uint32_t count,
                                  void*) override {
        tags.emplace_back(t, t + count);
        return tagsResult;
    }
    std::int32_t slEvaluateFeature(std::uint32_t, void*, const StreamlineViewport* const*, std::uint32_t,
                                   void*) override {
        return evaluateResult;
    }
    std::int32_t slFreeResources(std::uint32_t, const StreamlineViewport& viewport) override {
        freed.push_back(viewport.id);
        return 0;
    }
    bool slGetPluginFunction(const char*) override { return hooks; }
    std::int32_t slHookPresent(void*, std::uint32_t, std::uint32_t, bool&) override {
        ++presents;
        return 0;
    }
    std::int32_t slHookAfterPresent(std::uint32_t) override {
        ++afterPresents;
        return 0;
    }
};

std::string refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        EXPECT_EQ(error.hr, kFailCode);
        const std::string text = error.what();
        return text.substr(0, text.find(" failed: 0x80004005"));
    }
    return "no error";
}

class DlssUpscalerTest : public testing::Test {
protected:
    DlssUpscalerTest() : api_(std::make_shared<FakeStreamline>()) {
        std::string note;
        upscaler_ = makeDlssUpscaler(device_, api_, "/games/varnel/dlss", note, process_, clock_);
        EXPECT_NE(upscaler_, nullptr) << note;
    }

    void prepare(std::uint32_t view, std::uint32_t width = 640, std::uint32_t height = 360) {
        std::string note;
        ASSERT_TRUE(upscaler_->prepare(width, height, view, note)) << note;
    }
    void record(std::uint32_t view, const UpscaleInputs& inputs) { upscaler_->record(list_, view, inputs); }

    FakeDevice device_;
    FakeClock clock_;
    FakeList list_;
    StreamlineProcess process_;
    std::shared_ptr<FakeStreamline> api_;
    std::unique_ptr<DlssUpscaler> upscaler_;
    Images images_{640, 360};
};

TEST(DlssStart, EachStepSaysWhereTheStartStopped) {
    struct Case {
        const char* what;
        std::function<void(FakeStreamline&)> set;
        const char* note;
        bool shutdown; // slShutdown at destruction
    };
    const Case cases[] = {
        {"no folder", nullptr, "DLSS: no folder for NVIDIA's files", false},
        {"no file", [](FakeStreamline& s) { s.loadResult = StreamlineLoad::NoFile; },
         "DLSS: no sl.interposer.dll in the folder of NVIDIA's files", false},
        {"no signature", [](FakeStreamline& s) { s.loadResult = StreamlineLoad::NotSigned; },
         "DLSS: sl.interposer.dll is not signed by NVIDIA", false},
        {"no load", [](FakeStreamline& s) { s.loadResult = StreamlineLoad::DidNotLoad; },
         "DLSS: sl.interposer.dll did not load", false},
        {"no entry point", [](FakeStreamline& s) { s.loadResult = StreamlineLoad::LacksEntryPoint; },
         "DLSS: sl.interposer.dll lacks an entry point", false},
        {"slInit", [](FakeStreamline& s) { s.initResult = 3; }, "DLSS: slInit failed (3)", false},
        {"adapter", [](FakeStreamline& s) { s.supportedFirst = 2; }, "DLSS is not supported on this adapter (2)", true},
        {"device", [](FakeStreamline& s) { s.deviceResult = 5; }, "DLSS: slSetD3DDevice failed (5)", true},
        {"second check", [](FakeStreamline& s) { s.supportedSecond = 9; }, "DLSS did not start on this device (9)",
         true},
    };
    for (const Case& c : cases) {
        FakeDevice device;
        auto api = std::make_shared<FakeStreamline>();
        if (c.set) c.set(*api);
        std::string note;
        StreamlineProcess process;
        EXPECT_EQ(makeDlssUpscaler(device, api, c.set ? "/dlss" : "", note, process), nullptr) << c.what;
        EXPECT_EQ(note, c.note) << c.what;
        EXPECT_EQ(std::count(api->calls.begin(), api->calls.end(), "slShutdown"), c.shutdown ? 1 : 0) << c.what;
    }
}

// The system's side of opening sl.interposer.dll, written down in one list
// with the signer checks.
class FakeInterposer final : public InterposerLibrary {
public:
    bool hasFile = true, loads = true, hasEntryPoints = true;
    std::vector<std::string> calls;

    bool open(const std::string& folder, std::filesystem::path& file) override {
        calls.push_back("open");
        if (hasFile) file = std::filesystem::path(folder) / "sl.interposer.dll";
        return hasFile;
    }
    bool load() override {
        calls.push_back("load");
        return loads;
    }
    bool takeEntryPoints() override {
        calls.push_back("entry points");
        return hasEntryPoints;
    }
    void unload() override { calls.push_back("unload"); }
    void close() override { calls.push_back("close"); }
    // A check that writes down the file it was asked about.
    SignerCheck check(bool answer) {
        return [this, answer](const std::filesystem::path& file, std::string& error) {
            calls.push_back("check " + file.string());
            if (!answer) error = "sl.interposer.dll: signed by someone else";
            return answer;
        };
    }
};

TEST(DlssLoad, NothingLoadsBeforeTheSignerIsAccepted) {
    using L = std::vector<std::string>;
    const std::string checked = "check /dlss/sl.interposer.dll";
    struct Case {
        const char* what;
        std::function<void(FakeInterposer&)> set;
        bool hasCheck, accepts;
        StreamlineLoad result;
        L calls;
    };
    const Case cases[] = {
        {"no file", [](FakeInterposer& f) { f.hasFile = false; }, true, true, StreamlineLoad::NoFile, L{"open"}},
        {"no check", nullptr, false, false, StreamlineLoad::NotSigned, L{"open", "close"}},
        {"refused", nullptr, true, false, StreamlineLoad::NotSigned, L{"open", checked, "close"}},
        {"no load", [](FakeInterposer& f) { f.loads = false; }, true, true, StreamlineLoad::DidNotLoad,
         L{"open", checked, "load", "close"}},
        {"no entry point", [](FakeInterposer& f) { f.hasEntryPoints = false; }, true, true,
         StreamlineLoad::LacksEntryPoint, L{"open", checked, "load", "entry points", "unload", "close"}},
        {"loaded", nullptr, true, true, StreamlineLoad::Loaded, L{"open", checked, "load", "entry points", "close"}},
    };
    for (const Case& c : cases) {
        FakeInterposer library;
        if (c.set) c.set(library);
        const SignerCheck check = c.hasCheck ? library.check(c.accepts) : SignerCheck();
        EXPECT_EQ(loadInterposer("/dlss", check, library), c.result) << c.what;
        EXPECT_EQ(library.calls, c.calls) << c.what;
    }
}

TEST(DlssLoad, TheDeviceOptionsSignerCheckDecidesWhetherDlssStarts) {
    // Without the host's check the start fails closed at the signer step.
    {
        const DeviceOptions options;
        FakeDevice device;
        FakeInterposer library;
        auto api = std::make_shared<FakeStreamline>();
        api->loader = [&](const std::string& folder) {
            return loadInterposer(folder, options.dlssSignerCheck, library);
        };
        std::string note;
        StreamlineProcess process;
        EXPECT_EQ(makeDlssUpscaler(device, api, "/dlss", note, process), nullptr);
        EXPECT_EQ(note, "DLSS: sl.interposer.dll is not signed by NVIDIA");
        EXPECT_TRUE(api->calls.empty()); // not even slInit
        EXPECT_EQ(library.calls, (std::vector<std::string>{"open", "close"}));
    }
    // With a check that accepts the file, Streamline loads and starts.
    {
        FakeInterposer library;
        DeviceOptions options;
        options.dlssSignerCheck = library.check(true);
        FakeDevice device;
        auto api = std::make_shared<FakeStreamline>();
        api->loader = [&](const std::string& folder) {
            return loadInterposer(folder, options.dlssSignerCheck, library);
        };
        std::string note;
        StreamlineProcess process;
        EXPECT_NE(makeDlssUpscaler(device, api, "/dlss", note, process), nullptr) << note;
        EXPECT_EQ(library.calls,
                  (std::vector<std::string>{"open", "check /dlss/sl.interposer.dll", "load", "entry points", "close"}));
        EXPECT_EQ(api->calls.front(), "slInit");
    }
}

TEST(DlssStart, AStartAfterAShutdownLooksTheOptionsFunctionUpAgain) {
    // The shutdown unloads the plug-in that held the function looked up before.
    StreamlineProcess process;
    FakeDevice device;
    FakeClock clock;
    FakeList list;
    const Images images(64, 64);
    for (int round = 0; round < 2; ++round) {
        auto api = std::make_shared<FakeStreamline>();
        std::string note;
        auto upscaler = makeDlssUpscaler(device, api, "/dlss", note, process, clock);
        ASSERT_NE(upscaler, nullptr) << note;
        ASSERT_TRUE(upscaler->prepare(64, 64, 1, note));
        upscaler->record(list, 1, images.inputs());
        EXPECT_EQ(std::count(api->calls.begin(), api->calls.end(), "slGetFeatureFunction slDLSSSetOptions"), 1)
            << "round " << round;
        EXPECT_EQ(api->options.size(), 1u) << "round " << round;
    }
}

TEST_F(DlssUpscalerTest, AStartedUpscalerShutsStreamlineDownOnce) {
    EXPECT_EQ(api_->calls,
              (std::vector<std::string>{"slInit", "slIsFeatureSupported", "slSetD3DDevice", "slIsFeatureSupported"}));
    EXPECT_EQ(api_->preferences.pluginPath, "/games/varnel/dlss");
    EXPECT_EQ(api_->preferences.flags, 0x85u);
    EXPECT_EQ(std::string(api_->preferences.projectId).size(), 36u);
    prepare(1);
    record(1, images_.inputs());
    upscaler_.reset();
    EXPECT_EQ(api_->calls.back(), "slShutdown");
    EXPECT_EQ(api_->freed, (std::vector<std::uint32_t>{1})); // let go at once, not retired
    EXPECT_TRUE(device_.retired.empty());
}

TEST_F(DlssUpscalerTest, SizesAndTheFirstRecordMakeAViewLive) {
    std::string note;
    EXPECT_TRUE(upscaler_->prepare(16384, 16384, 1, note));
    EXPECT_FALSE(upscaler_->prepare(16385, 1, 2, note));
    EXPECT_EQ(note, "DLSS: a size of 16385x1 is not one it serves");
    EXPECT_FALSE(upscaler_->prepare(1920, 0, 2, note));
    EXPECT_EQ(note, "DLSS: a size of 1920x0 is not one it serves");

    prepare(3);
    EXPECT_FALSE(upscaler_->isPrepared(3));
    record(3, images_.inputs());
    EXPECT_TRUE(upscaler_->isPrepared(3));
    EXPECT_EQ(upscaler_->preparedViewCount(), 1u);
    ASSERT_EQ(api_->options.size(), 1u);
    EXPECT_EQ(api_->options[0].mode, 6u);
    EXPECT_EQ(api_->options[0].outputWidth, 640u);
    EXPECT_EQ(api_->options[0].outputHeight, 360u);
    EXPECT_TRUE(api_->constants[0].reset);
    EXPECT_EQ(api_->constants[0].mvecScaleX, 1.0f);
    EXPECT_EQ(api_->constants[0].cameraAspectRatio, 640.0f / 360.0f);
    EXPECT_EQ(list_.restores, 1);

    // The options function is looked up once for the process.
    prepare(4);
    record(4, images_.inputs());
    EXPECT_EQ(std::count(api_->calls.begin(), api_->calls.end(), "slGetFeatureFunction slDLSSSetOptions"), 1);
    EXPECT_EQ(api_->viewports, (std::vector<std::uint32_t>{1, 2}));

    // The same size keeps the view live; another sends the options again with reset.
    record(3, images_.inputs());
    EXPECT_FALSE(api_->constants.back().reset);
    prepare(3);
    EXPECT_TRUE(upscaler_->isPrepared(3));
    prepare(3, 320, 180);
    EXPECT_FALSE(upscaler_->isPrepared(3));
    ASSERT_EQ(device_.retired.size(), 1u);
    EXPECT_EQ(device_.retired[0].second, device_.fence);
    const Images small(320, 180);
    record(3, small.inputs());
    EXPECT_EQ(api_->options.size(), 3u);
    EXPECT_TRUE(api_->constants.back().reset);
    EXPECT_EQ(api_->viewports.back(), 3u);
}

TEST_F(DlssUpscalerTest, FrameIndicesNeverRepeatBetweenPresents) {
    prepare(1);
    prepare(2);
    UpscaleInputs warm = images_.inputs();
    warm.warmUp = 1;
    record(1, warm);             // J = 0; the next is at least 1
    record(1, images_.inputs()); // 1
    record(1, images_.inputs()); // the view had 1: 2
    record(2, images_.inputs()); // another view shares 2
    upscaler_->afterPresent(0);  // present count 1 < last 2
    record(1, images_.inputs()); // 2 is the view's: 3
    for (int i = 0; i < 5; ++i) upscaler_->afterPresent(0);
    record(2, images_.inputs()); // the present count, 6, leads
    EXPECT_EQ(api_->frameIndices, (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 6}));
    // Without hooks the presents are still counted, and no hook is called.
    EXPECT_EQ(upscaler_->beforePresent(nullptr, 1, 0), 0);
    EXPECT_EQ(api_->presents + api_->afterPresents, 0);
}

TEST_F(DlssUpscalerTest, FourTagsOrFiveWithTheReactiveMask) {
    prepare(1);
    record(1, images_.inputs());
    record(1, images_.inputs(true));
    ASSERT_EQ(api_->tags.size(), 2u);
    std::vector<std::uint32_t> types;
    for (const DlssTag& tag : api_->tags[1]) {
        types.push_back(tag.bufferType);
        EXPECT_EQ(tag.width, 640u);
        EXPECT_EQ(tag.lifecycle, 1u);
    }
    EXPECT_EQ(api_->tags[0].size(), 4u);
    EXPECT_EQ(types, (std::vector<std::uint32_t>{3, 0, 1, 4, 29}));
    EXPECT_EQ(api_->tags[1][3].state, kStateUnorderedAccess);
    EXPECT_EQ(api_->tags[1][4].state, kStateNonPixelShaderResource);
    EXPECT_EQ(api_->tags[1][4].native, images_.reactive.native);
}

TEST_F(DlssUpscalerTest, AViewIdleForMoreThanASecondStartsAgain) {
    prepare(1);
    prepare(2);
    record(1, images_.inputs());
    clock_.advance(1.0);
    record(2, images_.inputs());
    EXPECT_TRUE(upscaler_->isPrepared(1));
    clock_.advance(0.5);
    record(2, images_.inputs()); // view 1 idle for 1.5 s
    EXPECT_FALSE(upscaler_->isPrepared(1));
    EXPECT_EQ(upscaler_->viewCount(), 2u);
    record(1, images_.inputs());
    EXPECT_EQ(api_->options.size(), 3u);
    EXPECT_TRUE(api_->constants.back().reset);
    EXPECT_EQ(api_->viewports.back(), 3u); // a fresh viewport
}

TEST_F(DlssUpscalerTest, FailuresRestoreTheListAndQuoteStreamline) {
    prepare(1);
    api_->tagsResult = 4;
    UpscaleInputs inputs = images_.inputs();
    inputs.cameraNear = 0.1f;
    inputs.cameraFar = 10000000.0f;
    inputs.cameraFov = 1.04719758f;
    EXPECT_EQ(refusal([&] { record(1, inputs); }),
              "DLSS: tags failed (4, near 0.100000 far 10000000.000000 fov 1.047198)");
    EXPECT_EQ(list_.restores, 1);
    EXPECT_FALSE(upscaler_->isPrepared(1));

    onStreamlineLog(process_, 0, "just information");
    onStreamlineLog(process_, 2, "feature 'sl.x' is ignored since it is was not requested");
    EXPECT_EQ(lastStreamlineMessage(process_), "");
    onStreamlineLog(process_, 2, "[error] DLSS evaluate: no resource");
    api_->tagsResult = 0;
    api_->evaluateResult = 7;
    EXPECT_EQ(refusal([&] { record(1, images_.inputs()); }),
              "DLSS: evaluate failed (7, near 1.000000 far 100000.000000 fov 1.000000): [error] DLSS evaluate: no "
              "resource");
    EXPECT_EQ(list_.restores, 2);
    EXPECT_TRUE(upscaler_->isPrepared(1)); // tags were accepted: the resources stay

    api_->evaluateResult = 0;
    api_->tokenResult = 1;
    EXPECT_EQ(refusal([&] { record(1, images_.inputs()); }), "DLSS: no frame token");
    api_->tokenResult = 0;
    api_->constantsResult = 8;
    EXPECT_EQ(refusal([&] { record(1, images_.inputs()); }), "DLSS: constants refused (8)");
    EXPECT_EQ(list_.restores, 4);

    prepare(2);
    api_->optionsResult = 12;
    EXPECT_EQ(refusal([&] { record(2, images_.inputs()); }),
              "DLSS: options refused (12): [error] DLSS evaluate: no resource");
}

TEST_F(DlssUpscalerTest, ReleasesWaitForTheNextDrain) {
    prepare(1);
    record(1, images_.inputs());
    upscaler_->releaseView(42);
    upscaler_->releaseView(1);
    EXPECT_EQ(upscaler_->viewCount(), 1u);
    upscaler_->applyReleases();
    EXPECT_EQ(upscaler_->viewCount(), 0u);
    ASSERT_EQ(device_.retired.size(), 1u);
    EXPECT_TRUE(api_->freed.empty());
    device_.retired.clear();
    EXPECT_EQ(api_->freed, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(refusal([&] { record(1, images_.inputs()); }), "DLSS: record before prepare");
}

TEST(DlssHooks, PresentsRunThroughTheHooksWhenStreamlineHasThem) {
    FakeDevice device;
    auto api = std::make_shared<FakeStreamline>();
    api->hooks = true;
    std::string note;
    StreamlineProcess process;
    auto upscaler = makeDlssUpscaler(device, api, "/dlss", note, process);
    ASSERT_NE(upscaler, nullptr);
    upscaler->beforePresent(nullptr, 1, 0);
    upscaler->afterPresent(0);
    EXPECT_EQ(api->presents, 1);
    EXPECT_EQ(api->afterPresents, 1);
}

} // namespace
} // namespace varnel::rhi::upscale
