/*
 * Turns the raw bytes of a car sheet into a sim::CarSpec and files the players' sheets in the race
 * data. For each player, playerSpecEntry works out the entry number from the executable's table,
 * the reader fetches it, readPlayerSpec parses it and converts the speed, and storeCarSpec spreads
 * the result over the three arrays. All fields stay 32-bit words, with floats held as their bit
 * patterns.
 */
#include "load/car_specs.hpp"

#include "core/bytes.hpp"
#include "core/text.hpp"

#include <bit>
#include <string>

namespace varnel::load {

using core::Done;
using core::formatText;
using core::Outcome;

namespace {

// Spec offsets of the head's 15 words, the speed block's 6 and the engine's 44.
constexpr std::array<std::size_t, 15> kHeadOffsets{4, 8, 12, 16, 20, 24, 236, 240, 244, 248, 252, 256, 260, 268, 272};
// Byte offsets count from the start of the sheet. The engine block covers bytes 32 to 207 and the
// speed block 212 to 235, between the two runs of head words. The last head word ends at 276,
// which is kSpecBytes.
constexpr std::size_t kSpeedOffset = 212;
constexpr std::size_t kEngineOffset = 32;
// An index into the engine words, not a byte offset: word 29 lies at byte 32 + 4 x 29 = 148 of the
// sheet.
constexpr std::size_t kGearWord = 29;

} // namespace

std::uint32_t SpecWordView::word(std::size_t at) {
    // The first test keeps the unsigned subtraction from wrapping. With a limit of 280, a word at
    // 276 still fits and one at 277 does not.
    if (at > limit || limit - at < 4) {
        // Later good reads do not set ok again, so one look after many reads is enough.
        ok = false;
        return 0;
    }
    // Bytes past the end of the data stay 0, so a word cut off by the end keeps the bytes it has.
    std::array<std::uint8_t, 4> four{};
    for (std::size_t i = 0; i < 4; ++i)
        if (at + i < bytes.size()) four[i] = bytes[at + i];
    return core::loadLe32(four.data());
}

Outcome<sim::CarSpec> readCarSpec(SpecWordView& view, std::size_t at) {
    sim::CarSpec spec;
    for (std::size_t i = 0; i < spec.head.size(); ++i) spec.head[i] = view.word(at + kHeadOffsets[i]);
    for (std::size_t i = 0; i < spec.speedBlock.size(); ++i) spec.speedBlock[i] = view.word(at + kSpeedOffset + 4 * i);
    for (std::size_t i = 0; i < spec.engine.size(); ++i) spec.engine[i] = view.word(at + kEngineOffset + 4 * i);
    // Taken as signed, so 0xFFFFFFFF is refused and reported as -1 gears.
    const auto gears = static_cast<std::int32_t>(spec.engine[kGearWord]);
    if (gears < 1 || gears > 8) {
        return Outcome<sim::CarSpec>::failure(
            formatText("a car sheet has %d gears, the engine data holds 1 to %d", gears, 8));
    }
    return spec;
}

void convertCarSpeed(sim::CarSpec& spec) {
    // Head word 6 is the mark that the speed is already in m/s; without it a second call would
    // scale the speed again. A speed of 180 km/h becomes 50 m/s.
    if (spec.head[6] != 0) return;
    spec.head[6] = 1;
    const float speed = std::bit_cast<float>(spec.speedBlock[0]) * std::bit_cast<float>(kSpeedFactorBits);
    spec.speedBlock[0] = std::bit_cast<std::uint32_t>(speed);
}

void storeCarSpec(sim::SimData& simData, std::size_t k, const sim::CarSpec& spec) {
    // The same index k in all three arrays keeps the parts of one sheet together.
    simData.specHeads.at(k) = spec.head;
    simData.specSpeedBlocks.at(k) = spec.speedBlock;
    simData.specEngines.at(k) = spec.engine;
}

Outcome<std::uint32_t> playerSpecEntry(const assets::ExecutableImage& image, std::uint32_t carClass,
                                       std::uint32_t variant) {
    using Result = Outcome<std::uint32_t>;
    // The class is unsigned, so a negative value arrives as a huge number and is refused too. The
    // message prints it as signed.
    if (carClass > 14) {
        return Result::failure(formatText("the player's car class %d is not one of the executable's table",
                                          static_cast<std::int32_t>(carClass)));
    }
    assets::ExeCursor cursor(image);
    const std::uint32_t base = cursor.readUnsigned(kPlayerSpecTable + 4 * carClass, 4);
    // The cursor holds back a failed read until asked, so this has to be checked before base is
    // used.
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    // Both parts are signed and added in 64 bits, where the sum cannot overflow: base 500 with
    // variant -1 gives entry 499.
    const std::int64_t entry =
        std::int64_t{static_cast<std::int32_t>(base)} + std::int64_t{static_cast<std::int32_t>(variant)};
    if (entry < 0 || entry > 2147483647) {
        return Result::failure(formatText("the player's variant %d makes the entry number %lld",
                                          static_cast<std::int32_t>(variant), static_cast<long long>(entry)));
    }
    return static_cast<std::uint32_t>(entry);
}

Outcome<sim::CarSpec> readPlayerSpec(std::span<const std::uint8_t> bytes) {
    using Result = Outcome<sim::CarSpec>;
    if (bytes.size() != kPlayerSpecBytes) {
        return Result::failure(
            formatText("a player's car sheet is %zu bytes, not %zu", bytes.size(), kPlayerSpecBytes));
    }
    // The sheet starts at byte 4 and the limit is that of a full one, 4 + 276 = 280, though the
    // file ends at 268. Head words 13 and 14, at bytes 272 and 276, therefore read as 0 without
    // clearing ok.
    SpecWordView view{bytes, 4 + kSpecBytes};
    Result spec = readCarSpec(view, 4);
    if (spec.ok) convertCarSpeed(spec.value);
    return spec;
}

Outcome<Done> loadPlayerSpecs(const assets::ExecutableImage& image, const host::RaceStart& words,
                              const EntryReader& reader, sim::SimData& simData) {
    const auto players = static_cast<std::int32_t>(words.selection.playerCount);
    for (std::int32_t p = 0; p < players; ++p) {
        const std::string context = "player " + std::to_string(p);
        // A third player fails the call, after the sheets of the first two have been stored.
        if (p >= 2) return prefixFailure(context, "a race keeps the car sheets of two players");
        const host::PlayerCarChoice& player = words.players[static_cast<std::size_t>(p)];
        auto entry = playerSpecEntry(image, player.carClass, player.variant);
        if (!entry.ok) return prefixFailure(context, entry.error);
        auto bytes = readNamedEntry(reader, entry.value, "the car sheet of player " + std::to_string(p));
        if (!bytes.ok) return Outcome<Done>::failure(std::move(bytes.error));
        auto spec = readPlayerSpec(bytes.value);
        if (!spec.ok) return prefixFailure(context, spec.error);
        storeCarSpec(simData, 15 + static_cast<std::size_t>(p), spec.value);
    }
    return Done{};
}

} // namespace varnel::load
