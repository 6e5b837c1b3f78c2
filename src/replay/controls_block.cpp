#include "replay/controls_block.hpp"

#include <algorithm>

namespace varnel::host {

std::vector<std::uint8_t> controlsBlockOf(const std::array<SetUpRecordBytes, 2>& records) {
    std::vector<std::uint8_t> block(kControlsBlockSize, 0);
    for (std::size_t player = 0; player < 2; ++player) {
        const SetUpRecordBytes& r = records[player];
        std::uint8_t* b = block.data() + 92 * player;
        std::copy_n(r.begin(), 40, b);
        std::copy_n(r.begin() + 40, 4, b + 64);
        std::copy_n(r.begin() + 44, 3, b + 68);
        b[72] = r[47];
        b[74] = r[48];
        b[75] = r[50];
        b[76] = r[52];
        b[77] = r[49];
        b[78] = r[51];
        b[79] = r[53];
        std::copy_n(r.begin() + 60, 4, b + 84);
        std::copy_n(r.begin() + 56, 4, b + 88);
    }
    return block;
}

std::optional<std::array<SetUpRecordBytes, 2>> controlsBlockFrom(std::span<const std::uint8_t> block) {
    if (block.size() != kControlsBlockSize) return std::nullopt;
    std::array<SetUpRecordBytes, 2> records{};
    for (std::size_t player = 0; player < 2; ++player) {
        SetUpRecordBytes& r = records[player];
        const std::uint8_t* b = block.data() + 92 * player;
        std::copy_n(b, 40, r.begin());
        std::copy_n(b + 64, 4, r.begin() + 40);
        std::copy_n(b + 68, 3, r.begin() + 44);
        r[47] = b[72];
        r[48] = b[74];
        r[50] = b[75];
        r[52] = b[76];
        r[49] = b[77];
        r[51] = b[78];
        r[53] = b[79];
        std::copy_n(b + 84, 4, r.begin() + 60);
        std::copy_n(b + 88, 4, r.begin() + 56);
    }
    return records;
}

} // namespace varnel::host
