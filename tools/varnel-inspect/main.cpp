// varnel-inspect: opens the game from a disc (a folder of its files or a
// CHD image) and prints what it found: the release, the archive's entries,
// and for a few entries their sizes and the FNV-1a 64 of their unpacked bytes;
// with --race, the default race assembled from the disc and its nine load
// times.
//
//   varnel-inspect DISC [ENTRY...]
//   varnel-inspect DISC --race [THREADS]
//
// Without entry numbers the first three entries that hold data are shown.
// The default race is the synthetic disc's: mode 0, course group 2, sub 0,
// difficulty 1, one player (class 0, variant 0) and 13 computer cars; it is
// assembled as a race load does (the cars' sound and the sound samples, no
// screens) with THREADS reader threads (8 when not given).

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "core/clock.hpp"
#include "core/hash.hpp"
#include "core/number_text.hpp"
#include "load/run_assembly.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace varnel;

int fail(const std::string& text) {
    std::fprintf(stderr, "varnel-inspect: %s\n", text.c_str());
    return 2;
}

// The default race's words: see the head of the file.
host::RaceStart defaultRace() {
    host::RaceStart words;
    words.selection.difficulty = 1;
    words.selection.group = 2;
    words.selection.carCount = 14;
    words.selection.playerCount = 1;
    words.selection.computerCars = 13;
    return words;
}

int printRaceLoad(const char* disc, int threads) {
    host::SteadyClock clock;
    auto race =
        load::assembleRace(disc, defaultRace(), 0, threads, clock, load::AssembleOptions{false, true, true, {}});
    if (!race.ok) return fail(race.error);
    const host::LoadTimes& t = race.value.times;
    const auto ms = [](std::int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; };
    std::printf("the default race, %d reader threads: %zu cars\n", threads, race.value.course.cars.cars.size());
    std::printf("  open %.3f ms\n  race data %.3f ms\n  view data %.3f ms\n  render assets %.3f ms\n"
                "  HUD art %.3f ms\n  sound tables %.3f ms\n  sound assets %.3f ms\n  screens %.3f ms\n"
                "  whole assembly %.3f ms\n",
                ms(t.open), ms(t.raceData), ms(t.viewData), ms(t.renderAssets), ms(t.hudArt), ms(t.soundTables),
                ms(t.soundAssets), ms(t.screens), ms(t.wholeAssembly));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: varnel-inspect DISC [ENTRY...]\n       varnel-inspect DISC --race [THREADS]\n");
        return 2;
    }
    if (argc >= 3 && std::string(argv[2]) == "--race") {
        const long threads = argc >= 4 ? std::strtol(argv[3], nullptr, 10) : 8;
        if (threads < 1 || threads > 64) return fail("the reader thread count must be 1 to 64");
        return printRaceLoad(argv[1], static_cast<int>(threads));
    }
    auto opened = assets::openGame(argv[1], {});
    if (!opened.ok) return fail(opened.error);
    assets::GameFiles& game = *opened.value;
    std::printf("release: %.*s (boot file %.*s)\n", static_cast<int>(game.release->title.size()),
                game.release->title.data(), static_cast<int>(game.release->bootFile.size()),
                game.release->bootFile.data());

    auto boot = assets::readGameFile(*game.files, game.release->bootFile);
    if (!boot.ok) return fail(boot.error);
    auto image = assets::parseExecutable(std::move(boot.value));
    if (!image.ok) return fail(image.error);
    std::printf("boot executable: %zu bytes\n", image.value.bytes.size());

    const assets::Archive& archive = *game.archive;
    std::printf("archive: %.*s, %zu entries\n", static_cast<int>(game.release->archiveFile.size()),
                game.release->archiveFile.data(), archive.entries.size());

    std::vector<std::uint64_t> wanted;
    for (int i = 2; i < argc; ++i) wanted.push_back(std::strtoull(argv[i], nullptr, 10));
    if (wanted.empty()) {
        for (std::uint64_t i = 0; i < archive.entries.size() && wanted.size() < 3; ++i)
            if (archive.entries[i].storedSize > 0) wanted.push_back(i);
    }
    for (std::uint64_t index : wanted) {
        auto entry = archive.entry(index);
        if (!entry.ok) return fail(entry.error);
        auto bytes = archive.readUnpacked(index);
        if (!bytes.ok) return fail(bytes.error);
        std::printf("entry %llu: %s, %u bytes stored, %zu bytes unpacked, fnv1a64 %s\n",
                    static_cast<unsigned long long>(index), entry.value.packed() ? "packed" : "plain",
                    entry.value.storedSize, bytes.value.size(),
                    core::hex16(core::fnv1a64(bytes.value, core::kFnv1a64Basis)).c_str());
    }
    return 0;
}
