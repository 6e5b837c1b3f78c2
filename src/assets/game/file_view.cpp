#include "assets/game/file_view.hpp"

#include "core/bytes.hpp"

#include <bit>
#include <cstdio>

namespace varnel::assets {

using core::Outcome;

std::span<const std::uint8_t> FileView::range(std::uint64_t offset, std::uint64_t length) {
    if (failed()) return {};
    const std::uint64_t size = bytes.size();
    if (offset > size || length > size - offset) {
        char text[96];
        std::snprintf(text, sizeof text, "range of %zu bytes at offset 0x%zX is outside the file (%zu bytes)",
                      static_cast<std::size_t>(length), static_cast<std::size_t>(offset),
                      static_cast<std::size_t>(size));
        fail(text);
        return {};
    }
    return bytes.subspan(offset, length);
}

std::uint64_t FileView::readUnsigned(std::uint64_t offset, std::uint64_t count) {
    if (failed()) return 0;
    const std::uint64_t size = bytes.size();
    if (offset > size || count > size - offset || count > 8) {
        char text[96];
        std::snprintf(text, sizeof text, "read of %zu bytes at offset 0x%zX is outside the file (%zu bytes)",
                      static_cast<std::size_t>(count), static_cast<std::size_t>(offset),
                      static_cast<std::size_t>(size));
        fail(text);
        return 0;
    }
    return core::loadLeN(bytes.data() + offset, count);
}

float FileView::readFloat(std::uint64_t offset) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(readUnsigned(offset, 4)));
}

std::uint64_t FileView::readPointer(std::uint64_t offset, std::uint64_t origin) {
    const auto pointer = static_cast<std::uint32_t>(readUnsigned(offset, 4));
    if (failed()) return 0;
    bool inside = true;
    std::uint64_t target = 0;
    if (pointerMode != 0) {
        if (pointer < pointerBase)
            inside = false;
        else
            target = pointer - pointerBase;
    } else {
        target = origin + pointer;
        if (target < origin) inside = false; // wrapped
    }
    if (inside && target < bytes.size()) return target;
    char text[112];
    std::snprintf(text, sizeof text, "pointer 0x%X at offset 0x%zX (relative to 0x%zX) names a place outside the file",
                  pointer, static_cast<std::size_t>(offset), static_cast<std::size_t>(origin));
    fail(text);
    return 0;
}

void FileView::fail(std::string text) {
    if (error.empty()) error = std::move(text);
}

Outcome<std::uint32_t> packCount(std::span<const std::uint8_t> pack) {
    if (pack.size() < 4) return Outcome<std::uint32_t>::failure("a pack shorter than its count");
    return core::loadLe32(pack.data());
}

Outcome<std::span<const std::uint8_t>> packSection(std::span<const std::uint8_t> pack, std::uint32_t index) {
    using Result = Outcome<std::span<const std::uint8_t>>;
    if (pack.size() < 4) return Result::failure("a pack shorter than its count");
    core::ByteCursor table(pack);
    const std::uint32_t count = table.u32();
    const std::string context = "section " + std::to_string(index) + " of a pack of " + std::to_string(count);
    if (index >= count) return Result::failure(context + ": past the count");
    if (std::uint64_t{count} * 4 + 4 > pack.size())
        return Result::failure(context + ": the offset table runs past the pack");
    std::uint32_t previous = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = table.u32();
        if (offset < previous || offset > pack.size()) {
            return Result::failure(context + ": the offsets fall or lie past the pack");
        }
        previous = offset;
    }
    const std::uint32_t start = table.u32At(4 + 4 * std::size_t{index});
    const std::uint64_t end = index + 1 < count ? table.u32At(8 + 4 * std::size_t{index}) : pack.size();
    return pack.subspan(start, end - start);
}

} // namespace varnel::assets
