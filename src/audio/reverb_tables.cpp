#include "audio/reverb_tables.hpp"

#include "core/bytes.hpp"
#include "core/text.hpp"

#include <string>

namespace varnel::audio {
namespace {

constexpr const char* kContext = "the sound driver's reverb modes";

// Whether register r names a position in the work area.
bool isAddressRegister(int r) { return r == 0 || r == 1 || (r >= 10 && r <= 29); }

} // namespace

core::Outcome<std::vector<ReverbMode>> readReverbTables(std::span<const std::uint8_t> module,
                                                        const assets::ReleaseRow& row) {
    using Result = core::Outcome<std::vector<ReverbMode>>;
    const std::string name(row.soundDriverFile);
    const std::uint64_t size = module.size();
    if (size != row.soundDriverWord) {
        return Result::failure(core::formatText("%s: the file has %llu bytes, the release's driver has %u",
                                                name.c_str(), static_cast<unsigned long long>(size),
                                                row.soundDriverWord));
    }
    const std::uint64_t workTable = row.soundDriverWord2;
    const std::uint64_t registerTable = row.soundDriverWord3;
    if (workTable + kReverbWorkTableBytes > size || registerTable + kReverbRegisterTableBytes > size) {
        return Result::failure(name + ": the reverb tables lie past the end of the file");
    }
    std::vector<ReverbMode> modes(kReverbModeCount);
    for (int m = 0; m < kReverbModeCount; ++m) {
        ReverbMode& mode = modes[m];
        const std::uint32_t w = core::loadLe32(module.data() + workTable + 4 * m);
        const std::uint32_t expected = row.reverbWorkSizes[m];
        if (w != expected) {
            return Result::failure(core::formatText("%s: reverb mode %d: the work area is %u units, the release's "
                                                    "driver has %u",
                                                    name.c_str(), m, w, expected));
        }
        mode.workAreaSize = w;
        const std::uint8_t* record = module.data() + registerTable + std::uint64_t{kReverbRegisterRecordBytes} * m;
        for (int r = 0; r < 32; ++r) mode.registers[r] = core::loadLe16(record + 4 + 2 * r);
        for (int r = 0; r < 32; ++r) {
            if (!isAddressRegister(r) || mode.registers[r] < w) continue;
            return Result::failure(
                core::formatText("%s: reverb mode %d: field %d is %u units, not inside the work area's %u",
                                 name.c_str(), m, r, static_cast<unsigned>(mode.registers[r]), w));
        }
    }
    return modes;
}

core::Outcome<std::vector<ReverbMode>> checkReverbModes(const assets::GameFiles& game) {
    using Result = core::Outcome<std::vector<ReverbMode>>;
    const auto bytes = assets::readGameFile(*game.files, game.release->soundDriverFile);
    if (!bytes.ok) return Result::wrap(kContext, bytes);
    auto modes = readReverbTables(bytes.value, *game.release);
    if (!modes.ok) return Result::wrap(kContext, modes);
    return modes;
}

} // namespace varnel::audio
