#pragma once
// The cinematic's tables read from the boot executable: its script of
// opcodes.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <vector>

namespace varnel::assets {

// One command of the cinematic's script: 0 and 1 cues, 2 scene chunk, 3 shot
// flags, 4 shot, 5 wait, 6 End (the last command, included).
struct ScriptCommand {
    std::uint8_t opcode = 0;
    std::int16_t argument = 0; // 0 for opcodes 5 and 6
    friend bool operator==(const ScriptCommand&, const ScriptCommand&) = default;
};

inline constexpr std::uint32_t kScriptWordLimit = 1024;

core::Outcome<std::vector<ScriptCommand>> readCinematicScript(const ExecutableImage& image, const ReleaseRow& row);

} // namespace varnel::assets
