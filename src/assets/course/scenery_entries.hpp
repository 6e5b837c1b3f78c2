/*
 * Gives views of a pack's entries and copies skeleton and track data out of them. A
 * SceneryPackEntries has to come from readSceneryPackEntries, as entry() relies on the starts
 * checked there. Decoded bones and tracks own their values and can outlive the pack's bytes, while
 * the span of an entry cannot.
 */
#pragma once
// The scenery pack's entry table, and the skeletons and animation tracks
// that the race's moving scenery takes from its entries.

#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {

struct SceneryPackEntries {
    std::span<const std::uint8_t> bytes; // not owned
    std::uint32_t count = 0;

    core::Outcome<std::span<const std::uint8_t>> entry(std::uint32_t index) const;
};

struct SceneryBone {
    // -1 for a root, otherwise an index lower than the bone's own.
    std::int32_t parent = -1;
    bool translated = false;
    std::array<float, 4> rest{};
    bool operator==(const SceneryBone&) const = default;
};

struct RotationTrack {
    std::uint32_t channels = 0;
    // At least 1 in a decoded track, while channels may be 0.
    std::uint32_t frames = 0;
    // 3 * channels * frames raw values, in the order of the entry.
    std::vector<std::int16_t> values;
    bool operator==(const RotationTrack&) const = default;
};

struct TranslationTrack {
    std::uint32_t channels = 0;
    std::uint32_t frames = 0;
    std::array<float, 4> floats{};
    std::vector<std::int16_t> values;
    bool operator==(const TranslationTrack&) const = default;
};

struct SceneryAnimation {
    RotationTrack rotation;
    TranslationTrack translation;
    bool operator==(const SceneryAnimation&) const = default;
};

core::Outcome<SceneryPackEntries> readSceneryPackEntries(std::span<const std::uint8_t> pack);
core::Outcome<std::vector<SceneryBone>> readSkeleton(const SceneryPackEntries& entries, std::uint32_t a);
core::Outcome<SceneryAnimation> readAnimation(const SceneryPackEntries& entries, std::uint32_t n);
core::Outcome<RotationTrack> readSceneryEntry(const SceneryPackEntries& entries, std::uint32_t n);
core::Outcome<RotationTrack> decodeRotationTrack(std::span<const std::uint8_t> bytes, std::uint32_t entry);
core::Outcome<TranslationTrack> decodeTranslationTrack(std::span<const std::uint8_t> bytes, std::uint32_t entry);
std::string sceneryPackMessage(const std::string& cause, std::uint32_t entry);

} // namespace varnel::assets
