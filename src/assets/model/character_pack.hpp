#pragma once
// The cinematic's character pack (148 sections: body and shadow part sets,
// the 64-bone skeleton with 19 animations, 32 vertex-animation sets, a second
// skeleton of 10 bones with 14 animations; textures, cameras and pictures are
// read elsewhere) and the menus' figure pack (16 sections).

#include "assets/model/camera_rows.hpp"
#include "assets/model/skinned_parts.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace varnel::assets {

inline constexpr std::uint32_t kCharacterPackSections = 148;
inline constexpr std::uint32_t kFigurePackSections = 16;
// The cinematic's character: 44 body parts and one shadow part.
inline constexpr std::uint32_t kCharacterBodyParts = 44;

struct CharacterPack {
    float bodyScale = 0.0f;
    std::uint32_t bodyWord = 0;
    float shadowScale = 0.0f;
    std::uint32_t shadowWord = 0;
    std::vector<SkinnedPart> bodyParts;
    std::vector<SkinnedPart> shadowParts;
    BoneHierarchy bodyHierarchy;
    std::vector<RestOffset> bodyRestOffsets;
    std::vector<RestOffset> bodyBindOffsets;
    std::vector<VertexAnimationSet> vertexAnimations;
    std::vector<skin::RotationTrack> bodyRotationTracks;
    std::vector<skin::TranslationTrack> bodyTranslationTracks; // element k pairs with bodyRotationTracks[k]
    BoneHierarchy secondHierarchy;
    std::vector<RestOffset> secondRestOffsets;
    std::vector<RestOffset> secondBindOffsets;
    std::vector<skin::RotationTrack> secondRotationTracks;
    std::vector<skin::TranslationTrack> secondTranslationTracks;
};

core::Outcome<CharacterPack> readCharacterPack(std::span<const std::uint8_t> pack);
// The section's bytes, or "section <index>: " and the pack's own cause.
core::Outcome<std::span<const std::uint8_t>> characterPackSection(std::span<const std::uint8_t> pack,
                                                                  std::uint32_t index);
// A failed pack read: "section <label>: <cause>".
core::Outcome<CharacterPack> failCharacterSection(std::string_view label, std::string_view cause);

struct FigurePack {
    SkinnedPartSetHeader header;
    std::vector<SkinnedPart> parts;
    BoneHierarchy hierarchy;
    std::vector<RestOffset> restOffsets;
    std::vector<RestOffset> bindOffsets;
    std::array<skin::RotationTrack, 5> rotationTracks;
    std::array<skin::TranslationTrack, 5> translationTracks; // element k pairs with rotationTracks[k]
    std::vector<CameraRow> cameraRows;
};

core::Outcome<FigurePack> readFigurePack(std::span<const std::uint8_t> pack);

} // namespace varnel::assets
