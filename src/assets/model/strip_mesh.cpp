/*
 * Turns a mesh's bytes into vertex lists in one forward pass, testing each length against the
 * bytes left before reading it. A strip that does not fit fails the whole mesh, so no partial one
 * is returned.
 */
#include "assets/model/strip_mesh.hpp"

#include "core/bytes.hpp"

#include <string>

namespace varnel::assets {

core::Outcome<StripMesh> readStripMesh(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<StripMesh>;
    core::ByteCursor c(bytes);
    const std::uint32_t count = c.u16At(0);
    if (bytes.size() < 4 || count == 0) return Result::failure("the mesh holds no strip");
    StripMesh mesh;
    mesh.strips.reserve(count);
    c.seek(4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto runsPast = [&] { return Result::failure("strip " + std::to_string(i) + " runs past its mesh"); };
        if (c.remaining() < 4) return runsPast();
        const std::uint32_t v = c.u32();
        // Dividing the bytes left cannot wrap as v * 8 could in 32 bits, and it comes before the
        // allocation: with 20 bytes left, 20 / 8 = 2, so v = 3 is refused.
        if (c.remaining() / 8 < v) return runsPast();
        std::vector<MeshVertex> strip(v);
        for (MeshVertex& vertex : strip) {
            // A braced list reads its fields in order.
            vertex = MeshVertex{c.i16(), c.i16(), c.i16(), c.u16()};
        }
        mesh.strips.push_back(std::move(strip));
    }
    return mesh;
}

} // namespace varnel::assets
