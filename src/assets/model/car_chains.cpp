/*
 * Flattens chains of transfer tags into plain GIF data and replays such data into an image memory.
 * readCarChain follows the tags of one chain and joins their blocks; readTextureBundle finds a
 * chain through the offset table at the head of an entry and passes it to readCarChain. The replay
 * half takes the finished bytes: replayNamedChains looks references up in sources that the caller
 * has filled, and replayChains runs the resulting spans in order. The spans only view those bytes,
 * so the sources must stay unchanged until the replay returns.
 */
#include "assets/model/car_chains.hpp"

#include "assets/game/executable.hpp"
#include "assets/gs/chain_interpreter.hpp"
#include "core/bytes.hpp"

#include <string>

namespace varnel::assets {

using core::Outcome;

namespace {

std::string hexLower(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

Outcome<std::vector<std::uint8_t>> readCarChain(std::span<const std::uint8_t> file, std::uint64_t start,
                                                std::uint64_t base, const ExecutableImage* executable) {
    using Result = Outcome<std::vector<std::uint8_t>>;
    const std::uint64_t size = file.size();
    core::ByteCursor view(file);
    std::uint64_t p = start;
    std::uint32_t count = 0;
    std::vector<std::uint8_t> out;
    auto failure = [&](std::uint64_t at, const char* cause) {
        return Result::failure("car chain, tag at file offset 0x" + hexLower(at) + ": " + cause);
    };
    for (;;) {
        // The first test keeps the subtraction from wrapping when p lies past the end.
        if (p > size || size - p < 16) return failure(p, "the chain ends before its closing tag");
        const std::uint32_t word = view.u32At(p);
        // The mask lets through only bits 28 to 30, the tag's id, and the low 16 bits, its length
        // in units of 16 bytes. 0x30000002 passes as id 3 with 2 units, so n is 32.
        if ((word & 0x8FFF0000u) != 0) return failure(p, "a transfer tag with flags or the interrupt bit");
        const std::uint64_t qwc = word & 0xFFFF;
        const std::uint64_t n = qwc * 16;
        const std::uint32_t id = (word >> 28) & 7;
        std::span<const std::uint8_t> block;
        std::uint64_t next = 0;
        if (id == 6) {
            if (qwc != 0) return failure(p, "a closing tag that carries data");
            return out;
        }
        if (id == 1) {
            if (p + 16 + n > size) return failure(p, "a block that runs past the end of the file");
            block = file.subspan(p + 16, n);
            next = p + 16 + n;
        } else if (id == 3) {
            // The executable is asked first and counts only if it holds the whole block; otherwise
            // the address is an offset from base in the file. A length of zero adds nothing, and
            // its address is not looked at. The block lies elsewhere, so the next tag follows this
            // one directly.
            const std::uint32_t address = view.u32At(p + 4);
            bool found = false;
            if (executable != nullptr && n > 0) {
                const auto held = executable->span(address, static_cast<std::uint32_t>(n));
                if (held.size() == n) {
                    block = held;
                    found = true;
                }
            }
            if (!found && qwc != 0) {
                if (base + address + n > size) return failure(p, "a block neither the executable nor the file holds");
                block = file.subspan(base + address, n);
            }
            next = p + 16;
        } else {
            return failure(p, "a tag that is neither \"cnt\", \"ref\" nor \"ret\"");
        }
        out.insert(out.end(), block.begin(), block.end());
        p = next;
        // The 4096th data tag fails even if a closing tag follows it, so a chain has at most 4095.
        // Many references may name the same block, so this limit also bounds the output.
        if (++count == kMaxChainDataTags) return failure(p, "the chain does not close");
    }
}

Outcome<std::vector<std::uint8_t>> readTextureBundle(std::span<const std::uint8_t> entry, std::uint64_t expected,
                                                     std::uint64_t index) {
    using Result = Outcome<std::vector<std::uint8_t>>;
    core::ByteCursor table(entry);
    const std::uint64_t count = table.u32At(0); // 0 when the entry is shorter than its count
    if (count != expected) {
        return Result::failure("a bundle of " + std::to_string(count) + " chains, not " + std::to_string(expected));
    }
    if (index >= expected) {
        return Result::failure("chain " + std::to_string(index) + " of a bundle of " + std::to_string(expected));
    }
    const std::uint64_t tableEnd = 4 + 4 * expected;
    if (entry.size() < tableEnd) return Result::failure("a bundle whose table runs past the end of the entry");
    const std::uint64_t offset = table.u32At(4 + 4 * index);
    // Offsets count from the start of the entry and may not point into the count or the table:
    // with 12 chains the lowest allowed is 4 + 48 = 52.
    if (offset < tableEnd || offset >= entry.size()) {
        return Result::failure("chain " + std::to_string(index) + " of a bundle starts at " + std::to_string(offset) +
                               ", outside the entry");
    }
    auto chain = readCarChain(entry, offset, 0, nullptr);
    if (!chain.ok) return Result::wrap("chain " + std::to_string(index) + " of a bundle", chain);
    return chain;
}

Outcome<core::Done> replayNamedChains(const CarChainSources& sources, std::span<const ChainRef> refs,
                                      gs::ImageMemory& memory) {
    using Result = Outcome<core::Done>;
    std::vector<std::span<const std::uint8_t>> spans;
    spans.reserve(refs.size());
    for (const ChainRef& ref : refs) {
        // Stays null for a source above 2 as well as for a number past the end of its list, so one
        // test covers both.
        const std::vector<std::uint8_t>* chain = nullptr;
        if (ref.source == 0 && ref.number < sources.bundleChains.size()) chain = &sources.bundleChains[ref.number];
        if (ref.source == 1 && ref.number < sources.sectionChains.size()) chain = &sources.sectionChains[ref.number];
        if (ref.source == 2 && ref.number < sources.partSetChains.size()) chain = &sources.partSetChains[ref.number];
        if (chain == nullptr) {
            return Result::failure("the car has no chain " + std::to_string(ref.number) + " of source " +
                                   std::to_string(ref.source));
        }
        spans.emplace_back(*chain);
    }
    return replayChains(spans, memory);
}

Outcome<core::Done> replayChains(std::span<const std::span<const std::uint8_t>> chains, gs::ImageMemory& memory) {
    using Result = Outcome<core::Done>;
    gs::ChainInterpreter interpreter(memory);
    for (std::size_t i = 0; i < chains.size(); ++i) {
        auto run = interpreter.run(chains[i]);
        // The number is the position in this call's list, not a ChainRef's number. The chains
        // before it have already run.
        if (!run.ok) return Result::wrap("chain " + std::to_string(i) + " of the context", run);
    }
    return core::Done{};
}

} // namespace varnel::assets
