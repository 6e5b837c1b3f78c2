// The command lists' record storage.

#include "rhi/cpu/internal.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace varnel::rhi::cpu::test {
namespace {

// Blocks are a power of two from 4 KiB (on 4 KiB boundaries) up to a 2 MiB
// region, at least the size asked, and never overlap while taken; past a
// region they come from the heap. A region's rest is kept as blocks when a
// larger one needs a new region, and a block given back serves the next
// ask of its size.
TEST(CpuRecordStore, BlocksFitDoNotOverlapAndComeBack) {
    struct Taken {
        std::byte* at;
        std::size_t ask, size;
    };
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    RecordStore store;
    std::vector<Taken> taken;
    for (std::size_t ask : {std::size_t{1}, std::size_t{4096}, std::size_t{4097}, std::size_t{100000}, kMiB, kMiB,
                            std::size_t{3000}, 2 * kMiB, 2 * kMiB + 1}) {
        std::size_t granted = 0;
        auto* at = static_cast<std::byte*>(store.take(ask, granted));
        std::memset(at, static_cast<int>(taken.size()), granted);
        taken.push_back({at, ask, granted});
    }
    const std::size_t sizes[] = {4096, 4096, 8192, 131072, kMiB, kMiB, 4096, 2 * kMiB, 2 * kMiB + 1};
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].size, sizes[i]) << taken[i].ask;
        if (i + 1 < taken.size()) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(taken[i].at) % 4096, 0u);
        }
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_TRUE(taken[i].at + taken[i].size <= taken[j].at || taken[j].at + taken[j].size <= taken[i].at)
                << taken[i].ask << " and " << taken[j].ask;
    }
    // The rests of the first two regions, 880 KiB after the first 1 MiB
    // block and 1,020 KiB after the 4 KiB block that followed the second,
    // went to blocks, the largest first; the latest rest serves first.
    std::size_t granted = 0;
    void* const second = store.take(300000, granted);
    EXPECT_EQ(second, taken[6].at + 4096);
    EXPECT_EQ(granted, 512u * 1024);
    void* const first = store.take(300000, granted);
    EXPECT_EQ(first, taken[4].at + kMiB);
    store.give(first, granted);
    store.give(second, granted);
    store.give(taken[5].at, taken[5].size);
    EXPECT_EQ(store.take(kMiB - 5, granted), taken[5].at);
    taken[5].at = nullptr;
    store.give(store.take(kMiB, granted), granted);
    for (const Taken& t : taken)
        if (t.at != nullptr) store.give(t.at, t.size);
}

} // namespace
} // namespace varnel::rhi::cpu::test
