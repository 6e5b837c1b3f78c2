/*
 * Builds the scenery's parts and the cut textures of each type from the entries of a scenery pack.
 * readSceneryPack checks the specs against each other, reads the shared part set and then handles
 * the types one by one: collect the texture requests and uses of the type's parts, replay its
 * chain, decode, cut the pictures and rescale the parts to the cut. The part set is changed in
 * place, so a type's requests and uses have to be taken before its rescaling.
 */
#include "assets/course/scenery_pack.hpp"

#include "assets/course/texture_cutting.hpp"
#include "assets/game/file_view.hpp"
#include "assets/model/model_texture_requests.hpp"

namespace varnel::assets {

using core::Done;
using core::Outcome;

namespace {

std::string num(std::uint64_t v) { return std::to_string(v); }

} // namespace

std::string sceneryTypeLabel(const SceneryTypeSpec& spec) { return "scenery type " + num(spec.type); }

Outcome<Done> checkSceneryTypeOrder(std::span<const SceneryTypeSpec> specs) {
    for (std::size_t i = 1; i < specs.size(); ++i) {
        // Equal neighbours fail too, so the order also rules out duplicate types.
        if (specs[i].type <= specs[i - 1].type) {
            return Outcome<Done>::failure("the scenery types are not in ascending order (" + num(specs[i - 1].type) +
                                          " then " + num(specs[i].type) + ")");
        }
    }
    return Done{};
}

// Part ranges are half open: first 4 with count 3 is parts 4 to 6, apart from a range that starts
// at 7. A part shared by two types would be rescaled for both, and the second type would measure
// coordinates already changed by the first.
Outcome<Done> checkSceneryPartOverlap(std::span<const SceneryTypeSpec> specs) {
    for (std::size_t a = 0; a < specs.size(); ++a) {
        for (std::size_t b = a + 1; b < specs.size(); ++b) {
            const SceneryTypeSpec& x = specs[a];
            const SceneryTypeSpec& y = specs[b];
            const bool apart = x.firstPart >= static_cast<std::uint32_t>(y.firstPart + y.partCount) ||
                               y.firstPart >= static_cast<std::uint32_t>(x.firstPart + x.partCount);
            if (!apart) {
                return Outcome<Done>::failure("the scenery types " + num(x.type) + " and " + num(y.type) +
                                              " draw the same part");
            }
        }
    }
    return Done{};
}

Outcome<PartSet> readSceneryPartSet(const SceneryPackEntries& entries) {
    auto entry = entries.entry(0);
    if (!entry.ok) return Outcome<PartSet>::wrap("the scenery part set", entry);
    auto set = readPartSet(FileView(entry.value, 0, 0), 0);
    if (!set.ok) return Outcome<PartSet>::wrap("the scenery part set", set);
    return set;
}

// Must pass before the parts are indexed or copied. The sum is formed in 64 bits, so a large
// firstPart cannot wrap to a small end; in a set of 10 parts, first 8 with count 2 passes and
// count 3 fails.
Outcome<Done> checkSceneryTypeDraws(const PartSet& parts, const SceneryTypeSpec& spec) {
    const std::uint64_t count = parts.parts.size();
    if (spec.partCount == 0 || std::uint64_t{spec.firstPart} + spec.partCount > count) {
        return Outcome<Done>::failure(sceneryTypeLabel(spec) + " draws parts " + num(spec.firstPart) + " to " +
                                      num(static_cast<std::uint32_t>(spec.firstPart + spec.partCount - 1)) +
                                      " of a set of " + num(count));
    }
    for (std::uint32_t p = spec.firstPart; p < spec.firstPart + spec.partCount; ++p) {
        for (const PartDraw& draw : parts.parts[p].draws) {
            if (draw.blockType >= 10) {
                return Outcome<Done>::failure(sceneryTypeLabel(spec) + " has a block of type " + num(draw.blockType) +
                                              ", which takes the car's table colour");
            }
        }
    }
    return Done{};
}

// Relies on checkSceneryTypeDraws for the range; the iterators are not checked here.
std::vector<ModelPart> copySceneryTypeParts(const PartSet& parts, const SceneryTypeSpec& spec) {
    const auto first = parts.parts.begin() + spec.firstPart;
    return std::vector<ModelPart>(first, first + spec.partCount);
}

Outcome<SceneryTypeRequests> sceneryTypeRequests(const PartSet& parts, const SceneryTypeSpec& spec) {
    using Result = Outcome<SceneryTypeRequests>;
    if (auto draws = checkSceneryTypeDraws(parts, spec); !draws.ok) return Result::passOn(draws);
    const std::vector<ModelPart> copies = copySceneryTypeParts(parts, spec);
    auto requests = propsTextureRequests(copies);
    if (!requests.ok) return Result::wrap(sceneryTypeLabel(spec), requests);
    auto uses = readCoursePropsTextures(copies);
    if (!uses.ok) return Result::wrap(sceneryTypeLabel(spec), uses);
    return SceneryTypeRequests{std::move(requests.value.requests), std::move(uses.value)};
}

Outcome<gs::ImageMemory> replaySceneryTypeChain(const SceneryPackEntries& entries, const SceneryTypeSpec& spec,
                                                std::uint8_t fill) {
    using Result = Outcome<gs::ImageMemory>;
    auto chain = entries.entry(spec.chainEntry);
    if (!chain.ok) return Result::wrap(sceneryTypeLabel(spec) + ": its texture chain", chain);
    const std::span<const std::uint8_t> chains[] = {chain.value};
    auto memory = replayTextureChains(chains, fill, true);
    if (!memory.ok) {
        return Result::wrap(sceneryTypeLabel(spec) + ": its texture chain (entry " + num(spec.chainEntry) + ")",
                            memory);
    }
    return memory;
}

// On failure parts stays as it was, since the rescaling is the last step, but type may be partly
// filled. A second call for the same spec on the same parts would measure rescaled coordinates.
Outcome<Done> readSceneryType(const SceneryPackEntries& entries, const SceneryTypeSpec& spec, std::uint32_t workers,
                              PartSet& parts, SceneryType& type) {
    auto requests = sceneryTypeRequests(parts, spec);
    if (!requests.ok) return Outcome<Done>::passOn(requests);
    type.type = spec.type;
    type.firstPart = spec.firstPart;
    type.partCount = spec.partCount;
    type.flag = spec.flag;
    type.textures.clear();
    // Parts that request no texture need no chain: the type succeeds with an empty texture map and
    // its coordinates stay unscaled.
    if (requests.value.requests.empty()) return Done{};
    auto cut = cutTextures(requests.value.uses);
    if (!cut.ok) return Outcome<Done>::wrap(sceneryTypeLabel(spec), cut);
    auto memory = replaySceneryTypeChain(entries, spec, 0);
    if (!memory.ok) return Outcome<Done>::passOn(memory);
    auto decoded = decodeTextureRequests(memory.value, requests.value.requests, workers);
    if (!decoded.ok) return Outcome<Done>::wrap(sceneryTypeLabel(spec), decoded);
    for (std::size_t i = 0; i < decoded.value.keys.size(); ++i) {
        // A key without a picture gets no entry in the map; otherwise only its first picture is
        // used, and a repeated key keeps the later one.
        if (decoded.value.pictures[i].empty()) continue;
        type.textures.insert_or_assign(decoded.value.keys[i], cutTexture(decoded.value.pictures[i][0], cut.value));
    }
    const PropsTextureUse& first = requests.value.uses.front();
    // One cut serves the whole type: its textures and its parts go through the same cut.value, so
    // pictures and coordinates stay matched. The width and height passed are those of the first
    // use.
    rescaleToCut(std::span(parts.parts).subspan(spec.firstPart, spec.partCount), first.width, first.height, cut.value);
    return Done{};
}

Outcome<SceneryPack> readSceneryPack(const SceneryPackEntries& entries, std::span<const SceneryTypeSpec> specs,
                                     std::uint32_t workers) {
    using Result = Outcome<SceneryPack>;
    if (auto order = checkSceneryTypeOrder(specs); !order.ok) return Result::passOn(order);
    if (auto overlap = checkSceneryPartOverlap(specs); !overlap.ok) return Result::passOn(overlap);
    SceneryPack pack;
    // Without types the pack stays empty and the part set is not read.
    if (specs.empty()) return pack;
    auto parts = readSceneryPartSet(entries);
    if (!parts.ok) return Result::passOn(parts);
    // Moved into the pack before the loop, so that the rescaling lands in the parts that are
    // returned.
    pack.parts = std::move(parts.value);
    for (const SceneryTypeSpec& spec : specs) {
        SceneryType type;
        if (auto read = readSceneryType(entries, spec, workers, pack.parts, type); !read.ok)
            return Result::passOn(read);
        pack.types.push_back(std::move(type));
    }
    return pack;
}

} // namespace varnel::assets
