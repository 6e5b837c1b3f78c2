// Reads the input as a stream file; a file that reads writes back to the same
// bytes, and its stream's digest is that of the stream read again. The input
// is also read with the checksum made right, so that the fuzzer reaches past
// it into the fields.
#include "render/frame/stream_file.hpp"

#include "core/hash.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

void readStreamBytes(std::span<const std::uint8_t> bytes) {
    const auto read = varnel::render::readStreamFile(bytes);
    if (!read.ok) {
        if (read.error.empty()) std::abort();
        return;
    }
    const std::vector<std::uint8_t> again = varnel::render::writeStreamFile(read.value);
    if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) std::abort();
    const auto back = varnel::render::readStreamFile(again);
    if (!back.ok || varnel::render::hashCommandStream(back.value) != varnel::render::hashCommandStream(read.value))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    readStreamBytes(bytes);
    if (size >= 20) {
        std::vector<std::uint8_t> summed(data, data + size);
        const std::uint64_t sum = varnel::core::fnv1a64(data, size - 8, varnel::core::kFnv1a64Basis);
        for (int k = 0; k < 8; ++k)
            summed[size - 8 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(sum >> (8 * k));
        if (!std::equal(summed.begin(), summed.end(), data)) readStreamBytes(summed);
    }
    return 0;
}
