/*
 * Hashes a message incrementally with SHA-256, feeding 64-byte blocks to one of two
 * interchangeable compression routines. The running state gathers input until a block is full,
 * compresses whole blocks straight from the caller's memory, and at the end adds the padding and
 * the bit length. Every block goes through one process-wide atomic function pointer, which starts
 * on the engine the processor supports and can be switched later. Both engines take and leave the
 * chaining words in the same plain order, so a switch between two blocks does not disturb a digest
 * in progress.
 */
#include "core/sha256.hpp"

#include "core/bytes.hpp"

#include <atomic>
#include <cstring>

#include <cpuid.h>
#include <immintrin.h>

namespace varnel::core {
namespace {

using Compress = void (*)(std::uint32_t* chain, const std::uint8_t* blocks, std::size_t count);

// The round constants of the standard, one per round. The 16-byte alignment is required: the SHA
// instruction engine reads them four at a time with the aligned load _mm_load_si128, which faults
// on an unaligned address.
alignas(16) constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The chaining words before the first block, in the order A to H; Sha256::init copies them.
constexpr std::uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// ---- portable engine ----------------------------------------------------------

inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// One round; the caller rotates the roles of the eight working words.
#define VARNEL_SHA_ROUND(a, b, c, d, e, f, g, h, k, w)                                                                 \
    do {                                                                                                               \
        const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) + (k) + (w);       \
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b)));                 \
        d += t1;                                                                                                       \
        h = t1 + t2;                                                                                                   \
    } while (0)

// The schedule word of round i (16 and later) in the 16-word ring.
#define VARNEL_SHA_SCHEDULE(w, i)                                                                                      \
    (w[(i)&15] += (rotr(w[((i)-2) & 15], 17) ^ rotr(w[((i)-2) & 15], 19) ^ (w[((i)-2) & 15] >> 10)) +                  \
                  w[((i)-7) & 15] +                                                                                    \
                  (rotr(w[((i)-15) & 15], 7) ^ rotr(w[((i)-15) & 15], 18) ^ (w[((i)-15) & 15] >> 3)))

// Works for any alignment of blocks and needs count * 64 readable bytes; a count of 0 leaves the
// chain as it was.
void compressPortable(std::uint32_t* chain, const std::uint8_t* blocks, std::size_t count) {
    for (; count > 0; --count, blocks += 64) {
        std::uint32_t w[16];
        // SHA-256 defines its message words as big-endian, so the bytes cannot simply be copied on
        // a little-endian processor.
        for (int i = 0; i < 16; ++i) w[i] = loadBe32(blocks + 4 * i);
        std::uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
        std::uint32_t e = chain[4], f = chain[5], g = chain[6], h = chain[7];
        // Instead of moving eight variables after each round, each line shifts the argument names
        // by one: the round writes its new A into the variable passed as h, and the next line
        // passes that variable as a. After eight rounds the names line up again, which is why the
        // loop steps by 8.
        for (int i = 0; i < 16; i += 8) {
            VARNEL_SHA_ROUND(a, b, c, d, e, f, g, h, kRound[i + 0], w[i + 0]);
            VARNEL_SHA_ROUND(h, a, b, c, d, e, f, g, kRound[i + 1], w[i + 1]);
            VARNEL_SHA_ROUND(g, h, a, b, c, d, e, f, kRound[i + 2], w[i + 2]);
            VARNEL_SHA_ROUND(f, g, h, a, b, c, d, e, kRound[i + 3], w[i + 3]);
            VARNEL_SHA_ROUND(e, f, g, h, a, b, c, d, kRound[i + 4], w[i + 4]);
            VARNEL_SHA_ROUND(d, e, f, g, h, a, b, c, kRound[i + 5], w[i + 5]);
            VARNEL_SHA_ROUND(c, d, e, f, g, h, a, b, kRound[i + 6], w[i + 6]);
            VARNEL_SHA_ROUND(b, c, d, e, f, g, h, a, kRound[i + 7], w[i + 7]);
        }
        // The schedule macro updates the ring in place, so it must run once per round and in
        // rising order; the round macro uses its w argument exactly once for that reason. In round
        // 16, w[0] still holds word 0 and gains terms from w[14], w[9] and w[1], becoming word 16.
        for (int i = 16; i < 64; i += 8) {
            VARNEL_SHA_ROUND(a, b, c, d, e, f, g, h, kRound[i + 0], VARNEL_SHA_SCHEDULE(w, i + 0));
            VARNEL_SHA_ROUND(h, a, b, c, d, e, f, g, kRound[i + 1], VARNEL_SHA_SCHEDULE(w, i + 1));
            VARNEL_SHA_ROUND(g, h, a, b, c, d, e, f, kRound[i + 2], VARNEL_SHA_SCHEDULE(w, i + 2));
            VARNEL_SHA_ROUND(f, g, h, a, b, c, d, e, kRound[i + 3], VARNEL_SHA_SCHEDULE(w, i + 3));
            VARNEL_SHA_ROUND(e, f, g, h, a, b, c, d, kRound[i + 4], VARNEL_SHA_SCHEDULE(w, i + 4));
            VARNEL_SHA_ROUND(d, e, f, g, h, a, b, c, kRound[i + 5], VARNEL_SHA_SCHEDULE(w, i + 5));
            VARNEL_SHA_ROUND(c, d, e, f, g, h, a, b, kRound[i + 6], VARNEL_SHA_SCHEDULE(w, i + 6));
            VARNEL_SHA_ROUND(b, c, d, e, f, g, h, a, kRound[i + 7], VARNEL_SHA_SCHEDULE(w, i + 7));
        }
        // Adding the words from before the block is part of the algorithm; these sums are the
        // input of the next block.
        chain[0] += a;
        chain[1] += b;
        chain[2] += c;
        chain[3] += d;
        chain[4] += e;
        chain[5] += f;
        chain[6] += g;
        chain[7] += h;
    }
}

