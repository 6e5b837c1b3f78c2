// A memory card save of one slot as the card's save flow makes it: the
// record encoded into the career file with the old file kept in ".bak",
// the file read back, and the slot loaded again (cardSave), beside writing
// and reading the same file's bytes with an FNV-1a pass each way
// (cardSaveFloor). The goal is at most 3 times the floor.

#include "career/career_file.hpp"
#include "core/files.hpp"
#include "core/hash.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace varnel {
namespace {

// A folder of the benchmark's own, gone at the end.
struct BenchFolder {
    std::filesystem::path path;
    BenchFolder() {
        path = std::filesystem::temp_directory_path() /
               ("varnel-card-bench-" + std::to_string(std::hash<const void*>{}(this)));
        std::filesystem::create_directories(path);
    }
    ~BenchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

career::CareerRecord cardRecord() {
    career::CareerRecord record{};
    std::memcpy(record.name.data(), "CARD BENCH", 10);
    record.progress = 3;
    record.distance = 654321;
    return record;
}

void cardSave(benchmark::State& state) {
    BenchFolder folder;
    host::FileSaveStore store((folder.path / "career.vcar").string());
    const career::CareerRecord record = cardRecord();
    if (!store.store(1, record).ok) state.SkipWithError("the first save failed");
    for (auto _ : state) {
        if (!store.store(0, record).ok) state.SkipWithError("the save failed");
        auto loaded = store.load(0);
        benchmark::DoNotOptimize(loaded.value.distance);
    }
}
BENCHMARK(cardSave)->Unit(benchmark::kMicrosecond);

void cardSaveFloor(benchmark::State& state) {
    BenchFolder folder;
    const std::string path = (folder.path / "career.vcar").string();
    career::CareerSlots slots{};
    slots.slots[0] = {cardRecord(), true};
    slots.slots[1] = {cardRecord(), true};
    const auto bytes = career::writeCareerFile(slots);
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::fnv1a64(bytes, core::kFnv1a64Basis));
        if (!core::writeBytesAtomically(path, bytes).ok) state.SkipWithError("the write failed");
        auto back = core::readFileBytes(path);
        benchmark::DoNotOptimize(core::fnv1a64(back.value, core::kFnv1a64Basis));
    }
}
BENCHMARK(cardSaveFloor)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace varnel
