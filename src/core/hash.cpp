#include "core/hash.hpp"

namespace varnel::core {

std::uint64_t fnv1a64(const void* bytes, std::size_t count, std::uint64_t hash) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= p[i];
        hash *= kFnv1a64Prime;
    }
    return hash;
}

namespace {

constexpr std::uint64_t kMixFactor = 0x9e3779b97f4a7c15ULL;

// Up to eight bytes as a little-endian word, the first byte lowest.
std::uint64_t littleEndianWord(const std::uint8_t* p, std::size_t count) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{p[i]} << (8 * i);
    return word;
}

} // namespace

std::uint64_t mixHash64(const void* bytes, std::size_t count, std::uint64_t seed) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint64_t h = seed ^ (static_cast<std::uint64_t>(count) * kMixFactor);
    const std::size_t words = count / 8;
    for (std::size_t i = 0; i < words; ++i) {
        h ^= littleEndianWord(p + 8 * i, 8);
        h *= kMixFactor;
        h ^= h >> 29;
    }
    const std::uint64_t tail = littleEndianWord(p + 8 * words, count % 8);
    h = (h ^ tail) * kMixFactor;
    return h ^ (h >> 32);
}

} // namespace varnel::core
