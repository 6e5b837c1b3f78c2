// One live view's upscale record through the FSR 2 and the DLSS state
// machines over fakes of the kit, Streamline, the list and the device, with
// allocations per record after warm-up (the goal: none), beside the floor of
// the fakes' own calls that a record makes.

#include "counting_allocator.hpp"
#include "rhi/upscale/dlss_upscaler.hpp"
#include "rhi/upscale/fsr2_upscaler.hpp"
#include "rhi/upscale/upscale_fakes.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace varnel::rhi::upscale;

// Stands in for the FSR 2 kit with no work of its own: the status calls return 0 and no call
// allocates, so what a record costs beyond the fakes is the upscaler's own state machine.
class NullKit final : public Fsr2Kit {
public:
    std::size_t getScratchMemorySize() override { return 1024; }
    std::int32_t getInterface(Fsr2ContextDescription&, void*, std::span<std::byte>) override { return 0; }
    void* getDevice(void* native) override { return native; }
    // The kit hands out its own address as the context, which gives a non-null handle without an
    // allocation. Nothing is owned through it, so contextDestroy has nothing to free.
    std::int32_t contextCreate(void*& context, const Fsr2ContextDescription&) override {
        context = this;
        return 0;
    }
    Fsr2Resource getResource(void*, void* resource, const char16_t* name, Fsr2ResourceState state) override {
        return {resource, name, state, nullptr};
    }
    std::int32_t contextDispatch(void*, const Fsr2DispatchDescription& d) override {
        // Letting the description's address escape makes the compiler treat it as read, so the
        // work of filling it in stays in the measured time.
        benchmark::DoNotOptimize(&d);
        return 0;
    }
    std::int32_t contextDestroy(void*) override { return 0; }
};

// Reports the library as loaded and returns 0 from the status calls. As with NullKit, nothing here
// allocates or keeps state between calls.
class NullStreamline final : public StreamlineApi {
public:
    StreamlineLoad load(const std::string&) override { return StreamlineLoad::Loaded; }
    std::int32_t slInit(const StreamlinePreferences&, std::uint64_t) override { return 0; }
    std::int32_t slIsFeatureSupported(std::uint32_t, std::uint64_t) override { return 0; }
    std::int32_t slSetD3DDevice(void*) override { return 0; }
    std::int32_t slShutdown() override { return 0; }
    std::int32_t slGetFeatureFunction(std::uint32_t, const char*) override { return 0; }
    std::int32_t slDLSSSetOptions(const StreamlineViewport&, const DlssOptions&) override { return 0; }
    std::int32_t slGetNewFrameToken(void*& token, const std::uint32_t*) override {
        // The object's own address serves as the token, so it is the same non-null pointer on each
        // frame.
        token = this;
        return 0;
    }
    std::int32_t slSetConstants(const DlssConstants& c, void*, const StreamlineViewport&) override {
        benchmark::DoNotOptimize(&c);
        return 0;
    }
    std::int32_t slSetTagForFrame(void*, const StreamlineViewport&, const DlssTag* t, std::uint32_t, void*) override {
        benchmark::DoNotOptimize(t);
        return 0;
    }
    std::int32_t slEvaluateFeature(std::uint32_t, void*, const StreamlineViewport* const*, std::uint32_t,
                                   void*) override {
        return 0;
    }
    std::int32_t slFreeResources(std::uint32_t, const StreamlineViewport&) override { return 0; }
    // The one look-up here that answers no: callers are told that the plugin function was not
    // found.
    bool slGetPluginFunction(const char*) override { return false; }
    // The flag passed by reference is left as the caller set it.
    std::int32_t slHookPresent(void*, std::uint32_t, std::uint32_t, bool&) override { return 0; }
    std::int32_t slHookAfterPresent(std::uint32_t) override { return 0; }
};

// Shared by both upscaler benchmarks. Pass present as true only with a DlssUpscaler, because the
// cast in the loop is unchecked and would be undefined behaviour on another type.
void recordLoop(benchmark::State& state, ViewUpscaler& upscaler, bool present) {
    test::FakeList list;
    const test::Images images(1920, 1080);
    const UpscaleInputs inputs = images.inputs(true);
    std::string note;
    upscaler.prepare(1920, 1080, 1, note);
    for (int i = 0; i < 8; ++i) { // warm-up: the context, the map, the list's room
        upscaler.record(list, 1, inputs);
        list.clear();
    }
    // Read after the warm-up, so that allocations made by prepare and the first eight records stay
    // out of the figure.
    const std::uint64_t before = varnel::bench::allocationCount();
    for (auto _ : state) {
        upscaler.record(list, 1, inputs);
        list.clear();
        // Runs inside the timed loop, so the DLSS time covers a record and its after-present step,
        // while the FSR time covers the record alone.
        if (present) static_cast<DlssUpscaler&>(upscaler).afterPresent(0);
    }
    // The division is done in doubles so that rare allocations still show: 3 over 1,000 iterations
    // gives 0.003, where integers would give 0.
    state.counters["allocationsPerRecord"] =
        static_cast<double>(varnel::bench::allocationCount() - before) / static_cast<double>(state.iterations());
}

void fsrRecord(benchmark::State& state) {
    // Declared before the upscaler, so it is destroyed after it.
    test::FakeDevice device;
    FsrUpscaler upscaler(device, std::make_shared<NullKit>());
    recordLoop(state, upscaler, false);
}

void dlssRecord(benchmark::State& state) {
    test::FakeDevice device;
    // Like the device, this must be declared before the upscaler that is made with it, so that it
    // outlives it.
    StreamlineProcess process;
    std::string note;
    auto upscaler = makeDlssUpscaler(device, std::make_shared<NullStreamline>(), "dlss", note, process);
    recordLoop(state, *upscaler, true);
}

// The fakes' share: the uses, the native list and the bindings of one record.
void fakesFloor(benchmark::State& state) {
    test::FakeList list;
    const test::Images images(1920, 1080);
    for (auto _ : state) {
        // Four inputs as compute reads and then the output as storage make five uses for each
        // pass.
        for (const UpscaleImage* image : {&images.colour, &images.depth, &images.motion, &images.reactive})
            list.use(*image, UpscaleUse::ComputeRead);
        list.use(images.output, UpscaleUse::Storage);
        benchmark::DoNotOptimize(list.native());
        list.restoreBindings();
        // Clearing on each pass, as recordLoop does, keeps the list from growing and puts the cost
        // of the clear in the floor too.
        list.clear();
    }
}

BENCHMARK(fakesFloor);
BENCHMARK(fsrRecord);
BENCHMARK(dlssRecord);

} // namespace
