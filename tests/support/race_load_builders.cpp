#include "support/race_load_builders.hpp"

#include "support/car_builders.hpp"
#include "support/course_builders.hpp"
#include "support/race_builders.hpp"

namespace varnel::test {

namespace {

constexpr std::uint32_t kRows = 0x2E27C8;
constexpr std::uint32_t kWheelWords = 0x2E27F8;
constexpr std::uint32_t kPatternTable = 0x2E2688;

} // namespace

PadTablesSpec defaultPadTables() {
    PadTablesSpec spec;
    for (std::size_t r = 0; r < 6; ++r) {
        const auto base = static_cast<std::int32_t>((r + 1) * 100);
        spec.rows[r] = {base, base + 1};
    }
    for (std::size_t w = 0; w < spec.wheelWords.size(); ++w) spec.wheelWords[w] = static_cast<std::int32_t>(10 + w);
    for (std::size_t k = 0; k < 4; ++k) {
        spec.patternAddresses[k] = 0x2E2700 + 0x20 * static_cast<std::uint32_t>(k);
        // Pattern k: k + 1 steps, then its end (a negative tick count).
        for (std::size_t s = 0; s <= k + 1; ++s) {
            const auto level = static_cast<std::int8_t>(k + 1);
            const auto ticks = static_cast<std::int16_t>(s == k + 1 ? -1 : 5 * (s + 1));
            spec.patterns[k].push_back({level, static_cast<std::int8_t>(-level), ticks});
        }
    }
    return spec;
}

void putPadTables(SyntheticDisc& disc, const PadTablesSpec& spec) {
    for (std::uint32_t r = 0; r < 6; ++r) {
        disc.put32(kRows + 8 * r, static_cast<std::uint32_t>(spec.rows[r][0]));
        disc.put32(kRows + 8 * r + 4, static_cast<std::uint32_t>(spec.rows[r][1]));
    }
    for (std::uint32_t w = 0; w < spec.wheelWords.size(); ++w)
        disc.put32(kWheelWords + 4 * w, static_cast<std::uint32_t>(spec.wheelWords[w]));
    for (std::uint32_t k = 0; k < 4; ++k) {
        disc.put32(kPatternTable + 4 * k, spec.patternAddresses[k]);
        std::uint32_t at = spec.patternAddresses[k];
        for (const PatternStep& step : spec.patterns[k]) {
            disc.put8(at, static_cast<std::uint8_t>(step.firstMotor));
            disc.put8(at + 1, static_cast<std::uint8_t>(step.secondMotor));
            disc.put16(at + 2, static_cast<std::uint16_t>(step.ticks));
            at += 4;
        }
    }
}

void putCameraPathSelector(SyntheticDisc& disc, std::uint32_t entry) {
    const assets::ReleaseRow& row = disc.row();
    const std::uint32_t words = row.cameraPathRows * row.cameraPathColumns * 2;
    for (std::uint32_t i = 0; i < words; ++i) disc.put32(row.cameraPathTable + 4 * i, entry);
}

std::vector<std::uint8_t> raceCameraPath(std::span<const std::uint16_t> introEnds, std::uint32_t demoShots) {
    std::vector<course::CameraShotSpec> intro;
    for (std::size_t k = 0; k < introEnds.size(); ++k)
        intro.push_back({1, static_cast<std::uint16_t>(k), introEnds[k]});
    std::vector<course::CameraShotSpec> demo;
    for (std::uint32_t k = 0; k < demoShots; ++k)
        demo.push_back({k % 4, static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(100 + k)});
    return course::cameraPathFile({course::cameraPathSection(intro), course::cameraPathSection(demo),
                                   course::cameraPathSection(demo), course::cameraPathSection(demo)});
}

void putSyntheticRace(SyntheticDisc& disc) {
    cars::putSyntheticCars(disc);
    disc.setEntry(255, race::ringCoursePack(160, 2));
    disc.putFloat(0x332B14, -0.5f);
    disc.putFloat(0x332B18, -0.25f);
    const std::int32_t models[] = {4, 5, 6, 9, 14, 17};
    disc.setEntry(78, race::classTable(12, models));
    race::putRaceTables(disc);
    putPadTables(disc, defaultPadTables());
    const std::uint16_t ends[] = {30, 60, 90, 105, 120};
    disc.setEntry(470, raceCameraPath(ends));
    putCameraPathSelector(disc, 470);
}

} // namespace varnel::test
