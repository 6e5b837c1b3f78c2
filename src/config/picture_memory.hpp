#pragma once
// The memory a run's pictures take, and the refusal of a size whose pictures
// the machine cannot hold, made before the disc is opened.

#include "config/race_options.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <string>

namespace varnel::host {

// The bytes a run that draws at width x height holds at its peak: about
// 128 MiB for the program and the race, and 68 bytes a pixel for the
// pictures (the render targets and what is read back of them): a little
// above the peaks a shot and a hidden windowed run were measured at on the
// CPU device, 2048x2048 to 8192x8192 (4.2 GiB at the last); 17.1 GiB at
// 16384x16384.
std::uint64_t pictureRunBytes(std::uint32_t width, std::uint32_t height);

// The machine's memory: its physical pages times their size; 0 when the
// system does not say.
std::uint64_t machineMemoryBytes();

// The refusal of pictures of width x height, empty when they fit in
// `machineBytes` (0: unknown, nothing refused); `source` follows the size in
// the text (" (--resize-at)"), `remedy` ends it.
std::string pictureSizeRefusal(std::uint32_t width, std::uint32_t height, const char* source, const char* remedy,
                               std::uint64_t machineBytes);

// Refuses a run whose --size, or the size of its --resize-at, needs more
// memory than `machineBytes` (0: unknown, nothing refused). A headless run
// draws nothing and is never refused.
core::Outcome<core::Done> checkPictureMemory(const RaceOptions& options, std::uint64_t machineBytes);
// The same against this machine's memory.
core::Outcome<core::Done> checkPictureMemory(const RaceOptions& options);
// The same for a size the settings file gave (window_size), once merged.
core::Outcome<core::Done> checkSettingsPictureMemory(const RaceOptions& options, std::uint64_t machineBytes);

} // namespace varnel::host
