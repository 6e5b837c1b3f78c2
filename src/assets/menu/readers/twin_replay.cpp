/*
 * Finds which sprites, strips, columns and fonts an upload chain supplies, by comparing two
 * replays over opposite fill bytes. replayTwice must run first on a fresh TwinMemory: it fills
 * both images and sets the written bits. noteSpriteRects collects the area needed for each TEX0,
 * and findSprites then decodes those areas, keeps cells that agree in both replays and cuts out
 * their pictures. Block bits give a cheap first test and the decoded comparison the final answer.
 * Decodes are cached in the TwinMemory by TEX0, so one instance belongs to one chain and one set
 * of rectangles.
 */
#include "assets/menu/readers/twin_replay.hpp"

#include "assets/game/file_view.hpp"
#include "assets/gs/chain_interpreter.hpp"
#include "assets/gs/gif_stream.hpp"

#include <algorithm>
#include <cstring>
#include <exception>

namespace varnel::assets {
namespace {

// The GS addresses textures in blocks of 256 bytes, so a written bit's index is in the same unit
// as TBP0.
constexpr std::uint64_t kBlockBytes = 256;

bool drawable(const TextureRecord& t) { return t.width > 0 && t.height > 0; }

// Narrows to 16 bits without checking; same() tests the range before it calls this.
TextureRecord rectOf(std::uint64_t tex0, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
    TextureRecord r;
    r.tex0 = tex0;
    r.x = static_cast<std::int16_t>(x);
    r.y = static_cast<std::int16_t>(y);
    r.width = static_cast<std::int16_t>(width);
    r.height = static_cast<std::int16_t>(height);
    return r;
}

// Whether the rectangle (within 16-bit texel coordinates) reads the same in both decodes.
bool same(const TwinDecode& d, std::uint64_t tex0, std::int64_t x, std::int64_t y, std::int64_t width,
          std::int64_t height) {
    // The far edges are tested too: x 32000 with width 1000 ends at 33000, beyond 32767, and is
    // refused even though each number fits on its own.
    if (x < INT16_MIN || y < INT16_MIN || x + width > INT16_MAX || y + height > INT16_MAX || width > INT16_MAX ||
        height > INT16_MAX)
        return false;
    return d.fromZero.sameAs(d.fromOnes, rectOf(tex0, x, y, width, height));
}

SpriteFind makeFind(FindKind kind, std::uint8_t table, std::uint64_t index, std::int32_t value, std::uint64_t tex0,
                    std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, const TwinDecode& d) {
    SpriteFind f;
    f.kind = kind;
    f.table = table;
    f.index = index;
    f.value = value;
    f.tex0 = tex0;
    f.x = static_cast<std::int32_t>(x);
    f.y = static_cast<std::int32_t>(y);
    f.width = static_cast<std::int32_t>(width);
    f.height = static_cast<std::int32_t>(height);
    // The crop may cover more than the cells that agreed, as with a font grid with some glyphs
    // absent; those parts show the zero replay's decode.
    f.picture = cropRead(d.fromZero, f.x, f.y, f.width, f.height);
    return f;
}

// The decode of a plain cell that was written and reads the same in both, or null.
const TwinDecode* cellDecode(TwinMemory& twin, const gs::RegisterRects& rects, const TextureRecord& t) {
    // The block test comes before the decode, so textures in untouched memory cost no decoding.
    // The returned pointer refers into twin.decodes, whose map nodes stay put as further textures
    // are added.
    if (!drawable(t) || !twin.wasWritten(t.tex0)) return nullptr;
    const TwinDecode* d = twin.decode(rects, t.tex0);
    if (d == nullptr || !same(*d, t.tex0, t.x, t.y, t.width, t.height)) return nullptr;
    return d;
}

void plainCells(TwinMemory& twin, const gs::RegisterRects& rects, std::span<const MenuSprite> sprites,
                std::uint8_t table, std::vector<SpriteFind>& out) {
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const TextureRecord& t = sprites[i].texture;
        if (const TwinDecode* d = cellDecode(twin, rects, t))
            out.push_back(makeFind(FindKind::cell, table, i, 0, t.tex0, t.x, t.y, t.width, t.height, *d));
    }
}

std::uint32_t fontRows(std::int32_t columns) {
    // 96 glyphs divided by the columns, rounded up: 10 columns give 105 / 10 = 10 rows, 16 give
    // 111 / 16 = 6. Columns must be positive, and the sum is 64-bit so that a huge count cannot
    // overflow.
    return static_cast<std::uint32_t>((static_cast<std::int64_t>(columns) + 95) / columns);
}

} // namespace

