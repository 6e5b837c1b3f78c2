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

// Every race mode but the empty slot on the race mode list, cars owned in
// first and second versions of several kinds, four courses and ten tracks.
void openModesAndCars(career::CareerRecord& record) {
    record.modeOpen = {1, 1, 1, 0, 1, 1, 1};
    record.modeCount = 7;
    for (const std::size_t car : {0u, 1u, 3u, 7u, 11u, 18u}) record.carState[car] = 2;
    for (const std::size_t course : {0u, 2u, 5u, 9u}) record.courseOpen[course] = 1;
    record.courseCount = 4;
    record.stage = 10;
}

} // namespace

int writeCareerPreset(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--slot")) {
        std::fprintf(stderr, "usage: mkdisc --career PRESET DISC OUTPUT.vcar [--slot N]\n");
        return 2;
    }
    const std::string preset = argv[0];
    if (preset != "fresh" && preset != "cars") return fail("no preset " + preset + " (there are fresh and cars)");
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
    const char* name = preset == "cars" ? "MODES AND CARS" : "FRESH START";
    std::memset(s.record.name.data(), 0, s.record.name.size());
    std::memcpy(s.record.name.data(), name, std::strlen(name));
    if (preset == "cars") openModesAndCars(s.record);
    auto written = core::writeBytesAtomically(argv[2], career::writeCareerFile(slots));
    if (!written.ok) return fail(written.error);
    std::printf("mkdisc: %s: the %s career in slot %u\n", argv[2], preset.c_str(), slot);
    return 0;
}

} // namespace mkdisc
