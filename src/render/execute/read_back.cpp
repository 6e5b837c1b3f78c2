#include "render/execute/read_back.hpp"

#include "rhi/error.hpp"
#include "rhi/formats.hpp"

#include <cstring>

namespace varnel::render {

namespace {

rhi::FormatBlock readableBlock(const rhi::TextureDesc& d) {
    const rhi::FormatBlock block = rhi::formatBlock(d.format);
    if (block.depth != 0 || block.compressed || block.bytes == 0)
        rhi::refuse(VARNEL_RHI_HERE, "readBackTexture: a texture of format %u cannot be read back",
                    static_cast<unsigned>(d.format));
    return block;
}

std::shared_ptr<rhi::Buffer> makeReadBackBuffer(rhi::Device& device, std::uint64_t size) {
    rhi::BufferDesc bd;
    bd.size = size;
    bd.memory = rhi::MemoryKind::Readback;
    bd.usage = rhi::UseCopyDest;
    bd.initialUse = rhi::UseCopyDest;
    bd.name = "read-back";
    return device.createBuffer(bd, nullptr, 0);
}

// Copies the texture's first level into the buffer and waits for it; the
// fence of the copy.
std::uint64_t copyToBuffer(rhi::Device& device, rhi::Texture& texture, rhi::Buffer& buffer,
                           const rhi::CopyLayout& layout) {
    rhi::CommandList* list = device.createCommandList();
    list->use(texture, rhi::UseCopySource, -1);
    list->copyTextureToBuffer(buffer, layout, texture, 0);
    const std::uint64_t fence = device.submit(list);
    device.waitIdle(fence);
    return fence;
}

void packRows(const rhi::Buffer& buffer, const rhi::CopyLayout& layout, std::size_t row, std::uint32_t height,
              std::uint8_t* out) {
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(out + row * y, buffer.mapped() + layout.offset + std::uint64_t{y} * layout.rowPitch, row);
}

} // namespace

std::vector<std::uint8_t> readBackTexture(rhi::Device& device, rhi::Texture& texture) {
    const rhi::TextureDesc& d = texture.desc();
    const rhi::FormatBlock block = readableBlock(d);
    const rhi::CopyLayout layout = device.copyLayout(d.format, d.width, d.height, 0);
    auto buffer = makeReadBackBuffer(device, layout.offset + layout.bytes);
    const std::uint64_t fence = copyToBuffer(device, texture, *buffer, layout);
    const std::size_t row = std::size_t{d.width} * block.bytes;
    std::vector<std::uint8_t> out(row * d.height);
    packRows(*buffer, layout, row, d.height, out.data());
    device.retire(std::move(buffer), fence);
    return out;
}

std::span<const std::uint8_t> TextureReadBack::read(rhi::Device& device, rhi::Texture& texture) {
    read(device, texture, bytes_);
    return bytes_;
}

void TextureReadBack::read(rhi::Device& device, rhi::Texture& texture, std::vector<std::uint8_t>& out) {
    const rhi::TextureDesc& d = texture.desc();
    const rhi::FormatBlock block = readableBlock(d);
    const rhi::CopyLayout layout = device.copyLayout(d.format, d.width, d.height, 0);
    const std::uint64_t size = layout.offset + layout.bytes;
    // The kept buffer was waited for at the end of the last read: it is free.
    if (buffer_ == nullptr || device_ != &device || buffer_->desc().size < size) {
        buffer_.reset();
        buffer_ = makeReadBackBuffer(device, size);
        device_ = &device;
    }
    (void)copyToBuffer(device, texture, *buffer_, layout);
    const std::size_t row = std::size_t{d.width} * block.bytes;
    out.resize(row * d.height);
    packRows(*buffer_, layout, row, d.height, out.data());
}

} // namespace varnel::render
