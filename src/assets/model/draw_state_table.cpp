/*
 * Sorts draw states through a map while a vector keeps them in order of first arrival. The
 * functions for parts, part sets and lifted programs end in DrawStateTable::add, which looks a
 * state up with compareDrawStates and appends it only when the map holds no equal. The vector and
 * the map grow together there, so the number stored in the map is the state's place in the vector.
 */
#include "assets/model/draw_state_table.hpp"

#include <tuple>

namespace varnel::assets {

namespace {

auto fieldsBeforeBias(const gs::DrawState& s) {
    const TextureKey& k = s.texture;
    return std::make_tuple(s.gouraud, s.textured, s.fogged, s.blended, s.antialiased, k.baseBlock, k.bufferWidth,
                           static_cast<std::uint8_t>(k.format), k.widthExponent, k.heightExponent, k.paletteBlock,
                           static_cast<std::uint8_t>(k.paletteFormat), k.paletteLayout, k.paletteOffset,
                           s.textureFunction, s.textureAlpha, s.magFilter, s.minFilter, s.maxLevel, s.lodMethod,
                           s.lodShift);
}

auto fieldsAfterBias(const gs::DrawState& s) {
    return std::make_tuple(s.mipAddressesGiven, s.wrapU, s.wrapV, s.minU, s.maxU, s.minV, s.maxV, s.blendA, s.blendB,
                           s.blendC, s.blendD, s.blendFix, s.alphaTest, s.alphaMethod, s.alphaRef, s.alphaFail,
                           s.depthTest, s.depthMethod, s.destAlphaTest, s.destAlphaMode);
}

} // namespace

// Two states share an entry when neither tuple nor the bias tells them apart. A field missing from
// both tuples would merge states that differ in it alone, so a new member of DrawState belongs in
// one of them.
std::partial_ordering compareDrawStates(const gs::DrawState& a, const gs::DrawState& b) {
    if (auto c = fieldsBeforeBias(a) <=> fieldsBeforeBias(b); c != 0) return c;
    if (auto c = a.lodBias <=> b.lodBias; c != 0) return c;
    return fieldsAfterBias(a) <=> fieldsAfterBias(b);
}

std::uint32_t DrawStateTable::add(const gs::DrawState& state) {
    if (auto found = index.find(state); found != index.end()) return found->second;
    // Taken before the push, so adding A, B and A again returns 0, 1 and 0.
    const auto position = static_cast<std::uint32_t>(states.size());
    states.push_back(state);
    index.emplace(state, position);
    return position;
}

void DrawStateTable::addParts(const std::vector<ModelPart>& parts) {
    for (const ModelPart& part : parts) {
        for (const PartDraw& draw : part.draws) add(draw.state);
    }
}

void DrawStateTable::addPartSet(const PartSet& set) { addParts(set.parts); }

void DrawStateTable::addLiftedProgram(const gs::LiftedProgram& program) {
    for (const gs::StripBatch& strip : program.strips) add(strip.state);
    for (const gs::BillboardBatch& billboard : program.billboards) add(billboard.state);
    for (const gs::SpriteBatch& sprite : program.sprites) add(sprite.state);
}

} // namespace varnel::assets
