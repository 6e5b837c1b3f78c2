/*
 * Builds a playable race from a freshly written disc and leaves `stream` pointing at one tick's
 * drawing commands for the benchmarks to record. Textures and any ray tracing are prepared on the
 * drawer first, then the stream comes either from stepping the stage or from a file. Callers use
 * the same raw pointer in both cases, though the drawer owns the stream in the first and `read` in
 * the second. Failed steps that are checked throw std::runtime_error.
 */
#include "race_tick600.hpp"

#include "host/race/disc_race.hpp"
#include "host/race/setup/race_load.hpp"
#include "host/race/setup/race_openers.hpp"
#include "host/race/setup/replay_set_up.hpp"
#include "render/frame/stream_file.hpp"
#include "support/process.hpp"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace varnel::bench {

// `tick` matters only when a stream file is read; the stepped path runs to tick 600 whatever its
// value.
Tick600::Tick600(std::uint32_t width, std::uint32_t height, bool shrink, bool player, Tick600RayTracing rayTracing,
                 std::uint64_t tick) {
    // `dir` is declared before `stage`, so it is destroyed after it and the disc's folder outlasts
    // the race.
    const auto disc = dir.path() / "disc";
    if (!test::writeDemoDisc(disc))
        throw std::runtime_error("set VARNEL_BINARY_DIR to the build folder that holds mkdisc");
    host::RaceOptions options;
    options.disc = disc.string();
    options.headless = true;
    options.threads = 2;
    options.width = width;
    options.height = height;
    options.antiAliasing = true;
    options.textureFiltering = player;
    options.textureCompression = player;
    options.rayShadows = rayTracing.shadows;
    options.rayReflections = rayTracing.reflections;
    options.rtLighting = rayTracing.lighting;
    if (rayTracing.evening) options.timeOfDay = 1;
    host::RaceSetUp setUp = rayTracing.evening
                                ? std::move(host::loadPadDriverReplay("", 0, host::commandLineRaceWords(options)).value)
                                : host::defaultDiscRaceSetUp();
    core::CounterClock clock;
    auto prepared = host::prepareRace(std::move(setUp), options, disc.string(), clock, host::RaceKind::played, {});
    if (!prepared.ok) throw std::runtime_error(prepared.error);
    // Taken before `prepared.value` is moved into the stage, which leaves it empty.
    drawer = prepared.value.drawer.get();
    // As a device run does before the scene goes to the device: the
    // filtering's mip levels and anisotropic reads, the BC7 pictures
    // (encoded on the processor).
    drawer->filterTextures();
    // The evening alone does not enter here, so the choice of stream below tests it separately.
    if (rayTracing.shadows || rayTracing.reflections || rayTracing.lighting) {
        std::string refusal;
        rtOptions = drawer->prepareLighting(true, &refusal);
        // Going on without ray tracing would time a plain picture as the ray-traced one.
        if (!rtOptions.enabled || drawer->rtGeometry == nullptr)
            throw std::runtime_error("the race's ray tracing stayed off: " + refusal);
    }
    drawer->compressTextures(render::CompressionDevice{true, nullptr});
    stage = std::make_unique<host::RaceStage>(std::move(prepared.value), false);
    if (rtOptions.enabled || rayTracing.evening) {
        // The ray-traced effects change the stream (its ray-traced
        // instances), and the stream files are the default race's: the
        // race is stepped to tick 600 and drawn.
        auto previous = std::make_unique<sim::FrameFacts>();
        for (std::uint64_t t = 1; t <= 600; ++t) {
            const host::TickResult result = stage->tick(std::nullopt);
            if (result.kind != 0) throw std::runtime_error(result.text);
            const sim::FrameFacts& frame = stage->session().currentFrame();
            // Tick 1 has no predecessor and is passed as both frames; tick 2 gets the copy of tick
            // 1's facts.
            auto drawn = drawer->drawFrame(t == 1 ? frame : *previous, frame, 1.0f);
            *previous = frame;
            if (t < 600) continue;
            if (!drawn.ok || drawn.value.streams[0] == nullptr) throw std::runtime_error("tick 600 drew no stream");
            // The benchmarks edit the camera in place, hence the cast.
            stream = const_cast<render::CommandStream*>(drawn.value.streams[0]);
        }
    } else {
        loadStream(width, height, tick);
    }
    if (!shrink) return;
    stream->camera.outputWidth = 8;
    stream->camera.outputHeight = 8;
}

// Tick 300 at 640 x 448 reads tick300-640x448.vstream.
void Tick600::loadStream(std::uint32_t width, std::uint32_t height, std::uint64_t tick) {
    // The texture settings change the scene, not the stream.
    const std::string name =
        "tick" + std::to_string(tick) + "-" + std::to_string(width) + "x" + std::to_string(height) + ".vstream";
    auto loaded = render::loadStreamFile(std::filesystem::path(VARNEL_STREAM_FOLDER) / name);
    if (!loaded.ok) throw std::runtime_error(loaded.error + " (build the target race_streams)");
    read = std::make_unique<render::CommandStream>(std::move(loaded.value));
    stream = read.get();
}

std::shared_ptr<rhi::Texture> pictureTarget(rhi::Device& device, std::uint32_t width, std::uint32_t height) {
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = width;
    d.height = height;
    // The frame recorder is asked to leave its output ready for shader reads, so both uses are
    // declared.
    d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
    d.name = "picture";
    return device.createTexture(d);
}

} // namespace varnel::bench
