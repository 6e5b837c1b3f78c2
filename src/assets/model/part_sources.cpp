/*
 * Decodes a part by walking its chunks and the blocks inside them. State blocks change a register
 * converter that lives as long as the reader, and a vertex block takes its draw state from
 * whatever the converter holds at that moment, so blocks must be read in file order. Vertices,
 * indices and draws pile up in one ModelPart, which run hands over at the end. Any block that
 * fails ends the whole part with the offset in the message.
 */
#include "assets/model/part_sources.hpp"

#include "assets/gs/vif_stream.hpp"
#include "core/bytes.hpp"
#include "core/text.hpp"

namespace varnel::assets {

using core::Outcome;

namespace {

// Where a vertex type keeps its attributes. The position is not listed because it fills the first
// six bytes in every type.
struct Layout {
    std::uint32_t stride;
    int normal; // byte offsets in the vertex; -1: none
    int colour;
    int alpha;
    int uv;
};

// Type 0 and types above 16 are dealt with before this is called, so the default case covers 10 to
// 16 only.
Layout layoutOf(std::uint32_t type) {
    switch (type) {
        case 1:
            return {10, -1, 6, -1, -1};
        case 2:
            return {16, 6, 12, -1, -1};
        case 3:
            return {14, -1, 6, -1, 10};
        case 4:
        case 6:
        case 8:
        case 9:
            return {16, 6, -1, -1, 12};
        case 5:
        case 7:
            return {18, 6, -1, 16, 12};
        default:
            return {10, -1, -1, -1, 6}; // 10 to 16
    }
}

// Good for one run, since run moves the finished part out of the reader.
class PartSourceReader {
public:
    PartSourceReader(const FileView& view, std::uint64_t start) : view_(view.fresh()), start_(start) {}

