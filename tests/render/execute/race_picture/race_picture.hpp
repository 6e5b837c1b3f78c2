#pragma once
// A tick of the synthetic disc's default race drawn on the CPU reference
// device: the race stepped headless to the tick, its frames built by the
// scene drawer with the own TAA and camera jitter on, the last eleven
// (tick - 10 to tick) recorded by a frame recorder at 640 x 448 with the
// race HUD's sheets (no ray tracing; two frame slots), each resolve blending
// the picture before; the output read back as it would be shown. Every
// picture's read-back targets go through the checks of the resolve inputs
// and the HUD target. The last picture's scene colour is kept beside it.

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace varnel::tools {

inline constexpr std::uint32_t kPictureWidth = 640;
inline constexpr std::uint32_t kPictureHeight = 448;

struct RacePicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // rows from the top
    std::uint64_t digest = 0;       // FNV-1a 64 of rgba
    std::string checks;             // the first failed check ("picture N: ..."), empty when all passed
    // The last picture's scene colour before the passes after the scene:
    // each component clamped to 0..1, x 255, rounded; and its FNV-1a 64.
    std::vector<std::uint8_t> sceneRgba;
    std::uint64_t sceneDigest = 0;
};

// Changes the last tick's stream before it is recorded (a test's grade,
// fade or depth of field).
using StreamChange = std::function<void(render::CommandStream&)>;

// `threads` device threads (1 to 16); `staged` uploads the scene in 8 MiB
// steps through a staged scene instead of at once; `antiAliasing` false
// prepares the race with the own TAA's pass but the anti-aliasing setting
// off (no jitter, no history); `playersTextures` turns texture filtering and
// compression on, as a player's settings have them (the textures encoded on
// the processor).
core::Outcome<RacePicture> drawRacePicture(const std::filesystem::path& disc, std::uint64_t tick, unsigned threads,
                                           bool staged, const StreamChange& change = {}, bool antiAliasing = true,
                                           bool playersTextures = false);

// A stream file's stream drawn as the race's picture over
// the disc's default race as it is loaded, not stepped: the scene and HUD
// art of the load (with the player's texture settings when asked, as
// varnel-stream records them), two pictures through a frame recorder at the
// stream's size on `threads` device threads, the second with the first as
// its history. The output of the second and its scene colour.
core::Outcome<RacePicture> drawStreamPicture(const std::filesystem::path& disc, const std::filesystem::path& streamFile,
                                             unsigned threads, bool playersTextures = false);

} // namespace varnel::tools
