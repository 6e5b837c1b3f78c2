#pragma once
// The FSR 2 upscaler at the picture's own size: one kit context per view,
// made at the view's first record, kept across frames, and retired behind
// the GPU when the view resizes, idles, fails or goes.

#include "rhi/upscale/fsr2_kit.hpp"
#include "rhi/upscale/upscale_seams.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace varnel::rhi::upscale {

// The kit's context of one view and the scratch memory it lives in.
class FsrContext {
public:
    explicit FsrContext(std::shared_ptr<Fsr2Kit> kit) : kit_(std::move(kit)) {}
    ~FsrContext();
    FsrContext(const FsrContext&) = delete;
    FsrContext& operator=(const FsrContext&) = delete;

    std::shared_ptr<Fsr2Kit> kit_;
    std::vector<std::byte> scratch;
    void* context = nullptr;
    bool created = false;
};

struct FsrView {
    std::shared_ptr<FsrContext> context; // empty until the first record
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int64_t lastUse = 0;
    std::uint8_t recreate = 0;
};

class FsrUpscaler final : public TemporalUpscaler {
public:
    FsrUpscaler(UpscaleDevice& device, std::shared_ptr<Fsr2Kit> kit, UpscaleClock& clock = steadyClock());
    ~FsrUpscaler() override;
    FsrUpscaler(const FsrUpscaler&) = delete;
    FsrUpscaler& operator=(const FsrUpscaler&) = delete;

    bool prepare(std::uint32_t width, std::uint32_t height, std::uint32_t viewId, std::string& note) override;
    void releaseView(std::uint32_t viewId) override;
    void record(UpscaleList& list, std::uint32_t viewId, const UpscaleInputs& inputs) override;
    bool isPrepared(std::uint32_t viewId) const override;
    void setIdleLimit(double seconds) override;
    std::uint64_t viewCount() const override { return views_.size(); }
    std::uint64_t preparedViewCount() const override;
    void applyReleases() override { drainReleases(); }

private:
    void drainReleases();
    void dropContext(FsrView& view);
    std::shared_ptr<FsrContext> createFsrContext(std::uint32_t width, std::uint32_t height, std::string& note);

    UpscaleDevice& device_;
    std::shared_ptr<Fsr2Kit> kit_;
    UpscaleClock& clock_;
    std::map<std::uint32_t, FsrView> views_;
    std::int64_t idleLimit_ = 1000000000;
    std::mutex mutex_;
    std::vector<std::uint32_t> releases_; // under mutex_
    std::vector<std::uint32_t> draining_; // the drain's own copy, kept for its capacity
};

// The device's FSR 2 upscaler, or null with the note when the kit is absent.
std::unique_ptr<ViewUpscaler> makeFsrUpscaler(UpscaleDevice& device, std::shared_ptr<Fsr2Kit> kit, std::string& note,
                                              UpscaleClock& clock = steadyClock());

} // namespace varnel::rhi::upscale
