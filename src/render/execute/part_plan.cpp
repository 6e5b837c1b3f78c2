/*
 * Cuts a command stream into consecutive parts of roughly equal weight, each running from a start
 * position up to, but not including, an end position given as row and command. planSceneParts
 * makes the cuts, each part starting where the one before it ended, and partRowCommands and
 * partCommandCount read a part back row by row. rowWeight supplies the weights for both planning
 * and counting.
 */
#include "render/execute/part_plan.hpp"

#include <algorithm>

namespace varnel::render {

namespace {

std::uint64_t rowWeight(std::uint32_t row) { return (kStreamRowTable[row].kind & 0xFF) == 4 ? 3 : 1; }

} // namespace

std::span<const DrawCommand> partRowCommands(const CommandStream& stream, const ScenePart& part, std::uint32_t row) {
    if (row >= kStreamRows || row < part.firstRow || row > part.endRow) return {};
    const auto& commands = stream.rows[row];
    const std::size_t size = commands.size();
    const std::size_t start = row == part.firstRow ? std::min<std::size_t>(part.firstCommand, size) : 0;
    const std::size_t end = row == part.endRow ? std::min<std::size_t>(part.endCommand, size) : size;
    if (start >= end) return {};
    return std::span<const DrawCommand>(commands.data() + start, end - start);
}

std::uint64_t partCommandCount(const CommandStream& stream, const ScenePart& part) {
    if (part.firstRow > 19) return 0;
    std::uint64_t total = 0;
    for (std::uint32_t r = part.firstRow; r <= std::min<std::uint32_t>(part.endRow, 19); ++r)
        total += partRowCommands(stream, part, r).size() * rowWeight(r);
    return total;
}

void planSceneParts(const CommandStream& stream, std::uint32_t maxParts, std::uint32_t commandsPerPart,
                    std::vector<ScenePart>& parts) {
    parts.clear();
    std::uint64_t total = 0;
    for (std::uint32_t r = 0; r < kStreamRows; ++r) total += stream.rows[r].size() * rowWeight(r);
    // A zero commandsPerPart leaves maxParts as the only limit.
    const std::uint64_t wanted = commandsPerPart != 0 ? total / commandsPerPart : maxParts;
    const std::uint64_t n = std::min<std::uint64_t>(wanted, maxParts);
    if (stream.rayTracing.on != 0 || n <= 1) {
        parts.push_back(kWholeStream);
        return;
    }
    std::uint32_t startRow = 0, startCommand = 0;
    std::uint64_t done = 0;
    for (std::uint32_t j = 0; j < kStreamRows; ++j)
        for (std::uint32_t k = 0; k < stream.rows[j].size(); ++k) {
            // The cut falls before command k once done/total reaches the next n-th, multiplied out
            // to stay in integers. With 10 commands of weight 1 and n = 2 it comes at done = 5.
            if (parts.size() + 1 < n && (j != startRow || k != startCommand) &&
                done * n >= total * (parts.size() + 1)) {
                parts.push_back({startRow, startCommand, j, k});
                startRow = j;
                startCommand = k;
            }
            done += rowWeight(j);
        }
    parts.push_back({startRow, startCommand, 20, 0});
}

} // namespace varnel::render
