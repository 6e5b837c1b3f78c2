#include "assets/model/strip_mesh.hpp"

#include "core/bytes.hpp"

#include <string>

namespace varnel::assets {

core::Outcome<StripMesh> readStripMesh(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<StripMesh>;
    if (bytes.size() < 4 || core::loadLe16(bytes.data()) == 0) return Result::failure("the mesh holds no strip");
    const std::uint32_t count = core::loadLe16(bytes.data());
    StripMesh mesh;
    mesh.strips.reserve(count);
    std::size_t p = 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto runsPast = [&] { return Result::failure("strip " + std::to_string(i) + " runs past its mesh"); };
        if (bytes.size() - p < 4) return runsPast();
        const std::uint32_t v = core::loadLe32(bytes.data() + p);
        p += 4;
        if ((bytes.size() - p) / 8 < v) return runsPast();
        std::vector<MeshVertex> strip(v);
        for (MeshVertex& vertex : strip) {
            const std::uint8_t* at = bytes.data() + p;
            vertex = MeshVertex{core::loadLeI16(at), core::loadLeI16(at + 2), core::loadLeI16(at + 4),
                                core::loadLe16(at + 6)};
            p += 8;
        }
        mesh.strips.push_back(std::move(strip));
    }
    return mesh;
}

} // namespace varnel::assets
