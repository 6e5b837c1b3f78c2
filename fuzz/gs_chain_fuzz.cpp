// Upload chains and GIF streams: the strict and loose chain walkers, the
// chain interpreter over a memory image, and the transfer log's pictures.
#include "assets/gs/chain_interpreter.hpp"
#include "assets/gs/transfer_log.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varnel::assets;
    static gs::ImageMemory memory = gs::makeGsMemoryImage(0);
    const std::span<const std::uint8_t> bytes(data, size);
    auto gif = gs::parseDmaChain(bytes, true);
    (void)walkDmaChain(bytes);
    const std::span<const std::uint8_t> stream = gif.ok ? std::span<const std::uint8_t>(gif.value) : bytes;
    gs::ChainInterpreter interpreter(memory);
    (void)interpreter.run(stream);
    (void)collectTransfers(stream, "fuzz");
    return 0;
}
