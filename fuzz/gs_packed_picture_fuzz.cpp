// Packed pictures: the picture LZ and the sheets made from the unpacked chain.
#include "assets/gs/packed_picture.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varnel::assets;
    const std::span<const std::uint8_t> bytes(data, size);
    (void)unpackPicture(bytes, 1u << 20);
    (void)readPackedPictures(bytes, "fuzz");
    return 0;
}
