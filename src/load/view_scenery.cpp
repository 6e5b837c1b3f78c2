/*
 * Builds a course group's moving scenery from its events, the scenery pack and constants in the
 * executable. readViewScenery walks the events once; each step checks its event and fills the
 * shared ViewScenery, where skeletons are kept by slot and animations by first use, so objects
 * that share them cause one read. The wing beats come after that walk because they need the bird
 * slots and skeletons it found. The motion constants, beacons and sound factors follow, read from
 * addresses in the release row. The first failure ends the reading, and its text carries the
 * prefix exactly once.
 */
#include "load/view_scenery.hpp"

#include <algorithm>
#include <bit>
#include <set>

namespace varnel::load {

using core::Done;
using core::Outcome;

namespace {

using Result = Outcome<sim::ViewScenery>;

constexpr const char* kPrefix = "scenery data: ";

// Adds the prefix to a bare cause. A step that failed through failDone already has it and goes
// through failedViewScenery instead, or the prefix would appear twice.
Result failScenery(const std::string& cause) { return Result::failure(kPrefix + cause); }
template <class U> Result failedViewScenery(const Outcome<U>& failed) { return Result::passOn(failed); }
Result sceneryOk(sim::ViewScenery&& scenery) { return Result(std::move(scenery)); }

Outcome<Done> failDone(const std::string& cause) { return Outcome<Done>::failure(kPrefix + cause); }

// Keeps the low sixteen bits of a word and extends their sign, so a word of 0x0000FFFF reads as
// -1. The node and animation checks rely on this to see negative numbers.
std::int32_t halfword(const assets::SceneryEvent& event, std::size_t k) {
    return static_cast<std::int16_t>(event.words[k]);
}

// Wing-beat tracks per bird kind: the first track's entry, then the second's.
constexpr std::array<std::array<std::uint32_t, 2>, 2> kWingBeatEntries = {{{82, 80}, {322, 324}}};

constexpr std::uint32_t kSignBit = 0x80000000u;
constexpr std::uint32_t kPositionalSoundBytes = 44; // twelve factors up to the global pointer itself

} // namespace

Outcome<std::vector<SceneryTypeEntry>> sceneryTypesOfGroup(const assets::ExecutableImage& image,
                                                           const assets::ReleaseRow& row, std::uint32_t group,
                                                           bool reversed, bool demo) {
    using Types = Outcome<std::vector<SceneryTypeEntry>>;
    const auto events = assets::readSceneryEvents(image, row, group, reversed, demo);
    if (!events.ok) return Types::wrap("scenery types", events);
    // Many events can share a type. The set drops the repeats and yields the rest in ascending
    // order, which fixes the order of the entries and which bad type is named.
    std::set<std::uint32_t> types;
    for (const assets::SceneryEvent& event : events.value) types.insert(event.words[9]);
    std::vector<SceneryTypeEntry> entries;
    for (std::uint32_t t : types) {
        const sim::SceneryTypeRow& r = sim::sceneryTypeTable.at(t);
        // A part count of 0 marks a type the table has no parts for; readViewScenery makes the
        // same test before it touches a skeleton.
        if (r.partCount == 0)
            return Types::failure("scenery types: an event of group " + std::to_string(group) + " has type " +
                                  std::to_string(t) + ", which the game's start function has no case for");
        entries.push_back({static_cast<std::int32_t>(t), r.firstPart, r.partCount, r.typeWord, r.typeFlag});
    }
    return entries;
}

// Fills the slot's skeleton at its first use and checks it at each use. The checks cannot be left
// to the first load, because two types may share a slot and differ in part count or motion kind.
Outcome<Done> typeSkeleton(const sim::SceneryTypeRow& type, std::vector<assets::SceneryBone>& skeleton,
                           const assets::SceneryPackEntries& entries, const std::string& context) {
    if (skeleton.empty()) {
        // Skeletons sit at every second pack entry from 20, so slot 3 reads entry 26.
        auto bones = assets::readSkeleton(entries, 20 + 2 * std::uint32_t{type.skeletonSlot});
        if (!bones.ok) return failDone(bones.error);
        skeleton = std::move(bones.value);
    }
    const std::size_t b = skeleton.size();
    // A skeleton of one bone passes for any number of parts; otherwise there must be a bone for
    // each part. A type of 4 parts passes with 1, 4 or 5 bones and fails with 3.
    if (b != 1 && b < type.partCount)
        return failDone(context + " has a type of " + std::to_string(type.partCount) + " parts and a skeleton of " +
                        std::to_string(b) + " bones");
    // Rotors need bones 0 to 2, so the single-bone allowance above does not extend to motion kind
    // 1.
    if (type.motionKind == 1 && b < 3)
        return failDone(context + " has a type whose rotors need " + std::to_string(3) + " bones");
    return Done{};
}

Outcome<Done> checkLightNode(const assets::SceneryEvent& event, const SceneryFacts& facts, const std::string& context) {
    const auto sub = static_cast<std::uint32_t>(facts.courseSub);
    // The cast turns a negative courseSub into a huge number, so this one test passes over both -1
    // and 3 without a check.
    if (sub >= 3) return Done{};
    // Word 0 holds four bits per course, course 2 in bits 8 to 11. Where they are zero the event's
    // node number is not checked at all.
    if (((event.words[0] >> (4 * sub)) & 0xFu) == 0) return Done{};
    const std::int32_t node = halfword(event, 11 + sub);
    // The sign is tested before the cast, so a node of -1 is refused instead of becoming a large
    // unsigned number. With no light nodes, every node number fails here.
    if (node >= 0 && static_cast<std::uint32_t>(node) < facts.lightNodes) return Done{};
    return failDone(context + " names light node " + std::to_string(node) + " on course " + std::to_string(sub) +
                    ", and the light covers " + std::to_string(facts.lightNodes));
}

// entriesRead and animations run in parallel: position i of one belongs to position i of the
// other. Events naming entries 40, 41 and 40 get indices 0, 1 and 0. Both lists grow after a
// successful read, never before, so a failure leaves them in step.
Outcome<std::int32_t> animationIndexOf(std::int32_t a, std::vector<std::int32_t>& entriesRead,
                                       std::vector<assets::SceneryAnimation>& animations,
                                       const assets::SceneryPackEntries& entries, const std::string& context) {
    using Index = Outcome<std::int32_t>;
    const auto found = std::find(entriesRead.begin(), entriesRead.end(), a);
    if (found != entriesRead.end()) return static_cast<std::int32_t>(found - entriesRead.begin());
    if (a < 0) return Index::failure(kPrefix + context + " names animation entry " + std::to_string(a));
    auto animation = assets::readAnimation(entries, static_cast<std::uint32_t>(a));
    if (!animation.ok) return Index::failure(kPrefix + animation.error);
    entriesRead.push_back(a);
    animations.push_back(std::move(animation.value));
    return static_cast<std::int32_t>(animations.size() - 1);
}

Outcome<Done> readWingBeats(const assets::SceneryPackEntries& entries, std::array<std::int32_t, 2> birdSlots,
                            sim::ViewScenery& scenery) {
    for (std::size_t k = 0; k < 2; ++k) {
        if (birdSlots[k] < 0) continue;
        auto first = assets::readSceneryEntry(entries, kWingBeatEntries[k][0]);
        auto second = assets::readSceneryEntry(entries, kWingBeatEntries[k][1]);
        if (!first.ok) return failDone(first.error);
        if (!second.ok) return failDone(second.error);
        // The slot was set while walking the events, after typeSkeleton had filled it, so this
        // call has to come after that walk.
        const std::size_t bones = scenery.skeletons.at(static_cast<std::size_t>(birdSlots[k])).size();
        // Both tracks must cover the whole skeleton, one channel for each bone; extra channels are
        // accepted.
        if (first.value.channels < bones || second.value.channels < bones)
            return failDone("a wing-beat track holds fewer bones than the bird's skeleton");
        scenery.wingBeats[k] = {std::move(first.value), std::move(second.value)};
    }
    return Done{};
}

// Reads each constant once and confirms that its copies elsewhere in the executable agree. They
// are compared as raw bits, so a difference in the last place counts as disagreement.
Outcome<std::array<float, 5>> motionConstants(const assets::ExecutableImage& image, const assets::ReleaseRow& row) {
    using Motion = Outcome<std::array<float, 5>>;
    assets::ExeCursor cursor(image);
    // Word 29 + i of the scenery block is offset i.
    const auto at = [&](std::uint32_t word) { return row.gp - row.sceneryMotionOffsets[word - 29]; };
    const std::uint32_t p = cursor.readUnsigned(at(33), 4);
    const std::uint32_t q = cursor.readUnsigned(at(38), 4);
    const float a = cursor.readFloat(at(29));
    const float b = cursor.readFloat(at(30));
    const float c = cursor.readFloat(at(31));
    const std::uint32_t m = cursor.readUnsigned(at(32), 4);
    // The outcome is tested before the values are compared, so a missed read is reported as such
    // and not as copies that disagree.
    const auto read = cursor.outcome();
    if (!read.ok) return Motion::passOn(read);
    const Motion disagree = Motion::failure("the copies of pi and 2 pi the motion reads are not all the same value");
    // Word 32 holds the negative of word 33, which in floating point differs in the sign bit
    // alone.
    if (m != (p ^ kSignBit)) return disagree;
    for (std::uint32_t word = 34; word <= 44; ++word) {
        const std::uint32_t copy = cursor.readUnsigned(at(word), 4);
        const auto copyRead = cursor.outcome();
        if (!copyRead.ok) return Motion::passOn(copyRead);
        // Words 34 to 37 must repeat word 33, and words 38 to 44 must match word 38.
        if (copy != (word < 38 ? p : q)) return disagree;
    }
    return std::array<float, 5>{std::bit_cast<float>(p), std::bit_cast<float>(q), a, b, c};
}

Outcome<Done> readBeacons(const assets::ExecutableImage& image, const assets::ReleaseRow& row,
                          const SceneryFacts& facts, sim::ViewScenery& scenery) {
    assets::ExeCursor cursor(image);
    const std::array<std::uint32_t, 9>& words = row.sceneryBeaconTables; // words 45 to 53
    sim::BeaconParameters parameters{};
    for (std::uint32_t i = 0; i < sim::kBeaconParameters; ++i) parameters[i] = cursor.readFloat(words[0] + 4 * i);
    scenery.beacons = sim::beaconTables(parameters);
    const std::int32_t g = facts.group;
    scenery.beaconSwitch = facts.courseSub == 2 && (g == 0 || g == 1 || g == 3 || g == 5) ? 1 : 0;
    // Listed in the order of beaconFloats, which is not the order of the words: element 2 comes
    // from word 50, found at words[50 - 45].
    constexpr std::array<std::size_t, 7> kFloatWords = {46, 47, 50, 48, 49, 51, 52};
    for (std::size_t k = 0; k < kFloatWords.size(); ++k)
        scenery.beaconFloats[k] = cursor.readFloat(words[kFloatWords[k] - 45]);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t value = cursor.readUnsigned(words[8] + 4 * i, 4);
        // Each channel takes a whole 32-bit word. The range is checked before narrowing, since 256
        // would otherwise be stored as 0.
        if (value > 255)
            return failDone("the beacon's colour record holds " + std::to_string(value) +
                            ", which is no colour channel");
        scenery.colourChannels[i] = static_cast<std::uint8_t>(value);
    }
    // One test at the end covers the parameters, the floats and the colour words, as they all went
    // through this cursor.
    if (const auto read = cursor.outcome(); !read.ok) return failDone(read.error);
    return Done{};
}

