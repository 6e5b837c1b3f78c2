/*
 * Declares how a scenery type is described before and after it is read. A spec picks a run of
 * parts by firstPart and partCount; the resulting type carries the same run and adds its textures,
 * while the parts stay in the pack's one PartSet. The order and overlap checks look at the specs
 * alone. readSceneryType takes the part set as non-const, so reading one type may alter parts in
 * place.
 */
#pragma once
// The course group's moving scenery: one part set shared by every scenery
// type, and each type's textures cut to what its parts sample.

#include "assets/course/props_textures.hpp"
#include "assets/course/scenery_entries.hpp"
#include "assets/gs/image_memory.hpp"
#include "assets/gs/mip_texture.hpp"
#include "assets/gs/texture_requests.hpp"
#include "assets/model/draw_state_order.hpp"
#include "assets/model/part_sets.hpp"

#include <map>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {

struct SceneryTypeSpec {
    std::uint32_t type = 0;
    std::uint32_t firstPart = 0;
    std::uint32_t partCount = 0;
    std::uint32_t chainEntry = 0;
    std::uint8_t flag = 0;
};

struct SceneryType {
    std::uint32_t type = 0;
    std::uint32_t firstPart = 0;
    std::uint32_t partCount = 0;
    std::uint8_t flag = 0;
    // Ordered by DrawStateLess, so two keys that it ranks as equal share one entry and cannot hold
    // different textures.
    std::map<TextureKey, MipTexture, render::DrawStateLess> textures;
};

struct SceneryPack {
    PartSet parts;
    std::vector<SceneryType> types;
};

struct SceneryTypeRequests {
    std::vector<TextureRequest> requests;
    std::vector<PropsTextureUse> uses;
};

core::Outcome<SceneryPack> readSceneryPack(const SceneryPackEntries& entries, std::span<const SceneryTypeSpec> specs,
                                           std::uint32_t workers);
core::Outcome<core::Done> checkSceneryTypeOrder(std::span<const SceneryTypeSpec> specs);
core::Outcome<core::Done> checkSceneryPartOverlap(std::span<const SceneryTypeSpec> specs);
core::Outcome<PartSet> readSceneryPartSet(const SceneryPackEntries& entries);
core::Outcome<core::Done> readSceneryType(const SceneryPackEntries& entries, const SceneryTypeSpec& spec,
                                          std::uint32_t workers, PartSet& parts, SceneryType& type);
core::Outcome<SceneryTypeRequests> sceneryTypeRequests(const PartSet& parts, const SceneryTypeSpec& spec);
core::Outcome<core::Done> checkSceneryTypeDraws(const PartSet& parts, const SceneryTypeSpec& spec);
// Returns a vector by value, so adding or removing parts in it leaves the shared set's own list as
// it was.
std::vector<ModelPart> copySceneryTypeParts(const PartSet& parts, const SceneryTypeSpec& spec);
core::Outcome<gs::ImageMemory> replaySceneryTypeChain(const SceneryPackEntries& entries, const SceneryTypeSpec& spec,
                                                      std::uint8_t fill);
std::string sceneryTypeLabel(const SceneryTypeSpec& spec);

} // namespace varnel::assets