std::unique_ptr<TwinMemory> makeTwinMemory() { return std::make_unique<TwinMemory>(); }

void markWrittenBlocks(TwinMemory& twin) {
    const std::span<const std::uint8_t> a = twin.zeroImage.bytes(), b = twin.onesImage.bytes();
    const std::size_t blocks = a.size() / kBlockBytes;
    // Rounded up to whole words: block 70 is bit 6 of word 2.
    twin.writtenBits.assign((blocks + 31) / 32, 0);
    twin.bitCount = blocks;
    // A byte equal in both images: compared eight at a time, a zero byte of
    // the exclusive-or marking it.
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::uint8_t* pa = a.data() + block * kBlockBytes;
        const std::uint8_t* pb = b.data() + block * kBlockBytes;
        bool written = false;
        // One written byte is enough to mark the block, so the scan stops there. A set bit
        // therefore says nothing about the block's other bytes.
        for (std::size_t k = 0; k < kBlockBytes && !written; k += 8) {
            std::uint64_t x = 0, y = 0;
            std::memcpy(&x, pa + k, 8);
            std::memcpy(&y, pb + k, 8);
            const std::uint64_t v = x ^ y;
            // Some byte of v is zero.
            written = ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
        }
        if (written) twin.writtenBits[block / 32] |= 1u << (block % 32);
    }
}

core::Outcome<core::Done> replayTwice(std::span<const std::uint8_t> chain, TwinMemory& twin) {
    auto gif = gs::parseDmaChain(chain, true);
    if (!gif.ok) return core::Outcome<core::Done>::passOn(gif);
    for (gs::ImageMemory* image : {&twin.zeroImage, &twin.onesImage}) {
        // Each image gets its own interpreter, so no register state left by the first run can
        // influence the second; the two images may differ only through their fill.
        gs::ChainInterpreter interpreter(*image);
        auto ran = interpreter.run(gif.value);
        if (!ran.ok) return ran;
    }
    // Reached only when both runs succeed. After a failure a fresh twin still has bitCount 0, and
    // wasWritten answers false for every texture.
    markWrittenBlocks(twin);
    return core::Done{};
}

bool TwinMemory::wasWritten(std::uint64_t tex0) const {
    if (bitCount == 0) return false;
    const gs::Tex0 t = gs::decodeTex0(tex0);
    const std::uint64_t width = std::max<std::uint64_t>(std::uint64_t{t.TBW} * 64, std::uint64_t{1} << t.TW);
    // Counts 64 texels to a block, the density of 32-bit texels. Smaller texels need fewer blocks,
    // so the search errs on the wide side. A 256 by 256 texture looks at 65536 / 64 + 1 = 1025
    // blocks.
    const std::uint64_t blocks = (width * (std::uint64_t{1} << t.TH)) / 64 + 1;
    const std::uint64_t look = std::min(blocks, bitCount);
    for (std::uint64_t i = 0; i < look; ++i) {
        // Textures running past the end of memory wrap to its start; capping the look at bitCount
        // keeps a block from being tested twice.
        const std::uint64_t block = (t.TBP0 + i) % bitCount;
        if ((writtenBits[block / 32] >> (block % 32)) & 1u) return true;
    }
    return false;
}

