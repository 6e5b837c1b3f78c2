/*
 * Works out where texture levels lie inside a buffer and how many bytes a texture takes. The
 * single-level and the chain function both go through one helper, which answers false for a size
 * or format it cannot lay out; the callers turn that into a refusal under their own name. The
 * texture size repeats the arithmetic without refusing. No state is kept between calls.
 */
#include "rhi/formats.hpp"

#include "rhi/error.hpp"

namespace varnel::rhi {

bool isDepthFormat(Format format) { return format == Format::D32 || format == Format::D32S8; }

namespace {

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    // Works for alignments that are not powers of two as well: 300 at 256 gives 555 / 256 = 2, so
    // 512. The sum wraps near the top of 64 bits, so callers test a given offset first.
    return (value + alignment - 1) / alignment * alignment;
}

// One level's footprint at an aligned offset; false when none exists.
bool footprint(Format format, std::uint32_t width, std::uint32_t height, std::uint64_t offset, CopyLayout& out) {
    const FormatBlock block = formatBlock(format);
    // A zero height must stop here, since rows - 1 below would wrap. The side limit also keeps the
    // row pitch within 32 bits.
    if (block.bytes == 0 || width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide)
        return false;
    const auto blocksWide = static_cast<std::uint32_t>(wholeBlocks(width, block.width));
    const auto rows = static_cast<std::uint32_t>(wholeBlocks(height, block.height));
    const std::uint64_t rowBytes = std::uint64_t{blocksWide} * block.bytes;
    out.offset = offset;
    out.rowPitch = static_cast<std::uint32_t>(alignUp(rowBytes, kRowPitchAlignment));
    out.rows = rows;
    // The last row carries no padding: 100 x 100 RGBA8 has 400-byte rows at a pitch of 512, so 99
    // * 512 + 400 = 51088 bytes.
    out.bytes = std::uint64_t{out.rowPitch} * (rows - 1) + rowBytes;
    out.nativeFormat = dxgiFormat(format);
    out.width = blocksWide * block.width;
    out.height = rows * block.height;
    out.depth = 1;
    return true;
}

} // namespace

CopyLayout copyLayoutOf(Format format, std::uint32_t width, std::uint32_t height, std::uint64_t offset) {
    if (isDepthFormat(format)) refuse(VARNEL_RHI_HERE, "%s: a depth format has no copy layout", "copyLayout");
    const FormatBlock block = formatBlock(format);
    if (block.compressed) {
        // A side of 5 becomes 8. A side so large that the sum wraps becomes 0, which footprint
        // refuses.
        width = (width + 3u) / 4u * 4u;
        height = (height + 3u) / 4u * 4u;
    }
    CopyLayout layout;
    if (offset > UINT64_MAX - kPlacementAlignment ||
        !footprint(format, width, height, alignUp(offset, kPlacementAlignment), layout))
        refuse(VARNEL_RHI_HERE, "%s: Direct3D 12 gives no copy layout for a %u x %u level of format %u", "copyLayout",
               width, height, static_cast<unsigned>(format));
    return layout;
}

void copyLayoutChainOf(Format format, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                       std::uint64_t offset, CopyLayout* out) {
    if (isDepthFormat(format)) refuse(VARNEL_RHI_HERE, "%s: a depth format has no copy layout", "copyLayoutChain");
    const FormatBlock block = formatBlock(format);
    // Only level 0 must be whole blocks; footprint rounds the smaller levels up, so the 2 x 2
    // level of an 8 x 8 chain still takes one block.
    if (block.compressed && (width % block.width != 0 || height % block.height != 0))
        refuse(VARNEL_RHI_HERE, "copyLayoutChain: a %u x %u chain of a block-compressed format is not whole blocks",
               width, height);
    if (levels == 0) levels = 1;
    std::uint64_t at = offset;
    for (std::uint32_t level = 0; level < levels; ++level) {
        const std::uint32_t w = width >> level != 0 ? width >> level : 1;
        const std::uint32_t h = height >> level != 0 ? height >> level : 1;
        CopyLayout layout;
        const bool past = level >= 32 || level >= fullChainLevels(width, height);
        if (past || at > UINT64_MAX - (1u << 30) || !footprint(format, w, h, alignUp(at, kPlacementAlignment), layout))
            refuse(VARNEL_RHI_HERE,
                   "%s: Direct3D 12 gives no copy layout for level %d of a %u x %u texture of format %u",
                   "copyLayoutChain", static_cast<int>(level), width, height, static_cast<unsigned>(format));
        out[level] = layout;
        // Steps over the last row's padding too, which layout.bytes leaves out. In a 100 x 100
        // RGBA8 chain from 0, level 2 ends at 70400, so level 3 is placed at 70656.
        at = layout.offset + std::uint64_t{layout.rowPitch} * layout.rows;
    }
}

std::uint64_t textureBytesOf(const TextureDesc& desc) {
    const FormatBlock block = formatBlock(desc.format);
    const std::uint32_t levels = desc.mips == 0 ? 1 : desc.mips;
    std::uint64_t total = 0;
    // The bound of 32 keeps the shifts below the width of a 32-bit side, where they are defined.
    for (std::uint32_t level = 0; level < levels && level < 32; ++level) {
        const std::uint64_t w = desc.width >> level != 0 ? desc.width >> level : 1;
        const std::uint64_t h = desc.height >> level != 0 ? desc.height >> level : 1;
        const std::uint64_t blocksWide = wholeBlocks(w, block.width);
        const std::uint64_t rows = wholeBlocks(h, block.height);
        total = alignUp(total, kPlacementAlignment) + alignUp(blocksWide * block.bytes, kRowPitchAlignment) * rows;
    }
    return alignUp(total, 65536);
}

} // namespace varnel::rhi
