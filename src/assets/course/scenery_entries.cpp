/*
 * Checks the table of a scenery pack, cuts the pack into entries and decodes skeletons and
 * animation tracks from them. readSceneryPackEntries comes first; the readers then fetch entries
 * by index, a skeleton and an animation each taking two neighbouring entries. The decoders check
 * an entry's length against the counts in its header before they read the data behind it, and
 * failure messages name the entry.
 */
#include "assets/course/scenery_entries.hpp"

#include "core/bytes.hpp"

#include <cmath>

namespace varnel::assets {

using core::Outcome;

namespace {

using Bytes = std::span<const std::uint8_t>;

// The count 16-bit values from the cursor's place; the caller has checked the
// bytes hold them.
std::vector<std::int16_t> values(core::ByteCursor& c, std::uint64_t count) {
    std::vector<std::int16_t> out(count);
    for (auto& value : out) value = c.i16();
    return out;
}

} // namespace

std::string sceneryPackMessage(const std::string& cause, std::uint32_t entry) {
    return "scenery pack: " + cause + " (entry " + std::to_string(entry) + ")";
}

// The table is a 32-bit count and one 32-bit start per entry, with the low two bits masked off. A
// start equal to the length passes and gives an empty entry. The starts need not ascend, and this
// check is what lets entry() subtract without going below zero.
Outcome<SceneryPackEntries> readSceneryPackEntries(Bytes pack) {
    using Result = Outcome<SceneryPackEntries>;
    const std::uint64_t length = pack.size();
    if (length < 4) return Result::failure("scenery pack: a pack shorter than its table");
    core::ByteCursor table(pack);
    const std::uint32_t n = table.u32();
    if (4 + 4 * std::uint64_t{n} > length) return Result::failure("scenery pack: a pack shorter than its table");
    for (std::uint32_t i = 0; i < n; ++i) {
        if ((table.u32() & ~3u) > length) {
            return Result::failure("scenery pack: entry " + std::to_string(i) + " starts past the pack");
        }
    }
    return SceneryPackEntries{pack, n};
}

// The table has no lengths, so an entry runs to the nearest start above its own, or to the end of
// the pack. With starts 16, 64 and 40 in a pack of 100 bytes, entry 0 is 16 to 40, entry 2 is 40
// to 64 and entry 1 is 64 to 100. Entries with equal starts get the same bytes.
Outcome<Bytes> SceneryPackEntries::entry(std::uint32_t index) const {
    if (index >= count) {
        return Outcome<Bytes>::failure("scenery pack: entry " + std::to_string(index) + ", and the pack holds " +
                                       std::to_string(count));
    }
    core::ByteCursor table(bytes);
    auto startOf = [&](std::uint32_t i) { return table.u32At(4 + 4 * std::size_t{i}) & ~3u; };
    const std::uint32_t s = startOf(index);
    auto e = static_cast<std::uint32_t>(bytes.size());
    for (std::uint32_t j = 0; j < count; ++j) {
        const std::uint32_t t = startOf(j);
        if (s < t && t < e) e = t;
    }
    return bytes.subspan(s, e - s);
}

// Entry a holds the count, then from byte 8 a 16-bit parent per bone, then a 16-bit flag per bone;
// entry a + 1 holds four floats per bone after 16 bytes that are skipped. For 3 bones the parents
// are at 8, the flags at 14, the hierarchy needs 20 bytes and the rest pose 64.
Outcome<std::vector<SceneryBone>> readSkeleton(const SceneryPackEntries& entries, std::uint32_t a) {
    using Result = Outcome<std::vector<SceneryBone>>;
    auto hierarchy = entries.entry(a);
    if (!hierarchy.ok) return Result::passOn(hierarchy);
    auto rest = entries.entry(a + 1);
    if (!rest.ok) return Result::passOn(rest);
    const Bytes h = hierarchy.value;
    const Bytes r = rest.value;
    core::ByteCursor hc(h);
    core::ByteCursor rc(r);
    const std::uint32_t n = hc.u16At(0); // 0 when the entry is shorter than its count
    if (n == 0 || n > 8) {
        return Result::failure(sceneryPackMessage("a skeleton of no bones, or of more than the pool holds", a));
    }
    if (h.size() < 8 + 4 * std::size_t{n})
        return Result::failure(sceneryPackMessage("a hierarchy too short for its bones", a));
    if (r.size() < 16 * (std::size_t{n} + 1)) {
        return Result::failure(sceneryPackMessage("a rest pose too short for its bones", a + 1));
    }
    std::vector<SceneryBone> bones(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::int16_t parent = hc.i16At(8 + 2 * k);
        const std::uint16_t flag = hc.u16At(8 + 2 * n + 2 * k);
        // Parents come before their children, so one pass in index order can finish each parent
        // first. Bone 0 can only have -1, and other bones may have it too.
        if (parent < -1 || (parent >= 0 && static_cast<std::uint32_t>(parent) >= k)) {
            return Result::failure(sceneryPackMessage("a bone whose parent is neither -1 nor a lower index", a));
        }
        bones[k].parent = parent;
        bones[k].translated = flag != 0;
        for (std::size_t c = 0; c < 4; ++c) {
            const float value = rc.f32At(16 * (k + 1) + 4 * c);
            if (!std::isfinite(value)) {
                return Result::failure(sceneryPackMessage("a rest pose with a float that is not finite", a + 1));
            }
            bones[k].rest[c] = value;
        }
    }
    return bones;
}

Outcome<RotationTrack> decodeRotationTrack(Bytes bytes, std::uint32_t entry) {
    using Result = Outcome<RotationTrack>;
    if (bytes.size() < 4) return Result::failure(sceneryPackMessage("a rotation track shorter than its header", entry));
    core::ByteCursor c(bytes);
    RotationTrack track;
    track.channels = c.u16();
    track.frames = c.u16();
    if (track.frames == 0) return Result::failure(sceneryPackMessage("a rotation track of no frames", entry));
    // Counted in 64 bits, as 3 times two 16-bit factors can exceed 32. 2 channels of 10 frames are
    // 60 values, so the entry needs 8 + 120 bytes; the length check also bounds what values()
    // allocates.
    const std::uint64_t count = 3 * std::uint64_t{track.channels} * track.frames;
    if (bytes.size() < 8 + 2 * count) {
        return Result::failure(sceneryPackMessage("a rotation track too short for its frames", entry));
    }
    c.seek(8);
    track.values = values(c, count);
    return track;
}

Outcome<TranslationTrack> decodeTranslationTrack(Bytes bytes, std::uint32_t entry) {
    using Result = Outcome<TranslationTrack>;
    if (bytes.size() < 32) {
        return Result::failure(sceneryPackMessage("a translation track shorter than its header", entry));
    }
    core::ByteCursor c(bytes);
    TranslationTrack track;
    track.channels = c.u16();
    track.frames = c.u16();
    if (track.frames == 0) return Result::failure(sceneryPackMessage("a translation track of no frames", entry));
    const std::uint64_t count = 3 * std::uint64_t{track.channels} * track.frames;
    if (bytes.size() < 32 + 2 * count) {
        return Result::failure(sceneryPackMessage("a translation track too short for its frames", entry));
    }
    // Skips bytes 4 to 15. The four floats end at byte 32, where the values start, so no second
    // seek is needed.
    c.seek(16);
    for (float& value : track.floats) {
        value = c.f32();
        if (!std::isfinite(value)) {
            return Result::failure(sceneryPackMessage("a translation track with a float that is not finite", entry));
        }
    }
    track.values = values(c, count);
    return track;
}

Outcome<SceneryAnimation> readAnimation(const SceneryPackEntries& entries, std::uint32_t n) {
    using Result = Outcome<SceneryAnimation>;
    auto first = entries.entry(n);
    if (!first.ok) return Result::passOn(first);
    auto second = entries.entry(n + 1);
    if (!second.ok) return Result::passOn(second);
    auto rotation = decodeRotationTrack(first.value, n);
    if (!rotation.ok) return Result::passOn(rotation);
    auto translation = decodeTranslationTrack(second.value, n + 1);
    if (!translation.ok) return Result::passOn(translation);
    // A SceneryAnimation thus has one frame count for both tracks; the channel counts are not
    // compared.
    if (rotation.value.frames != translation.value.frames) {
        return Result::failure(sceneryPackMessage("an animation whose two tracks have different frame counts", n));
    }
    return SceneryAnimation{std::move(rotation.value), std::move(translation.value)};
}

Outcome<RotationTrack> readSceneryEntry(const SceneryPackEntries& entries, std::uint32_t n) {
    auto bytes = entries.entry(n);
    if (!bytes.ok) return Outcome<RotationTrack>::passOn(bytes);
    return decodeRotationTrack(bytes.value, n);
}

} // namespace varnel::assets
