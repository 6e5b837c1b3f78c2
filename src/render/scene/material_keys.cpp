// The material table: labels, the road list and the classification of every
// texture of the scene.

#include "render/scene/material_keys.hpp"

#include "assets/gs/mip_texture.hpp"

#include <algorithm>
#include <array>

namespace varnel::render {

namespace {

// Gives each texture of a scene one class word by weighing its measured signal against two
// built-in tables searched by course and key text. materialTextureKeys first gathers the car
// labels, then walks the pictures in three runs: course textures, car textures and the rest.
// Animation variants then take the word of their base texture, so that step must follow the three
// runs. The words are indexed like Scene::pictures, which lets materialSignalLookup go from a draw
// state to a class.
constexpr const char* kClassNames[15] = {"asphalt", "road_paint", "concrete",  "metal_painted", "metal_bare",
                                         "glass",   "foliage",    "rock_soil", "grass",         "water",
                                         "signage", "cloth",      "emissive",  "sky",           "mixed"};

// Hand-given classes need the game's own textures, which this project never
// holds: the table carries the rows its layout is shown by.
constexpr std::array<MaterialLabelRow, 4> kLabels = {{
    {0, "b23A0.w16.f5.1024x1024.p37A9.pf0.pl0.po0", 6, 75},
    {0, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0", 1, 60},
    {14, "b3080.w8.f5.512x512.p3342.pf0.pl0.po0", 0, 60},
    {255, "m10.l0.s2.b1A80.w8.f4.512x512.p1E94.pf0.pl0.po0", 4, 40},
}};

// findRow searches this by halving, so a new row must go in its sorted place; out of order, it
// could hide itself or other rows.
constexpr std::array<MaterialRoadRow, 25> kRoads = {{
    {0, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},    {0, "b3D20.w8.f5.512x512.p3FF2.pf0.pl0.po0"},
    {1, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},    {1, "b3D20.w8.f5.512x512.p3FF2.pf0.pl0.po0"},
    {2, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},    {2, "b3D20.w8.f5.512x512.p3FF2.pf0.pl0.po0"},
    {3, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},    {4, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},
    {5, "b39C1.w4.f5.64x16.p3B04.pf0.pl0.po0"},      {5, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},
    {6, "b39C1.w4.f5.64x16.p3B04.pf0.pl0.po0"},      {6, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},
    {7, "b3998.w4.f5.64x16.p3B04.pf0.pl0.po0"},      {7, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},
    {8, "b2FA0.w16.f5.1024x1024.p382E.pf0.pl0.po0"}, {8, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},
    {9, "b3A38.w4.f5.64x64.p3B1D.pf0.pl0.po0"},      {9, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},
    {9, "b3D20.w8.f5.512x512.p3FF2.pf0.pl0.po0"},    {10, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},
    {11, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},   {12, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},
    {13, "b3B40.w4.f5.256x256.p3C20.pf0.pl0.po0"},   {14, "b3080.w8.f5.512x512.p3342.pf0.pl0.po0"},
    {14, "b3080.w8.f5.512x512.p3355.pf0.pl0.po0"},
}};

template <class Row> const Row* findRow(std::span<const Row> rows, std::uint64_t course, std::string_view key) {
    const auto at = std::lower_bound(rows.begin(), rows.end(), std::make_pair(course, key),
                                     [](const Row& row, const std::pair<std::uint64_t, std::string_view>& k) {
                                         if (row.course != k.first) return row.course < k.first;
                                         return row.key < k.second;
                                     });
    // lower_bound stops at the first row not below the pair, which may be a neighbour: course 0
    // with a key starting b30 lands on the b3B40 label row, so both fields are compared again.
    if (at == rows.end() || at->course != course || at->key != key) return nullptr;
    return &*at;
}

MaterialClassWord signalWord(const MaterialSignal& s) {
    if (s.kind == 0) return {};
    return {s.materialClass, 1, s.kind, s.confidence};
}

} // namespace

const char* materialClassName(std::uint8_t value) { return value < 15 ? kClassNames[value] : "mixed"; }

std::span<const MaterialLabelRow> materialLabels() { return kLabels; }
std::span<const MaterialRoadRow> roadTextureKeys() { return kRoads; }

MaterialLabel materialLabel(std::uint64_t course, std::string_view key) {
    const MaterialLabelRow* row = findRow(materialLabels(), course, key);
    if (row == nullptr) return {};
    return {row->materialClass, row->confidence, true};
}

bool roadListed(std::uint64_t course, std::string_view key) {
    return findRow(roadTextureKeys(), course, key) != nullptr;
}

MaterialClassWord classifyTexture(const MaterialSignal& signal, const MaterialLabel& label, bool listed) {
    const auto labelWord = [&] {
        return MaterialClassWord{label.materialClass, 2, 0, static_cast<float>(label.confidence) / 100.0f};
    };
    // These kinds outrank both tables, so neither a label nor a road listing can change them.
    if ((signal.kind >= 1 && signal.kind <= 6) || signal.kind == 12) return signalWord(signal);
    // A listed road becomes asphalt unless a label calls it road paint at 80 or more. On course 0
    // the b3B40 key is labelled class 1 at 60, so with no signal it still ends as class 0, kind
    // 12, 0.85.
    if (listed && (!label.found || label.materialClass != 1 || label.confidence < 80))
        return {0, 1, 12, kRoadSignalConfidence};
    // These kinds give way to a label of 60 or more whose class is not mixed. The b23A0 label,
    // class 6 at 75, replaces such a signal with source 2 and 0.75; the car label at 40 does not.
    if (signal.kind >= 7 && signal.kind <= 11) {
        if (label.found && label.materialClass != 14 && label.confidence >= 60) return labelWord();
        return signalWord(signal);
    }
    // With no signal to weigh, a label counts whatever its class or confidence, so even 40 gives a
    // word of 0.4.
    if (label.found) return labelWord();
    return {};
}

MaterialTable materialTextureKeys(const Scene& scene, std::span<const MaterialSignal> signals,
                                  const assets::CourseView& assets, std::uint64_t course) {
    MaterialTable table;
    table.course = course;
    const std::size_t size = scene.pictures.size();
    // Missing trailing signals read as kind 0, so a short span is allowed.
    auto signalOf = [&](std::size_t i) { return i < signals.size() ? signals[i] : MaterialSignal{}; };
    const auto& carPictures = assets.cars.textures;
    std::vector<std::string> carNames(carPictures.size());
    std::vector<MaterialLabel> carLabels(carPictures.size());
    for (const assets::CarEntry& car : assets.cars.cars) {
        for (std::uint32_t l = 0; l < assets::kCarLevels; ++l) {
            for (std::size_t s = 0; s < car.levels[l].size(); ++s) {
                for (const auto& [key, position] : car.levels[l][s].textures) {
                    // Several car parts may share one picture. The search goes on until one of
                    // their names has a label, while the name kept for reports stays that of the
                    // first user.
                    if (position >= carPictures.size() || carLabels[position].found) continue;
                    const std::string name = "m" + std::to_string(car.model) + ".l" + std::to_string(l) + ".s" +
                                             std::to_string(s) + "." + assets::textureKeyName(key);
                    if (carNames[position].empty()) carNames[position] = name;
                    carLabels[position] = materialLabel(255, name);
                }
            }
        }
    }
    // Course textures come first in the pictures, then car textures. Both counts are clamped to
    // what the scene holds: with 10 pictures, 8 course keys and 5 car pictures they become 8 and
    // 2.
    const std::size_t courseCount = std::min(size, assets.courseTextures.keys.size());
    const std::size_t carCount = std::min(size - courseCount, carPictures.size());
    table.courseTextures = courseCount;
    table.carTextures = carCount;
    table.classWords.resize(size);
    for (std::size_t i = 0; i < courseCount; ++i) {
        const std::string key = assets::textureKeyName(assets.courseTextures.keys[i]);
        // 255 is the car rows' course number, so without this test a scene with no course would
        // search among them.
        const MaterialLabel label = course < 255 ? materialLabel(course, key) : MaterialLabel{};
        const bool listed = course < 255 && roadListed(course, key);
        const MaterialSignal signal = signalOf(i);
        const MaterialClassWord word = classifyTexture(signal, label, listed);
        if (word.source == 2 && signal.kind != 0) ++table.courseLabelsOverSignals;
        if (word.source == 0)
            table.unclassifiedCourseKeys.push_back("course " + std::to_string(course) + " key " + key);
        table.classWords[i] = word;
    }
    for (std::size_t j = 0; j < carCount; ++j) {
        const std::size_t i = courseCount + j;
        const MaterialSignal signal = signalOf(i);
        const MaterialClassWord word = classifyTexture(signal, carLabels[j], false);
        if (word.source == 2 && signal.kind != 0) ++table.carLabelsOverSignals;
        if (word.source == 0)
            table.unclassifiedCarTextures.push_back(
                carNames[j].empty() ? "car carpool" + std::to_string(j) + " (no user)" : "car " + carNames[j]);
        table.classWords[i] = word;
    }
    for (std::size_t i = courseCount + carCount; i < size; ++i) table.classWords[i] = signalWord(signalOf(i));
    for (const AnimationChain& chain : scene.animation.chains) {
        if (chain.drawState >= scene.drawStates.size()) continue;
        const std::uint32_t base = scene.drawStates[chain.drawState].texture;
        if (base >= size) continue;
        // The chain's variants are a run of draw states starting at first, 14 long for a big chain
        // and 8 otherwise, cut off at the end of the list.
        const std::uint32_t count = chain.big ? 14 : 8;
        for (std::uint32_t k = 0; k < count && chain.first + k < scene.animation.variants.size(); ++k) {
            const std::uint32_t state = scene.animation.variants[chain.first + k];
            if (state >= scene.drawStates.size()) continue;
            const std::uint32_t texture = scene.drawStates[state].texture;
            // The base's word replaces even a signal the variant has of its own, so an animated
            // surface keeps one class across its frames.
            if (texture < size && texture != base) table.classWords[texture] = table.classWords[base];
        }
    }
    // Done after the chains, so that a texture classed through its base is not reported.
    for (std::size_t i = courseCount + carCount; i < size; ++i)
        if (table.classWords[i].source == 0) table.unclassifiedTextures.push_back("texture " + std::to_string(i));
    return table;
}

const char* materialSignalColour(std::uint8_t materialClass) {
    return kClassNames[materialClass < 15 ? materialClass : 14];
}

MaterialClassWord materialSignalLookup(std::span<const MaterialClassWord> words, const Scene& scene,
                                       std::uint32_t drawState) {
    // A draw state past the end, kNone included, gives the default word, as does a state whose
    // texture is kNone.
    if (drawState >= scene.drawStates.size()) return {};
    const std::uint32_t texture = scene.drawStates[drawState].texture;
    if (texture < words.size()) return words[texture];
    return {};
}

} // namespace varnel::render
