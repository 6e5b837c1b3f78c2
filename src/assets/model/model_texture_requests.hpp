#pragma once
// The textures a model's geometry draws with: one request per distinct key,
// with the highest mip level any draw of it asks for.

#include "assets/gs/texture_requests.hpp"
#include "assets/model/draw_state_order.hpp"
#include "assets/model/part_sets.hpp"

#include <map>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {

class FileSystem;
struct ReleaseRow;

struct TextureRequests {
    std::vector<TextureRequest> requests; // in key order
    std::uint64_t keylessDraws = 0;
};

class TextureRequestCollector {
public:
    void add(const gs::DrawState& state, const std::string& context);
    core::Outcome<TextureRequests> finish() const;

private:
    std::map<TextureKey, std::uint8_t, render::DrawStateLess> levels_;
    std::uint64_t keylessDraws_ = 0;
    std::string failure_;
};

core::Outcome<TextureRequests> propsTextureRequests(std::span<const ModelPart> parts);

// The key of the texture whose TEX0 value six instructions of the boot
// executable build: the race's (cinematic false) or the cinematic's.
core::Outcome<TextureKey> readRedrawTexture(FileSystem& files, const ReleaseRow& row, bool cinematic);

} // namespace varnel::assets
