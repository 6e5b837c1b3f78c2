// Unpacks the input as a Huffman-LZ stream with the cinematic cards' limit.
#include "assets/game/huffman_stream.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t kLimit = 0x100000;
    auto out = varnel::assets::unpackHuffmanStream(std::span<const std::uint8_t>(data, size), kLimit);
    if (out.ok && out.value.size() > kLimit) std::abort();
    if (!out.ok && !out.value.empty()) std::abort();
    return 0;
}
