// The first start's unpack of a CHD image at 0 (every hunk decoded on the
// unpacking thread), 1, 2, 4 and 8 read-ahead workers, and the parts of its
// time measured one by one: decoding (every file read through the disc, no
// writing), writing (the same bytes written to files, no flush), and the
// read-back (every written file read and hashed). The time in fsync comes
// from bench/first_start.sh, which traces it.
//
// VARNEL_UNPACK_BENCH names the image (bench/first_start.sh makes one); the
// unpack goes into a folder beside it.

#include "assets/disc/chd.hpp"
#include "assets/disc/iso9660.hpp"
#include "assets/disc/sector_reader.hpp"
#include "assets/game/game_files.hpp"
#include "core/sha256.hpp"
#include "counting_allocator.hpp"
#include "host/disc_unpack.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace varnel;

constexpr std::size_t kChunk = 1u << 20;

fs::path image() {
    const char* path = std::getenv("VARNEL_UNPACK_BENCH");
    return path != nullptr && *path != 0 && fs::is_regular_file(path) ? fs::path(path) : fs::path();
}

std::unique_ptr<assets::FileSystem> openDisc(benchmark::State& state, unsigned workers) {
    auto reader = assets::openChd(image(), workers);
    if (!reader.ok) {
        state.SkipWithError(reader.error.c_str());
        return nullptr;
    }
    auto disc = assets::openIso9660(std::move(reader.value));
    if (!disc.ok) {
        state.SkipWithError(disc.error.c_str());
        return nullptr;
    }
    return std::move(disc.value);
}

#define NEED_IMAGE()                                                                                                   \
    if (image().empty()) {                                                                                             \
        state.SkipWithError("set VARNEL_UNPACK_BENCH to a CHD image (bench/first_start.sh)");                          \
        return;                                                                                                        \
    }

void unpack(benchmark::State& state) {
    NEED_IMAGE();
    const auto workers = static_cast<unsigned>(state.range(0));
    const fs::path folder = image().parent_path() / "unpack-bench" / "disc";
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder.parent_path());
        fs::create_directories(folder.parent_path());
        state.ResumeTiming();
        const std::size_t before = bench::heldBytes();
        bench::resetPeak();
        auto disc = openDisc(state, workers);
        if (!disc) return;
        const host::DiscExtraction done = host::unpackDisc(*disc, folder, {});
        disc.reset();
        peak = std::max(peak, bench::peakBytes() - before);
        if (done.kind != host::DiscExtraction::Done) {
            state.SkipWithError(done.text.c_str());
            return;
        }
    }
    fs::remove_all(folder.parent_path());
    state.counters["peak_heap_MiB"] = static_cast<double>(peak) / (1 << 20);
}

// Reads every file through the disc: the decoding, and the copies out of the
// hunks.
void decode(benchmark::State& state) {
    NEED_IMAGE();
    const auto workers = static_cast<unsigned>(state.range(0));
    std::vector<std::uint8_t> buffer(kChunk);
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        auto disc = openDisc(state, workers);
        if (!disc) return;
        auto files = host::listDiscFiles(*disc, "");
        for (const host::DiscFile& file : files.value) {
            for (std::uint64_t offset = 0; offset < file.size; offset += kChunk) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, file.size - offset));
                if (!assets::readGameFileAt(*disc, file.path, offset, std::span(buffer.data(), n)).ok) {
                    state.SkipWithError("a read failed");
                    return;
                }
                bytes += n;
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The files' bytes (here one repeated chunk) written as the unpack writes
// them, without the flush; then the same files read back and hashed.
void writeAndReadBack(benchmark::State& state, bool readBack) {
    NEED_IMAGE();
    auto disc = openDisc(state, 8);
    if (!disc) return;
    auto files = host::listDiscFiles(*disc, "");
    disc.reset();
    const fs::path folder = image().parent_path() / "write-bench";
    std::vector<char> buffer(kChunk, 'x');
    const auto writeAll = [&] {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (std::size_t i = 0; i < files.value.size(); ++i) {
            std::ofstream out(folder / std::to_string(i), std::ios::binary);
            for (std::uint64_t left = files.value[i].size; left > 0;) {
                const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(kChunk, left));
                out.write(buffer.data(), n);
                left -= static_cast<std::uint64_t>(n);
            }
        }
    };
    if (readBack) writeAll();
    for (auto _ : state) {
        if (!readBack) {
            writeAll();
            continue;
        }
        for (std::size_t i = 0; i < files.value.size(); ++i) {
            std::ifstream in(folder / std::to_string(i), std::ios::binary);
            core::Sha256 digest;
            digest.init();
            while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
                digest.update(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                              static_cast<std::size_t>(in.gcount()));
            }
            benchmark::DoNotOptimize(digest.final());
        }
    }
    fs::remove_all(folder);
}

BENCHMARK(unpack)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(decode)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(writeAndReadBack, write, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(writeAndReadBack, read_back, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
