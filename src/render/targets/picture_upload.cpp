#include "render/targets/picture_upload.hpp"

#include "core/copy_bytes.hpp"
#include "rhi/error.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace varnel::render {

namespace {

bool wellFormed(const RgbaView& sheet) {
    return sheet.width != 0 && sheet.height != 0 &&
           static_cast<std::uint64_t>(sheet.bytes) == std::uint64_t{sheet.width} * sheet.height * 4u;
}

void copyRows(std::uint8_t* mapped, const rhi::CopyLayout& at, const RgbaView& sheet) {
    const std::size_t row = std::size_t{sheet.width} * 4u;
    if (at.rowPitch == row) { // rows that follow each other on both sides go as one block
        core::copyBytes(mapped + at.offset, sheet.pixels, row * sheet.height);
        return;
    }
    for (std::uint32_t y = 0; y < sheet.height; ++y)
        core::copyBytes(mapped + at.offset + std::uint64_t{y} * at.rowPitch, sheet.pixels + row * y, row);
}

std::shared_ptr<rhi::Buffer> makeStaging(rhi::Device& device, std::uint64_t bytes) {
    rhi::BufferDesc d;
    d.size = std::max<std::uint64_t>(bytes, 16);
    d.memory = rhi::MemoryKind::Upload;
    d.usage = rhi::UseCopySource;
    d.initialUse = rhi::UseCopySource;
    d.name = nullptr;
    d.unzeroed = true; // the copies read only the rows written into it
    return device.createBuffer(d, nullptr, 0);
}

void recordCopy(rhi::CommandList& list, rhi::Texture& texture, rhi::Buffer& staging, const rhi::CopyLayout& at) {
    list.use(texture, rhi::UseCopyDest, -1);
    list.copyBufferToTexture(texture, 0, staging, at, 0, 0);
    list.use(texture, rhi::UseShaderRead, -1);
}

// Whether a block copied from `source` to `destination` would take the slow
// way of core::copyBytes: the destination 1 to 63 bytes past the source
// modulo 4,096.
bool copiesNear(const std::uint8_t* destination, const std::uint8_t* source) {
    const std::uintptr_t gap =
        (reinterpret_cast<std::uintptr_t>(destination) - reinterpret_cast<std::uintptr_t>(source)) & 4095u;
    return gap != 0 && gap < 64;
}

} // namespace

PictureUpload::PictureUpload(PictureUpload&& other) noexcept
    : device(std::exchange(other.device, nullptr)), textures(std::move(other.textures)),
      staging(std::move(other.staging)), footprints(std::move(other.footprints)) {
    other.textures.clear();
    other.footprints.clear();
}

PictureUpload& PictureUpload::operator=(PictureUpload&& other) noexcept {
    if (this == &other) return *this;
    discard();
    device = std::exchange(other.device, nullptr);
    textures = std::move(other.textures);
    staging = std::move(other.staging);
    footprints = std::move(other.footprints);
    other.textures.clear();
    other.footprints.clear();
    return *this;
}

PictureUpload::~PictureUpload() { discard(); }

void PictureUpload::discard() {
    if (device == nullptr) return;
    for (std::shared_ptr<rhi::Texture>& t : textures) device->retire(std::move(t), 0);
    textures.clear();
    if (staging) device->retire(std::move(staging), 0);
    staging.reset();
    footprints.clear();
    device = nullptr;
}

std::vector<std::shared_ptr<rhi::Texture>> PictureUpload::finish(bool wait) {
    if (device == nullptr) return {};
    rhi::Device& d = *device;
    rhi::CommandList* list = d.createCommandList();
    for (std::size_t i = 0; i < textures.size(); ++i) recordCopy(*list, *textures[i], *staging, footprints[i]);
    const std::uint64_t fence = d.submit(list);
    std::vector<std::shared_ptr<rhi::Texture>> out = std::move(textures);
    textures.clear();
    footprints.clear();
    device = nullptr;
    // Waited for, the upload buffer goes at once rather than at the retire
    // list's pace: uploads in a row would otherwise pile their buffers up.
    if (wait)
        d.waitIdle(fence);
    else
        d.retire(std::move(staging), fence);
    staging.reset();
    return out;
}

