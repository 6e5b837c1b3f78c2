/*
 * Empties the event lists and folds them into one 64-bit number, so that two sets of events can be
 * compared cheaply. Events::hash walks the lists in a fixed order while a Folder carries the
 * running value from field to field, so the result depends on the order of records and fields as
 * well as on their contents. Changing a field's width or place changes the hashes.
 */
#include "sim/events/events.hpp"

#include "core/hash.hpp"

#include <bit>
#include <type_traits>

namespace varnel::sim {
namespace {

// Folds values into an FNV-1a 64 hash, each in its own width, little-endian.
class Folder {
public:
    std::uint64_t value = core::kFnv1a64Basis;

    // make_unsigned accepts neither bool nor double, so fields of those types need a cast before
    // they are put.
    template <class T> void put(T v) {
        static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
        std::uint8_t bytes[sizeof(T)];
        std::uint64_t bits;
        // Floats are hashed by bit pattern, so 0.0 and -0.0 give different hashes.
        if constexpr (std::is_same_v<T, float>) {
            bits = std::bit_cast<std::uint32_t>(v);
        } else {
            bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(v));
        }
        for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        value = core::fnv1a64(bytes, sizeof(T), value);
    }
    // Widened to 64 bits so the hash does not depend on the size of size_t.
    void count(std::size_t n) { put(static_cast<std::uint64_t>(n)); }
};

void foldCommand(Folder& f, const SoundCommand& command) {
    // The kind goes in first, which tells apart commands with the same fields, such as VoiceKey
    // and VoiceReverb.
    f.put(soundCommandHashKind(command.index()));
    std::visit(
        [&f](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, VoiceParams>) {
                f.put(c.voice);
                f.put(c.hasLeft), f.put(c.hasRight), f.put(c.hasNote), f.put(c.hasCentre);
                f.put(c.hasSample), f.put(c.hasEnvelope1), f.put(c.hasEnvelope2);
                f.put(c.left), f.put(c.right), f.put(c.noteWord), f.put(c.centreWord);
                f.put(static_cast<std::uint16_t>(c.sampleId)), f.put(static_cast<std::uint16_t>(c.sampleId >> 16));
                // The nine envelope bytes: the three curve flags, the sustain
                // direction, then the rates and the level.
                const std::uint8_t b[9] = {c.envelope1[0], c.envelope1[1], c.envelope1[2],
                                           c.envelope1[3], c.envelope2[0], c.envelope2[1],
                                           c.envelope2[2], c.envelope2[3], c.releaseRate};
                for (int i : {0, 4, 7, 5, 1, 2, 3, 6, 8}) f.put(b[i]);
            } else if constexpr (std::is_same_v<T, VoiceKey> || std::is_same_v<T, VoiceReverb>) {
                f.put(c.voice), f.put(c.on);
            } else if constexpr (std::is_same_v<T, SetReverbMode>) {
                f.put(c.half), f.put(c.mode), f.put(c.modeWord2), f.put(c.modeWord3);
            } else if constexpr (std::is_same_v<T, SetReverbDepth>) {
                f.put(c.half), f.put(c.left), f.put(c.right);
            } else if constexpr (std::is_same_v<T, MasterVolume>) {
                f.put(c.half), f.put(c.mask), f.put(c.left), f.put(c.right);
            } else if constexpr (std::is_same_v<T, PlayClip>) {
                f.put(c.slot), f.put(c.clip), f.put(c.count);
            } else if constexpr (std::is_same_v<T, PlayRange>) {
                f.put(c.slot), f.put(c.address), f.put(c.sectors);
            } else if constexpr (std::is_same_v<T, StopSlot>) {
                f.put(c.slot);
            } else if constexpr (std::is_same_v<T, PrepareMusic>) {
                f.put(c.streamId), f.put(c.channelCount), f.put(c.startNow);
            } else if constexpr (std::is_same_v<T, SelectMusicPair>) {
                f.put(c.pair);
            } else {
                // StartMusic and StopMusic add nothing but their kind. A new command type without
                // a branch of its own fails to compile here.
                static_assert(std::is_same_v<T, StartMusic> || std::is_same_v<T, StopMusic>);
            }
        },
        command);
}

// The words a HUD record's type uses; a type outside 0..6 hashes all five.
int hudWordCount(std::int8_t type) {
    switch (type) {
        case 1:
            return 2;
        case 2:
        case 4:
            return 3;
        case 3:
        case 5:
        case 6:
            return 1;
        default:
            return 5;
    }
}

} // namespace

// Alternative 7 is numbered 12 and those after it move down by one: 8 gives 7 and 12 gives 11. The
// numbers are distinct only up to index 12, since 13 would give 12 again.
std::uint32_t soundCommandHashKind(std::size_t alternative) {
    if (alternative == 7) return 12;
    if (alternative > 7) return static_cast<std::uint32_t>(alternative - 1);
    return static_cast<std::uint32_t>(alternative);
}

// A list added to Events needs a line here and in hash.
void Events::clear() {
    padWords.clear();
    sounds.clear();
    simRecords.clear();
    hud.clear();
    sparks.clear();
    leadIn.clear();
}

std::uint64_t Events::hash(const Events& events) {
    Folder f;
    // Each list's size precedes its records, so the boundary between two lists is part of the
    // hash.
    f.count(events.padWords.size());
    for (const auto& r : events.padWords) f.put(r.player), f.put(r.frame), f.put(r.padWord);
    f.count(events.sounds.size());
    for (const auto& c : events.sounds) foldCommand(f, c);
    f.count(events.simRecords.size());
    for (const auto& r : events.simRecords) f.put(r.word), f.put(r.value);
    f.count(events.hud.size());
    for (const auto& r : events.hud) {
        f.put(r.type);
        const std::int32_t words[5] = {r.player, r.w1, r.w2, r.w3, r.w4};
        const int used = hudWordCount(r.type);
        // Words the type does not use are folded as zero, so leftover values in them cannot change
        // the hash. Type 1 folds player, w1 and three zeros.
        for (int i = 0; i < 5; ++i) f.put(i < used ? words[i] : std::int32_t{0});
    }
    f.count(events.sparks.size());
    for (const auto& r : events.sparks) {
        f.put(r.car), f.put(r.seed);
        for (float v : r.position) f.put(v);
        for (float v : r.direction) f.put(v);
    }
    f.count(events.leadIn.size());
    for (const auto& r : events.leadIn) f.put(static_cast<std::uint32_t>(r.kind)), f.put(r.value);
    return f.value;
}

} // namespace varnel::sim