#undef VARNEL_SHA_ROUND
#undef VARNEL_SHA_SCHEDULE

// ---- SHA instruction engine -----------------------------------------------------
//
// The instructions keep the working words in two registers, {A, B, E, F} and
// {C, D, G, H}, and do two rounds per sha256rnds2; the message schedule is
// four registers of four words each, advanced by sha256msg1 and sha256msg2.

// Four rounds on the schedule words m with the round constants of group g.
#define VARNEL_SHA_NI_ROUNDS(g, m)                                                                                     \
    msg = _mm_add_epi32(m, _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * (g))));                        \
    state1 = _mm_sha256rnds2_epu32(state1, state0, msg);                                                               \
    msg = _mm_shuffle_epi32(msg, 0x0E);                                                                                \
    state0 = _mm_sha256rnds2_epu32(state0, state1, msg)

// Completes the four schedule words after m (next), given the four before m (prev).
#define VARNEL_SHA_NI_FINISH(next, m, prev)                                                                            \
    next = _mm_sha256msg2_epu32(_mm_add_epi32(next, _mm_alignr_epi8(m, prev, 4)), m)

// The target attribute lets the compiler emit these instructions here without enabling them for
// the whole program. Calling this on a processor without them ends in an illegal instruction, so
// it is reached only after processorHasShaInstructions has agreed.
__attribute__((target("sha,sse4.1"))) void compressShaInstructions(std::uint32_t* chain, const std::uint8_t* blocks,
                                                                   std::size_t count) {
    // Reverses the bytes within each 32-bit lane: result byte 0 comes from source byte 3, byte 1
    // from byte 2, and byte 4 from byte 7. This turns the big-endian message into native words.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // The lane notes in this function list the lowest lane first, so F E B A is the {A, B, E, F}
    // register of the instructions, with A in the highest lane. The repacking happens once per
    // call, not once per block.
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));        // A B C D
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain + 4)); // E F G H
    tmp = _mm_shuffle_epi32(tmp, 0xB1);                                            // B A D C
    state1 = _mm_shuffle_epi32(state1, 0x1B);                                      // H G F E
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                              // F E B A
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                   // H G D C

    for (; count > 0; --count, blocks += 64) {
        // The rounds overwrite both registers, so the values from before the block are kept for
        // the addition at its end.
        const __m128i savedAbef = state0;
        const __m128i savedCdgh = state1;
        __m128i msg;
        __m128i m0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks)), byteSwap);
        __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16)), byteSwap);
        __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 32)), byteSwap);
        __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 48)), byteSwap);

        // Each use does four rounds. sha256rnds2 takes the two lowest lanes of msg, so the shuffle
        // by 0x0E brings the upper two down for the second pair. Two rounds turn the old {A, B, E,
        // F} into the new {C, D, G, H}, so the registers swap roles after the first pair and are
        // back in place after the second.
        VARNEL_SHA_NI_ROUNDS(0, m0);
        VARNEL_SHA_NI_ROUNDS(1, m1);
        // Begins words 16 to 19 by adding the small sigma terms of words 1 to 4 to words 0 to 3.
        // It needs m1 as loaded, so it must come before m1 itself is advanced.
        m0 = _mm_sha256msg1_epu32(m0, m1);
        VARNEL_SHA_NI_ROUNDS(2, m2);
        m1 = _mm_sha256msg1_epu32(m1, m2);
        // Groups 3 to 12: rounds, finish the next group's words, start the one three on.
        VARNEL_SHA_NI_ROUNDS(3, m3);
        // Here m2 holds words 8 to 11 and m3 words 12 to 15, so the macro's alignr picks words 9
        // to 12, the terms seven back from words 16 to 19. This has to precede the msg1 step on m2
        // below, which overwrites those words.
        VARNEL_SHA_NI_FINISH(m0, m3, m2);
        // With its last plain use over, m2 starts its next life as words 24 to 27, which group 6
        // consumes.
        m2 = _mm_sha256msg1_epu32(m2, m3);
        VARNEL_SHA_NI_ROUNDS(4, m0);
        VARNEL_SHA_NI_FINISH(m1, m0, m3);
        m3 = _mm_sha256msg1_epu32(m3, m0);
        VARNEL_SHA_NI_ROUNDS(5, m1);
        VARNEL_SHA_NI_FINISH(m2, m1, m0);
        m0 = _mm_sha256msg1_epu32(m0, m1);
        VARNEL_SHA_NI_ROUNDS(6, m2);
        VARNEL_SHA_NI_FINISH(m3, m2, m1);
        m1 = _mm_sha256msg1_epu32(m1, m2);
        VARNEL_SHA_NI_ROUNDS(7, m3);
        VARNEL_SHA_NI_FINISH(m0, m3, m2);
        m2 = _mm_sha256msg1_epu32(m2, m3);
        VARNEL_SHA_NI_ROUNDS(8, m0);
        VARNEL_SHA_NI_FINISH(m1, m0, m3);
        m3 = _mm_sha256msg1_epu32(m3, m0);
        VARNEL_SHA_NI_ROUNDS(9, m1);
        VARNEL_SHA_NI_FINISH(m2, m1, m0);
        m0 = _mm_sha256msg1_epu32(m0, m1);
        VARNEL_SHA_NI_ROUNDS(10, m2);
        VARNEL_SHA_NI_FINISH(m3, m2, m1);
        m1 = _mm_sha256msg1_epu32(m1, m2);
        VARNEL_SHA_NI_ROUNDS(11, m3);
        VARNEL_SHA_NI_FINISH(m0, m3, m2);
        m2 = _mm_sha256msg1_epu32(m2, m3);
        VARNEL_SHA_NI_ROUNDS(12, m0);
        VARNEL_SHA_NI_FINISH(m1, m0, m3);
        m3 = _mm_sha256msg1_epu32(m3, m0);
        // No msg1 step follows from here on: it would prepare group 16, and the 64 rounds end with
        // group 15.
        VARNEL_SHA_NI_ROUNDS(13, m1);
        VARNEL_SHA_NI_FINISH(m2, m1, m0);
        VARNEL_SHA_NI_ROUNDS(14, m2);
        VARNEL_SHA_NI_FINISH(m3, m2, m1);
        VARNEL_SHA_NI_ROUNDS(15, m3);

        state0 = _mm_add_epi32(state0, savedAbef);
        state1 = _mm_add_epi32(state1, savedCdgh);
    }

    // Undoes the packing done before the loop, so the chain is stored as A to H in memory, just as
    // the portable engine leaves it.
    tmp = _mm_shuffle_epi32(state0, 0x1B);       // A B E F
    state1 = _mm_shuffle_epi32(state1, 0xB1);    // G H C D
    state0 = _mm_blend_epi16(tmp, state1, 0xF0); // A B C D
    state1 = _mm_alignr_epi8(state1, tmp, 8);    // E F G H
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain + 4), state1);
}