    Outcome<ModelPart> run() {
        using Result = Outcome<ModelPart>;
        std::uint64_t p = start_;
        std::uint32_t chunks = 0;
        const std::uint64_t size = view_.bytes.size();
        for (;;) {
            // Fewer than 16 bytes left in the file ends the part just as a chunk of length zero
            // does.
            if (p + 16 > size) break;
            // The chunk's length, in units of 16 bytes, sits inside the header of its first block,
            // which is why the block walk starts at p and not after a chunk header.
            const std::uint64_t length = view_.readUnsigned(p + 14, 1);
            if (view_.failed()) return Result::failure(std::move(view_.error));
            if (length == 0) break;
            if (chunks == 1024) {
                return Result::failure(
                    partSourceFailure("more than 1024 chunks without the chunk of size zero that ends a part", p));
            }
            const std::uint64_t end = p + 16 * length;
            if (end > size) return Result::failure(partSourceFailure("a chunk that runs past the file", p));
            std::uint64_t b = p;
            // A block takes up at least 16 bytes, so this walk moves forward on each turn.
            while (b + 16 <= end) {
                bool last = false;
                std::uint64_t blockSize = 0;
                if (auto block = readBlock(b, end, blockSize, last); !block.ok) return Result::passOn(block);
                b += blockSize;
                if (last) break;
            }
            ++chunks;
            // The next chunk starts where the length says, even if the last block ended earlier.
            // The closing zero chunk is not counted in the part's length.
            p = end;
        }
        part_.chunkCount = chunks;
        part_.length = p - start_;
        // A default for parts read on their own; readPartSet overwrites it.
        part_.environment = 0x80;
        return std::move(part_);
    }

private:
    Outcome<core::Done> readBlock(std::uint64_t b, std::uint64_t end, std::uint64_t& blockSize, bool& last) {
        using Result = Outcome<core::Done>;
        const std::uint64_t tag = view_.readUnsigned(b, 8);
        const auto type = static_cast<std::uint32_t>(view_.readUnsigned(b + 15, 1));
        if (view_.failed()) return Result::failure(std::move(view_.error));
        if (type > 16) return Result::failure(partSourceFailure("a block of a type above 16", b));
        const std::uint64_t n = tag & 0x7FFF;
        // Bits 0 to 14 of the tag hold the count and bit 15 marks the chunk's last block.
        last = (tag >> 15) & 1;
        if (type == 0) {
            // The tag itself is one unit of 16 bytes, so a count of 3 gives 64 bytes.
            const std::uint64_t size = (n + 1) * 16;
            if (b + size > end) return Result::failure(partSourceFailure("a state block that runs past its chunk", b));
            auto applied = gs::applyGifPacket(view_.bytes.subspan(b, size), converter_);
            if (!applied.ok) return Result::failure(partSourceFailure(applied.error, b));
            blockSize = size;
            return core::Done{};
        }
        const Layout layout = layoutOf(type);
        const std::uint64_t size = 16 + n * layout.stride;
        if (b + size > end) return Result::failure(partSourceFailure("a vertex block that runs past its chunk", b));
        // Vertex data is padded to 16 bytes: five vertices of type 5 take 16 + 90 = 106 bytes, and
        // the next block starts at 112. The rounded size cannot pass the chunk's end, because b
        // and end both lie a multiple of 16 from the chunk's start.
        blockSize = (size + 15) & ~std::uint64_t{15};
        if (((tag >> 46) & 1) == 0) {
            return Result::failure(partSourceFailure("a vertex block whose tag carries no primitive", b));
        }
        const auto prim = static_cast<std::uint32_t>((tag >> 47) & 0x7FF);
        if (gs::decodePrim(prim).type != 4) {
            return Result::failure(partSourceFailure("a vertex block that is not a triangle strip", b));
        }
        auto state = converter_.drawState(prim);
        if (!state.ok) return Result::failure(partSourceFailure(state.error, b));
        // Indices count from the start of the part, not of the block, so the block's first vertex
        // number has to be noted before its vertices are added.
        const auto base = static_cast<std::uint32_t>(part_.vertices.size());
        const auto first = static_cast<std::uint32_t>(part_.indices.size());
        core::ByteCursor data(view_.bytes.subspan(b + 16, n * layout.stride));
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint64_t v = k * layout.stride;
            auto s16 = [&](std::uint64_t at) { return static_cast<float>(data.i16At(v + at)); };
            auto u8 = [&](std::uint64_t at) { return static_cast<float>(data.u8At(v + at)); };
            PartVertex vertex;
            // Fixed point with four fraction bits: a raw 40 becomes 2.5. Normals and texture
            // coordinates have twelve, so 4096 becomes 1.0.
            for (int c = 0; c < 3; ++c) vertex.position[c] = s16(2 * c) / 16.0f;
            if (layout.normal >= 0) {
                for (int c = 0; c < 3; ++c) vertex.normal[c] = s16(layout.normal + 2 * c) / 4096.0f;
            }
            if (layout.colour >= 0) {
                // 128 is full strength, so a byte of 255 gives about 1.99 and the result is not
                // limited to 1.
                for (int c = 0; c < 4; ++c) vertex.colour[c] = u8(layout.colour + c) / 128.0f;
            }
            // Types 5 and 7 carry alpha alone, and their red, green and blue stay at the default
            // 1.
            if (layout.alpha >= 0) vertex.colour[3] = u8(layout.alpha) / 128.0f;
            if (layout.uv >= 0) {
                for (int c = 0; c < 2; ++c) vertex.uv[c] = s16(layout.uv + 2 * c) / 4096.0f;
            }
            part_.vertices.push_back(vertex);
        }
        if (data.failed()) return Result::failure(partSourceFailure(data.error(), b));
        if (n >= 3) {
            // With base 10 and five vertices this gives (10, 11, 12), (11, 12, 13) and (12, 13,
            // 14). The order is the strip's own, so every second triangle winds the other way.
            for (std::uint32_t k = 0; k + 2 < n; ++k) {
                part_.indices.push_back(base + k);
                part_.indices.push_back(base + k + 1);
                part_.indices.push_back(base + k + 2);
            }
        }
        // A block of fewer than three vertices still gets its draw, with an index count of 0.
        part_.draws.push_back(PartDraw{first, static_cast<std::uint32_t>(part_.indices.size()) - first, state.value,
                                       static_cast<std::uint8_t>(type)});
        return core::Done{};
    }

    FileView view_;
    std::uint64_t start_;
    gs::RegisterConverter converter_;
    ModelPart part_;
};

} // namespace

std::string partSourceFailure(const std::string& text, std::uint64_t offset) {
    return "part source: " + text + core::formatText(" at offset 0x%zX", static_cast<std::size_t>(offset));
}

// A new reader for each call means that no register state carries over from one part to the next.
Outcome<ModelPart> readPartSource(const FileView& view, std::uint64_t offset) {
    PartSourceReader reader(view, offset);
    return reader.run();
}

} // namespace varnel::assets
