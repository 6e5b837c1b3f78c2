#pragma once
// The DLSS upscaler in its DLAA mode (render size = output size) through
// Streamline: the start, one Streamline viewport per live view, the frame
// indices, the tags and evaluation of each record, and the present hooks.

#include "rhi/upscale/streamline_api.hpp"
#include "rhi/upscale/upscale_seams.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace varnel::rhi::upscale {

// Streamline's resources of one viewport, freed when the last holder lets go.
class ViewResources {
public:
    ViewResources(std::shared_ptr<StreamlineApi> api, StreamlineViewport viewport)
        : api_(std::move(api)), viewport_(viewport) {}
    ~ViewResources() { api_->slFreeResources(kFeatureDlss, viewport_); }
    ViewResources(const ViewResources&) = delete;
    ViewResources& operator=(const ViewResources&) = delete;

private:
    std::shared_ptr<StreamlineApi> api_;
    StreamlineViewport viewport_;
};

struct ViewEntry {
    std::shared_ptr<ViewResources> resources;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int64_t lastUse = 0;
    StreamlineViewport viewport;
    std::uint32_t frameIndex = 0;
    bool hasFrameIndex = false;
};

class DlssUpscaler final : public TemporalUpscaler {
public:
    DlssUpscaler(UpscaleDevice& device, std::shared_ptr<StreamlineApi> api, StreamlineProcess& process,
                 UpscaleClock& clock);
    ~DlssUpscaler() override;
    DlssUpscaler(const DlssUpscaler&) = delete;
    DlssUpscaler& operator=(const DlssUpscaler&) = delete;

    // The start; false with the note of the step that failed.
    bool loadStreamline(const std::string& folder, std::string& note);

    bool prepare(std::uint32_t width, std::uint32_t height, std::uint32_t viewId, std::string& note) override;
    void releaseView(std::uint32_t viewId) override;
    void record(UpscaleList& list, std::uint32_t viewId, const UpscaleInputs& inputs) override;
    bool isPrepared(std::uint32_t viewId) const override;
    void setIdleLimit(double seconds) override;
    std::uint64_t viewCount() const override { return views_.size(); }
    std::uint64_t preparedViewCount() const override;
    void applyReleases() override;

    // Around every Present of the swap chain.
    std::int32_t beforePresent(void* swapChain, std::uint32_t syncInterval, std::uint32_t flags);
    void afterPresent(std::uint32_t flags);

private:
    void releaseViewResources(ViewEntry& view);

    UpscaleDevice& device_;
    std::shared_ptr<StreamlineApi> api_;
    StreamlineProcess& process_;
    UpscaleClock& clock_;
    std::string folder_;
    bool started_ = false; // slInit succeeded
    bool hookPresent_ = false;
    bool hookAfterPresent_ = false;
    std::uint32_t presentCount_ = 0;
    std::uint32_t lastFrameIndex_ = 0;
    std::int64_t idleLimit_ = 1000000000;
    std::mutex mutex_;
    std::vector<std::uint32_t> releases_; // under mutex_
    std::vector<std::uint32_t> draining_;
    std::uint32_t viewportCounter_ = 0;
    std::map<std::uint32_t, ViewEntry> views_;
};

// The program's Streamline project identifier.
extern const char* const kStreamlineProjectId;

// The device's DLSS upscaler, or null with the note of the start step that
// failed.
std::unique_ptr<DlssUpscaler> makeDlssUpscaler(UpscaleDevice& device, std::shared_ptr<StreamlineApi> api,
                                               const std::string& folder, std::string& note,
                                               StreamlineProcess& process = streamlineProcess(),
                                               UpscaleClock& clock = steadyClock());

} // namespace varnel::rhi::upscale
