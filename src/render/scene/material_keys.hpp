#pragma once
// The material table of the ray-traced passes' debug view: one class word per
// texture of the scene, from the texture's measured signal, the built-in
// labels of textures by key text and the built-in list of road textures.

#include "assets/course/course_view.hpp"
#include "render/scene/scene.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::render {

enum class MaterialClass : std::uint8_t {
    asphalt = 0,
    roadPaint = 1,
    concrete = 2,
    metalPainted = 3,
    metalBare = 4,
    glass = 5,
    foliage = 6,
    rockSoil = 7,
    grass = 8,
    water = 9,
    signage = 10,
    cloth = 11,
    emissive = 12,
    sky = 13,
    mixed = 14,
};
const char* materialClassName(std::uint8_t value);

struct MaterialClassWord {
    std::uint8_t materialClass = 14;
    std::uint8_t source = 0; // 0 none, 1 a measured signal, 2 the label table
    std::uint8_t signalKind = 0;
    float confidence = 0.0f;
    friend bool operator==(const MaterialClassWord&, const MaterialClassWord&) = default;
};

// A texture's measured signal: its class, its kind (0 none, 1 to 12) and its confidence.
struct MaterialSignal {
    std::uint8_t materialClass = 14;
    std::uint8_t kind = 0;
    float confidence = 0.0f;
};
// The confidence a signal of kind 12 (a listed road texture) carries.
inline constexpr float kRoadSignalConfidence = 0.85f;

struct MaterialLabelRow {
    std::uint32_t course = 0; // 255 for car textures
    std::string_view key;
    std::uint8_t materialClass = 14;
    std::uint8_t confidence = 0; // hundredths
};
struct MaterialRoadRow {
    std::uint32_t course = 0;
    std::string_view key;
};
// Sorted by course, then by key text in byte order.
std::span<const MaterialLabelRow> materialLabels();
std::span<const MaterialRoadRow> roadTextureKeys();

struct MaterialLabel {
    std::uint8_t materialClass = 14;
    std::uint8_t confidence = 0;
    bool found = false;
};
MaterialLabel materialLabel(std::uint64_t course, std::string_view key);
bool roadListed(std::uint64_t course, std::string_view key);

MaterialClassWord classifyTexture(const MaterialSignal& signal, const MaterialLabel& label, bool listed);

struct MaterialTable {
    std::vector<MaterialClassWord> classWords;
    std::vector<std::string> unclassifiedCourseKeys;
    std::vector<std::string> unclassifiedTextures;
    std::vector<std::string> unclassifiedCarTextures;
    std::uint64_t course = 0;
    std::uint64_t courseTextures = 0;
    std::uint64_t carTextures = 0;
    std::uint64_t courseLabelsOverSignals = 0;
    std::uint64_t carLabelsOverSignals = 0;
};

// The table from the measured signals (one per texture of the scene, in
// table order); a course number of 255 or more stands for no course.
MaterialTable materialTextureKeys(const Scene& scene, std::span<const MaterialSignal> signals,
                                  const assets::CourseView& assets, std::uint64_t course);
// The name of a material class 0 to 14 ("mixed" for any other).
const char* materialSignalColour(std::uint8_t materialClass);
MaterialClassWord materialSignalLookup(std::span<const MaterialClassWord> words, const Scene& scene,
                                       std::uint32_t drawState);

} // namespace varnel::render
