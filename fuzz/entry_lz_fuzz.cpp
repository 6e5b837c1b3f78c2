// Unpacks the input as an archive entry's LZ stream, with the unpacked size
// its header claims (the archive table's size when the two agree).
#include "assets/game/archive.hpp"
#include "assets/game/unpack_entry.hpp"
#include "core/bytes.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> stored(data, size);
    std::uint32_t unpacked = 0;
    if (size >= 6) unpacked = varnel::core::loadLe32(data + 2);
    auto out = varnel::assets::unpackEntry(stored, unpacked);
    if (out.ok && out.value.size() != unpacked) std::abort();
    if (!out.ok && (!out.value.empty() || out.error.rfind("compressed entry: ", 0) != 0)) std::abort();
    return 0;
}
