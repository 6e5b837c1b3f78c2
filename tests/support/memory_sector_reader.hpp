#pragma once
// A disc image held in memory, served as sectors: for the ISO 9660 tests and
// the fuzz target. Sectors past the stored bytes read as zeros; the image may
// be shifted behind some empty leading sectors.

#include "assets/disc/sector_reader.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace varnel::test {

class MemorySectorReader final : public assets::SectorReader {
public:
    struct Call {
        std::uint32_t sector;
        const std::uint8_t* out;
    };

    explicit MemorySectorReader(std::vector<std::uint8_t> image, std::uint32_t emptyLeadingSectors = 0)
        : bytes(std::move(image)), leading(emptyLeadingSectors),
          count(emptyLeadingSectors + static_cast<std::uint32_t>((bytes.size() + 2047) / 2048)) {}

    std::uint32_t sectorCount() override { return count; }

    core::Outcome<core::Done> readSector(std::uint32_t sector, std::span<std::uint8_t> out) override {
        if (active.fetch_add(1) != 0) overlapped = true;
        if (yieldInside) std::this_thread::yield();
        if (recordCalls) calls.push_back(Call{sector, out.data()});
        core::Outcome<core::Done> result = core::Done{};
        if (failingSector && *failingSector == sector) {
            result = core::Outcome<core::Done>::failure("sector " + std::to_string(sector) + " is unreadable");
        } else if (sector >= count) {
            result = core::Outcome<core::Done>::failure("sector " + std::to_string(sector) + " is past the end");
        } else {
            std::fill_n(out.begin(), 2048, std::uint8_t{0});
            if (sector >= leading) {
                const std::size_t start = static_cast<std::size_t>(sector - leading) * 2048;
                if (start < bytes.size())
                    std::memcpy(out.data(), bytes.data() + start, std::min<std::size_t>(2048, bytes.size() - start));
            }
        }
        active.fetch_sub(1);
        return result;
    }

    // Changes the sector count the reader reports (sectors past the bytes are zeros).
    void setSectorCount(std::uint32_t sectors) { count = sectors; }

    std::vector<std::uint8_t> bytes;
    std::uint32_t leading;
    std::uint32_t count;
    std::optional<std::uint32_t> failingSector;
    std::vector<Call> calls;
    bool recordCalls = true; // off where calls come from several threads
    bool yieldInside = false;
    std::atomic<int> active{0};
    std::atomic<bool> overlapped{false};
};

} // namespace varnel::test
