#include "assets/hud/cinematic_tables.hpp"

#include <string>

namespace varnel::assets {

core::Outcome<std::vector<ScriptCommand>> readCinematicScript(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<std::vector<ScriptCommand>>;
    ExeCursor cursor(image);
    std::uint32_t address = row.cinematicScriptTable;
    std::vector<ScriptCommand> commands;
    const auto readWord = [&]() -> std::uint32_t {
        const std::uint32_t word = cursor.readUnsigned(address, 2);
        address += 2;
        return word;
    };
    for (std::uint32_t word = 0;;) {
        const std::uint32_t opcode = readWord();
        if (cursor.failed) return Result::wrap("the cinematic's script", cursor.outcome());
        if (opcode > 6) {
            return Result::failure("the cinematic's script: opcode " + std::to_string(opcode) + " at word " +
                                   std::to_string(word) + " is not one of the game's");
        }
        ScriptCommand command{static_cast<std::uint8_t>(opcode), 0};
        if (opcode < 5) {
            ++word;
            const std::uint32_t argument = readWord();
            if (cursor.failed) return Result::wrap("the cinematic's script", cursor.outcome());
            if (opcode != 3 && (argument & 0x8000) != 0)
                return Result::failure("the cinematic's script: a negative argument at word " + std::to_string(word));
            command.argument = static_cast<std::int16_t>(argument);
        }
        commands.push_back(command);
        if (opcode == 6) return commands;
        if (++word >= kScriptWordLimit) {
            return Result::failure("the cinematic's script does not end within " + std::to_string(kScriptWordLimit) +
                                   " words");
        }
    }
}

} // namespace varnel::assets
