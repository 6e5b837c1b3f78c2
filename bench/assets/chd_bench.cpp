// Reading every sector of a large CHD image, beside the CHD tool's own
// extraction of the same image.
//
// The images are big and made outside the repository: set VARNEL_CHD_BENCH
// to a folder holding CHD images named like "<anything>_cdlz.chd" and
// "<anything>_cdzl.chd" (see bench/assets/README.md).

#include "assets/disc/sector_reader.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path imageFor(const std::string& codec) {
    const char* folder = std::getenv("VARNEL_CHD_BENCH");
    if (folder == nullptr || *folder == 0 || !fs::is_directory(folder)) {
        return {};
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > codec.size() + 5 && name.ends_with("_" + codec + ".chd")) {
            return entry.path();
        }
    }
    return {};
}

// Every sector in order, at 0 (each hunk decoded on the reading thread), 1,
// 2, 4 and 8 read-ahead workers.
void readAllSectors(benchmark::State& state, const std::string& codec) {
    const auto workers = static_cast<unsigned>(state.range(0));
    const fs::path image = imageFor(codec);
    if (image.empty()) {
        state.SkipWithError("set VARNEL_CHD_BENCH to a folder with a *_<codec>.chd image");
        return;
    }
    std::vector<std::uint8_t> sector(2048);
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        auto reader = varnel::assets::openChd(image, workers);
        if (!reader.ok) {
            state.SkipWithError(reader.error.c_str());
            return;
        }
        const std::uint32_t count = reader.value->sectorCount();
        for (std::uint32_t s = 0; s < count; ++s) {
            if (!reader.value->readSector(s, sector).ok) {
                state.SkipWithError("a sector failed");
                return;
            }
            benchmark::DoNotOptimize(sector.data());
        }
        bytes += std::uint64_t{count} * 2048;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The CHD tool's extraction of the same image into a bin/cue pair in the
// system's temporary folder (the time includes writing the output).
void chdmanExtract(benchmark::State& state, const std::string& codec) {
    const fs::path image = imageFor(codec);
    if (image.empty() || std::system("command -v chdman >/dev/null 2>&1") != 0) {
        state.SkipWithError("needs VARNEL_CHD_BENCH and chdman");
        return;
    }
    const fs::path out = fs::temp_directory_path() / ("varnel-chd-bench-" + codec);
    const std::string command = "chdman extractcd -f -i '" + image.string() + "' -o '" + out.string() + ".cue' -ob '" +
                                out.string() + ".bin' >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("chdman extractcd failed");
            return;
        }
    }
    fs::remove(out.string() + ".cue");
    fs::remove(out.string() + ".bin");
}

BENCHMARK_CAPTURE(readAllSectors, cdlz, std::string("cdlz"))
    ->DenseRange(0, 2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(chdmanExtract, cdlz, std::string("cdlz"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(readAllSectors, cdzl, std::string("cdzl"))
    ->Arg(0)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(chdmanExtract, cdzl, std::string("cdzl"))->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
