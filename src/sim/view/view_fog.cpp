/*
 * Computes a view's fog at a course node and fills in the reflections of the cars a view draws.
 * fogAt clamps the node, finds the two keyframes around it and blends their four values linearly,
 * while two plain words are copied from the fog row unblended.
 */
#include "sim/view/view_fog.hpp"

#include "sim/events/fault.hpp"
#include "sim/view/light_lookups.hpp"
#include "sim/view/reflection_lookups.hpp"

#include <bit>

namespace varnel::sim {
namespace {

constexpr const char* kFog = "fog 0x21EAE0";

// The console's 32-bit subtraction: it wraps instead of overflowing.
std::int32_t wrappingDifference(std::int32_t a, std::int32_t b) {
    // Signed overflow is undefined in C++, so the subtraction runs on unsigned words: -2147483648
    // minus 1 gives 2147483647.
    return std::bit_cast<std::int32_t>(std::bit_cast<std::uint32_t>(a) - std::bit_cast<std::uint32_t>(b));
}

} // namespace

FogValues fogAt(const FogData& fog, std::int32_t node, std::int32_t nodeCount, bool split) {
    if (nodeCount <= 0) raiseSimFault(kFog, "a course with no nodes");
    const std::vector<FogKeyframe>& keys = fog.keyframes;
    if (keys.size() < 2) raiseSimFault(kFog, "no keyframes");
    std::int32_t n = node < 0 ? 0 : node;
    if (n > nodeCount - 1) n = nodeCount - 1;

    // Keys must fall along the list. The search stops at the first key at or below n and starts at
    // 1 so that keys[i - 1] exists.
    std::size_t i = 1;
    while (i < keys.size() && keys[i].key > n) ++i;
    if (i == keys.size()) raiseSimFault(kFog, "the keyframes end above the node");
    const std::int32_t c = keys[i].key;
    const std::int32_t d = keys[i - 1].key;
    // Equal keys would make span zero and the division below meaningless.
    if (c == d) raiseSimFault(kFog, "two keyframes with one key (load::loadFogData makes the only valid FogData)");

    FogValues out{};
    out.wordA = split ? fog.words[2] : fog.words[0];
    out.wordB = split ? fog.words[3] : fog.words[1];
    const float above = static_cast<float>(wrappingDifference(n, c));
    const float span = static_cast<float>(wrappingDifference(d, c));
    // h is the share of the previous, higher key: with keys 100 and 40 and n = 55, h = 15 / 60 =
    // 0.25, so the lower key weighs 0.75.
    const float h = above / span;
    const float l = 1.0f - h;
    const std::array<float, 4>& cur = split ? keys[i].second : keys[i].first;
    const std::array<float, 4>& prev = split ? keys[i - 1].second : keys[i - 1].first;
    std::array<float, 4> v{};
    for (std::size_t j = 0; j < 4; ++j) {
        const float near = l * cur[j];
        const float far = h * prev[j];
        v[j] = near + far;
    }
    out.keyWords = fogKeyframeWords(v);
    return out;
}

void reflectCars(DrawSelect& select, const RaceState& state, const CourseRing& course, const ReflectionModes& modes) {
    for (std::size_t i = 0; i < 14; ++i) {
        if (select.handedOver[i] == 0) continue;
        select.reflection[i] = carReflection(modes, state, course, state.cars[i]);
    }
}

} // namespace varnel::sim
