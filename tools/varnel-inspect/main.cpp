// varnel-inspect: opens the game from a disc (a folder of its files or a
// CHD image) and prints what it found: the release, the archive's entries,
// and for a few entries their sizes and the FNV-1a 64 of their unpacked bytes.
// A race from the disc is the program's own run: varnel --race --headless.
//
//   varnel-inspect DISC [ENTRY...]
//   varnel-inspect DISC --menus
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
#include "core/text.hpp"
#include "menus_lines.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace varnel;

constexpr const char* kUsage = "usage: varnel-inspect DISC [ENTRY...]\n"
                               "       varnel-inspect DISC --menus\n"
                               "       varnel-inspect --help\n";

constexpr const char* kHelp = "Opens the game from DISC (a folder of the disc's files or a CHD image) and\n"
                              "prints the release, the archive's entry count and, for each ENTRY (the\n"
                              "first three that hold data when none is given), its sizes and the FNV-1a 64\n"
                              "of its unpacked bytes.\n"
                              "\n"
                              "With --menus it prints one line per reader of the menus' data: its counts\n"
                              "and an FNV-1a 64 of what it read, or its failure.\n"
                              "\n"
                              "Exit code 0 on success, 2 on a wrong argument or a failure.\n";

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

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf("%s\n%s", kUsage, kHelp);
        return 0;
    }
    if (argc < 2) return usage("no disc given");
    if (argv[1][0] == '-') {
        const std::string first = argv[1];
        if (first == "--menus") return usage("the disc comes first, then " + first);
        return usage("unknown option \"" + core::shownText(first) + "\"");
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
