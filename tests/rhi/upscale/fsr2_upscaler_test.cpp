#include "rhi/upscale/fsr2_upscaler.hpp"

#include "rhi/error.hpp"
#include "upscale_fakes.hpp"

#include <gtest/gtest.h>

namespace varnel::rhi::upscale {
namespace {

using test::FakeClock;
using test::FakeDevice;
using test::FakeList;
using test::Images;

// A kit that writes down its calls and fails where told.
class FakeKit final : public Fsr2Kit {
public:
    std::int32_t interfaceResult = 0;
    std::int32_t createResult = 0;
    std::int32_t dispatchResult = 0;
    int creates = 0;
    int destroys = 0;
    std::vector<Fsr2ContextDescription> descriptions;
    std::vector<Fsr2DispatchDescription> dispatches;
    std::vector<std::u16string> names;

    std::size_t getScratchMemorySize() override { return 4096; }
    std::int32_t getInterface(Fsr2ContextDescription& description, void*, std::span<std::byte> scratch) override {
        EXPECT_EQ(scratch.size(), 4096u);
        description.callbacks = scratch.data();
        return interfaceResult;
    }
    void* getDevice(void* native) override { return native; }
    std::int32_t contextCreate(void*& context, const Fsr2ContextDescription& description) override {
        descriptions.push_back(description);
        if (createResult != 0) return createResult;
        context = reinterpret_cast<void*>(static_cast<std::uintptr_t>(++creates));
        return 0;
    }
    Fsr2Resource getResource(void*, void* resource, const char16_t* name, Fsr2ResourceState state) override {
        names.emplace_back(name);
        return Fsr2Resource{resource, name, state, nullptr};
    }
    std::int32_t contextDispatch(void*, const Fsr2DispatchDescription& description) override {
        dispatches.push_back(description);
        return dispatchResult;
    }
    std::int32_t contextDestroy(void*) override {
        ++destroys;
        return 0;
    }
};

std::string fsr2Refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        EXPECT_EQ(error.hr, kFailCode);
        EXPECT_FALSE(error.deviceLost);
        const std::string text = error.what();
        return text.substr(0, text.find(" failed: 0x80004005"));
    }
    return "no error";
}

class FsrUpscalerTest : public testing::Test {
protected:
    FsrUpscalerTest() : kit_(std::make_shared<FakeKit>()), upscaler_(device_, kit_, clock_) {}

    void prepare(std::uint32_t view, std::uint32_t width, std::uint32_t height) {
        std::string note;
        ASSERT_TRUE(upscaler_.prepare(width, height, view, note)) << note;
    }
    void record(std::uint32_t view, const UpscaleInputs& inputs) { upscaler_.record(list_, view, inputs); }

    FakeDevice device_;
    FakeClock clock_;
    FakeList list_;
    std::shared_ptr<FakeKit> kit_;
    FsrUpscaler upscaler_;
    Images images_{640, 360};
};

TEST_F(FsrUpscalerTest, SizesUpTo16384AreServed) {
    std::string note;
    EXPECT_TRUE(upscaler_.prepare(16384, 16384, 1, note));
    EXPECT_EQ(note, "");
    EXPECT_FALSE(upscaler_.prepare(16385, 1, 2, note));
    EXPECT_EQ(note, "FSR 2: a size of 16385x1 is not one it serves");
    EXPECT_FALSE(upscaler_.prepare(1920, 0, 2, note));
    EXPECT_EQ(note, "FSR 2: a size of 1920x0 is not one it serves");
    EXPECT_EQ(upscaler_.viewCount(), 1u);
}

