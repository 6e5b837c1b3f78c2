#pragma once
// What the runs of the program through the menus share: the press script
// that leads the free run's pages to a race, the careers of mkdisc's
// presets written for a run, and the pixels of the pictures a run writes.

#include "host/live/child_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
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

inline void writeCarsCareer(const std::string& disc, const std::filesystem::path& file) {
    writePresetCareer("cars", disc, file);
}

} // namespace varnel::host::live
