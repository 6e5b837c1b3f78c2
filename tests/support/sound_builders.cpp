#include "support/sound_builders.hpp"

#include "audio/adpcm.hpp"
#include "support/byte_writer.hpp"

#include <stdexcept>

namespace varnel::test {

AdpcmBlock adpcmBlock(unsigned predictor, unsigned scale, std::uint8_t flags, std::span<const int> nibbles) {
    if (nibbles.size() != 28) throw std::invalid_argument("a block has 28 nibbles");
    AdpcmBlock b{};
    b[0] = static_cast<std::uint8_t>((predictor << 4) | (scale & 0x0F));
    b[1] = flags;
    for (std::size_t k = 0; k < 28; ++k) {
        const auto n = static_cast<std::uint8_t>(nibbles[k] & 0x0F);
        b[2 + k / 2] |= (k & 1) ? static_cast<std::uint8_t>(n << 4) : n;
    }
    return b;
}

AdpcmBlock adpcmBlock(unsigned predictor, unsigned scale, std::uint8_t flags, std::initializer_list<int> nibbles) {
    return adpcmBlock(predictor, scale, flags, std::span<const int>(nibbles.begin(), nibbles.size()));
}

AdpcmBlock adpcmFill(unsigned predictor, unsigned scale, std::uint8_t flags, int nibble) {
    std::array<int, 28> n;
    n.fill(nibble);
    return adpcmBlock(predictor, scale, flags, n);
}

std::vector<std::uint8_t> joinBlocks(std::initializer_list<AdpcmBlock> blocks) {
    std::vector<std::uint8_t> out;
    for (const auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::vector<std::uint8_t> streamRows(std::uint32_t channels, std::uint32_t rows,
                                     const std::function<AdpcmBlock(std::uint32_t, std::uint32_t)>& block) {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t{channels} * rows * 256);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            for (std::uint32_t k = 0; k < 16; ++k) {
                const auto b = block(c, r * 16 + k);
                out.insert(out.end(), b.begin(), b.end());
            }
        }
    }
    return out;
}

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

std::vector<std::uint8_t> fixtureOneShotBytes() {
    // Predictors 0, 1, 2 and 4 with different scales; block 2 runs into the
    // clamp at 32767 and block 3 ends the sample.
    return joinBlocks({adpcmBlock(0, 4, 0, {1,  2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2,
                                            -1, 0, 1, 2, 3, 4, 5, 6,  7,  6,  5,  4,  3,  2}),
                       adpcmFill(1, 6, 0, 3), adpcmFill(2, 0, 0, 7),
                       adpcmBlock(4, 8, kBlockEnd, {-8, -8, -8, -8, -6, -4, -2, 0,  2,  4,  6,  7, 7, 7,
                                                    7,  5,  3,  1,  -1, -3, -5, -7, -5, -3, -1, 1, 3, 5})});
}

std::vector<std::uint8_t> fixtureLoopBytes() {
    return joinBlocks(
        {adpcmFill(0, 2, 0, 5), adpcmBlock(3, 5, kBlockLoopStart, {7, 7, 6, 5, 3, 0, -3, -5, -6, -7, -7, -6, -5, -3,
                                                                   0, 3, 5, 6, 7, 7, 6,  5,  3,  0,  -3, -5, -6, -7}),
         adpcmBlock(1, 3, 0,
                    {-2, -1, 0, 1, 2, 3, 2, 1, 0, -1, -2, -3, -2, -1, 0, 1, 2, 3, 2, 1, 0, -1, -2, -3, -2, -1, 0, 1}),
         adpcmBlock(2, 4, kBlockEnd | kBlockRepeat,
                    {1, -1, 2, -2, 3, -3, 4, -4, 3, -3, 2, -2, 1, -1, 0, 0, 1, -1, 2, -2, 3, -3, 4, -4, 3, -3, 2, -2}),
         // Not read: the sample ended in block 3.
         adpcmFill(15, 15, 0, 0)});
}

std::vector<audio::BankSample> fixtureBankSamples() {
    std::vector<audio::BankSample> samples;
    for (const auto& bytes : {fixtureOneShotBytes(), fixtureLoopBytes()}) {
        auto sample = audio::readSampleBlocks(bytes);
        if (!sample.ok) throw std::runtime_error("fixture sample: " + sample.error);
        samples.push_back(std::move(sample.value));
    }
    return samples;
}

std::vector<std::uint8_t> fixtureStereoClip(std::uint32_t rows) {
    return streamRows(2, rows, [](std::uint32_t channel, std::uint32_t block) {
        std::array<int, 28> n;
        for (int k = 0; k < 28; ++k) {
            // Channel 0 a slow wave, channel 1 a faster one of another shape.
            const int phase = static_cast<int>(block * 28 + k);
            n[k] = channel == 0 ? ((phase / 7) % 4 < 2 ? 3 : -3) : ((phase % 10) < 5 ? 5 : -5);
        }
        return adpcmBlock(channel == 0 ? 1 : 2, 6, 0, n);
    });
}

audio::SoundSamples mixerFixture(bool withModes) {
    audio::SoundSamples s;
    s.samples.addBank(kFixtureBank, fixtureBankSamples());
    s.streams.addClip(audio::kClipStreamBase, fixtureStereoClip());
    if (withModes) s.reverbModes = fixtureReverbModes();
    return s;
}

} // namespace varnel::test
