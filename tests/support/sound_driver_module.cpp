#include "support/sound_driver_module.hpp"

#include "support/byte_writer.hpp"

namespace varnel::test {

std::vector<audio::ReverbMode> fixtureReverbModes(const assets::ReleaseRow& row) {
    std::vector<audio::ReverbMode> modes(audio::kReverbModeCount);
    for (int m = 0; m < audio::kReverbModeCount; ++m) {
        auto& mode = modes[m];
        const std::uint32_t w = row.reverbWorkSizes[m];
        mode.workAreaSize = w;
        // Positions inside the work area: the reflections write near its
        // end and read their sources half way behind; the combs read further
        // behind, and the all-passes write behind the combs, so that what the
        // combs hear is the reflections' work.
        const auto at = [w](std::uint32_t permille) { return static_cast<std::uint16_t>(w * permille / 1000); };
        mode.registers[0] = at(20);
        mode.registers[1] = at(12);
        mode.registers[10] = at(950), mode.registers[11] = at(930), mode.registers[18] = at(910);
        mode.registers[19] = at(890);
        mode.registers[16] = at(500), mode.registers[17] = at(480), mode.registers[24] = at(460);
        mode.registers[25] = at(440);
        for (int r = 12; r <= 15; ++r) mode.registers[r] = at(100 + 37 * static_cast<std::uint32_t>(r - 12));
        for (int r = 20; r <= 23; ++r) mode.registers[r] = at(260 + 29 * static_cast<std::uint32_t>(r - 20));
        for (int r = 26; r <= 29; ++r) mode.registers[r] = at(50 + 10 * static_cast<std::uint32_t>(r - 26));
        // Volumes: reflection, combs, wall, all-passes, inputs.
        const std::uint16_t volumes[] = {0x6000, 0x5000, 0x4C00, 0xB800, 0x4000, 0x3000, 0x2000, 0x1800};
        for (int r = 2; r <= 9; ++r) mode.registers[r] = volumes[r - 2];
        mode.registers[30] = 0x6000;
        mode.registers[31] = 0x5800;
    }
    return modes;
}

std::vector<std::uint8_t> driverModule(std::span<const audio::ReverbMode> modes, const assets::ReleaseRow& row) {
    std::vector<std::uint8_t> out(row.soundDriverWord, 0);
    const auto put16 = [&](std::size_t at, std::uint32_t v) { set16(out, at, static_cast<std::uint16_t>(v)); };
    for (std::size_t m = 0; m < modes.size(); ++m) {
        const std::size_t size = row.soundDriverWord2 + 4 * m;
        put16(size, modes[m].workAreaSize & 0xFFFF);
        put16(size + 2, modes[m].workAreaSize >> 16);
        const std::size_t record = row.soundDriverWord3 + 68 * m;
        for (int i = 0; i < 4; ++i) out[record + i] = 0xEE;
        for (int r = 0; r < 32; ++r) put16(record + 4 + 2 * r, modes[m].registers[r]);
    }
    return out;
}

} // namespace varnel::test
