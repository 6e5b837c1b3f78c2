#include "core/hash.hpp"

#include "core/bytes.hpp"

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

} // namespace

std::uint64_t mixHash64(const void* bytes, std::size_t count, std::uint64_t seed) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint64_t h = seed ^ (static_cast<std::uint64_t>(count) * kMixFactor);
    const std::size_t words = count / 8;
    for (std::size_t i = 0; i < words; ++i) {
        h ^= loadLe64(p + 8 * i);
        h *= kMixFactor;
        h ^= h >> 29;
    }
    const std::uint64_t tail = loadLeN(p + 8 * words, count % 8);
    h = (h ^ tail) * kMixFactor;
    return h ^ (h >> 32);
}

} // namespace varnel::core
