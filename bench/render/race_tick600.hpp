#pragma once
// The default race's picture of tick 600: the race loaded as a device run
// loads it, and the stream its scene drawer draws for that tick, read from
// the stream file the build made (tools/varnel-stream, target race_streams)
// instead of stepping the race there: the race picture that the execution
// benchmarks record and that other pictures are measured beside.

#include "host/race/race_stage.hpp"
#include "render/frame/command_stream.hpp"
#include "render/frame/scene_drawer.hpp"
#include "rhi/device.hpp"
#include "support/temp_dir.hpp"

#include <cstdint>
#include <memory>

namespace varnel::bench {

// The stage stays open (stepped only with ray tracing): the drawer is the
// stage's, the stream this fixture's. With `shrink` its output size is
// set to the 8 x 8 targets of the recording benchmarks, so that its
// execution between the timed rounds stays short (recording reads the size
// only in its check); otherwise it stays the race's own width x height.
// `player`: the player's default settings (texture filtering and
// compression on) in place of the command line's (both off). `rayTracing`:
// the ray-traced effects a run asks for (`--ray-shadows`,
// `--ray-reflections`, `--rt-lighting`), set up at load as a run on a device
// with ray queries sets them up, and with `evening` the race in the evening
// (`--time-of-day evening`, a course the sun lights); `rtOptions` is what the
// set-up kept, for the recorder's enableRayTracing. The disc is written to
// `dir` with the build's mkdisc (VARNEL_BINARY_DIR). Otherwise the stream is
// the build's stream file of the default race, made at 640 x 448 and 1280 x
// 720 (another size or a missing file throws, naming the file); with ray
// tracing or in the evening the race is stepped to tick 600, and the stream
// is the drawer's (valid until its next drawing call). `tick` reads another
// tick's stream file in place of tick 600's (the build makes tick 300's at
// 640 x 448, one of the start's crowded pictures).
struct Tick600RayTracing {
    bool shadows = false, reflections = false, lighting = false, evening = false;
};

struct Tick600 {
    test::TempDir dir;
    std::unique_ptr<host::RaceStage> stage;
    render::SceneDrawer* drawer = nullptr;
    render::CommandStream* stream = nullptr;
    render::RtOptions rtOptions;
    std::unique_ptr<render::CommandStream> read;

    explicit Tick600(std::uint32_t width = 640, std::uint32_t height = 448, bool shrink = true, bool player = false,
                     Tick600RayTracing rayTracing = {}, std::uint64_t tick = 600);

private:
    void loadStream(std::uint32_t width, std::uint32_t height, std::uint64_t tick);
};

// An RGBA8 target of width x height the pictures measured beside the race's
// are drawn into (render target, shader read), named "picture".
std::shared_ptr<rhi::Texture> pictureTarget(rhi::Device& device, std::uint32_t width, std::uint32_t height);

} // namespace varnel::bench
