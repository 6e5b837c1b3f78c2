// Model family files: the header, the part set and the texture chain, with
// the textures decoded and cut.
#include "assets/course/model_families.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)varnel::assets::readModelFamilyHeader(std::span<const std::uint8_t>(data, size), 1);
    return 0;
}
