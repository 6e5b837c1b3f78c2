// The night's light file and fog row on the synthetic disc.

#include "support/night_disc.hpp"

#include "support/mips_words.hpp"

#include <array>
#include <stdexcept>

namespace varnel::test::night {
namespace {

constexpr std::uint32_t kNightFogRow = 4;
constexpr std::uint32_t kNightFogCode = 0x3A0800;
constexpr std::uint32_t kNightFogFrames = 0x3A0900;
// The night sky's blue, as the fog's colour bytes (of 255).
constexpr std::array<float, 4> kNightFogColour{12.0f, 16.0f, 40.0f, 0.0f};

bool nightKey(std::uint32_t key) { return key % 3 == 2; }

void putNightFogRow(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    // The row's words: near 1 and far 2 as the day's row, so the fog stays
    // off and only its colour shows.
    const std::uint32_t words = row.fogTable + kNightFogRow * row.fogRowCount;
    const std::uint32_t values[4] = {1, 2, 1, 2};
    for (std::uint32_t k = 0; k < 4; ++k) disc.put32(words + 12 + 4 * k, values[k]);
    const std::uint32_t stride = row.fogCount2;
    disc.put32(row.fogTable2 + 4 * kNightFogRow, kNightFogFrames + stride);
    // The sentinel, then keys falling to 0, every frame of the one colour.
    const std::int32_t keys[] = {1000, 80, 0};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t at = kNightFogFrames + stride * i;
        disc.put32(at, static_cast<std::uint32_t>(keys[i]));
        for (std::uint32_t k = 0; k < 4; ++k) {
            disc.putFloat(at + 16 + 4 * k, kNightFogColour[k]);
            disc.putFloat(at + 32 + 4 * k, kNightFogColour[k]);
        }
    }
}

} // namespace

race::LightFileParts nightLightParts(std::uint32_t nodes) {
    race::LightFileParts parts = race::lightFileParts(nodes);
    for (std::size_t r = 0; r < parts.directions.size(); ++r) {
        const float bright = r == 0 ? 1.0f : 1.2f;
        // Rows 0 to 2 the three lights' directions (y down: the moon's is
        // up and back), row 3 unused; the reader makes them unit vectors.
        parts.directions[r] = {0.3f, 1.0f, -0.4f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                               1.0f, 0.0f, 0.0f,  0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        // Rows 0 to 2 the lights' colours (only the moon's is lit), row 3 the ambient.
        parts.seconds[r] = {0.22f * bright, 0.26f * bright, 0.42f * bright, 0.0f, 0.0f,  0.0f,  0.0f,  0.0f,
                            0.0f,           0.0f,           0.0f,           0.0f, 0.10f, 0.10f, 0.16f, 0.0f};
    }
    return parts;
}

void putNightLighting(SyntheticDisc& disc, std::uint32_t entry, std::uint32_t nodes) {
    const assets::ReleaseRow& row = disc.row();
    if (entry < row.lightFileEntry || entry - row.lightFileEntry > 0xFF)
        throw std::invalid_argument("a light file entry its table's byte cannot name");
    disc.setEntry(entry, race::lightFile(nightLightParts(nodes)));
    for (std::uint32_t key = 0; key < row.lightFileKeyCount; ++key)
        if (nightKey(key))
            disc.put8(row.lightFileKeyTable + key, static_cast<std::uint8_t>(entry - row.lightFileEntry));
    putNightFogRow(disc);
    for (std::uint32_t key = 0; key < row.fogCourseMapCount; ++key)
        if (nightKey(key))
            race::putFogCase(disc, key, kNightFogCode, mips::jr(mips::kRa), mips::addiu(2, 0, kNightFogRow));
}

} // namespace varnel::test::night
