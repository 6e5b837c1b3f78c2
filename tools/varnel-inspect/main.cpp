// varnel-inspect: opens the game from a disc (a folder of its files or a
// CHD image) and prints what it found: the release, the archive's entries,
// and for a few entries their sizes and the FNV-1a 64 of their unpacked bytes;
// with --race, the default race (or the free run) assembled from the disc,
// its nine load times, and the race run headless to its end.
//
//   varnel-inspect DISC [ENTRY...]
//   varnel-inspect DISC --race [THREADS] [--free-run] [--ticks N]
//   varnel-inspect DISC --menus
//   varnel-inspect DISC --picture TICK OUT.png [--threads N]
//   varnel-inspect --help
//
// With --menus, one line per reader of the menus' data: its counts and an
// FNV-1a 64 of what it read (the pictures' sizes and bytes), or its failure.
// Without entry numbers the first three entries that hold data are shown.
// The default race is the synthetic disc's: mode 0, course group 2, sub 0,
// difficulty 1, three laps, one player (class 0, variant 0) and 13 computer
// cars; --free-run makes it the free run (mode 3, the player's car alone).
// It is assembled as a race load does (the cars' sound and the sound
// samples, no screens) with THREADS reader threads (8 when not given). The
// race then runs with the autopilot driving the player's car (as --autodrive
// has it), each tick stepped and its sound mixed, until it ends, or for N
// ticks at most with --ticks. It prints the ticks run, how the race ended,
// the replay hash, the audio hash and the time per tick. A race that stops
// on a fault, or that has not ended after 216,000 ticks (an hour) without
// --ticks, fails.

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "core/clock.hpp"
#include "core/hash.hpp"
#include "core/number_text.hpp"
#include "core/text.hpp"
#include "host/race/disc_race.hpp"
#include "host/race/race_run.hpp"
#include "host/race/race_stage.hpp"
#include "load/run_assembly.hpp"
#include "menus_lines.hpp"

#include "core/png.hpp"
#include "race_picture.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace varnel;

constexpr const char* kUsage = "usage: varnel-inspect DISC [ENTRY...]\n"
                               "       varnel-inspect DISC --race [THREADS] [--free-run] [--ticks N]\n"
                               "       varnel-inspect DISC --menus\n"
                               "       varnel-inspect DISC --picture TICK OUT.png [--threads N]\n"
                               "       varnel-inspect --help\n";

constexpr const char* kHelp = "Opens the game from DISC (a folder of the disc's files or a CHD image) and\n"
                              "prints the release, the archive's entry count and, for each ENTRY (the\n"
                              "first three that hold data when none is given), its sizes and the FNV-1a 64\n"
                              "of its unpacked bytes.\n"
                              "\n"
                              "With --race it assembles the default race (mode 0, course group 2, 14 cars)\n"
                              "with THREADS reader threads (1 to 64, 8 when not given), prints the load\n"
                              "times, then runs the race headless with the autopilot driving the player's\n"
                              "car until it ends, and prints the ticks run, the end, the replay and audio\n"
                              "hashes and the time per tick.\n"
                              "  --free-run   the free run (mode 3, the player's car alone) in its place\n"
                              "  --ticks N    stop after N ticks at most (1 to 100000000)\n"
                              "\n"
                              "With --menus it prints one line per reader of the menus' data: its counts\n"
                              "and an FNV-1a 64 of what it read, or its failure.\n"
                              "\n"
                              "With --picture it runs the default race headless to tick TICK (1 to\n"
                              "1000000), draws that tick's frame on the CPU reference device at 640 x 448\n"
                              "with N device threads (1 to 16, 1 when not given), writes the scene colour\n"
                              "as the PNG OUT.png and prints \"picture digest\" and the FNV-1a 64 of its\n"
                              "pixels.\n"
                              "\n"
                              "Exit code 0 on success, 2 on a wrong argument or a failure.\n";

