#include "assets/menu/readers/lattice.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "assets/gs/chain_interpreter.hpp"
#include "assets/gs/gif_stream.hpp"
#include "assets/gs/texture_decode.hpp"

#include <algorithm>
#include <string>

namespace varnel::assets {
namespace {

bool isLui(std::uint32_t w) { return w >> 26 == 0x0F; }
bool isOri(std::uint32_t w) { return w >> 26 == 0x0D; }
bool isDsll(std::uint32_t w, std::uint32_t shift) {
    return w >> 26 == 0 && (w & 0x3F) == 0x38 && ((w >> 6) & 0x1F) == shift;
}

} // namespace

core::Outcome<std::uint64_t> readLatticeRegister(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<std::uint64_t>;
    ExeCursor cursor(image);
    std::uint32_t w[6];
    for (std::uint32_t k = 0; k < 6; ++k) w[k] = cursor.readUnsigned(row.latticeRegisterBuild + 4 * k, 4);
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    const std::uint32_t shift = (w[2] >> 6) & 0x1F;
    if (!isLui(w[0]) || !isOri(w[1]) || !isDsll(w[2], 16) || !isOri(w[3]) || !isDsll(w[4], shift) || !isOri(w[5]))
        return Result::failure(
            "the lattice's texture register is not built by lui, ori, dsll, ori, dsll, ori at the release's address");
    auto imm = [](std::uint32_t word) { return std::uint64_t{word & 0xFFFFu}; };
    return imm(w[0]) << 48 | imm(w[1]) << 32 | imm(w[3]) << 16 | imm(w[5]);
}

core::Outcome<LatticeTexture> readLatticeTexture(const GameFiles& game, const ExecutableImage& image) {
    using Result = core::Outcome<LatticeTexture>;
    const ReleaseRow& row = *game.release;
    auto tex0 = readLatticeRegister(image, row);
    if (!tex0.ok) return Result::passOn(tex0);
    ExeCursor cursor(image);
    const std::uint32_t word = cursor.readUnsigned(row.latticeWord, 4);
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    const gs::Tex0 t = gs::decodeTex0(tex0.value);
    std::vector<std::uint32_t> entries = {row.menuChainEntry};
    entries.insert(entries.end(), row.menuChainEntries.begin(), row.menuChainEntries.end());
    for (std::uint32_t entry : entries) {
        auto bytes = game.archive->readUnpacked(entry);
        if (!bytes.ok) return Result::wrap("entry " + std::to_string(entry), bytes);
        auto gif = gs::parseDmaChain(bytes.value, true);
        if (!gif.ok) continue;
        gs::ImageMemory memory = gs::makeGsMemoryImage(0);
        gs::ChainInterpreter interpreter(memory);
        if (!interpreter.run(gif.value).ok) continue;
        auto picture = gs::textureFromMemory(memory, t, gs::TextureArea{});
        if (!picture.ok || !picture.value.indexed) continue;
        const Picture crop = cropWhole(picture.value, 0, 0, kLatticeWidth, kLatticeHeight);
        if (std::all_of(crop.indices.begin(), crop.indices.end(), [](std::uint8_t i) { return i == 0; })) continue;
        LatticeTexture lattice;
        lattice.rgba = appendRgba(crop).rgba;
        lattice.word = word;
        lattice.tex0 = tex0.value;
        return lattice;
    }
    return Result::failure("no picture upload of the menus writes the lattice's texture at block " +
                           std::to_string(t.TBP0));
}

} // namespace varnel::assets
