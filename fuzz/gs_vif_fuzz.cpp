// Vector-unit program streams through the lifter, course and sky, and GIF
// packets through the register converter.
#include "assets/gs/program_lifter.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varnel::assets::gs;
    const std::span<const std::uint8_t> bytes(data, size);
    (void)liftProgram(bytes, false);
    (void)liftProgram(bytes, true);
    RegisterConverter converter;
    (void)applyGifPacket(bytes, converter);
    return 0;
}