// A decimal whole number from `low` to `high`, the whole text.
bool wholeNumber(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0 && value >= low && value <= high;
}

// An entry number: decimal digits alone, below 2^32.
bool entryNumber(const char* text, std::uint64_t& value) {
    if (*text == '\0') return false;
    value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(*c - '0');
        if (value > 0xFFFFFFFFu) return false;
    }
    return true;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "varnel-inspect: %s\n", text.c_str());
    return 2;
}

// The ticks a race without --ticks may run before it counts as one that
// does not end: an hour.
constexpr std::uint64_t kRaceTickCap = 216000;

// What the race stage's end reasons stand for.
const char* endMeaning(int reason) {
    switch (reason) {
        case 1:
            return "the players finished their laps";
        case 2:
            return "the time ran out (or the time-attack rule ended it)";
        case 3:
            return "the pause's quit choice";
        case 4:
            return "the pause's restart choice";
        default:
            return "a reason the stage does not know";
    }
}

// A usage fault: its reason, then the usage.
int usage(const std::string& reason) {
    std::fprintf(stderr, "varnel-inspect: %s\n%s", reason.c_str(), kUsage);
    return 2;
}

int runDefaultRace(const char* disc, int threads, bool freeRun, std::optional<std::uint64_t> tickLimit) {
    host::SteadyClock clock;
    auto prepared = host::prepareDiscRace(disc, freeRun ? host::freeRunDiscRaceSetUp() : host::defaultDiscRaceSetUp(),
                                          true, threads, clock);
    if (!prepared.ok) return fail(prepared.error);
    const host::LoadTimes& t = prepared.value.loadTimes;
    const auto ms = [](std::int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; };
    std::printf("the %s, %d reader thread%s: %d car%s\n", freeRun ? "free run" : "default race", threads,
                threads == 1 ? "" : "s", prepared.value.session->config().carCount,
                prepared.value.session->config().carCount == 1 ? "" : "s");
    std::printf("  open %.3f ms\n  race data %.3f ms\n  view data %.3f ms\n  render assets %.3f ms\n"
                "  HUD art %.3f ms\n  sound tables %.3f ms\n  sound assets %.3f ms\n  screens %.3f ms\n"
                "  whole assembly %.3f ms\n",
                ms(t.open), ms(t.raceData), ms(t.viewData), ms(t.renderAssets), ms(t.hudArt), ms(t.soundTables),
                ms(t.soundAssets), ms(t.screens), ms(t.wholeAssembly));

    host::RaceStage stage(std::move(prepared.value), false);
    const std::uint64_t cap = tickLimit.value_or(kRaceTickCap);
    const std::int64_t start = clock.now();
    const host::RaceRunReport run = host::runRaceToEnd(stage, cap);
    const std::int64_t elapsed = clock.now() - start;
    stage.close();

    std::printf("the race, the autopilot driving the player's car:\n  ticks run %llu\n",
                static_cast<unsigned long long>(run.ticks));
    if (run.endKind == 3)
        std::printf("  end: kind 3, reason %d: %s\n", run.endReason, endMeaning(run.endReason));
    else if (run.endKind == 0)
        std::printf("  end: none after %llu ticks\n", static_cast<unsigned long long>(run.ticks));
    else
        std::printf("  end: kind %d, %s at tick %llu: %s\n", run.endKind, run.endKind == 1 ? "stopped" : "refused",
                    static_cast<unsigned long long>(run.ticks), run.text.c_str());
    std::printf("  replay hash %s\n  audio hash %s\n", core::hex16(run.replayHash).c_str(),
                run.audioHash ? core::hex16(*run.audioHash).c_str() : "none (no sound)");
    std::printf("  time per tick %.3f ms\n", run.ticks == 0 ? 0.0 : ms(elapsed) / static_cast<double>(run.ticks));
    if (run.endKind == 1 || run.endKind == 2)
        return fail("the race stopped at tick " + std::to_string(run.ticks) + ": " + run.text);
    if (run.endKind == 0 && !tickLimit)
        return fail("the race did not end within " + std::to_string(kRaceTickCap) + " ticks");
    return 0;
}

