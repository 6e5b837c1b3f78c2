#pragma once
// Copying large blocks of bytes at full speed whatever their addresses.
// The C library's memcpy moves large blocks with `rep movsb`, which on some
// processors runs about twenty times slower when the destination sits just
// past the source modulo 4,096 bytes (1 to 63 bytes on): two uploads of the
// same bytes could differ that much by where their buffers happen to lie.
// copyBytes takes memcpy's path except there, where it copies with plain
// 16-byte moves. The ranges must not overlap.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace varnel::core {

// The out-of-line path for blocks whose addresses memcpy copies slowly.
void copyBytesNear(void* destination, const void* source, std::size_t bytes) noexcept;

inline void copyBytes(void* destination, const void* source, std::size_t bytes) noexcept {
    const std::uintptr_t gap =
        (reinterpret_cast<std::uintptr_t>(destination) - reinterpret_cast<std::uintptr_t>(source)) & 4095u;
    if (bytes < 2048 || gap == 0 || gap >= 64)
        std::memcpy(destination, source, bytes);
    else
        copyBytesNear(destination, source, bytes);
}

} // namespace varnel::core
