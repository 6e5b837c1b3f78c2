#include "render/execute/read_back.hpp"

#include "rhi/error.hpp"
#include "rhi/formats.hpp"

#include <cstring>

namespace varnel::render {

std::vector<std::uint8_t> readBackTexture(rhi::Device& device, rhi::Texture& texture) {
    const rhi::TextureDesc& d = texture.desc();
    const rhi::FormatBlock block = rhi::formatBlock(d.format);
    if (block.depth != 0 || block.compressed || block.bytes == 0)
        rhi::refuse(VARNEL_RHI_HERE, "readBackTexture: a texture of format %u cannot be read back",
                    static_cast<unsigned>(d.format));
    const rhi::CopyLayout layout = device.copyLayout(d.format, d.width, d.height, 0);
    rhi::BufferDesc bd;
    bd.size = layout.offset + layout.bytes;
    bd.memory = rhi::MemoryKind::Readback;
    bd.usage = rhi::UseCopyDest;
    bd.initialUse = rhi::UseCopyDest;
    bd.name = "read-back";
    auto buffer = device.createBuffer(bd, nullptr, 0);
    rhi::CommandList* list = device.createCommandList();
    list->use(texture, rhi::UseCopySource, -1);
    list->copyTextureToBuffer(*buffer, layout, texture, 0);
    const std::uint64_t fence = device.submit(list);
    device.waitIdle(fence);
    const std::size_t row = std::size_t{d.width} * block.bytes;
    std::vector<std::uint8_t> out(row * d.height);
    for (std::uint32_t y = 0; y < d.height; ++y)
        std::memcpy(out.data() + row * y, buffer->mapped() + layout.offset + std::uint64_t{y} * layout.rowPitch, row);
    device.retire(std::move(buffer), fence);
    return out;
}

} // namespace varnel::render
