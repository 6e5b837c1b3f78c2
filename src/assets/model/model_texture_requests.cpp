/*
 * Gathers texture requests from draw states and recovers one more texture key from machine code.
 * The collector takes states one by one through add, keeps the first problem it meets, and reports
 * it when finish is called; propsTextureRequests runs that sequence over a list of parts.
 * readRedrawTexture stands apart: it matches six MIPS instructions, joins their immediates into a
 * register value and lets a RegisterConverter decode it.
 */
#include "assets/model/model_texture_requests.hpp"

#include "assets/game/game_files.hpp"
#include "assets/game/little_endian.hpp"

#include <algorithm>

namespace varnel::assets {

using core::Outcome;

namespace {

bool allZero(const TextureKey& key) { return key == TextureKey{}; }

} // namespace

void TextureRequestCollector::add(const gs::DrawState& state, const std::string& context) {
    if (!state.textured) return;
    // A textured draw with the default key is counted and goes no further, so it neither makes a
    // request nor trips the mipmap test below.
    if (allZero(state.texture)) {
        ++keylessDraws_;
        return;
    }
    // An empty failure_ means no failure so far, so the first context is the one kept. Collecting
    // goes on, and finish then returns the failure in place of the requests.
    if (state.maxLevel > 0 && !state.mipAddressesGiven && failure_.empty()) {
        failure_ = context + ": a draw that mipmaps with level addresses of its own";
    }
    std::uint8_t& levels = levels_[state.texture];
    // The map entry starts at 0, so draws of one key with levels 0, 3 and 1 end in one request
    // with level 3.
    levels = std::max(levels, state.maxLevel);
}

Outcome<TextureRequests> TextureRequestCollector::finish() const {
    if (!failure_.empty()) return Outcome<TextureRequests>::failure("texture requests: " + failure_);
    TextureRequests result;
    result.keylessDraws = keylessDraws_;
    result.requests.reserve(levels_.size());
    for (const auto& [key, levels] : levels_) result.requests.push_back(TextureRequest{key, levels});
    return result;
}

Outcome<TextureRequests> propsTextureRequests(std::span<const ModelPart> parts) {
    TextureRequestCollector collector;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (std::size_t k = 0; k < parts[i].draws.size(); ++k) {
            collector.add(parts[i].draws[k].state, "props part " + std::to_string(i) + " range " + std::to_string(k));
        }
    }
    return collector.finish();
}

Outcome<TextureKey> readRedrawTexture(FileSystem& files, const ReleaseRow& row, bool cinematic) {
    using Result = Outcome<TextureKey>;
    const std::uint32_t offset = cinematic ? row.cinematicRedrawCodeOffset : row.redrawCodeOffset;
    std::uint8_t bytes[24];
    auto read = readGameFileAt(files, row.bootFile, offset, bytes);
    if (!read.ok) return Result::wrap("the redraw texture", read);
    std::uint32_t w[6];
    for (int k = 0; k < 6; ++k) w[k] = le32(bytes + 4 * k);
    // The target register comes from the first instruction, and the other five must use the same
    // one. For register 2 the patterns are 0x3C02 (lui), 0x3442 (ori) and 0x00021438 (dsll by 16).
    // Register 0 is refused because on MIPS it always reads as zero and cannot build a value.
    const std::uint32_t r = (w[0] >> 16) & 31;
    const std::uint32_t lui = 0x3C00u | r;
    const std::uint32_t ori = 0x3400u | (r << 5) | r;
    const std::uint32_t dsll = (r << 16) | (r << 11) | 0x438u;
    const bool matches = r != 0 && (w[0] >> 16) == lui && (w[1] >> 16) == ori && w[2] == dsll && (w[3] >> 16) == ori &&
                         w[4] == dsll && (w[5] >> 16) == ori;
    if (!matches) {
        return Result::failure("the redraw texture: the instructions at the executable's offset are not the six that "
                               "build the register value");
    }
    // The two shifts by 16 move the lui immediate up to bits 48 to 63 and the first ori's to bits
    // 32 to 47; the last two ori immediates fill the lower half.
    const std::uint64_t value = (std::uint64_t{w[0] & 0xFFFF} << 48) | (std::uint64_t{w[1] & 0xFFFF} << 32) |
                                (std::uint64_t{w[3] & 0xFFFF} << 16) | (w[5] & 0xFFFF);
    gs::RegisterConverter converter;
    auto wrote = converter.write(0x06, value);
    if (!wrote.ok) return Result::wrap("the redraw texture", wrote);
    auto state = converter.drawState(0x10);
    if (!state.ok) return Result::wrap("the redraw texture", state);
    return state.value.texture;
}

} // namespace varnel::assets
