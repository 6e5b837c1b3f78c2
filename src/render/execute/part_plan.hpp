#pragma once
// Where a stream's scene is cut into parts, each recorded into a command
// list of its own.

#include "render/frame/command_stream.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::render {

struct ScenePart {
    std::uint32_t firstRow = 0;
    std::uint32_t firstCommand = 0;
    std::uint32_t endRow = 20;
    std::uint32_t endCommand = 0;
    friend bool operator==(const ScenePart&, const ScenePart&) = default;
};

inline constexpr ScenePart kWholeStream{0, 0, 20, 0};

// The parts go into `parts`, emptied first: a caller that keeps the vector
// between frames plans without allocating once it has room.
void planSceneParts(const CommandStream& stream, std::uint32_t maxParts, std::uint32_t commandsPerPart,
                    std::vector<ScenePart>& parts);
std::span<const DrawCommand> partRowCommands(const CommandStream& stream, const ScenePart& part, std::uint32_t row);
std::uint64_t partCommandCount(const CommandStream& stream, const ScenePart& part);

} // namespace varnel::render
