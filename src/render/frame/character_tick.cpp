// The character tick: checked against the scene, its draws appended to the
// character row and its posing arrays moved into the stream.
#include "render/frame/character_tick.hpp"

#include <string>
#include <utility>

namespace varnel::render {

// Checks the tick first and moves its arrays last, so a failure leaves them with the tick. Draws
// are appended as they pass, so those before a refused one stay in the row.
core::Outcome<core::Done> characterTick(CommandStream& stream, const Scene& scene, CharacterTick& tick) {
    using R = core::Outcome<core::Done>;
    if (!scene.characterPresent || scene.characterGeometry == nullptr) {
        return R::failure("a character tick is given for a scene that has no character geometry");
    }
    const SceneCharacterGeometry& geometry = *scene.characterGeometry;
    if (geometry.mesh >= scene.meshes.size()) return R::failure("the character's mesh is not in the scene");
    const std::uint64_t meshIndices = scene.meshes[geometry.mesh].indices.size();
    if (!tick.table.empty() && !tick.skinParts.empty())
        return R::failure("a character tick has a table and skin parts");
    std::uint64_t entries = 0;
    for (const StreamCharacter::SlotRange& range : tick.slotRanges) {
        // The sum is made in 64 bits: in 32, a first of 0xFFFFFFFF with a count of 2 would wrap to
        // 1 and pass.
        if (std::uint64_t{range.first} + range.count > geometry.slotCount) {
            return R::failure("a character slot range is beyond the scene's " + std::to_string(geometry.slotCount) +
                              " slots");
        }
        entries += range.count;
    }
    // The sizes must match exactly: ranges of 3 and 5 need a table of 8. With skin parts the table
    // is empty, so the ranges must add up to zero.
    if (entries != tick.table.size()) {
        return R::failure("the character's slot ranges hold " + std::to_string(entries) + " entries and its table " +
                          std::to_string(tick.table.size()));
    }
    for (const CharacterDraw& draw : tick.draws) {
        if (draw.material >= scene.drawStates.size()) {
            return R::failure("a character draw names a material the scene lacks");
        }
        if (std::uint64_t{draw.firstIndex} + draw.indexCount > meshIndices) {
            return R::failure("a character draw takes indices beyond the character mesh's");
        }
        // The fields not set here keep their defaults: transform 0, lighting block 0 and a white
        // tint.
        DrawCommand command;
        command.mesh = static_cast<std::int32_t>(geometry.mesh);
        command.firstIndex = draw.firstIndex;
        command.indexCount = draw.indexCount;
        command.material = static_cast<std::int32_t>(draw.material);
        stream.append(kCharacterRow, command);
    }
    StreamCharacter& c = stream.character;
    c.table = std::move(tick.table);
    c.slotRanges = std::move(tick.slotRanges);
    c.skinParts = std::move(tick.skinParts);
    // A moved-from vector may hold anything valid, so clearing makes it surely empty for the next
    // tick.
    tick.table.clear();
    tick.slotRanges.clear();
    tick.skinParts.clear();
    for (std::size_t k = 0; k < 4; ++k) c.matrices[k] = std::move(tick.matrices[k]);
    c.tints = tick.tints;
    return core::Done{};
}

std::array<std::uint32_t, 10>* CharacterTick::reserveSlots(std::uint64_t& running, std::uint32_t first,
                                                           std::uint32_t count) {
    slotRanges.push_back({first, count});
    // Growing may move the table, so a pointer from an earlier call is invalid afterwards. With
    // running at 3 and a count of 2, the table reaches 5 entries and the caller writes entries 3
    // and 4.
    if (table.size() < running + count) table.resize(running + count);
    const std::uint64_t at = running;
    running += count;
    return table.data() + at;
}

void returnCharacterStorage(CharacterTick& tick, CommandStream& stream) {
    StreamCharacter& c = stream.character;
    // Does nothing when the tick already is the stream's own storage.
    if (&tick.table == &c.table) return;
    // Swapping returns arrays with their old sizes and contents, so they must be emptied before
    // they are filled again.
    tick.table.swap(c.table);
    tick.slotRanges.swap(c.slotRanges);
    tick.skinParts.swap(c.skinParts);
    for (std::size_t k = 0; k < 4; ++k) tick.matrices[k].swap(c.matrices[k]);
}

} // namespace varnel::render