int drawPicture(const char* disc, std::uint64_t tick, const char* out, unsigned threads) {
    auto picture = tools::drawRacePicture(disc, tick, threads, false);
    if (!picture.ok) return fail(picture.error);
    const auto written = core::writePng(out, picture.value.width, picture.value.height, picture.value.rgba);
    if (!written.ok) return fail(written.error);
    std::printf("tick %llu of the default race, %u x %u, %u device thread(s)\npicture digest %016llx\n",
                static_cast<unsigned long long>(tick), picture.value.width, picture.value.height, threads,
                static_cast<unsigned long long>(picture.value.digest));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf("%s\n%s", kUsage, kHelp);
        return 0;
    }
    if (argc < 2) return usage("no disc given");
    if (argv[1][0] == '-') {
        const std::string first = argv[1];
        if (first == "--race" || first == "--ticks" || first == "--free-run" || first == "--menus" ||
            first == "--picture")
            return usage("the disc comes first, then " + first);
        return usage("unknown option \"" + core::shownText(first) + "\"");
    }
    if (argc >= 3 && std::string(argv[2]) == "--race") {
        long threads = 8;
        bool freeRun = false;
        std::optional<std::uint64_t> ticks;
        for (int i = 3; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--ticks") {
                long count = 0;
                if (ticks) return usage("--ticks is given twice");
                if (i + 1 >= argc || !wholeNumber(argv[i + 1], 1, 100000000, count))
                    return fail("--ticks takes a tick count of 1 to 100000000");
                ticks = static_cast<std::uint64_t>(count);
                ++i;
            } else if (arg == "--free-run") {
                if (freeRun) return usage("--free-run is given twice");
                freeRun = true;
            } else if (i == 3 && arg.empty() == false && arg[0] != '-') {
                if (!wholeNumber(argv[i], 1, 64, threads)) return fail("the reader thread count must be 1 to 64");
            } else if (arg == "--race") {
                return usage("--race is given twice");
            } else if (!arg.empty() && arg[0] == '-') {
                return usage("unknown option \"" + core::shownText(arg) + "\"");
            } else {
                return usage("the reader thread count comes right after --race, not after " + std::string(argv[i - 1]));
            }
        }
        return runDefaultRace(argv[1], static_cast<int>(threads), freeRun, ticks);
    }
    if (argc >= 3 && std::string(argv[2]) == "--picture") {
        long tick = 0, threads = 1;
        if (argc < 5) return usage("--picture takes a tick and a PNG path");
        if (!wholeNumber(argv[3], 1, 1000000, tick)) return fail("the tick must be 1 to 1000000");
        if (argc == 7 && std::string(argv[5]) == "--threads") {
            if (!wholeNumber(argv[6], 1, 16, threads)) return fail("the device thread count must be 1 to 16");
        } else if (argc != 5) {
            return usage("--picture takes a tick, a PNG path and at most --threads N");
        }
        return drawPicture(argv[1], static_cast<std::uint64_t>(tick), argv[4], static_cast<unsigned>(threads));
    }
    if (argc >= 3 && std::string(argv[2]) == "--menus") {
        if (argc > 3) return usage("--menus takes no further arguments");
        return printMenusLines(argv[1]);
    }
    std::vector<std::uint64_t> wanted;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--race") return usage("--race comes right after the disc, before any entry number");
        if (arg == "--ticks" || arg == "--free-run") return usage(arg + " goes with --race");
        std::uint64_t index = 0;
        if (!entryNumber(argv[i], index))
            return usage("an entry number is a decimal whole number from 0 to 4294967295, not \"" +
                         core::shownText(arg) + "\"");
        wanted.push_back(index);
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