TEST_F(FsrUpscalerTest, TheFirstRecordMakesTheContextAndResets) {
    prepare(7, 640, 360);
    EXPECT_FALSE(upscaler_.isPrepared(7));
    EXPECT_EQ(upscaler_.preparedViewCount(), 0u);
    EXPECT_EQ(kit_->creates, 0);

    UpscaleInputs inputs = images_.inputs();
    inputs.jitterX = 0.25f;
    inputs.jitterY = -0.5f;
    inputs.frameSeconds = 0.02f;
    inputs.cameraNear = 0.5f;
    inputs.cameraFar = 10000000.0f;
    record(7, inputs);
    EXPECT_TRUE(upscaler_.isPrepared(7));
    EXPECT_EQ(upscaler_.preparedViewCount(), 1u);
    ASSERT_EQ(kit_->descriptions.size(), 1u);
    const Fsr2ContextDescription& description = kit_->descriptions[0];
    EXPECT_EQ(description.flags, kFsr2DepthInverted);
    EXPECT_EQ(description.maxRenderWidth, 640u);
    EXPECT_EQ(description.displayHeight, 360u);
    EXPECT_NE(description.callbacks, nullptr);

    ASSERT_EQ(kit_->dispatches.size(), 1u);
    const Fsr2DispatchDescription& d = kit_->dispatches[0];
    EXPECT_TRUE(d.reset);
    EXPECT_EQ(d.commandList, reinterpret_cast<void*>(0x115D));
    EXPECT_EQ(d.colour.resource, images_.colour.native);
    EXPECT_EQ(d.output.state, Fsr2ResourceState::UnorderedAccess);
    EXPECT_EQ(d.exposure.resource, nullptr);
    EXPECT_EQ(d.reactive.resource, nullptr);
    EXPECT_FLOAT_EQ(d.frameTimeDeltaMilliseconds, 20.0f);
    EXPECT_EQ(d.jitterOffsetX, 0.25f);
    EXPECT_EQ(d.jitterOffsetY, -0.5f);
    EXPECT_EQ(d.motionVectorScaleX, 640.0f);
    EXPECT_EQ(d.renderWidth, 640u);
    EXPECT_EQ(d.cameraFar, 10000000.0f);
    EXPECT_FALSE(d.enableSharpening);
    EXPECT_EQ(d.viewSpaceToMetersFactor, 1.0f);
    EXPECT_EQ(kit_->names,
              (std::vector<std::u16string>{u"FSR2_InputColor", u"FSR2_InputDepth", u"FSR2_InputMotionVectors",
                                           u"FSR2_InputExposure", u"FSR2_EmptyInputReactiveMap",
                                           u"FSR2_EmptyTransparencyAndCompositionMap", u"FSR2_OutputUpscaledColor"}));
    EXPECT_EQ(list_.uses, (std::vector<std::pair<void*, UpscaleUse>>{{images_.colour.native, UpscaleUse::ComputeRead},
                                                                     {images_.depth.native, UpscaleUse::ComputeRead},
                                                                     {images_.motion.native, UpscaleUse::ComputeRead},
                                                                     {images_.output.native, UpscaleUse::Storage}}));
    EXPECT_EQ(list_.restores, 1);

    // The next frame continues the history; a frame time of 0 is a 60 Hz frame.
    kit_->names.clear();
    record(7, images_.inputs(true));
    EXPECT_FALSE(kit_->dispatches[1].reset);
    EXPECT_EQ(kit_->dispatches[1].frameTimeDeltaMilliseconds, 16.666666f);
    EXPECT_EQ(kit_->dispatches[1].reactive.resource, images_.reactive.native);
    EXPECT_EQ(kit_->names[4], u"FSR2_InputReactiveMap");
    EXPECT_EQ(kit_->creates, 1);
}

TEST_F(FsrUpscalerTest, AResizeDropsTheContextBehindAFreshSignal) {
    prepare(1, 640, 360);
    record(1, images_.inputs());
    prepare(1, 640, 360); // the same size keeps it
    EXPECT_TRUE(upscaler_.isPrepared(1));
    EXPECT_TRUE(device_.retired.empty());

    prepare(1, 320, 180);
    EXPECT_FALSE(upscaler_.isPrepared(1));
    ASSERT_EQ(device_.retired.size(), 1u);
    EXPECT_EQ(device_.retired[0].second, device_.fence);
    EXPECT_EQ(kit_->destroys, 0); // not before the GPU is past it
    device_.retired.clear();
    EXPECT_EQ(kit_->destroys, 1);

    const Images small(320, 180);
    record(1, small.inputs());
    EXPECT_TRUE(kit_->dispatches.back().reset);
    EXPECT_EQ(kit_->creates, 2);
}

TEST_F(FsrUpscalerTest, InputsAreCheckedAgainstThePreparedSize) {
    EXPECT_EQ(fsr2Refusal([&] { record(3, images_.inputs()); }), "FSR 2: record before prepare");
    prepare(3, 640, 360);
    UpscaleInputs missing = images_.inputs();
    missing.motion = nullptr;
    EXPECT_EQ(fsr2Refusal([&] { record(3, missing); }), "FSR 2: colour, depth, motion and output are required");
    const UpscaleImage wide{641, 360, nullptr};
    for (const bool colour : {true, false}) {
        UpscaleInputs other = images_.inputs();
        (colour ? other.colour : other.output) = &wide;
        EXPECT_EQ(fsr2Refusal([&] { record(3, other); }),
                  "FSR 2: the inputs are not the size the view was prepared for (native mode: render size = output "
                  "size)");
    }
    EXPECT_TRUE(kit_->dispatches.empty());
    // Depth and motion are not compared.
    UpscaleInputs odd = images_.inputs();
    odd.depth = &wide;
    odd.motion = &wide;
    record(3, odd);
    EXPECT_EQ(kit_->dispatches.size(), 1u);
}

