#pragma once
// RGBA pictures of the processor moved into sampled GPU textures through one
// upload buffer (in the background of a later submission, or at once with a
// wait), the description of a 640-based picture and the integer scale a
// 448-line 2D layer is drawn at for an output.

#include "rhi/device.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varnel::render {

// An RGBA sheet as the uploads take it (not owned): 4 bytes a pixel, R, G,
// B, A, rows from the top with no gap. Well formed when width and height are
// above zero and bytes is exactly width x height x 4.
struct RgbaView {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint8_t* pixels = nullptr;
    std::size_t bytes = 0;
};

// Sheets copied into one mapped upload buffer, with their textures made and
// their copies not yet recorded. Finish records the copies; an upload never
// finished hands everything to the device's retire list.
class PictureUpload {
public:
    PictureUpload() = default;
    PictureUpload(const PictureUpload&) = delete;
    PictureUpload& operator=(const PictureUpload&) = delete;
    PictureUpload(PictureUpload&& other) noexcept;
    PictureUpload& operator=(PictureUpload&& other) noexcept;
    ~PictureUpload();

    // Records every copy in one list and submits it; the upload buffer is
    // retired at that list's fence. With wait, returns once the copies are
    // done, the upload buffer freed. Returns the textures in the sheets' order (none for an empty
    // upload, which touches no device).
    std::vector<std::shared_ptr<rhi::Texture>> finish(bool wait);
    // Hands the textures and the buffer to the retire list at fence 0.
    void discard();

    rhi::Device* device = nullptr;
    std::vector<std::shared_ptr<rhi::Texture>> textures;
    std::shared_ptr<rhi::Buffer> staging;
    std::vector<rhi::CopyLayout> footprints;
};

// Every sheet is checked before any GPU object is made: a malformed sheet i
// raises a render error "<name> <i> is not RGBA8 of its size".
PictureUpload uploadPictures(rhi::Device& device, std::span<const RgbaView> sheets, const char* name);
std::vector<std::shared_ptr<rhi::Texture>> uploadPicturesNow(rhi::Device& device, std::span<const RgbaView> sheets,
                                                             const char* name);
// Replaces a texture's whole picture and waits for the copy; the sheet must
// be exactly the texture's size.
void updatePicture(rhi::Device& device, rhi::Texture& texture, const RgbaView& sheet);

// RGBA8, 640 x scale by 448 x scale, one level, render target and sampled.
rhi::TextureDesc pictureTargetDesc(std::uint32_t scale, const char* name);
// The integer scale of a layer `layerWidth` units wide and 448 lines high,
// shown with the aspect layerWidth : 480, on a width x height output (at
// least 1).
std::uint32_t layerScale(std::uint32_t width, std::uint32_t height, float layerWidth);
inline std::uint32_t pictureScale(std::uint32_t width, std::uint32_t height) {
    return layerScale(width, height, 640.0f);
}

} // namespace varnel::render