PictureUpload uploadPictures(rhi::Device& device, std::span<const RgbaView> sheets, const char* name) {
    PictureUpload upload;
    if (sheets.empty()) return upload;
    std::vector<rhi::CopyLayout> footprints(sheets.size());
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (!wellFormed(sheets[i]))
            rhi::refuse(VARNEL_RHI_HERE, "%s %zu is not RGBA8 of its size", name != nullptr ? name : "a picture", i);
        device.copyLayoutChain(rhi::Format::RGBA8, sheets[i].width, sheets[i].height, 1, offset, &footprints[i]);
        offset = footprints[i].offset + footprints[i].bytes;
    }
    // Made into locals first: a throw releases what was made. Room for each
    // sheet to move on by a placement or two: where its copy into the buffer
    // would take the slow way, it goes at the next placement instead (the
    // layout is made again only then).
    const std::uint64_t room = std::uint64_t{1024} * sheets.size();
    std::shared_ptr<rhi::Buffer> staging = makeStaging(device, offset + room);
    std::uint8_t* const mapped = staging->mapped();
    const auto place = [&](bool apart) {
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            const RgbaView& sheet = sheets[i];
            device.copyLayoutChain(rhi::Format::RGBA8, sheet.width, sheet.height, 1, at, &footprints[i]);
            if (apart && copiesNear(mapped + footprints[i].offset, sheet.pixels))
                device.copyLayoutChain(rhi::Format::RGBA8, sheet.width, sheet.height, 1, footprints[i].offset + 64,
                                       &footprints[i]);
            at = footprints[i].offset + footprints[i].bytes;
        }
        return at;
    };
    bool near = false;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        near = near || copiesNear(mapped + footprints[i].offset, sheets[i].pixels);
    if (near && place(true) > offset + room) place(false);
    std::vector<std::shared_ptr<rhi::Texture>> textures;
    textures.reserve(sheets.size());
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        copyRows(mapped, footprints[i], sheets[i]);
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = sheets[i].width;
        d.height = sheets[i].height;
        d.mips = 1;
        d.name = name;
        textures.push_back(device.createTexture(d));
    }
    upload.device = &device;
    upload.staging = std::move(staging);
    upload.textures = std::move(textures);
    upload.footprints = std::move(footprints);
    return upload;
}

std::vector<std::shared_ptr<rhi::Texture>> uploadPicturesNow(rhi::Device& device, std::span<const RgbaView> sheets,
                                                             const char* name) {
    return uploadPictures(device, sheets, name).finish(true);
}

void updatePicture(rhi::Device& device, rhi::Texture& texture, const RgbaView& sheet) {
    const rhi::TextureDesc& td = texture.desc();
    if (sheet.width != td.width || sheet.height != td.height ||
        static_cast<std::uint64_t>(sheet.bytes) != std::uint64_t{td.width} * td.height * 4u)
        rhi::refuse(VARNEL_RHI_HERE, "updatePicture: the picture is not RGBA8 of the texture's size");
    rhi::CopyLayout at;
    device.copyLayoutChain(rhi::Format::RGBA8, sheet.width, sheet.height, 1, 0, &at);
    std::shared_ptr<rhi::Buffer> staging = makeStaging(device, at.offset + at.bytes);
    copyRows(staging->mapped(), at, sheet);
    rhi::CommandList* list = device.createCommandList();
    recordCopy(*list, texture, *staging, at);
    const std::uint64_t fence = device.submit(list);
    device.waitIdle(fence);
}

rhi::TextureDesc pictureTargetDesc(std::uint32_t scale, const char* name) {
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = 640u * scale;
    d.height = 448u * scale;
    d.mips = 1;
    d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
    d.initialUse = 0;
    d.name = name;
    return d;
}

std::uint32_t layerScale(std::uint32_t width, std::uint32_t height, float layerWidth) {
    const double hw = static_cast<double>(width) * 480.0 / static_cast<double>(layerWidth);
    const double full = static_cast<double>(height);
    const double limited = full * 0.99609375 > hw ? hw : full;
    const double used = limited > 0.0 ? limited : 0.0; // a layer of no or negative width
    // hw is never above the height when it is used, so u fits 32 bits.
    const std::uint64_t u = static_cast<std::uint64_t>(std::ceil(used));
    const std::uint64_t scale = (u + 447u) / 448u;
    return scale == 0 ? 1u : static_cast<std::uint32_t>(scale);
}

} // namespace varnel::render
