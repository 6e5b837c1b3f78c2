/*
 * Walks a table of part pointers and decodes the part behind each with readPartSource, stopping at
 * the first failure and naming the part in the message.
 */
#include "assets/model/part_sets.hpp"

#include "assets/model/part_sources.hpp"
#include "core/text.hpp"

namespace varnel::assets {

using core::Outcome;

Outcome<PartSet> readPartSet(const FileView& view, std::uint64_t offset) {
    using Result = Outcome<PartSet>;
    FileView local = view.fresh();
    const std::uint64_t n = local.readUnsigned(offset, 4);
    if (local.failed()) return Result::failure(std::move(local.error));
    // The limit is tested before the count is used to reserve memory or to step through the table.
    if (n == 0 || n > 128) {
        return Result::failure(core::formatText("a part set of %zu parts at offset 0x%zX", static_cast<std::size_t>(n),
                                                static_cast<std::size_t>(offset)));
    }
    PartSet set;
    set.parts.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::string label = "part " + std::to_string(i);
        // Entries are 8 bytes, a pointer and then a word, after the 4-byte count. Part 2 has its
        // pointer at offset + 20 and its word at offset + 24.
        const std::uint64_t source = local.readPointer(offset + 4 + 8 * i, offset);
        if (local.failed()) return Result::failure(label + ": " + local.error);
        const auto word = static_cast<std::uint32_t>(local.readUnsigned(offset + 8 + 8 * i, 4));
        if (local.failed()) return Result::failure(label + "'s word: " + local.error);
        auto part = readPartSource(view, source);
        if (!part.ok) return Result::failure(label + ": " + part.error);
        // The word's top byte replaces the 0x80 that readPartSource put there.
        part.value.environment = static_cast<std::uint8_t>(word >> 24);
        set.parts.push_back(std::move(part.value));
    }
    return set;
}

} // namespace varnel::assets
