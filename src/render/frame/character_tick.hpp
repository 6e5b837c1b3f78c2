#pragma once
// The skinned character of a picture: whoever animates it hands frame
// building a tick of draws and posing data; the draws go to the
// "character" row and the posing arrays move into the stream. After the
// build the tick gets the previous picture's arrays back, so animating the
// next picture allocates nothing.

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"
#include "render/frame/frame_steps.hpp"
#include "render/scene/scene.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::render {

struct CharacterDraw {
    std::uint32_t material = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

// A tick carries a table with its slot ranges, or skin parts, never both.
struct CharacterTick {
    std::vector<CharacterDraw> draws;
    std::vector<std::array<std::uint32_t, 10>> table; // 40-byte slot entries
    std::vector<StreamCharacter::SlotRange> slotRanges;
    std::vector<std::array<std::uint32_t, 14>> skinParts; // 56-byte entries
    std::array<std::vector<Matrix16>, 4> matrices;
    std::array<Float4, 4> tints{};

    // Appends the range {first, count}, grows the table to at least
    // running + count entries, advances running by count and gives the entry
    // at the old running count.
    std::array<std::uint32_t, 10>* reserveSlots(std::uint64_t& running, std::uint32_t first, std::uint32_t count);
};

core::Outcome<core::Done> characterTick(CommandStream& stream, const Scene& scene, CharacterTick& tick);

// Exchanges the tick's table, slot ranges, skin parts and matrices with the
// stream's character.
void returnCharacterStorage(CharacterTick& tick, CommandStream& stream);

} // namespace varnel::render
