#include "assets/course/scenery_entries.hpp"

#include "assets/game/little_endian.hpp"

#include <cmath>
#include <cstring>

namespace varnel::assets {

using core::Outcome;

namespace {

using Bytes = std::span<const std::uint8_t>;

float f32(const std::uint8_t* p) {
    const std::uint32_t bits = le32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::vector<std::int16_t> values(Bytes bytes, std::size_t at, std::uint64_t count) {
    std::vector<std::int16_t> out(count);
    for (std::uint64_t k = 0; k < count; ++k) out[k] = static_cast<std::int16_t>(le16(bytes.data() + at + 2 * k));
    return out;
}

} // namespace

std::string sceneryPackMessage(const std::string& cause, std::uint32_t entry) {
    return "scenery pack: " + cause + " (entry " + std::to_string(entry) + ")";
}

Outcome<SceneryPackEntries> readSceneryPackEntries(Bytes pack) {
    using Result = Outcome<SceneryPackEntries>;
    const std::uint64_t length = pack.size();
    if (length < 4) return Result::failure("scenery pack: a pack shorter than its table");
    const std::uint32_t n = le32(pack.data());
    if (4 + 4 * std::uint64_t{n} > length) return Result::failure("scenery pack: a pack shorter than its table");
    for (std::uint32_t i = 0; i < n; ++i) {
        if ((le32(pack.data() + 4 + 4 * std::size_t{i}) & ~3u) > length) {
            return Result::failure("scenery pack: entry " + std::to_string(i) + " starts past the pack");
        }
    }
    return SceneryPackEntries{pack, n};
}

Outcome<Bytes> SceneryPackEntries::entry(std::uint32_t index) const {
    if (index >= count) {
        return Outcome<Bytes>::failure("scenery pack: entry " + std::to_string(index) + ", and the pack holds " +
                                       std::to_string(count));
    }
    auto startOf = [&](std::uint32_t i) { return le32(bytes.data() + 4 + 4 * std::size_t{i}) & ~3u; };
    const std::uint32_t s = startOf(index);
    auto e = static_cast<std::uint32_t>(bytes.size());
    for (std::uint32_t j = 0; j < count; ++j) {
        const std::uint32_t t = startOf(j);
        if (s < t && t < e) e = t;
    }
    return bytes.subspan(s, e - s);
}

Outcome<std::vector<SceneryBone>> readSkeleton(const SceneryPackEntries& entries, std::uint32_t a) {
    using Result = Outcome<std::vector<SceneryBone>>;
    auto hierarchy = entries.entry(a);
    if (!hierarchy.ok) return Result::passOn(hierarchy);
    auto rest = entries.entry(a + 1);
    if (!rest.ok) return Result::passOn(rest);
    const Bytes h = hierarchy.value;
    const Bytes r = rest.value;
    const std::uint32_t n = h.size() < 2 ? 0 : le16(h.data());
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
        const auto parent = static_cast<std::int16_t>(le16(h.data() + 8 + 2 * k));
        const std::uint16_t flag = le16(h.data() + 8 + 2 * n + 2 * k);
        if (parent < -1 || (parent >= 0 && static_cast<std::uint32_t>(parent) >= k)) {
            return Result::failure(sceneryPackMessage("a bone whose parent is neither -1 nor a lower index", a));
        }
        bones[k].parent = parent;
        bones[k].translated = flag != 0;
        for (std::size_t c = 0; c < 4; ++c) {
            const float value = f32(r.data() + 16 * (k + 1) + 4 * c);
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
    RotationTrack track;
    track.channels = le16(bytes.data());
    track.frames = le16(bytes.data() + 2);
    if (track.frames == 0) return Result::failure(sceneryPackMessage("a rotation track of no frames", entry));
    const std::uint64_t count = 3 * std::uint64_t{track.channels} * track.frames;
    if (bytes.size() < 8 + 2 * count) {
        return Result::failure(sceneryPackMessage("a rotation track too short for its frames", entry));
    }
    track.values = values(bytes, 8, count);
    return track;
}

Outcome<TranslationTrack> decodeTranslationTrack(Bytes bytes, std::uint32_t entry) {
    using Result = Outcome<TranslationTrack>;
    if (bytes.size() < 32) {
        return Result::failure(sceneryPackMessage("a translation track shorter than its header", entry));
    }
    TranslationTrack track;
    track.channels = le16(bytes.data());
    track.frames = le16(bytes.data() + 2);
    if (track.frames == 0) return Result::failure(sceneryPackMessage("a translation track of no frames", entry));
    const std::uint64_t count = 3 * std::uint64_t{track.channels} * track.frames;
    if (bytes.size() < 32 + 2 * count) {
        return Result::failure(sceneryPackMessage("a translation track too short for its frames", entry));
    }
    for (std::size_t c = 0; c < 4; ++c) {
        track.floats[c] = f32(bytes.data() + 16 + 4 * c);
        if (!std::isfinite(track.floats[c])) {
            return Result::failure(sceneryPackMessage("a translation track with a float that is not finite", entry));
        }
    }
    track.values = values(bytes, 32, count);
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
