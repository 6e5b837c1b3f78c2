// varnel-stream DISC OUT [--tick N] [--size WxH] [--player]
//
// Steps the disc's default race headless to tick N (600 unless given), as a
// device run steps it (the own TAA and anti-aliasing on, two load threads),
// and writes the command stream the scene drawer draws for that tick to OUT
// (render/frame/stream_file.hpp). --size is the picture's size (640x448
// unless given); --player turns texture filtering and compression on, as a
// player's settings have them. Prints the stream's digest and its draws;
// failures print "varnel-stream: " and the cause and exit 2.

#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/number_text.hpp"
#include "core/text.hpp"
#include "host/race/disc_race.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/setup/race_load.hpp"
#include "render/frame/scene_drawer.hpp"
#include "render/frame/stream_file.hpp"

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace varnel;

// Holds the defaults that stay in force for options not given on the command line.
struct StreamToolOptions {
    std::string disc;
    std::filesystem::path out;
    std::uint64_t tick = 600;
    std::uint32_t width = 640;
    std::uint32_t height = 448;
    bool player = false;
};

// Accepts plain decimal digits filling the whole text. Empty text, a sign, a space or a number
// beyond 64 bits fails. For "12x" it returns false although value already holds 12, so callers
// must not use value after a refusal.
bool parseCount(std::string_view text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// Returns an empty string on success and otherwise the message to show. A repeated option
// overrides the earlier one, and --tick or --size without a value falls through to the last
// branch.
std::string parseStreamToolOptions(int argc, char** argv, StreamToolOptions& options) {
    if (argc < 3) return "usage: varnel-stream DISC OUT [--tick N] [--size WxH] [--player]";
    options.disc = argv[1];
    options.out = core::pathFromUtf8(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--player") {
            options.player = true;
        } else if (a == "--tick" && i + 1 < argc) {
            // Tick 0 is refused because the loop in main counts from 1 and would end without
            // writing a stream.
            if (!parseCount(argv[++i], options.tick) || options.tick == 0)
                return "--tick takes a tick from 1, not '" + core::shownText(argv[i]) + "'";
        } else if (a == "--size" && i + 1 < argc) {
            const std::string_view size = argv[++i];
            const std::size_t x = size.find('x');
            std::uint64_t w = 0, h = 0;
            // The text splits at the first x, so "640x448x2" fails on "448x2". The limits are
            // checked on 64-bit values, which makes the narrowing below lossless.
            if (x == std::string_view::npos || !parseCount(size.substr(0, x), w) ||
                !parseCount(size.substr(x + 1), h) || w < 8 || h < 8 || w > 8192 || h > 8192)
                return "--size takes WIDTHxHEIGHT from 8x8 to 8192x8192, not '" + core::shownText(size) + "'";
            options.width = static_cast<std::uint32_t>(w);
            options.height = static_cast<std::uint32_t>(h);
        } else {
            return "unknown or incomplete option '" + core::shownText(a) + "'";
        }
    }
    return {};
}

// Returns the exit status instead of exiting, so that main can return it and its locals are still
// destroyed.
int fail(const std::string& text) {
    std::fprintf(stderr, "varnel-stream: %s\n", text.c_str());
    return 2;
}

} // namespace

// Prepares the race, hands it to a stage and then alternates one simulation tick with one drawn
// frame up to the wanted tick, whose stream is saved.
int main(int argc, char** argv) {
    StreamToolOptions options;
    if (const std::string refused = parseStreamToolOptions(argc, argv, options); !refused.empty()) return fail(refused);
    host::RaceOptions race;
    race.disc = options.disc;
    race.headless = true;
    race.threads = 2;
    race.width = options.width;
    race.height = options.height;
    race.antiAliasing = true;
    race.textureFiltering = options.player;
    race.textureCompression = options.player;
    core::CounterClock clock;
    auto prepared =
        host::prepareRace(host::defaultDiscRaceSetUp(), race, options.disc, clock, host::RaceKind::played, {});
    if (!prepared.ok) return fail(prepared.error);
    // Taken before prepared.value is moved into the stage. The move passes on ownership without
    // relocating the drawer, so the pointer stays good while the stage keeps it.
    render::SceneDrawer* drawer = prepared.value.drawer.get();
    drawer->filterTextures();
    drawer->compressTextures(render::CompressionDevice{true, nullptr});
    host::RaceStage stage(std::move(prepared.value), false);
    // Holds a copy of the last tick's facts, because currentFrame() gives a reference into the
    // session, which the next tick may change.
    auto previous = std::make_unique<sim::FrameFacts>();
    for (std::uint64_t t = 1; t <= options.tick; ++t) {
        const host::TickResult result = stage.tick(std::nullopt);
        if (result.kind != 0) return fail("tick " + std::to_string(t) + ": " + result.text);
        const sim::FrameFacts& frame = stage.session().currentFrame();
        // Earlier ticks are drawn too, so the drawer sees an unbroken run of frames. On tick 1
        // there is no predecessor, and the frame stands in for its own.
        auto drawn = drawer->drawFrame(t == 1 ? frame : *previous, frame, 1.0f);
        *previous = frame;
        // Results of earlier ticks are dropped here; the checks below apply to the wanted tick.
        if (t < options.tick) continue;
        if (!drawn.ok) return fail("tick " + std::to_string(t) + ": " + drawn.error);
        const render::CommandStream* stream = drawn.value.streams[0];
        if (stream == nullptr) return fail("tick " + std::to_string(t) + " drew no stream");
        // Saving comes before the report, so a printed digest belongs to a stream that was
        // written.
        if (auto saved = render::saveStreamFile(options.out, *stream); !saved.ok) return fail(saved.error);
        // The stream keeps its draws in rows, so the total is the sum of the row sizes.
        std::size_t draws = 0;
        for (const auto& row : stream->rows) draws += row.size();
        std::printf("tick %llu's stream: %zu draws, digest %s, written to %s\n", static_cast<unsigned long long>(t),
                    draws, core::hex16(render::hashCommandStream(*stream)).c_str(),
                    core::shownText(options.out.native(), std::string::npos).c_str());
    }
    return 0;
}
