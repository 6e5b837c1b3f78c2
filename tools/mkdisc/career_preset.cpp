#include "career_preset.hpp"

#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "assets/menu/readers/new_record.hpp"
#include "career/career_file.hpp"
#include "career/career_record.hpp"
#include "core/files.hpp"

#include <cstdio>
#include <cstring>
#include <string>

namespace mkdisc {
namespace {

using namespace varnel;

int fail(const std::string& text) {
    std::fprintf(stderr, "mkdisc: --career: %s\n", text.c_str());
    return 1;
}

// Every race mode but the empty slot on the race mode list, cars owned of
// every kind (first-class cars, second-class cars in both versions or one,
// the others and the eat-it car), three duel rivals met (the first beaten),
// four courses, ten tracks, and the lap times of every best race; three
// trophies and two ribbons for the garage's shelves.
void openModesAndCars(career::CareerRecord& record) {
    record.modeOpen = {1, 1, 1, 0, 1, 1, 1};
    record.modeCount = 7;
    for (const std::size_t car : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 8u, 11u, 18u, 19u, 22u}) record.carState[car] = 2;
    for (const std::size_t item : {0u, 3u, 6u}) record.marksA[item] = 1;
    for (const std::size_t item : {1u, 4u}) record.marksB[item] = 1;
    record.classState = {3, 2, 2, 0, 0};
    record.classCount = 3;
    // Race results under the new record's names: laps of about 80 seconds
    // and three-lap races, each place a little slower, and the best race's
    // laps; the 99 trial's five best runs.
    for (career::DifficultyBlock& block : record.blocks)
        for (std::size_t course = 0; course < block.courseTriples.size(); ++course) {
            const auto c = static_cast<std::int32_t>(course);
            for (std::int32_t e = 0; e < 5; ++e) {
                const std::int32_t lap = 78000 + 700 * c + 1500 * e;
                block.recordTables[1][course][static_cast<std::size_t>(e)].time = lap;
                block.recordTables[0][course][static_cast<std::size_t>(e)].time = 3 * lap + 2000 + 900 * e;
            }
            const std::int32_t race = block.recordTables[0][course][0].time;
            block.courseTriples[course] = {race / 3 + 900, race / 3 - 300, race - 2 * (race / 3) - 600};
        }
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t time = 936000 - 66000 * i;
        record.ranking[static_cast<std::size_t>(i)].time = 12 - i;
        record.rankingPairs[static_cast<std::size_t>(i)] = {time, time / 681 * (150 - 3 * i)};
    }
    for (const std::size_t course : {0u, 2u, 5u, 9u}) record.courseOpen[course] = 1;
    record.courseCount = 4;
    record.stage = 10;
}

// The records report's material, written at the save image's offsets: a
// race history of six races, one of each type (newest first), the results
// of the rivals already met, the second championship group's placings, page
// 5's stage and the best time's two runs.
void addRecordsMaterial(career::CareerRecord& record) {
    career::SaveImage image = career::encodeCareerRecord(record);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    struct Race {
        std::uint8_t first, car, course, placing;
        std::uint32_t a, b;
    };
    const Race races[6] = {{0x10, 2, 9, 0, 245678, 2},  {0x21, 0, 0, 1, 93456, 31234}, {0x12, 0, 5, 2, 81234, 80123},
                           {0x03, 0, 2, 0, 0, 1234567}, {0x04, 0, 0, 3, 612345, 42},   {0x05, 0, 0, 1, 201234, 65432}};
    for (std::size_t n = 0; n < 6; ++n) {
        const std::size_t at = 180 + 12 * n;
        image[at] = races[n].first;
        image[at + 1] = races[n].car;
        image[at + 2] = races[n].course;
        image[at + 3] = races[n].placing;
        put32(at + 4, races[n].a);
        put32(at + 8, races[n].b);
    }
    put32(36, 6); // six races; the first two placings stay 0 so the count reads 6
    image[30] = 2;
    image[31] = 1;
    image[40] = 1;
    image[41] = 2;
    image[42] = 4;
    image[48] = 1;
    for (std::size_t e = 0; e < 3; ++e) {
        image[54 + e] = static_cast<std::uint8_t>(3 + 2 * e);
        put32(7964 + 8 * e, static_cast<std::uint32_t>(88123 + 7000 * e));
        put32(7968 + 8 * e, static_cast<std::uint32_t>(91234 + 6500 * e));
    }
    put32(8640, 187654);
    put32(8644, 192345);
    record = career::decodeCareerRecord(image);
}

