#include "audio/dj_package.hpp"

#include "core/bytes.hpp"
#include "core/text.hpp"

#include <array>
#include <string>

namespace varnel::audio {

core::Outcome<std::vector<DjClip>> parseDjHead(std::span<const std::uint8_t> head, std::uint64_t entrySize) {
    using Result = core::Outcome<std::vector<DjClip>>;
    if (head.size() < kDjHeadBytes)
        return Result::failure(core::formatText("the DJ package's head is %zu bytes, not 288", head.size()));
    std::vector<DjClip> clips;
    clips.reserve(kDjClips);
    for (std::uint32_t i = 0; i < kDjClips; ++i) {
        const std::uint32_t s = core::loadLe32(head.data() + 4 + 4 * i);
        const std::uint32_t e = core::loadLe32(head.data() + 8 + 4 * i);
        const std::string name = core::formatText("the DJ package's clip %u", i);
        if (e <= s) return Result::failure(name + " ends before it starts");
        if (e > entrySize) return Result::failure(name + " ends past the entry");
        if (((e - s) & 0xFF) != 0) return Result::failure(name + " is not whole runs of 0x100 bytes");
        clips.push_back({s, e - s});
    }
    return clips;
}

core::Outcome<DjPackage> readDjPackage(const assets::ExecutableImage& image, const assets::Archive& archive) {
    using Result = core::Outcome<DjPackage>;
    assets::ExeCursor cursor(image);
    const std::uint32_t entry = cursor.readUnsigned(kDjPackageWordAddress, 4);
    const auto read = cursor.outcome();
    if (!read.ok) return Result::wrap("the DJ package's entry", read);
    const std::string prefix = core::formatText("the DJ package (entry %u)", entry);
    const auto found = archive.entry(entry);
    if (!found.ok) return Result::wrap(prefix, found);
    if (found.value.storedSize != found.value.unpackedSize)
        return Result::failure(prefix + ": the entry is compressed");
    if (found.value.storedSize < kDjHeadBytes) return Result::failure(prefix + ": the entry is shorter than its head");
    std::array<std::uint8_t, kDjHeadBytes> head{};
    const auto bytes = archive.readRange(entry, 0, head);
    if (!bytes.ok) return Result::wrap(prefix, bytes);
    auto clips = parseDjHead(head, found.value.storedSize);
    if (!clips.ok) return Result::wrap(prefix, clips);
    return DjPackage{entry, std::move(clips.value)};
}

} // namespace varnel::audio
