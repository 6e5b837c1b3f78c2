// varnel-rhi-scene OUT.png [--threads N]: draws the CPU reference device's
// test scene, writes it as a PNG and prints its FNV-1a 64 hash.

#include "core/hash.hpp"
#include "core/png.hpp"
#include "core/text.hpp"
#include "scene.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// Argument mistakes return 2 before anything is drawn, while a failed draw or write returns 1. The
// option loop takes the first argument without a leading dash as the output path; a second one, or
// --threads as the last argument, ends in the usage text.
int main(int argc, char** argv) {
    const char* out = nullptr;
    unsigned threads = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long n = std::strtoul(argv[++i], &end, 10);
            // An empty value parses to 0 with end at the terminator, so the range test refuses it;
            // "4x" leaves end on the x and is refused there.
            if (*end != 0 || n < 1 || n > 16) {
                std::fprintf(stderr, "varnel-rhi-scene: --threads takes 1 to 16, not '%s'\n",
                             varnel::core::shownText(argv[i]).c_str());
                return 2;
            }
            threads = static_cast<unsigned>(n);
        } else if (out == nullptr && argv[i][0] != '-') {
            out = argv[i];
        } else {
            std::fprintf(stderr, "usage: varnel-rhi-scene OUT.png [--threads N]\n");
            return 2;
        }
    }
    if (out == nullptr) {
        std::fprintf(stderr, "usage: varnel-rhi-scene OUT.png [--threads N]\n");
        return 2;
    }
    try {
        const auto picture = varnel::tools::drawScene(threads);
        // Device messages go to stderr and leave the exit status alone, so stdout carries just the
        // hash line.
        for (const auto& m : picture.messages) std::fprintf(stderr, "varnel-rhi-scene: %s\n", m.text.c_str());
        const auto written =
            varnel::core::writePng(std::filesystem::path(out), picture.width, picture.height, picture.pixels);
        if (!written.ok) {
            std::fprintf(stderr, "varnel-rhi-scene: %s\n", written.error.c_str());
            return 1;
        }
        // Reached after the PNG was written, so a printed hash has its picture on disk.
        std::printf("scene hash %016llx\n", static_cast<unsigned long long>(picture.hash));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnel-rhi-scene: %s\n", e.what());
        return 1;
    }
    return 0;
}