const TwinDecode* TwinMemory::decode(const gs::RegisterRects& rects, std::uint64_t tex0) {
    const auto found = decodes.find(tex0);
    if (found != decodes.end()) return found->second.good ? &found->second : nullptr;
    // The entry is created before decoding with good false, so a texture that fails is remembered
    // and not tried again. The key is TEX0 alone: later calls get the first decode whatever
    // rectangles they pass.
    TwinDecode& d = decodes[tex0];
    const gs::Tex0 t = gs::decodeTex0(tex0);
    const gs::TexelRect rect = rects.of(tex0);
    auto zero = gs::decodeTexels(zeroImage, t, gs::TextureArea{}, rect);
    if (!zero.ok) return nullptr;
    auto ones = gs::decodeTexels(onesImage, t, gs::TextureArea{}, rect);
    if (!ones.ok) return nullptr;
    d.good = true;
    d.fromZero = std::move(zero.value);
    d.fromOnes = std::move(ones.value);
    return &d;
}

// Must cover every cell findSprites may compare, because decode hands the decoder the rectangle
// held for the TEX0. A strip, column or font added to the search therefore has to be noted here as
// well.
gs::RegisterRects noteSpriteRects(const SpriteSearch& search) {
    gs::RegisterRects rects;
    for (std::size_t i = 0; i < search.table.size(); ++i) {
        const TextureRecord& t = search.table[i].texture;
        if (!drawable(t)) continue;
        std::int64_t width = t.width;
        // The sprite describes only the first cell: 5 cells of width 64 need 320 texels.
        if (i == search.stripSprite && search.stripCells > 1) width *= search.stripCells;
        rects.note(t.tex0, t.x, t.y, width, t.height);
    }
    for (auto list : {search.raceSide, search.extra}) {
        for (const MenuSprite& s : list) {
            if (drawable(s.texture))
                rects.note(s.texture.tex0, s.texture.x, s.texture.y, s.texture.width, s.texture.height);
        }
    }
    for (const ColumnStrip& c : search.columns) {
        if (c.cells == 0 || c.sprite >= search.table.size()) continue;
        const TextureRecord& t = search.table[c.sprite].texture;
        if (drawable(t)) rects.note(t.tex0, t.x, t.y, t.width, std::int64_t{c.cells} * t.height);
    }
    for (const MenuFont& f : search.fonts) {
        const HudFont& h = f.font;
        if (h.columns <= 0) continue; // fonts without cells are refused when read
        rects.note(h.tex0, h.gridX, h.gridY, std::int64_t{h.columns} * h.cellWidth,
                   std::int64_t{fontRows(h.columns)} * h.cellHeight);
    }
    return rects;
}

