// varnel-inspect: opens the game from a disc (a folder of its files or a
// CHD image) and prints what it found: the release, the archive's entries,
// and for a few entries their sizes and the FNV-1a 64 of their unpacked bytes.
//
//   varnel-inspect DISC [ENTRY...]
//
// Without entry numbers the first three entries that hold data are shown.

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "core/hash.hpp"
#include "core/number_text.hpp"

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

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: varnel-inspect DISC [ENTRY...]\n");
        return 2;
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
