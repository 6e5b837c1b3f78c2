#pragma once
// What the runs of the program through the menus share: the press script
// that leads the free run's pages to a race, the careers of mkdisc's
// presets written for a run, the pixels of the pictures a run writes, and
// the flow tracks that drive a car (which no press name does).

#include "core/files.hpp"
#include "host/live/child_process.hpp"
#include "replay/flow_track.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::host::live {

// The menus ticks at which confirm leads the free run's pages, with the
// career of `mkdisc --career cars`, to a race: the course list, the time of
// day, the car type, the car (its choices open after 270 frames), its
// version, the gearbox (faded in, then chosen), the confirmation, and the
// course card (its first decide ends its show, the second chooses). The
// menus choose the race at their tick 1231. The README gives them as the
// way a race is chosen.
inline constexpr std::uint64_t kFreeRunPresses[] = {100, 200, 300, 620, 700, 800, 900, 1000, 1140, 1200};
inline constexpr const char* kFreeRunChosen = "Free Run, course group 0 day, 0 laps, car 0, music track 0";

// The --press arguments of the free run's script, each tick moved by `offset`.
inline std::vector<std::string> freeRunPresses(std::uint64_t offset) {
    std::vector<std::string> arguments;
    for (const std::uint64_t tick : kFreeRunPresses)
        arguments.insert(arguments.end(), {"--press", "confirm@" + std::to_string(tick + offset)});
    return arguments;
}

// The career of `mkdisc --career PRESET` on the disc, written to `file`.
inline void writePresetCareer(const std::string& preset, const std::string& disc, const std::filesystem::path& file) {
    const char* binary = std::getenv("VARNEL_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    const test::ProgramRun made = test::runCaptured(
        {(std::filesystem::path(binary) / "mkdisc").string(), "--career", preset, disc, file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
}

// A PNG's pixels as RGBA8 rows, or none when it cannot be read.
inline std::vector<std::uint8_t> readPngPixels(const std::filesystem::path& path) {
    const std::string file = test::readFile(path);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

// The car driven by a played flow: from flow tick `from` to `to` the first
// gamepad is present, its accelerator fully down and its stick held across
// at `stick` (0x80 at rest).
struct HeldDrive {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::uint8_t stick = 0x80;
};

// A flow track for --play-flow that plays the --press arguments among
// `arguments` (each press holds its button that tick and the two after, as
// the press script does) with `drive` held over them, to `endTick`, from
// the career file `career`. It holds no checkpoints: the played run is
// compared with none.
inline FlowTrack drivingFlowTrack(const std::vector<std::string>& arguments, const HeldDrive& drive,
                                  std::uint64_t endTick, const std::filesystem::path& career) {
    struct Held {
        std::uint8_t field;
        std::uint64_t tick;
    };
    struct Name {
        std::string_view name;
        std::uint8_t field;
    };
    constexpr Name kNames[] = {{"start", 8}, {"confirm", 9}, {"back", 10}, {"up", 2},
                               {"down", 3},  {"left", 0},    {"right", 1}};
    std::vector<Held> presses;
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] != "--press") continue;
        const std::string& press = arguments[i + 1];
        const std::size_t at = press.find('@');
        const auto name = std::find_if(std::begin(kNames), std::end(kNames),
                                       [&](const Name& n) { return n.name == press.substr(0, at); });
        EXPECT_NE(name, std::end(kNames)) << "no such press in a driving flow: " << press;
        if (name != std::end(kNames)) presses.push_back({name->field, std::stoull(press.substr(at + 1))});
    }
    const auto controlsAt = [&](std::uint64_t tick) {
        ControlState c = ControlState::neutral();
        for (const Held& press : presses)
            if (tick >= press.tick && tick - press.tick < 3) c.fields[press.field] = 1;
        if (tick >= drive.from && tick < drive.to) {
            c.fields[38] = 1;
            c.fields[4] = 0xFF;
            c.fields[6] = drive.stick;
        }
        return c;
    };
    std::set<std::uint64_t> changes = {0, drive.from, drive.to};
    for (const Held& press : presses) changes.insert({press.tick, press.tick + 3});
    FlowTrack track;
    track.version = VARNEL_VERSION_TEXT;
    track.endTick = endTick;
    track.hadCareer = true;
    track.careerIncluded = true;
    auto bytes = core::readFileBytes(career.string());
    EXPECT_TRUE(bytes.ok) << bytes.error;
    track.career = std::move(bytes.value);
    for (const std::uint64_t tick : changes) {
        if (tick > endTick) break;
        const ControlState c = controlsAt(tick);
        if (track.controls.empty() || track.controls.back().controls != c) track.controls.push_back({tick, c});
    }
    return track;
}

// `track` written to `file` for --play-flow.
inline void writeFlowTrackFile(const FlowTrack& track, const std::filesystem::path& file) {
    const auto written = core::writeBytesAtomically(file.string(), writeFlowTrack(track));
    ASSERT_TRUE(written.ok) << written.error;
}

inline void writeCarsCareer(const std::string& disc, const std::filesystem::path& file) {
    writePresetCareer("cars", disc, file);
}

} // namespace varnel::host::live
