#pragma once
// Fakes of the upscalers' seams: a device whose fence counts and whose
// retire list keeps what it is given, a command list that writes down what
// is asked of it, and a clock set by hand.

#include "rhi/upscale/upscale_seams.hpp"

#include <string>
#include <utility>
#include <vector>

namespace varnel::rhi::upscale::test {

class FakeDevice final : public UpscaleDevice {
public:
    std::uint64_t fence = 0;
    std::vector<std::pair<std::shared_ptr<void>, std::uint64_t>> retired;

    void* native() override { return reinterpret_cast<void*>(0xD3D12); }
    std::uint64_t adapterLuid() override { return 0x0000000100002345ull; }
    std::uint64_t signal() override { return ++fence; }
    void retire(std::shared_ptr<void> object, std::uint64_t fenceValue) override {
        retired.emplace_back(std::move(object), fenceValue);
    }
};

class FakeList final : public UpscaleList {
public:
    FakeList() {
        uses.reserve(16);
        callbacks.reserve(16);
    }
    std::vector<std::pair<void*, UpscaleUse>> uses;
    std::vector<std::function<void()>> callbacks;
    int natives = 0;
    int restores = 0;

    void use(const UpscaleImage& image, UpscaleUse use) override { uses.emplace_back(image.native, use); }
    void* native() override {
        ++natives;
        return reinterpret_cast<void*>(0x115D);
    }
    void restoreBindings() override { ++restores; }
    void addAbandonCallback(std::function<void()> callback) override { callbacks.push_back(std::move(callback)); }
    // The list is refused at submission.
    void abandon() {
        for (auto& callback : callbacks) callback();
    }
    void clear() {
        uses.clear();
        callbacks.clear();
        natives = restores = 0;
    }
};

class FakeClock final : public UpscaleClock {
public:
    std::int64_t now = 1000000000000;
    std::int64_t nowNanoseconds() override { return now; }
    void advance(double seconds) { now += static_cast<std::int64_t>(seconds * 1e9); }
};

// Textures of one size with distinct native pointers.
struct Images {
    UpscaleImage colour, depth, motion, reactive, output;
    Images(std::uint32_t width, std::uint32_t height)
        : colour{width, height, reinterpret_cast<void*>(0xC0)}, depth{width, height, reinterpret_cast<void*>(0xDE)},
          motion{width, height, reinterpret_cast<void*>(0x30)}, reactive{width, height, reinterpret_cast<void*>(0x4E)},
          output{width, height, reinterpret_cast<void*>(0x07)} {}
    UpscaleInputs inputs(bool withReactive = false) const {
        UpscaleInputs in;
        in.colour = &colour;
        in.depth = &depth;
        in.motion = &motion;
        in.reactive = withReactive ? &reactive : nullptr;
        in.output = &output;
        in.motionScaleX = static_cast<float>(colour.width);
        in.motionScaleY = static_cast<float>(colour.height);
        return in;
    }
};

} // namespace varnel::rhi::upscale::test
