// varnel-d3d12-probe: makes a device through the factory and runs one of
// each basic step on it (adapters, features, a buffer, a texture, a clear, a
// barrier, a read-back copy, a fence wait), printing each, then a root
// signature, then removes the device and prints the lost-device report.
//   varnel-d3d12-probe [--debug-layer | --window]
// --window instead shows three cleared pictures through a swap chain in a
// window of its own, resizes it, and prints the compositor's timing.
// Exit code 0 when the read-back texel is right, 1 otherwise or when a
// step failed (its error is printed). A root signature that cannot be made
// is printed and does not fail the probe.
#include "rhi/device.hpp"
#include "rhi/error.hpp"
#include "rhi/formats.hpp"

#include <cstdio>
#include <cstring>
#include <exception>

#include <windows.h>

using namespace varnel;

namespace {

// Flushes after every line, so the last step reached is still visible if a later call crashes or
// hangs the process.
void step(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// Only the read-back texel decides the result: the root signature, the message count and the
// device removal are printed but do not change it. An error thrown outside the two inner try
// blocks leaves for main, which returns 1. Removing the device comes last because nothing useful
// can run on it afterwards.
int run(bool debugLayer) {
    step("adapters:");
    for (const std::string& name : rhi::listAdapters()) std::printf("  %s\n", name.c_str());
    rhi::DeviceOptions options;
    options.debugLayer = debugLayer;
    auto device = rhi::Device::create(rhi::builtInBackend(), options);
    std::printf("device: %s on %s\n", rhi::backendName(device->backend()), device->adapterName().c_str());
    const rhi::DeviceFeatures& f = device->features();
    std::printf("features: ray tracing %d, stencil reference from shaders %d, timestamps at %llu Hz\n",
                f.rayTracing ? 1 : 0, f.stencilRefFromShader ? 1 : 0,
                static_cast<unsigned long long>(f.timestampFrequency));
    const rhi::MemoryInfo memory = device->memoryInfo();
    std::printf("memory: valid %d, local %llu of %llu bytes\n", memory.valid ? 1 : 0,
                static_cast<unsigned long long>(memory.localUsed), static_cast<unsigned long long>(memory.localBudget));
    std::printf("RGBA8 sampled and render target: %d\n",
                device->supportsFormat(rhi::Format::RGBA8, rhi::FormatSampled | rhi::FormatRenderTarget) ? 1 : 0);

    const std::uint32_t words[4] = {1, 2, 3, 4};
    // The upload buffer is filled as it is made, with 4 words of 4 bytes, which is exactly its
    // size of 16. The GPU buffer starts as a copy destination, so the copy into it below needs no
    // barrier first.
    auto upload = device->createBuffer({16, rhi::MemoryKind::Upload, 0, 0, "probe upload"}, words, sizeof words);
    auto gpu = device->createBuffer({16, rhi::MemoryKind::Gpu, rhi::UseCopyDest, rhi::UseCopyDest, "probe buffer"},
                                    nullptr, 0);
    step("buffers: an upload buffer of 16 bytes and a GPU buffer of 16 bytes");

    rhi::TextureDesc td;
    td.format = rhi::Format::RGBA8;
    td.width = 4;
    td.height = 4;
    td.mips = 1;
    // The texture is first cleared and then copied from, so both uses are declared. It starts as a
    // render target, which lets the clear be the first command recorded.
    td.usage = rhi::UseRenderTarget | rhi::UseCopySource;
    td.initialUse = rhi::UseRenderTarget;
    td.name = "probe target";
    auto texture = device->createTexture(td);
    std::printf("texture: 4 x 4 RGBA8, %llu bytes\n", static_cast<unsigned long long>(texture->textureBytes()));

    // The device gives the buffer size because D3D12 starts the rows of such a copy at multiples
    // of 256 bytes. The tight size of 4 x 4 x 4 = 64 bytes would be too small.
    const rhi::CopyLayout layout = device->copyLayout(rhi::Format::RGBA8, 4, 4, 0);
    auto readback =
        device->createBuffer({layout.bytes, rhi::MemoryKind::Readback, 0, 0, "probe read-back"}, nullptr, 0);
    // Two slots, the texture in 0 and the buffer in 1. No command below reads through the set;
    // making and filling it is the step being tried.
    auto set = device->createDescriptorSet(2, "probe");
    const std::int8_t all = -1;
    set->set(0, texture.get(), all, false);
    set->setBuffer(1, gpu.get(), 4, 0, false);
    std::printf("descriptor set: base %u\n", set->baseIndex());

    rhi::CommandList* list = device->createCommandList();
    const float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    list->clearColour(*texture, colour);
    step("clear: recorded");
    // Has to stand between the clear, which needs the texture as a render target, and the copy,
    // which needs it as a copy source.
    list->use(*texture, rhi::UseCopySource, -1);
    step("barrier: render target to copy source");
    // Exercises a buffer copy only: the 16 bytes are not read back or compared.
    list->copyBuffer(*gpu, 0, *upload, 0, 16);
    list->copyTextureToBuffer(*readback, layout, *texture, 0);
    step("copies: recorded");
    // The wait must end before the mapped memory is read, or the CPU could see the buffer before
    // the GPU has written the copy.
    const std::uint64_t value = device->submit(list);
    const double waited = device->waitIdle(value);
    std::printf("fence: value %llu reached after %.3f ms (completed %llu)\n", static_cast<unsigned long long>(value),
                waited, static_cast<unsigned long long>(device->completedValue()));
    // The clear colour as 8-bit values: 0.5 x 255 = 127.5 gives 128 and 0.25 x 255 = 63.75 gives
    // 64. The comparison below is exact, so a green of 127 already makes the exit code 1.
    const std::uint8_t* texel = readback->mapped();
    std::printf("read back: first texel %u %u %u %u (255 128 64 255 expected)\n", texel[0], texel[1], texel[2],
                texel[3]);
    const bool texelsRight = texel[0] == 255 && texel[1] == 128 && texel[2] == 64 && texel[3] == 255;

    rhi::LayoutDesc empty;
    empty.name = "probe";
    // The texel verdict is already taken, so an rhi::Error here costs only its printed line. Any
    // other exception still goes to main and ends the probe with 1.
    try {
        list = device->createCommandList();
        list->setLayout(empty);
        device->submit(list);
        step("root signature: made");
    } catch (const rhi::Error& e) {
        std::printf("root signature: %s\n", e.what());
    }
    std::printf("debug layer: %d, %zu messages\n", device->hasDebugLayer() ? 1 : 0, device->debugMessages().size());

    if (!device->removeDevice()) {
        step("remove device: the system has no way to remove it");
    } else {
        try {
            // The loss is expected to arrive as an exception from this new signal and wait.
            // Reaching the next line means the removed device went unnoticed.
            device->waitIdle(device->signal());
            step("remove device: the wait did not see the loss");
        } catch (const rhi::Error& e) {
            std::printf("remove device: %s (device lost %d)\n", e.what(), e.deviceLost ? 1 : 0);
            if (e.report != nullptr) std::printf("%s", e.report->c_str());
        }
    }
    return texelsRight ? 0 : 1;
}

// Returns 1 only when no window can be made; the latency wait, occlusion and timing are printed
// without being judged.
int runWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"varnel-d3d12-probe";
    RegisterClassW(&wc);
    // 320 x 240 is the outer size, frame and title bar included, so the client area is smaller.
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"varnel-d3d12-probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 320, 240, nullptr, nullptr, wc.hInstance, nullptr);
    if (window == nullptr) {
        step("window: none could be made");
        return 1;
    }
    rhi::DeviceOptions options;
    auto device = rhi::Device::create(rhi::builtInBackend(), options);
    rhi::SwapchainDesc desc;
    desc.nativeWindow = window;
    desc.bufferCount = 2;
    desc.maxLatency = 1;
    desc.allowTearing = 1;
    auto chain = rhi::Swapchain::create(*device, desc);
    std::printf("swap chain: %u x %u, tearing %d\n", chain->width(), chain->height(),
                chain->tearingAvailable() ? 1 : 0);
    for (int picture = 0; picture < 3; ++picture) {
        // The resize comes before this turn's back buffer is fetched, so no pointer to a buffer of
        // the old size is used after it.
        if (picture == 2) {
            chain->resize(200, 100);
            std::printf("resized: %u x %u\n", chain->width(), chain->height());
        }
        // A wait that fails is only reported below; the picture is drawn either way.
        const bool waited = chain->waitFrameLatency(1000);
        rhi::Texture* back = chain->backBuffer();
        rhi::CommandList* list = device->createCommandList();
        list->use(*back, rhi::UseRenderTarget, -1);
        // Red rises from 0 to 0.1 to 0.2, which makes the three pictures differ.
        const float colour[4] = {0.1f * static_cast<float>(picture), 0.2f, 0.3f, 1.0f};
        list->clearColour(*back, colour);
        // The back buffer must be handed back to the present use in the same list, before present
        // is called on it.
        list->use(*back, rhi::UsePresent, -1);
        device->submit(list);
        const bool occluded = chain->present(rhi::PresentMode::VSync);
        std::printf("picture %d: latency wait %d, occluded %d\n", picture, waited ? 1 : 0, occluded ? 1 : 0);
    }
    const rhi::DisplayTiming timing = chain->displayTiming();
    std::printf("display timing: valid %d, refresh period %lld ns\n", timing.valid ? 1 : 0,
                static_cast<long long>(timing.refreshPeriodNs));
    // Taken down in reverse order of making: the chain before the device it was made on, and both
    // before the window it shows in.
    chain.reset();
    device.reset();
    DestroyWindow(window);
    step("swap chain: done");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool debugLayer = argc > 1 && std::strcmp(argv[1], "--debug-layer") == 0;
    const bool window = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    // A wrong command line exits with 2, apart from the 1 of a failed probe. The two options
    // cannot be combined, since more than one argument is refused.
    if (argc > 2 || (argc == 2 && !debugLayer && !window)) {
        std::fprintf(stderr, "usage: varnel-d3d12-probe [--debug-layer | --window]\n");
        return 2;
    }
    try {
        return window ? runWindow() : run(debugLayer);
    } catch (const rhi::Error& e) {
        std::printf("failed: %s\n", e.what());
        if (e.report != nullptr) std::printf("%s", e.report->c_str());
        return 1;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
}
