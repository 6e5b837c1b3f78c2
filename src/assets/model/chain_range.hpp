#pragma once
// A span of a file's bytes that holds one texture chain: its offset and its
// length.

#include <cstdint>

namespace varnel::assets {

struct ChainRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

} // namespace varnel::assets
