// The frame recorder on a device that offers an upscaler: a pass that cannot
// be made leaves the own TAA with the note, and a pass that fails after a
// frame calls the fall-back hook once and remakes the sized passes.
#include "render/execute/frame_recorder.hpp"
#include "render/post/taa_pass.hpp"
#include "render/post/upscaler_pass.hpp"

#include "../execute/execute_fixtures.hpp"
#include "support/recording_device.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace varnel::render {
namespace {

// Drives a FrameRecorder over a recording device whose upscaler is a fake that can refuse in
// prepare or throw in record. The fixture holds the device, fake, clock, scene and output texture,
// and each test builds its recorder from them. The first test has prepare refuse, so the recorder
// settles on TAA while it is constructed. The second lets prepare succeed and the first recorded
// view throw, then follows the note to the hook and records again.
class FailingUpscaler final : public rhi::TemporalUpscaler {
public:
    bool serves = true;
    int records = 0;
    bool prepare(std::uint32_t w, std::uint32_t h, std::uint32_t, std::string& note) override {
        if (!serves) note = "DLSS: a view of " + std::to_string(w) + " x " + std::to_string(h) + " is not served";
        return serves;
    }
    void releaseView(std::uint32_t) override {}
    void record(rhi::upscale::UpscaleList&, std::uint32_t, const rhi::upscale::UpscaleInputs&) override {
        // Counted before the throw, so a failed call still shows; the count staying at 1 later
        // proves the upscaler was not tried again.
        ++records;
        throw rhi::Error(rhi::kFail, "the upscaler's evaluation", "fake", 7, false, nullptr);
    }
    bool isPrepared(std::uint32_t) const override { return true; }
    void setIdleLimit(double) override {}
    std::uint64_t viewCount() const override { return 0; }
    std::uint64_t preparedViewCount() const override { return 0; }
    void applyReleases() override {}
};

// Shared by the whole program run, so a test that counts notes must clear it before installing the
// hook.
std::vector<std::string> hookNotes;
void noteFallback(const std::string& note) { hookNotes.push_back(note); }

struct Fixture {
    ::varnel::test::RecordingDevice device;
    FailingUpscaler upscaler;
    core::CounterClock clock;
    Scene scene = fixtures::quadScene();
    std::shared_ptr<rhi::Texture> output;
    Fixture() {
        device.upscaler = &upscaler;
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = 16;
        d.height = 8;
        d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
        d.name = "output";
        output = device.createTexture(d);
    }
};

TEST(RecorderFallback, APassThatCannotBeMadeGivesTheOwnTaaAndTheNote) {
    Fixture f;
    // Must be set before the recorder is made: the refusal shows without any view being recorded.
    f.upscaler.serves = false;
    FrameRecorder r(f.device, f.scene, {}, 16, 8, f.clock, AntiAliasing::dlaa, 2, nullptr);
    EXPECT_EQ(r.antiAliasing(), AntiAliasing::taa);
    EXPECT_THAT(r.antiAliasingNote(), ::testing::StartsWith("DLSS: a view of 16 x 8 is not served"));
    ASSERT_TRUE(r.noteGpuDone().ok);
}

TEST(RecorderFallback, APassFailingAfterAFrameCallsTheHookOnceAndRemakesThePasses) {
    Fixture f;
    hookNotes.clear();
    setUpscalerFallbackHook(noteFallback);
    FrameRecorder r(f.device, f.scene, {}, 16, 8, f.clock, AntiAliasing::fsr, 2, nullptr);
    ASSERT_EQ(r.antiAliasing(), AntiAliasing::fsr);
    CommandStream stream;
    fixtures::plainStream(stream, 16, 8);
    // Drops what construction logged, so a history texture found below can only come from the
    // remake.
    f.device.log.clear();
    // The view still succeeds: the recorder absorbs the upscaler's exception and falls back.
    ASSERT_TRUE(r.recordView(stream, *f.output, rhi::UsePresent).ok);
    EXPECT_EQ(f.upscaler.records, 1);
    ASSERT_EQ(hookNotes.size(), 1u);
    EXPECT_THAT(hookNotes[0], ::testing::StartsWith("the upscaler's evaluation failed"));
    EXPECT_EQ(r.antiAliasing(), AntiAliasing::taa);
    EXPECT_EQ(r.antiAliasingNote(), hookNotes[0]);
    // The remade passes: the TAA's histories, and the upscaler is not called again.
    EXPECT_FALSE(
        f.device.calls("createTexture {format=5 16x8 mips=1 usage=0x28 initial=0x0 name=taa history 0}").empty());
    ASSERT_TRUE(r.recordView(stream, *f.output, rhi::UsePresent).ok);
    EXPECT_EQ(f.upscaler.records, 1);
    EXPECT_EQ(hookNotes.size(), 1u);
    // The hook outlives the recorder, so it is taken out here.
    setUpscalerFallbackHook(nullptr);
    ASSERT_TRUE(r.noteGpuDone().ok);
}

} // namespace
} // namespace varnel::render