// Every grand-prix class open (five, so classes 1 to 3 race the random
// class row) and all three entries of the class list.
void openClassesAndRounds(career::CareerRecord& record) {
    record.progress = 5;
    record.stagesReached = 2;
}

// The factory's material: a team name, the third colour scheme, the number
// entry open (the new record's number stays), and two extra variants, so
// that the car customisation opens with all three colour sets to choose.
void addFactoryMaterial(career::CareerRecord& record) {
    constexpr const char* kTeam = "REDLINE";
    std::memset(record.shortName.data(), 0, record.shortName.size());
    std::memcpy(record.shortName.data(), kTeam, std::strlen(kTeam));
    record.miscC = 2;
    record.countdownDone = 1;
    record.carWonKind = 2;
}

// A car just won: the status report opens on it, turning on the turntable.
void markLastCarWon(career::CareerRecord& record) {
    record.carWon = 1;
    if (record.lastCar < record.carState.size()) record.carState[record.lastCar] = 2;
}

} // namespace

int writeCareerPreset(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--slot")) {
        std::fprintf(stderr, "usage: mkdisc --career PRESET DISC OUTPUT.vcar [--slot N]\n");
        return 2;
    }
    const std::string preset = argv[0];
    if (preset != "fresh" && preset != "cars" && preset != "classes" && preset != "won")
        return fail("no preset " + preset + " (there are fresh, cars, classes and won)");
    std::uint32_t slot = 0;
    if (argc == 5) {
        const std::string n = argv[4];
        if (n != "0" && n != "1" && n != "2") return fail("--slot " + n + ": a slot is 0, 1 or 2");
        slot = static_cast<std::uint32_t>(n[0] - '0');
    }
    auto game = assets::openGame(argv[1], {});
    if (!game.ok) return fail(game.error);
    auto boot = assets::readGameFile(*game.value->files, game.value->release->bootFile);
    if (!boot.ok) return fail(boot.error);
    auto exe = assets::parseExecutable(std::move(boot.value));
    if (!exe.ok) return fail(exe.error);
    auto constants = assets::readNewRecordDefaults(exe.value, *game.value->release);
    if (!constants.ok) return fail(constants.error);
    auto defaults = career::newCareerRecord(constants.value);
    if (!defaults.ok) return fail(defaults.error);

    career::CareerSlots slots;
    career::CareerSlot& s = slots.slots[slot];
    s.used = true;
    s.record = defaults.value.records[1];
    // The sound options as the menus' boot sets them on every new career
    // (the new-record routine leaves them 0, volume step 1): stereo, and the
    // three volumes at step 13.
    s.record.optionBytes = {0x00, 0x0C, 0x0C, 0x0C};
    const char* name = preset == "cars"      ? "MODES AND CARS"
                       : preset == "classes" ? "EVERY CLASS"
                       : preset == "won"     ? "A CAR WON"
                                             : "FRESH START";
    std::memset(s.record.name.data(), 0, s.record.name.size());
    std::memcpy(s.record.name.data(), name, std::strlen(name));
    if (preset == "cars" || preset == "classes") openModesAndCars(s.record);
    if (preset == "cars") {
        addRecordsMaterial(s.record);
        addFactoryMaterial(s.record);
    }
    if (preset == "classes") openClassesAndRounds(s.record);
    if (preset == "won") markLastCarWon(s.record);
    auto written = core::writeBytesAtomically(argv[2], career::writeCareerFile(slots));
    if (!written.ok) return fail(written.error);
    std::printf("mkdisc: %s: the %s career in slot %u\n", argv[2], preset.c_str(), slot);
    return 0;
}

} // namespace mkdisc