#undef VARNEL_SHA_NI_ROUNDS
#undef VARNEL_SHA_NI_FINISH

// ---- engine choice ----------------------------------------------------------------

bool processorHasShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    // Must be worked out before the next query, which overwrites c.
    const bool sse41 = (c & bit_SSE4_1) != 0 && (c & bit_SSSE3) != 0;
    // The SHA bit is in EBX of leaf 7, subleaf 0. A processor that does not offer the leaf makes
    // the call return 0 and counts as lacking the instructions.
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return sse41 && (b & bit_SHA) != 0;
}

// A function-local static is initialised on first use, safely even when several threads arrive
// together, so hashing also works during the start-up of other static objects.
std::atomic<Compress>& activeCompress() {
    static std::atomic<Compress> compress{processorHasShaInstructions() ? compressShaInstructions : compressPortable};
    return compress;
}

inline void compress(std::uint32_t* chain, const std::uint8_t* blocks, std::size_t count) {
    // Relaxed order is enough, since the pointer leads to code and publishes no other data; a
    // thread that still sees the old engine gets the same result.
    activeCompress().load(std::memory_order_relaxed)(chain, blocks, count);
}

} // namespace

// Reports what the processor can do, not which engine is in use; the answer is found once and
// kept.
bool sha256ShaInstructionsAvailable() {
    static const bool available = processorHasShaInstructions();
    return available;
}

