// Opens the input as a CHD image and reads its hunks and sectors.

#include "assets/disc/chd.hpp"
#include "assets/disc/chd_codecs.hpp"
#include "assets/disc/chd_read_ahead.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace varnel::assets;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);

    // The container alone, whatever kind of image it is.
    auto image = chd::ChdImage::open(chd::memorySource(bytes));
    if (image.ok) {
        std::vector<std::uint8_t> hunk(image.value->hunkBytes());
        const auto hunks = static_cast<std::uint32_t>(std::min<std::uint64_t>(image.value->hunkCount(), 64));
        for (std::uint32_t h = 0; h < hunks; ++h) {
            (void)image.value->readHunk(h, hunk);
        }
        (void)image.value->metadata(chd::fourCc('C', 'H', 'T', '2'));
    }

    // The sector reader: the first sectors in order, then a few far apart.
    auto reader = chd::openChdSource(chd::memorySource(bytes), "fuzz.chd");
    if (reader.ok) {
        std::vector<std::uint8_t> sector(2048);
        const std::uint32_t count = reader.value->sectorCount();
        for (std::uint32_t s = 0; s < std::min<std::uint32_t>(count, 512); ++s) {
            (void)reader.value->readSector(s, sector);
        }
        for (std::uint32_t s = 512; s < count; s += std::max<std::uint32_t>(count / 64, 1)) {
            (void)reader.value->readSector(s, sector);
        }
        (void)reader.value->readSector(count, sector);
    }

    // Hunks decoded ahead by two workers are the hunks decoded alone, and
    // fail with the same texts.
    auto again = chd::ChdImage::open(chd::memorySource(bytes));
    if (again.ok) {
        chd::HunkReadAhead ahead(*again.value, 2);
        std::vector<std::uint8_t> alone(again.value->hunkBytes());
        const auto hunks = static_cast<std::uint32_t>(std::min<std::uint64_t>(again.value->hunkCount(), 64));
        for (std::uint32_t h = 0; h < hunks; ++h) {
            const auto expected = again.value->readHunk(h, alone);
            const auto got = ahead.hunk(h);
            if (got.ok != expected.ok || got.error != expected.error ||
                (got.ok && std::memcmp(got.value.data(), alone.data(), alone.size()) != 0)) {
                std::abort();
            }
        }
    }
    return 0;
}
