// varnel-inspect: opens the game from a disc (a folder of its files or a
// CHD image) and prints what it found: the release, the archive's entries,
// and for a few entries their sizes and the FNV-1a 64 of their unpacked bytes.
// A race from the disc is the program's own run: varnel --race --headless.
//
//   varnel-inspect DISC [ENTRY...]
//   varnel-inspect DISC --menus
//   varnel-inspect DISC --picture TICK OUT.png [--threads N]
//   varnel-inspect --help
//
// With --menus, one line per reader of the menus' data: its counts and an
// FNV-1a 64 of what it read (the pictures' sizes and bytes), or its failure.
// Without entry numbers the first three entries that hold data are shown.

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "core/hash.hpp"
#include "core/number_text.hpp"
#include "core/png.hpp"
#include "core/text.hpp"
#include "menus_lines.hpp"
#include "race_picture.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace varnel;

constexpr const char* kUsage = "usage: varnel-inspect DISC [ENTRY...]\n"
                               "       varnel-inspect DISC --menus\n"
                               "       varnel-inspect DISC --picture TICK OUT.png [--threads N]\n"
                               "       varnel-inspect --help\n";

constexpr const char* kHelp = "Opens the game from DISC (a folder of the disc's files or a CHD image) and\n"
                              "prints the release, the archive's entry count and, for each ENTRY (the\n"
                              "first three that hold data when none is given), its sizes and the FNV-1a 64\n"
                              "of its unpacked bytes.\n"
                              "\n"
                              "With --menus it prints one line per reader of the menus' data: its counts\n"
                              "and an FNV-1a 64 of what it read, or its failure.\n"
                              "\n"
                              "With --picture it runs the default race headless to tick TICK (1 to\n"
                              "1000000), draws its last eleven frames on the CPU reference device at\n"
                              "640 x 448 with the own TAA, jitter and the race HUD, with N device threads\n"
                              "(1 to 16, 1 when not given), writes the last picture as it is shown as the\n"
                              "PNG OUT.png and prints \"picture digest\" and the FNV-1a 64 of its pixels,\n"
                              "and \"checks: \" with the first picture whose resolve inputs or HUD target\n"
                              "failed a check.\n"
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

// A usage fault: its reason, then the usage.
int usage(const std::string& reason) {
    std::fprintf(stderr, "varnel-inspect: %s\n%s", reason.c_str(), kUsage);
    return 2;
}

int drawPicture(const char* disc, std::uint64_t tick, const char* out, unsigned threads) {
    auto picture = tools::drawRacePicture(disc, tick, threads, false);
    if (!picture.ok) return fail(picture.error);
    const auto written = core::writePng(out, picture.value.width, picture.value.height, picture.value.rgba);
    if (!written.ok) return fail(written.error);
    std::printf("tick %llu of the default race, %u x %u, %u device thread(s)\npicture digest %016llx\n",
                static_cast<unsigned long long>(tick), picture.value.width, picture.value.height, threads,
                static_cast<unsigned long long>(picture.value.digest));
    if (!picture.value.checks.empty()) std::printf("checks: %s\n", picture.value.checks.c_str());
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
        if (first == "--menus" || first == "--picture") return usage("the disc comes first, then " + first);
        return usage("unknown option \"" + core::shownText(first) + "\"");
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