Sha256Engine sha256Engine() {
    return activeCompress().load() == compressShaInstructions ? Sha256Engine::ShaInstructions : Sha256Engine::Portable;
}

bool useSha256Engine(Sha256Engine engine) {
    // The check precedes the store, so a refusal leaves the current engine in place. Any other
    // value selects the portable engine, which needs no special instructions.
    if (engine == Sha256Engine::ShaInstructions) {
        if (!sha256ShaInstructionsAvailable()) return false;
        activeCompress().store(compressShaInstructions);
    } else {
        activeCompress().store(compressPortable);
    }
    return true;
}

// ---- the running state ---------------------------------------------------------------

void Sha256::init() {
    std::memcpy(chain_, kInitial, sizeof chain_);
    std::memset(buffer_, 0, sizeof buffer_);
    buffered_ = 0;
    total_ = 0;
}

void Sha256::update(const void* bytes, std::size_t count) {
    // Returning before the pointer is touched makes a null pointer with a count of 0 acceptable.
    if (count == 0) return;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    total_ += count;
    // A partly filled block has to be completed first to keep the bytes in order. With 60 bytes
    // waiting and 100 arriving, 4 fill the block, 64 are compressed directly from the input and 32
    // stay in the buffer.
    if (buffered_ > 0) {
        const std::size_t room = 64 - static_cast<std::size_t>(buffered_);
        const std::size_t take = count < room ? count : room;
        std::memcpy(buffer_ + buffered_, p, take);
        buffered_ += take;
        p += take;
        count -= take;
        if (buffered_ < 64) return;
        compress(chain_, buffer_, 1);
        buffered_ = 0;
    }
    // The buffer is empty here, so whole blocks can skip it and go to the engine in one call.
    if (count >= 64) {
        compress(chain_, p, count / 64);
        p += count / 64 * 64;
        count %= 64;
    }
    if (count > 0) {
        std::memcpy(buffer_, p, count);
        buffered_ = count;
    }
}

// The chain and the byte total are left as the padding made them, which is why init must run
// before the object hashes another message.
Sha256Digest Sha256::final() {
    const std::uint64_t bits = total_ * 8;
    std::size_t used = static_cast<std::size_t>(buffered_);
    // There is always room for this byte, since at most 63 are waiting.
    buffer_[used++] = 0x80;
    // The last 8 bytes of the final block hold the length. With 55 bytes waiting, used becomes 56
    // and everything fits in one block; with 56 it becomes 57, so this block is zero-filled and
    // the length goes into another.
    if (used > 56) {
        std::memset(buffer_ + used, 0, 64 - used);
        compress(chain_, buffer_, 1);
        used = 0;
    }
    std::memset(buffer_ + used, 0, 56 - used);
    // The length is counted in bits and stored big-endian: a 3-byte message has 24 bits, so byte
    // 63 is 0x18 and the seven before it are 0.
    for (int i = 0; i < 8; ++i) buffer_[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    compress(chain_, buffer_, 1);
    buffered_ = 0;

    Sha256Digest digest;
    // Each chaining word is written highest byte first, whatever the processor's byte order.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[static_cast<std::size_t>(4 * i + j)] = static_cast<std::uint8_t>(chain_[i] >> (24 - 8 * j));
    return digest;
}

std::string sha256Hex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(64, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        // The high half of the byte comes first, so 0xAB becomes "ab".
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 0xF];
    }
    return text;
}

} // namespace varnel::core
