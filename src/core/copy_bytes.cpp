/*
 * Copies a block with 16-byte SSE2 moves where the target has them, and with memcpy elsewhere.
 */
#include "core/copy_bytes.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnel::core {

void copyBytesNear(void* destination, const void* source, std::size_t bytes) noexcept {
#if defined(__SSE2__)
    auto* d = static_cast<std::uint8_t*>(destination);
    const auto* s = static_cast<const std::uint8_t*>(source);
    std::size_t k = 0;
    // Each turn moves 64 bytes with unaligned loads and stores, since neither address need be a
    // multiple of 16.
    for (; k + 64 <= bytes; k += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k + 48), e);
    }
    // The tail is under 64 bytes: of 2,100 bytes, 32 turns move 2,048 and memcpy the last 52.
    if (k < bytes) std::memcpy(d + k, s + k, bytes - k);
#else
    std::memcpy(destination, source, bytes);
#endif
}

} // namespace varnel::core