std::vector<SpriteFind> findSprites(TwinMemory& twin, const gs::RegisterRects& rects, const SpriteSearch& search) {
    std::vector<SpriteFind> out;
    for (std::size_t i = 0; i < search.table.size(); ++i) {
        const TextureRecord& t = search.table[i].texture;
        const TwinDecode* d = cellDecode(twin, rects, t);
        if (d == nullptr) continue;
        if (i == search.stripSprite && search.stripCells > 1) {
            bool broken = false, dropped = false;
            // Agreeing cells must form an unbroken run from cell 0, which cellDecode has already
            // checked. Yes, yes, no, no is kept; yes, no, yes is dropped, and then the sprite is
            // not reported as a plain cell either.
            for (std::uint32_t k = 1; k < search.stripCells && !dropped; ++k) {
                const bool good = same(*d, t.tex0, t.x + std::int64_t{k} * t.width, t.y, t.width, t.height);
                if (!good)
                    broken = true;
                else if (broken)
                    dropped = true;
            }
            if (dropped) continue;
            // The find spans the full strip even when its last cells did not agree.
            const std::int64_t width = std::int64_t{search.stripCells} * t.width;
            out.push_back(makeFind(FindKind::strip, 0, i, static_cast<std::int32_t>(width), t.tex0, t.x, t.y, width,
                                   t.height, *d));
            continue;
        }
        out.push_back(makeFind(FindKind::cell, 0, i, 0, t.tex0, t.x, t.y, t.width, t.height, *d));
    }
    for (const ColumnStrip& c : search.columns) {
        if (c.cells == 0 || c.sprite >= search.table.size()) continue;
        const TextureRecord& t = search.table[c.sprite].texture;
        if (!drawable(t) || !twin.wasWritten(t.tex0)) continue;
        const TwinDecode* d = twin.decode(rects, t.tex0);
        if (d == nullptr) continue;
        std::uint32_t n = 0;
        // Counts agreeing cells from the top and stops at the first that differs or passes the
        // decode's bottom. From y 0, 5 cells of height 32 in a picture 128 high give n = 4 and a
        // find 128 high.
        for (; n < c.cells; ++n) {
            const std::int64_t y = t.y + std::int64_t{n} * t.height;
            if (y + t.height > std::int64_t{d->fromZero.fullHeight}) break;
            if (!same(*d, t.tex0, t.x, y, t.width, t.height)) break;
        }
        if (n >= 1)
            out.push_back(makeFind(FindKind::column, 0, c.sprite, static_cast<std::int32_t>(n), t.tex0, t.x, t.y,
                                   t.width, std::int64_t{n} * t.height, *d));
    }
    plainCells(twin, rects, search.raceSide, 1, out);
    plainCells(twin, rects, search.extra, 2, out);
    for (std::size_t i = 0; i < search.fonts.size(); ++i) {
        const HudFont& h = search.fonts[i].font;
        if (h.columns <= 0 || h.cellWidth <= 0 || h.cellHeight <= 0 || !twin.wasWritten(h.tex0)) continue;
        const TwinDecode* d = twin.decode(rects, h.tex0);
        if (d == nullptr) continue;
        std::int32_t count = 0;
        // Glyph 37 in a 16-column grid is column 5 of row 2. Glyphs are judged separately and one
        // agreeing cell reports the font, with the number of agreeing cells as its value.
        for (std::int64_t g = 0; g < 96; ++g) {
            const std::int64_t x = h.gridX + std::int64_t{h.cellWidth} * (g % h.columns);
            const std::int64_t y = h.gridY + std::int64_t{h.cellHeight} * (g / h.columns);
            if (same(*d, h.tex0, x, y, h.cellWidth, h.cellHeight)) ++count;
        }
        if (count > 0)
            out.push_back(makeFind(FindKind::font, 0, i, count, h.tex0, h.gridX, h.gridY,
                                   std::int64_t{h.columns} * h.cellWidth,
                                   std::int64_t{fontRows(h.columns)} * h.cellHeight, *d));
    }
    return out;
}

void replayChainSource(std::span<const std::uint8_t> chain, const gs::RegisterRects& rects, const SpriteSearch& search,
                       std::vector<SpriteFind>& finds, std::string& error) {
    auto twin = makeTwinMemory();
    auto replayed = replayTwice(chain, *twin);
    if (!replayed.ok) {
        // On failure finds is left as it was, and only the error text tells the caller.
        error = std::move(replayed.error);
        return;
    }
    finds = findSprites(*twin, rects, search);
}

void replayPlateJob(PlateJob& job) {
    try {
        std::span<const std::uint8_t> chain = job.bytes;
        // A negative section means the bytes are the chain itself; otherwise the chain is that
        // section of the pack.
        if (job.section >= 0) {
            auto section = packSection(chain, static_cast<std::uint32_t>(job.section));
            if (!section.ok) {
                // A section that cannot be taken, like a failed replay below, ends the job with no
                // finds and no error text; job.error is filled only by an exception.
                job.bytes = {};
                return;
            }
            chain = section.value;
        }
        auto twin = makeTwinMemory();
        const bool replayed = replayTwice(chain, *twin).ok;
        // The bytes are dropped before the decoding to lower peak memory. chain may view them, so
        // it must not be used from here on.
        job.bytes.clear();
        job.bytes.shrink_to_fit();
        if (!replayed) return;
        MenuSprite sprite;
        sprite.texture = job.texture;
        SpriteSearch search;
        // The span refers to the local sprite, which has to outlive search.
        search.table = std::span<const MenuSprite>(&sprite, 1);
        const gs::RegisterRects rects = noteSpriteRects(search);
        const TextureRecord& t = job.texture;
        if (const TwinDecode* d = cellDecode(*twin, rects, t))
            job.finds.push_back(makeFind(FindKind::cell, 3, 0, 0, t.tex0, t.x, t.y, t.width, t.height, *d));
    } catch (const std::exception& e) {
        job.error = e.what();
    }
}

} // namespace varnel::assets