Outcome<Done> readPositionalSound(const assets::ExecutableImage& image, const assets::ReleaseRow& row,
                                  sim::ViewScenery& scenery) {
    const std::uint32_t o = row.positionalSoundOffset;
    // At the smallest accepted offset, 44, the twelfth factor is read at gp - 44 + 44, the global
    // pointer itself. A smaller offset would carry the reads past it.
    if (o < kPositionalSoundBytes)
        return failDone("the release names no room for the positional sound's twelve factors below the global pointer");
    assets::ExeCursor cursor(image);
    std::array<float, 12> f{};
    for (std::uint32_t k = 0; k < 12; ++k) f[k] = cursor.readFloat(row.gp - o + 4 * k);
    if (const auto read = cursor.outcome(); !read.ok) return failDone(read.error);
    // The record's order differs from the executable's: f[1], for instance, moves to place 6.
    // Places 7 and 10 are fixed at 1 and have no factor in the executable.
    scenery.positionalSound = {f[0], f[2], f[3], f[5], f[7], f[8], f[1], 1.0f, f[4], f[6], 1.0f, f[9], f[10], f[11]};
    return Done{};
}

Outcome<sim::ViewScenery> readViewScenery(const assets::ReleaseRow& row, const assets::ExecutableImage& image,
                                          std::span<const std::uint8_t> pack, const SceneryFacts& facts) {
    sim::ViewScenery scenery;
    const auto group = static_cast<std::uint32_t>(facts.group);
    const auto events = assets::readSceneryEvents(image, row, group, facts.reverse != 0, facts.demo != 0);
    if (!events.ok) return failScenery(events.error);
    // A group without events succeeds with default scenery before the pack is opened, so neither
    // the pack nor the constants are needed for it.
    if (events.value.empty()) return sceneryOk(std::move(scenery));
    const auto entries = assets::readSceneryPackEntries(pack);
    if (!entries.ok) return failScenery(entries.error);

    std::array<std::int32_t, 2> birdSlots = {-1, -1};
    std::vector<std::int32_t> animationEntries;
    scenery.objects.reserve(events.value.size());
    for (std::size_t i = 0; i < events.value.size(); ++i) {
        const assets::SceneryEvent& event = events.value[i];
        const std::string context = "event " + std::to_string(i) + " of group " + std::to_string(group);
        const std::uint32_t typeIndex = event.words[9];
        const sim::SceneryTypeRow& type = sim::sceneryTypeTable.at(typeIndex);
        if (type.partCount == 0)
            return failScenery(context + " has type " + std::to_string(typeIndex) +
                               ", which the game's start function has no case for");
        std::vector<assets::SceneryBone>& skeleton = scenery.skeletons[type.skeletonSlot];
        if (auto step = typeSkeleton(type, skeleton, entries.value, context); !step.ok) return failedViewScenery(step);
        // Kinds 2 and 3 are the two birds that readWingBeats serves. A later event of the same
        // kind overwrites the slot.
        if (type.motionKind == 2) birdSlots[0] = type.skeletonSlot;
        if (type.motionKind == 3) birdSlots[1] = type.skeletonSlot;
        if (auto step = checkLightNode(event, facts, context); !step.ok) return failedViewScenery(step);
        const auto animation =
            animationIndexOf(halfword(event, 10), animationEntries, scenery.animations, entries.value, context);
        if (!animation.ok) return failedViewScenery(animation);
        const auto translated = static_cast<std::uint32_t>(
            std::count_if(skeleton.begin(), skeleton.end(), [](const assets::SceneryBone& b) { return b.translated; }));
        // Each translated bone takes one triple from a frame, so the animation must have at least
        // that many. This needs both the skeleton and the animation, hence its place after both
        // steps.
        if (translated > scenery.animations[static_cast<std::size_t>(animation.value)].translation.channels)
            return failScenery(context + " has a skeleton with more translated bones than its animation's frames hold "
                                         "triples");
        sim::SceneryObject object;
        for (std::size_t k = 0; k < object.words.size(); ++k) object.words[k] = halfword(event, k);
        // The loop above copied the pack's entry number into this word; it is replaced by the
        // index into scenery.animations, so the order of the two matters.
        object.words[sim::SceneryObject::kAnimation] = animation.value;
        object.flag = event.flag ? 1 : 0;
        scenery.objects.push_back(object);
    }
    if (auto step = readWingBeats(entries.value, birdSlots, scenery); !step.ok) return failedViewScenery(step);
    const auto motion = motionConstants(image, row);
    // motionConstants fails without the prefix, unlike the steps around it, so its text goes
    // through failScenery.
    if (!motion.ok) return failScenery(motion.error);
    scenery.motion = motion.value;
    assets::ExeCursor cursor(image);
    scenery.sceneryFloat = cursor.readFloat(row.sceneryEventTable); // word 28
    if (const auto read = cursor.outcome(); !read.ok) return failScenery(read.error);
    if (auto step = readBeacons(image, row, facts, scenery); !step.ok) return failedViewScenery(step);
    if (auto step = readPositionalSound(image, row, scenery); !step.ok) return failedViewScenery(step);
    return sceneryOk(std::move(scenery));
}

} // namespace varnel::load
