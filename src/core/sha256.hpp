#pragma once
// SHA-256, with which the disc unpack checks every file it wrote by reading it
// back. Two compression engines give the same digests: a portable one and one
// on the processor's SHA instructions, chosen once at run time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varnel::core {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The running state of one SHA-256 computation. A new object is ready for
// `update`; after `final` it needs `init` before it is used again.
class Sha256 {
public:
    Sha256() { init(); }

    // The standard initial chaining words, an empty buffer and no bytes hashed.
    void init();
    // Adds `count` bytes to the message.
    void update(const void* bytes, std::size_t count);
    // Pads the message and returns its digest.
    Sha256Digest final();

private:
    std::uint32_t chain_[8];
    std::uint8_t buffer_[64];
    std::uint64_t buffered_; // bytes now in the buffer, 0 to 63 between calls
    std::uint64_t total_;    // bytes hashed so far
};

// The digest as 64 lower-case hexadecimal digits, bytes in order.
std::string sha256Hex(const Sha256Digest& digest);

// The compression engines. The process starts on the SHA instructions when the
// processor has them and on the portable engine otherwise.
enum class Sha256Engine : std::uint8_t { Portable = 0, ShaInstructions = 1 };

// True when the processor has the SHA instructions (and SSE4.1) the fast engine uses.
bool sha256ShaInstructionsAvailable();
// The engine every computation of the process now uses.
Sha256Engine sha256Engine();
// Puts every later computation of the process on one engine (tests and
// benchmarks). Returns false, and changes nothing, when the processor lacks it.
// A computation running meanwhile stays right: both engines make the same
// chaining words.
bool useSha256Engine(Sha256Engine engine);

} // namespace varnel::core