TEST_F(FsrUpscalerTest, AnIdleViewLosesItsContextAtAnotherViewsRecord) {
    prepare(1, 640, 360);
    prepare(2, 640, 360);
    record(1, images_.inputs());
    record(2, images_.inputs());
    clock_.advance(1.0);
    record(2, images_.inputs()); // exactly the limit: kept
    EXPECT_TRUE(upscaler_.isPrepared(1));
    clock_.advance(1.0);
    record(2, images_.inputs());
    EXPECT_FALSE(upscaler_.isPrepared(1));
    EXPECT_EQ(upscaler_.viewCount(), 2u);
    EXPECT_EQ(upscaler_.preparedViewCount(), 1u);
    record(1, images_.inputs());
    EXPECT_TRUE(kit_->dispatches.back().reset);
    EXPECT_EQ(kit_->creates, 3);
}

TEST_F(FsrUpscalerTest, AReleasedViewIsGoneAtTheNextDrain) {
    prepare(4, 640, 360);
    record(4, images_.inputs());
    upscaler_.releaseView(4);
    upscaler_.releaseView(99); // not known: nothing
    EXPECT_EQ(upscaler_.viewCount(), 1u);
    upscaler_.applyReleases();
    EXPECT_EQ(upscaler_.viewCount(), 0u);
    EXPECT_EQ(device_.retired.size(), 1u);
    EXPECT_EQ(fsr2Refusal([&] { record(4, images_.inputs()); }), "FSR 2: record before prepare");
}

TEST_F(FsrUpscalerTest, AFailedDispatchOrAbandonedListGivesAFreshContext) {
    prepare(5, 640, 360);
    kit_->dispatchResult = -2147024882;
    EXPECT_EQ(fsr2Refusal([&] { record(5, images_.inputs()); }), "FSR 2: dispatch failed (-2147024882)");
    EXPECT_EQ(list_.restores, 1);
    EXPECT_FALSE(upscaler_.isPrepared(5));
    kit_->dispatchResult = 0;
    record(5, images_.inputs());
    EXPECT_EQ(kit_->creates, 2);
    EXPECT_TRUE(kit_->dispatches.back().reset);

    list_.abandon();
    EXPECT_FALSE(upscaler_.isPrepared(5));
    record(5, images_.inputs());
    EXPECT_EQ(kit_->creates, 3);
    EXPECT_TRUE(kit_->dispatches.back().reset);
}

TEST_F(FsrUpscalerTest, ContextFailuresAreThrownWithTheirTexts) {
    prepare(6, 640, 360);
    kit_->interfaceResult = 1;
    EXPECT_EQ(fsr2Refusal([&] { record(6, images_.inputs()); }), "FSR 2: ffxFsr2GetInterfaceDX12 failed");
    kit_->interfaceResult = 0;
    kit_->createResult = -7;
    EXPECT_EQ(fsr2Refusal([&] { record(6, images_.inputs()); }), "FSR 2: ffxFsr2ContextCreate failed (-7)");
    EXPECT_EQ(kit_->destroys, 0); // nothing was made, so nothing is destroyed
    EXPECT_TRUE(kit_->dispatches.empty());
}

TEST(FsrUpscalerMaking, WithoutAKitThereIsNone) {
    FakeDevice device;
    std::string note;
    EXPECT_EQ(makeFsrUpscaler(device, builtInFsr2Kit(), note), nullptr);
    EXPECT_EQ(note, "FSR 2: the kit is not built into this program");

    // Destroying the upscaler retires every context at a fresh signal.
    auto kit = std::make_shared<FakeKit>();
    {
        auto upscaler = makeFsrUpscaler(device, kit, note);
        ASSERT_NE(upscaler, nullptr);
        FakeList list;
        const Images images(8, 8);
        for (std::uint32_t view : {1u, 2u}) {
            ASSERT_TRUE(upscaler->prepare(8, 8, view, note));
            upscaler->record(list, view, images.inputs());
        }
    }
    ASSERT_EQ(device.retired.size(), 2u);
    EXPECT_EQ(device.retired[0].second, 1u);
    EXPECT_EQ(device.retired[1].second, 2u);
    EXPECT_EQ(kit->destroys, 0);
    device.retired.clear();
    EXPECT_EQ(kit->destroys, 2);
}

} // namespace
} // namespace varnel::rhi::upscale
