#pragma once
// The 64-bit hashes: FNV-1a, which fingerprints every reproducible output
// (files, pictures, sound, frame facts), and a mixing hash used as an
// in-memory lookup key.

#include <cstddef>
#include <cstdint>
#include <span>

namespace varnel::core {

// The FNV-1a 64 offset basis: the start value of a new hash.
inline constexpr std::uint64_t kFnv1a64Basis = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t kFnv1a64Prime = 0x100000001b3ULL;

// FNV-1a 64 over `count` bytes, continued from `hash`. Hashing A and then B
// (passing the first result as the second start value) equals hashing A B in
// one call; no bytes return `hash` unchanged.
std::uint64_t fnv1a64(const void* bytes, std::size_t count, std::uint64_t hash);

inline std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes, std::uint64_t hash) {
    return fnv1a64(bytes.data(), bytes.size(), hash);
}

// A 64-bit mixing hash of `count` bytes from `seed`, for keys that only live
// in memory: 8-byte little-endian words, then the zero-padded tail.
std::uint64_t mixHash64(const void* bytes, std::size_t count, std::uint64_t seed);

} // namespace varnel::core
