/*
 * Turns the bytes of a character pack or a figure pack into typed parts, skeletons, tracks and
 * camera rows. Both readers compare the section count with a fixed one, then fetch sections by
 * hard-coded index and hand the bytes to the decoder for that kind. The first failure ends the
 * read, and the partly filled pack is dropped. The character pack's helpers write through
 * reference parameters, so the CharacterPack inside their result is just an empty sign of success.
 * The body parts have to be decoded before the vertex animations, which are read against their
 * vertex counts.
 */
#include "assets/model/character_pack.hpp"

#include "assets/game/file_view.hpp"

#include <string>

namespace varnel::assets {
namespace {

using Bytes = std::span<const std::uint8_t>;
using PackResult = core::Outcome<CharacterPack>;

constexpr std::string_view kFramesDiffer = "its frames differ from the translation track's";

// Carries just the error over, so a failed read of one type can end a function that returns
// another. It is for decoder errors, which lack the section's name; errors from
// characterPackSection already have it and go through passOn.
template <class T> PackResult sectionFailure(std::string_view label, const core::Outcome<T>& failed) {
    return failCharacterSection(label, failed.error);
}

// A skeleton's hierarchy at `first` and its rest and bind offsets after it,
// named by the three fixed labels.
PackResult readBones(Bytes pack, std::uint32_t first, const std::array<const char*, 3>& labels, std::uint32_t bones,
                     BoneHierarchy& hierarchy, std::vector<RestOffset>& rest, std::vector<RestOffset>& bind) {
    // With first = 36 this reads sections 36, 37 and 38. A section that cannot be fetched is named
    // in decimal by characterPackSection, one that cannot be decoded by its label, so the same
    // section can appear as 36 or as 0x24.
    auto section = characterPackSection(pack, first);
    if (!section.ok) return PackResult::passOn(section);
    auto read = readBoneHierarchy(section.value, bones);
    if (!read.ok) return sectionFailure(labels[0], read);
    hierarchy = std::move(read.value);
    for (std::uint32_t k = 1; k <= 2; ++k) {
        section = characterPackSection(pack, first + k);
        if (!section.ok) return PackResult::passOn(section);
        auto offsets = readRestOffsets(section.value, bones);
        if (!offsets.ok) return sectionFailure(labels[k], offsets);
        (k == 1 ? rest : bind) = std::move(offsets.value);
    }
    return CharacterPack{};
}

// Track pairs: rotation track firstRotation + k with translation track
// firstTranslation + k, both named by their decimal index.
PackResult readTrackPairs(Bytes pack, std::uint32_t firstRotation, std::uint32_t firstTranslation, std::uint32_t pairs,
                          std::uint32_t bones, std::uint32_t entries, std::vector<skin::RotationTrack>& rotations,
                          std::vector<skin::TranslationTrack>& translations) {
    // For the body the call passes 39, 58 and 19: k = 0 joins 39 with 58 and k = 18 joins 57 with
    // 76, so the two runs fill 39 to 76 without a gap.
    for (std::uint32_t k = 0; k < pairs; ++k) {
        const std::uint32_t r = firstRotation + k;
        const std::uint32_t t = firstTranslation + k;
        auto section = characterPackSection(pack, r);
        if (!section.ok) return PackResult::passOn(section);
        auto rotation = skin::readRotationTrack(section.value, bones);
        if (!rotation.ok) return sectionFailure(std::to_string(r), rotation);
        section = characterPackSection(pack, t);
        if (!section.ok) return PackResult::passOn(section);
        auto translation = skin::readTranslationTrack(section.value, entries);
        if (!translation.ok) return sectionFailure(std::to_string(t), translation);
        // Compared before either track is stored, so the two vectors grow together and element k
        // of one keeps matching element k of the other.
        if (translation.value.frameCount != rotation.value.frameCount)
            return failCharacterSection(std::to_string(r), kFramesDiffer);
        rotations.push_back(std::move(rotation.value));
        translations.push_back(std::move(translation.value));
    }
    return CharacterPack{};
}

} // namespace

core::Outcome<std::span<const std::uint8_t>> characterPackSection(Bytes pack, std::uint32_t index) {
    auto section = packSection(pack, index);
    if (!section.ok) return core::Outcome<Bytes>::wrap("section " + std::to_string(index), section);
    return section;
}

core::Outcome<CharacterPack> failCharacterSection(std::string_view label, std::string_view cause) {
    std::string text = "section ";
    text.append(label).append(": ").append(cause);
    return PackResult::failure(std::move(text));
}

core::Outcome<CharacterPack> readCharacterPack(Bytes pack) {
    const auto count = packCount(pack);
    if (!count.ok) return PackResult::wrap("the character pack", count);
    // The indexes below are fixed, the highest being 107, so a pack with another count is refused
    // before a section is touched.
    if (count.value != kCharacterPackSections) {
        return PackResult::failure("the character pack holds " + std::to_string(count.value) + " sections, not " +
                                   std::to_string(kCharacterPackSections));
    }
    CharacterPack result;

    // Section 0, the body: parts, strips, then the header.
    auto section = characterPackSection(pack, 0);
    if (!section.ok) return PackResult::passOn(section);
    auto body = readSkinnedParts(section.value, 64);
    if (!body.ok) return sectionFailure("0", body);
    // Strips are read into the parts just decoded, so this has to come after readSkinnedParts and
    // before the parts are moved into the result.
    if (auto strips = readPartStrips(section.value, body.value); !strips.ok) return sectionFailure("0", strips);
    auto header = readSkinnedPartSetHeader(section.value);
    if (!header.ok) return sectionFailure("0", header);
    result.bodyScale = header.value.scale;
    result.bodyWord = header.value.setWord;
    result.bodyParts = std::move(body.value);

    // Section 1, the shadow: the header first, then parts and strips.
    section = characterPackSection(pack, 1);
    if (!section.ok) return PackResult::passOn(section);
    // section and header are reused from the body, whose scale and word had to be copied into the
    // result before this line replaces them.
    header = readSkinnedPartSetHeader(section.value);
    if (!header.ok) return sectionFailure("1", header);
    auto shadow = readSkinnedParts(section.value, 64);
    if (!shadow.ok) return sectionFailure("1", shadow);
    if (auto strips = readPartStrips(section.value, shadow.value); !strips.ok) return sectionFailure("1", strips);
    result.shadowScale = header.value.scale;
    result.shadowWord = header.value.setWord;
    result.shadowParts = std::move(shadow.value);

    // The body's skeleton before the vertex animations, its tracks after them.
    if (auto done = readBones(pack, 36, {"0x24", "0x25", "0x26"}, 64, result.bodyHierarchy, result.bodyRestOffsets,
                              result.bodyBindOffsets);
        !done.ok) {
        return done;
    }

    // Counted from result.bodyParts because body.value has been moved from by now. The counts
    // stand in part order.
    std::vector<std::uint32_t> vertexCounts;
    vertexCounts.reserve(result.bodyParts.size());
    for (const SkinnedPart& part : result.bodyParts)
        vertexCounts.push_back(static_cast<std::uint32_t>(part.positions.size()));
    // Both ends are included: 32 sets, with section s landing in element s - 4, so section 35
    // becomes element 31.
    for (std::uint32_t s = 4; s <= 35; ++s) {
        section = characterPackSection(pack, s);
        if (!section.ok) return PackResult::passOn(section);
        auto set = readVertexAnimationSet(section.value, vertexCounts);
        if (!set.ok) return sectionFailure(std::to_string(s), set);
        result.vertexAnimations.push_back(std::move(set.value));
    }

    if (auto done = readTrackPairs(pack, 39, 58, 19, 64, 16, result.bodyRotationTracks, result.bodyTranslationTracks);
        !done.ok) {
        return done;
    }
    // The second skeleton follows the same layout with 10 bones: sections 77 to 79 here, then
    // rotations 80 to 93 paired with translations 94 to 107.
    if (auto done = readBones(pack, 77, {"0x4D", "0x4E", "0x4F"}, 10, result.secondHierarchy, result.secondRestOffsets,
                              result.secondBindOffsets);
        !done.ok) {
        return done;
    }
    if (auto done =
            readTrackPairs(pack, 80, 94, 14, 10, 10, result.secondRotationTracks, result.secondTranslationTracks);
        !done.ok) {
        return done;
    }
    return result;
}

// Fetches through packSection itself and puts its own prefix in front, so an error names the
// figure pack as well as the section and is not taken for one of the character pack's. Section 1
// is not read.
core::Outcome<FigurePack> readFigurePack(Bytes pack) {
    using Result = core::Outcome<FigurePack>;
    const auto count = packCount(pack);
    if (!count.ok) return Result::wrap("the figure pack", count);
    if (count.value != kFigurePackSections) {
        return Result::failure("the figure pack holds " + std::to_string(count.value) + " sections, not 16");
    }
    const auto context = [](std::uint32_t s) { return "the figure pack, section " + std::to_string(s); };
    FigurePack figure;

    auto section = packSection(pack, 0);
    if (!section.ok) return Result::wrap(context(0), section);
    auto header = readSkinnedPartSetHeader(section.value);
    if (!header.ok) return Result::wrap(context(0), header);
    // 61 is the bone count for the whole figure: the hierarchy, both offset lists and the rotation
    // tracks are read with the same number, and they have to change together.
    auto parts = readSkinnedParts(section.value, 61);
    if (!parts.ok) return Result::wrap(context(0), parts);
    if (auto strips = readPartStrips(section.value, parts.value); !strips.ok) return Result::wrap(context(0), strips);
    figure.header = header.value;
    figure.parts = std::move(parts.value);

    section = packSection(pack, 2);
    if (!section.ok) return Result::wrap(context(2), section);
    auto hierarchy = readBoneHierarchy(section.value, 61);
    if (!hierarchy.ok) return Result::wrap(context(2), hierarchy);
    figure.hierarchy = std::move(hierarchy.value);
    for (std::uint32_t s = 3; s <= 4; ++s) {
        section = packSection(pack, s);
        if (!section.ok) return Result::wrap(context(s), section);
        auto offsets = readRestOffsets(section.value, 61);
        if (!offsets.ok) return Result::wrap(context(s), offsets);
        (s == 3 ? figure.restOffsets : figure.bindOffsets) = std::move(offsets.value);
    }
    // Rotation section 5 + k goes with translation section 10 + k, so k = 4 pairs 9 with 14. The
    // bound equals the size of the two arrays in FigurePack, which are filled by index, not grown.
    for (std::uint32_t k = 0; k < 5; ++k) {
        section = packSection(pack, 5 + k);
        if (!section.ok) return Result::wrap(context(5 + k), section);
        auto rotation = skin::readRotationTrack(section.value, 61);
        if (!rotation.ok) return Result::wrap(context(5 + k), rotation);
        section = packSection(pack, 10 + k);
        if (!section.ok) return Result::wrap(context(10 + k), section);
        auto translation = skin::readTranslationTrack(section.value, 7);
        if (!translation.ok) return Result::wrap(context(10 + k), translation);
        if (translation.value.frameCount != rotation.value.frameCount)
            return Result::failure(context(5 + k) + ": " + std::string(kFramesDiffer));
        figure.rotationTracks[k] = std::move(rotation.value);
        figure.translationTracks[k] = std::move(translation.value);
    }

    section = packSection(pack, 15);
    if (!section.ok) return Result::wrap(context(15), section);
    auto rows = readCameraRows(section.value);
    if (!rows.ok) return Result::wrap(context(15), rows);
    figure.cameraRows = std::move(rows.value);
    return figure;
}

} // namespace varnel::assets
