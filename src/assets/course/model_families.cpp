/*
 * Builds a menu model from the bytes of a part set and of a texture chain. The two entry points
 * only differ in where those bytes come from; both pass them to readFamilyParts and put the common
 * error prefix on its bare cause. There the parts say which textures and texels are needed, the
 * chain is replayed into graphics memory, and the pictures are decoded from it and cut. The parts'
 * coordinates are rescaled last, because the cut is worked out from the coordinates as they were
 * read.
 */
#include "assets/course/model_families.hpp"

#include "assets/course/props_textures.hpp"
#include "assets/course/texture_cutting.hpp"
#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "assets/gs/texture_requests.hpp"
#include "assets/model/model_texture_requests.hpp"

namespace varnel::assets {

using core::Outcome;

Outcome<MenuModel> failMenuModel(const std::string& cause) {
    return Outcome<MenuModel>::failure("a menu model: " + cause);
}

Outcome<MenuModel> readFamilyParts(const FileView& view, std::uint64_t setOffset, std::span<const std::uint8_t> chain,
                                   std::uint32_t threads) {
    using Result = Outcome<MenuModel>;
    auto set = readPartSet(view.fresh(), setOffset);
    if (!set.ok) return Result::wrap("the part set", set);
    MenuModel model;
    model.parts = std::move(set.value.parts);
    for (const ModelPart& part : model.parts) {
        for (const PartDraw& draw : part.draws) {
            // Nothing passed in here can supply a car's colour, so one such block fails the whole
            // model.
            if (draw.blockType >= 10) {
                return Result::failure("a block of type " + std::to_string(draw.blockType) +
                                       ", which takes a car's table colour");
            }
        }
    }
    auto requests = propsTextureRequests(model.parts);
    if (!requests.ok) return Result::passOn(requests);
    // A set that asks for no textures is complete with its parts alone; the chain is then not even
    // parsed.
    if (requests.value.requests.empty()) return model;
    auto uses = readCoursePropsTextures(model.parts);
    if (!uses.ok) return Result::passOn(uses);
    if (uses.value.empty()) return Result::failure("no texture use for the requested keys");
    auto cut = cutTextures(uses.value);
    if (!cut.ok) return Result::passOn(cut);
    const std::span<const std::uint8_t> chains[] = {chain};
    auto memory = replayTextureChains(chains, 0, true);
    if (!memory.ok) return Result::wrap("the texture chain", memory);
    auto decoded = decodeTextureRequests(memory.value, requests.value.requests, threads);
    if (!decoded.ok) return Result::wrap("the textures", decoded);
    for (std::size_t k = 0; k < decoded.value.keys.size(); ++k) {
        // Only the first picture of a key is kept. Every key gets the same cut, which is why a
        // single rescale below serves all the parts.
        model.textures[decoded.value.keys[k]] = cutTexture(decoded.value.pictures[k].front(), cut.value);
    }
    rescaleToCut(model.parts, uses.value.front().width, uses.value.front().height, cut.value);
    return model;
}

Outcome<MenuModel> readModelFamilyHeader(std::span<const std::uint8_t> bytes, std::uint32_t threads) {
    FileView view(bytes, 0, 0);
    const std::uint64_t k = view.readUnsigned(0, 4);
    const std::uint64_t set = view.readUnsigned(4, 4);
    const std::uint64_t chain = view.readUnsigned(8, 4);
    const std::uint64_t end = view.readUnsigned(12, 4);
    if (view.failed()) return failMenuModel(view.error);
    // Both sections must be non-empty, in this order and end exactly with the file. The
    // subtraction and the subspan below rely on that: 2, 16, 400, 1000 in a file of 1000 bytes
    // gives a chain of 600 bytes at 400.
    if (!(k == 2 && set >= 16 && set < chain && chain < end && end == bytes.size())) {
        return failMenuModel("the header (" + std::to_string(k) + " sections, set at " + std::to_string(set) +
                             ", chain at " + std::to_string(chain) + ", end " + std::to_string(end) +
                             ") is not the family's");
    }
    auto model = readFamilyParts(view.fresh(), set, bytes.subspan(chain, end - chain), threads);
    if (!model.ok) return failMenuModel(model.error);
    return model;
}

Outcome<MenuModel> readModelFamily(GameFiles& game, std::uint32_t entry, std::uint32_t threads) {
    const std::string a = std::to_string(entry);
    const std::string b = std::to_string(entry + 1);
    auto set = game.archive->readUnpacked(entry);
    if (!set.ok) return failMenuModel("the part set entry " + a + ": " + set.error);
    auto chain = game.archive->readUnpacked(entry + 1);
    if (!chain.ok) return failMenuModel("the texture chain entry " + b + ": " + chain.error);
    // Checked here because readFamilyParts returns before it looks at the chain when the set needs
    // no textures.
    if (chain.value.empty()) {
        return failMenuModel("the texture chain's entry is empty (entries " + a + " and " + b + ")");
    }
    auto model = readFamilyParts(FileView(set.value, 0, 0), 0, chain.value, threads);
    if (!model.ok) return failMenuModel(model.error + " (entries " + a + " and " + b + ")");
    return model;
}

} // namespace varnel::assets
