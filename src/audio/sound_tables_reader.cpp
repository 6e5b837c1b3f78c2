/*
 * Builds the sound tables of the menus or of a race from the executable's image and the banks'
 * table entries. Each tone of a bank becomes a group record at consecutive group numbers in one
 * shared array, so a later bank replaces what an earlier one left at the same number. A race draws
 * its picks from the seed first, then adds its banks, the cars' engines, the picked sounds, the
 * levels, the ranges and the constants. Helpers fill the tables in place and can leave them half
 * filled on a failure, so the two entry points return the failure and drop the tables.
 */
#include "audio/sound_tables_reader.hpp"

#include "assets/game/file_view.hpp"
#include "audio/sound_constants.hpp"
#include "core/bytes.hpp"
#include "core/text.hpp"

#include <algorithm>
#include <string>

namespace varnel::audio {
namespace {

using Done = core::Outcome<core::Done>;

// The last group number checkBankGroups writes, so the span handed to it needs at least 1,024
// records.
constexpr std::uint32_t kLargestGroup = 0x3FF;
// One record: a 32-bit word at 0, nine 16-bit fields from 8, two curves of 24 values at 26 and 74,
// and eight zero bytes from 124.
constexpr std::size_t kEngineRecordBytes = 132;
constexpr std::size_t kEngineGroupBytes = 16 * kEngineRecordBytes;

// Both arrays get their full size here because the readers store by index and never grow them. The
// present mark is what SoundBankList tests before it collects banks and clips.
sim::SoundTables presentTables() {
    sim::SoundTables tables;
    tables.present = 1;
    tables.groups.assign(sim::kSoundGroups, sim::GroupRecord{});
    tables.sounds.assign(sim::kSoundEntries, sim::SoundEntry{});
    return tables;
}

// The table pack of a bank, read and checked.
core::Outcome<BankTable> bankTableOf(std::uint32_t bank, const SoundEntryReader& reader, const char* packContext,
                                     const char* bankContext) {
    using Result = core::Outcome<BankTable>;
    // The table sits in the entry after the bank's samples: bank 985 has its samples in entry 985
    // and its table in 986.
    const auto bytes = reader(bank + 1);
    if (!bytes.ok) return Result::wrap(core::formatText("%s %u", packContext, bank), bytes);
    auto table = readBankTable(bytes.value);
    if (!table.ok) return Result::wrap(core::formatText("%s %u", bankContext, bank), table);
    return table;
}

} // namespace

// Joins a tone with its sound word. The bank is cut to 16 bits for the sample reference, so a
// larger number must be refused first, as checkBankGroups does.
sim::GroupRecord groupRecord(std::uint32_t bank, const BankTone& tone, const BankSoundWord& word) {
    sim::GroupRecord g;
    g.priority = tone.priority;
    g.voiceRange = word.voiceRange;
    g.reverb = tone.reverb != 0 ? 1 : 0;
    g.pitchSpread = word.pitchSpread;
    g.sample = (bank & 0xFFFF) | (std::uint32_t{tone.sampleIndex} << 16);
    g.pitch = 0x3C00;
    g.level = tone.level;
    // A fine tune of 128 or more keeps the centre note and a smaller one takes the next note: note
    // 60 with 200 gives 0x3CC8, with 10 it gives 0x3D0A.
    const std::uint32_t c = tone.fineTune >= 128 ? tone.centreNote : tone.centreNote + 1u;
    g.centreWord = static_cast<std::uint16_t>((c << 8) | tone.fineTune);
    g.duration = word.duration;
    g.envelope1 = {tone.attackExponential, tone.attackRate, tone.decayRate, tone.sustainLevel};
    g.envelope2 = {tone.sustainExponential, tone.sustainDecreasing, tone.sustainRate, tone.releaseExponential};
    g.releaseRate = tone.releaseRate;
    return g;
}

// Checks and writes in one pass, so the groups before a failure are already stored. The offset
// moves the whole bank up from its first group.
Done checkBankGroups(std::uint32_t bank, const BankTable& table, std::span<sim::GroupRecord> groups,
                     std::uint32_t offset) {
    if (bank > 65535)
        return Done::failure(core::formatText("the bank %u is not an entry a sample reference can name", bank));
    // In 64 bits: a first group near 2^32 is refused, not wrapped to a small group.
    std::uint64_t g = std::uint64_t{table.firstGroup} + offset;
    std::size_t i = 0;
    for (const BankProgram& program : table.programs) {
        if (program.slot >= table.programCount) {
            return Done::failure(core::formatText("the bank %u uses the program slot %u and counts %u", bank,
                                                  unsigned{program.slot}, unsigned{table.programCount}));
        }
        for (const BankTone& tone : program.tones) {
            // Tested for each tone before the write, since g grows with every tone and indexes the
            // span directly.
            if (g > kLargestGroup) {
                return Done::failure(core::formatText(
                    "the bank %u makes the sound %llu, past the largest the game's loader makes (0x3FF)", bank,
                    static_cast<unsigned long long>(g)));
            }
            // i runs on across the programs, as g does: programs of 3 and 2 tones from group 100
            // fill 100 to 104 and use words 0 to 4. A tone past the last word gets a default word.
            const BankSoundWord word = i < table.words.size() ? table.words[i] : BankSoundWord{};
            groups[static_cast<std::size_t>(g)] = groupRecord(bank, tone, word);
            ++g;
            ++i;
        }
    }
    return core::Done{};
}

// Gives one bank's groups as pairs of number and record, without touching any sound tables.
core::Outcome<std::vector<sim::BankGroupRecord>> readBankGroups(std::uint32_t bank, const SoundEntryReader& reader) {
    using Result = core::Outcome<std::vector<sim::BankGroupRecord>>;
    const auto table = bankTableOf(bank, reader, "the table of the sound bank", "the sound bank");
    if (!table.ok) return Result::passOn(table);
    // Full size because checkBankGroups stores at absolute group numbers; only the bank's own run
    // is copied out below.
    std::vector<sim::GroupRecord> scratch(sim::kSoundGroups);
    const auto checked = checkBankGroups(bank, table.value, scratch, 0);
    if (!checked.ok) return Result::passOn(checked);
    std::vector<sim::BankGroupRecord> out;
    const std::size_t n = table.value.toneCount();
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto g = static_cast<std::uint32_t>(table.value.firstGroup + i);
        out.push_back({g, scratch[g]});
    }
    return out;
}

// The cursor is asked for its outcome once, after the loop, so the extents are not to be used
// before that check.
core::Outcome<std::vector<sim::StreamExtent>> readStreamExtents(const assets::ExecutableImage& image) {
    using Result = core::Outcome<std::vector<sim::StreamExtent>>;
    assets::ExeCursor cursor(image);
    std::vector<sim::StreamExtent> extents;
    extents.reserve(sim::kStreamExtents);
    for (std::uint32_t k = 0; k < sim::kStreamExtents; ++k) {
        // Rows are 16 bytes apart; the first word is the start and the second the length, the same
        // word readRaceSoundEntries takes as sectors.
        const std::uint32_t row = kArchiveRowsAddress + 16 * k;
        const std::uint32_t start = cursor.readUnsigned(row, 4);
        extents.push_back({start, cursor.readUnsigned(row + 4, 4)});
    }
    const auto read = cursor.outcome();
    if (!read.ok) return Result::wrap("the table of archive entries", read);
    return extents;
}

// Fills the part that menus and races share. Each value is stored only after its own read
// succeeded.
Done readSoundLevels(const assets::ExecutableImage& image, sim::SoundTables& tables) {
    auto extents = readStreamExtents(image);
    if (!extents.ok) return Done::wrap("the streams", extents);
    tables.streamExtents = std::move(extents.value);
    tables.streamLevels = kDefaultStreamLevels;
    const auto bases = readLevelBases(image);
    if (!bases.ok) return Done::wrap("the sound ramps' levels", bases);
    // The levels and the steps come from the same read, so they are stored together.
    tables.rampLevels = bases.value.levels;
    tables.volumeSteps = bases.value.steps;
    assets::ExeCursor cursor(image);
    const std::uint32_t stereo = cursor.readUnsigned(kStereoAddress, 4);
    const auto read = cursor.outcome();
    if (!read.ok) return Done::wrap("the stereo word", read);
    tables.stereo = stereo;
    const auto weights = readPanWeights(image);
    if (!weights.ok) return Done::wrap("the pan weights", weights);
    tables.panWeights = weights.value;
    return core::Done{};
}

// The order matters, because a later bank replaces groups an earlier one filled. Mode 1 gives 985,
// 915, 923, 925, 927; mode 8 gives 985, 923, 925.
std::vector<std::uint32_t> raceSoundBanks(const sim::RaceSoundRequest& request) {
    std::vector<std::uint32_t> banks{985};
    static constexpr std::uint32_t kModeBanks[] = {911, 915, 921, 917, 913, 919, 915};
    // The table covers modes 0 to 6; any other mode adds no bank here.
    if (request.mode >= 0 && request.mode <= 6) banks.push_back(kModeBanks[request.mode]);
    banks.push_back(923);
    banks.push_back(925);
    if (request.mode != 8) banks.push_back(927);
    return banks;
}

// Makes eight draws from the seed, the same for the same seed. Each modulus equals the length of
// the list in readRaceSoundEntries with the same index, so a list that changes its length needs
// its modulus changed too.
sim::SoundPick soundPick(std::int32_t seed) {
    static constexpr std::uint32_t kModuli[8] = {2, 3, 2, 3, 2, 3, 3, 5};
    sim::SoundPick pick;
    // Added as unsigned, so the largest seed does not overflow a signed integer.
    std::uint32_t s = static_cast<std::uint32_t>(seed) + 1;
    for (int k = 0; k < 8; ++k) {
        s = s * 1103515245u + 12345u;
        // The mask applies only to the number divided; the state keeps all 32 bits for the next
        // step. Seed 0 gives the state 1103527590 first, which is even, so draw 0 is 0.
        pick.draws[k] = static_cast<std::uint8_t>((s & 0x7FFFFFFFu) % kModuli[k]);
    }
    pick.word = s;
    return pick;
}

// Fills the first 15 sounds, one for each row, and appends a clip for each. The kind of a row
// decides where its entry number comes from, and that number then finds the length and the
// timings.
Done readRaceSoundEntries(const assets::ExecutableImage& image, const sim::RaceSoundRequest& request,
                          const sim::SoundPick& pick, sim::SoundTables& tables) {
    struct Row {
        int kind, a;
        std::uint32_t b;
        int c;
    };
    static constexpr Row kRows[15] = {{1, 0, 0, 0}, {0, 0, 1099, 0}, {0, 1, 1100, 0}, {1, 1, 0, 0},    {1, 2, 0, 0},
                                      {1, 3, 0, 0}, {1, 4, 0, 0},    {0, 2, 1111, 0}, {0, 3, 1112, 0}, {2, 5, 0, 0},
                                      {2, 5, 0, 1}, {2, 6, 0, 0},    {2, 6, 0, 1},    {1, 7, 0, 0},    {3, 0, 0, 0}};
    static const std::vector<std::uint32_t> kLists[8] = {
        {1097, 1098}, {1101, 1102, 1103}, {1104, 1105},       {1106, 1107, 1108},
        {1109, 1110}, {1113, 1114, 1115}, {1116, 1117, 1118}, {1119, 1120, 1121, 1122, 1123}};
    assets::ExeCursor cursor(image);
    for (std::size_t k = 0; k < 15; ++k) {
        const Row& row = kRows[k];
        std::uint32_t entry = 0;
        sim::ClipRef clip;
        switch (row.kind) {
            case 0:
                // The bytes come from section a of the pack 1096, while b is the entry whose
                // length and timings are read.
                entry = row.b;
                clip = {1096, row.a};
                break;
            case 1:
                // The draw is below the list's length by soundPick's moduli, so a pick made any
                // other way must keep to that.
                entry = kLists[row.a][pick.draws[row.a]];
                clip = {entry, -1};
                break;
            case 2: {
                const std::size_t d = pick.draws[row.a];
                std::vector<std::uint32_t> remaining;
                // Leaves out the entry the draw names and keeps the order of the rest: draw 1 of
                // list 5 leaves 1113 and 1115, which c takes as 0 and 1. Both lists used this way
                // have three entries, so two remain.
                for (std::size_t p = 0; p < kLists[row.a].size(); ++p)
                    if (p != d) remaining.push_back(kLists[row.a][p]);
                entry = remaining[static_cast<std::size_t>(row.c)];
                clip = {entry, -1};
                break;
            }
            default:
                // The ramp word is tested first: with a ramp word of 1 the course's value has no
                // effect.
                entry = request.rampWord == 1 ? 1126 : request.courseSub == 2 ? 1125 : 1124;
                clip = {entry, -1};
                break;
        }
        sim::SoundEntry& sound = tables.sounds[k];
        // Taken before the push, so it is the new clip's index, and loadSoundSamples adds the same
        // index to the base of the clip streams.
        sound.clipWord = static_cast<std::int32_t>(tables.clips.size());
        tables.clips.push_back(clip);
        const std::uint32_t sectors = cursor.readUnsigned(kArchiveRowsAddress + 4 + 16 * entry, 4);
        // Sectors of 2048 bytes become units of 256 bytes: 3 sectors are 6144 bytes, or 24 units.
        sound.clipLength = static_cast<std::int32_t>((sectors << 11) >> 8);
        const std::uint32_t timing = kSoundTimingsAddress + 16 * entry;
        sound.queues = static_cast<std::int32_t>(cursor.readUnsigned(timing, 4));
        sound.duration = static_cast<std::int32_t>(cursor.readUnsigned(timing + 4, 4));
        sound.gap = static_cast<std::int32_t>(cursor.readUnsigned(timing + 8, 4));
    }
    // Covers all the reads above; on a failure the sounds already hold values that must not be
    // used.
    return cursor.outcome();
}

// Reads both sets of rows: cars 0 and 1 use set 0, the later cars set 1.
core::Outcome<EngineRows> readEngineRows(const assets::ExecutableImage& image) {
    using Result = core::Outcome<EngineRows>;
    EngineRows rows{};
    assets::ExeCursor cursor(image);
    for (std::uint32_t set = 0; set < 2; ++set)
        for (std::uint32_t m = 0; m < sim::kEngineModels; ++m)
            for (std::uint32_t c = 0; c < sim::kEngineClasses; ++c)
                for (std::uint32_t j = 0; j < 10; ++j)
                    rows[set][m][c].words[j] =
                        cursor.readUnsigned(kEngineRowsAddress[set] + 120 * m + 40 * c + 4 * j, 4);
    const auto read = cursor.outcome();
    if (!read.ok) return Result::passOn(read);
    return rows;
}

// Decodes the header and every record, or fails as a whole. It accepts any whole number of groups;
// makeEngineTable is what asks for exactly two.
core::Outcome<EngineSection> readEngineTableSection(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<EngineSection>;
    const std::size_t size = bytes.size();
    // The first test comes first because size - 16 would wrap for a shorter section. It also makes
    // the header loads below stay inside the bytes. One group makes 2128 bytes, two make 4240.
    if (size <= 16 || (size - 16) % kEngineGroupBytes != 0) {
        return Result::failure(core::formatText(
            "engine table: %zu bytes are not a header and a whole number of groups of %u records of %u", size, 16u,
            132u));
    }
    EngineSection section;
    section.firstWord = core::loadLe32(bytes.data());
    section.groupSize = core::loadLe32(bytes.data() + 4);
    if (section.groupSize != 16)
        return Result::failure(core::formatText("engine table: the group size is %u, not %u", section.groupSize, 16u));
    if (core::loadLe32(bytes.data() + 8) != 0 || core::loadLe32(bytes.data() + 12) != 0)
        return Result::failure("engine table: the last two words of the header are not zero");
    const std::size_t count = (size - 16) / kEngineRecordBytes;
    section.records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = bytes.data() + 16 + kEngineRecordBytes * i;
        sim::EngineRecord r;
        r.offset = static_cast<std::int32_t>(core::loadLe32(p));
        // The loads are unsigned, and the casts give the signed fields back their sign: 0xFFFF
        // becomes -1.
        r.note = static_cast<std::int16_t>(core::loadLe16(p + 8));
        r.pitchScale = static_cast<std::int16_t>(core::loadLe16(p + 10));
        r.rpmSource = core::loadLe16(p + 12);
        r.chance = static_cast<std::int16_t>(core::loadLe16(p + 14));
        r.fade = static_cast<std::int16_t>(core::loadLe16(p + 16));
        r.threshold = static_cast<std::int16_t>(core::loadLe16(p + 18));
        r.otherThreshold = static_cast<std::int16_t>(core::loadLe16(p + 20));
        r.loadMix = static_cast<std::int16_t>(core::loadLe16(p + 22));
        r.levelFactor = static_cast<std::int16_t>(core::loadLe16(p + 24));
        for (std::size_t k = 0; k < 24; ++k) {
            // The two curves lie one after the other, 48 bytes each, so the second starts at 26 +
            // 48 = 74.
            r.pitchCurve[k] = static_cast<std::int16_t>(core::loadLe16(p + 26 + 2 * k));
            r.levelCurve[k] = static_cast<std::int16_t>(core::loadLe16(p + 74 + 2 * k));
        }
        if (std::any_of(p + 124, p + 132, [](std::uint8_t b) { return b != 0; })) {
            return Result::failure(
                core::formatText("engine table: record %zu has bytes after its last field that are not zero", i));
        }
        section.records.push_back(r);
    }
    return section;
}

// Splits the records into two sets of 16 in file order: record 17 becomes record 1 of set 1.
core::Outcome<sim::EngineTable> makeEngineTable(const std::vector<sim::EngineRecord>& records,
                                                std::uint32_t firstGroup) {
    using Result = core::Outcome<sim::EngineTable>;
    if (records.size() != 32) {
        return Result::failure(
            core::formatText("an engine table of %zu records, not two sets of %u", records.size(), 16u));
    }
    sim::EngineTable table;
    table.firstGroup = firstGroup;
    for (std::size_t k = 0; k < 32; ++k) table.sets[k / 16][k % 16] = records[k];
    return table;
}

// Loads each engine number once and lets cars share it. For a new engine one entry gives both the
// bank's groups and, in section 2, the engine records.
Done readCarEngines(const assets::ExecutableImage& image, const sim::RaceSoundRequest& request,
                    const SoundEntryReader& reader, sim::SoundTables& tables) {
    const auto rows = readEngineRows(image);
    if (!rows.ok) return Done::wrap("the rows of the cars' engines", rows);
    tables.engineRows = rows.value;
    tables.engineTables.clear();
    // The index holds positions in engineTables, so the two are reset together; -1 marks an engine
    // not loaded yet.
    tables.engineIndex.fill(-1);
    for (std::uint32_t d = 0; d < sim::kSoundCars; ++d) {
        const sim::CarSoundSlot car = request.cars[d];
        if (car.present == 0) {
            // An absent car keeps its model and class as given, without the limits below, and
            // loads nothing.
            tables.carSlots[d] = {0, car.model, car.carClass};
            continue;
        }
        std::uint32_t model = car.model;
        std::uint32_t carClass = car.carClass;
        // For cars 2 and up in this mode and difficulty, models from 6 drop by six and every class
        // becomes 0: model 8, class 2 turns into model 2, class 0.
        if (d >= 2 && request.mode == 1 && request.difficulty == 4) {
            if (model >= 6) model -= 6;
            carClass = 0;
        }
        // Limited after the shift, so that the shifted model counts; both then index the rows.
        model = std::min(model, 14u);
        carClass = std::min(carClass, 2u);
        tables.carSlots[d] = {1, static_cast<std::uint8_t>(model), static_cast<std::uint8_t>(carClass)};
        const sim::EngineRow& row = tables.engineRows[d >= 2 ? 1 : 0][model][carClass];
        const std::string description = core::formatText("car %u (model %u, class %u)", d, model, carClass);
        const auto e = static_cast<std::int32_t>(row.words[0]);
        // Checked before the number is used as an index; a stored word with its top bit set reads
        // as negative and is refused too.
        if (e < 0 || e >= sim::kEngineNumbers) {
            return Done::failure(
                description +
                core::formatText(" has a row with the engine %d, which the game's table does not hold", e));
        }
        // The first car with an engine number decides its bank and its offset; later cars with
        // that number reuse the table.
        if (tables.engineIndex[e] != -1) continue;
        const auto b = static_cast<std::int32_t>(row.words[1]);
        if (b < 0) return Done::failure(description + core::formatText(" has a row with the bank %d", b));
        const auto bank = static_cast<std::uint32_t>(b);
        const auto bytes = reader(bank + 1);
        if (!bytes.ok) return Done::wrap(core::formatText("the table of the engine bank %u", bank), bytes);
        const std::string context = core::formatText("the engine bank %u", bank);
        const auto table = readBankTable(bytes.value);
        if (!table.ok) return Done::wrap(context, table);
        // Car 1's groups start 30 higher, so a bank with the same first group as car 0's leaves
        // the first 30 of those in place: 100 stays with car 0 and car 1 starts at 130.
        const std::uint32_t offset = d == 1 ? 30 : 0;
        const auto checked = checkBankGroups(bank, table.value, tables.groups, offset);
        if (!checked.ok) return checked;
        const auto section = assets::packSection(bytes.value, 2);
        if (!section.ok) return Done::wrap(context, section);
        const auto records = readEngineTableSection(section.value);
        if (!records.ok) return Done::wrap(context, records);
        // In 64 bits: car 1's 30 further groups must not wrap a first group
        // near 2^32 round to a small one.
        const std::uint64_t firstGroup = std::uint64_t{table.value.firstGroup} + offset;
        // A bank without tones writes no group and passes checkBankGroups whatever its first group
        // is, so the sum needs its own test before it is narrowed.
        if (firstGroup > 0xFFFFFFFFu) {
            return Done::failure(context +
                                 core::formatText(": the first group %u, %u further for car %u, passes 32 bits",
                                                  table.value.firstGroup, offset, d));
        }
        auto engine = makeEngineTable(records.value.records, static_cast<std::uint32_t>(firstGroup));
        if (!engine.ok) return Done::wrap(context, engine);
        // The position is taken before the push, so it names the table about to be added.
        tables.engineIndex[e] = static_cast<std::int16_t>(tables.engineTables.size());
        tables.engineTables.push_back(std::move(engine.value));
    }
    return core::Done{};
}

// Reads four fixed banks in order and the shared levels. The sounds, clips, ranges and car
// constants keep their defaults.
core::Outcome<sim::SoundTables> readMenuSoundTables(const assets::ExecutableImage& image,
                                                    const SoundEntryReader& reader) {
    using Result = core::Outcome<sim::SoundTables>;
    sim::SoundTables tables = presentTables();
    for (std::uint32_t bank : {985u, 981u, 987u, 989u}) {
        const auto groups = readBankGroups(bank, reader);
        if (!groups.ok) return Result::passOn(groups);
        // The numbers were checked against 0x3FF in readBankGroups, so they can index the table
        // here.
        for (const sim::BankGroupRecord& g : groups.value) tables.groups[g.group] = g.record;
    }
    const auto levels = readSoundLevels(image, tables);
    if (!levels.ok) return Result::passOn(levels);
    return tables;
}

// Puts a whole race together. The banks come before the engines, so an engine's groups replace a
// bank's at the same number.
core::Outcome<sim::SoundTables> readRaceSoundTables(const assets::ExecutableImage& image,
                                                    const sim::RaceSoundRequest& request,
                                                    const SoundEntryReader& reader) {
    using Result = core::Outcome<sim::SoundTables>;
    sim::SoundTables tables = presentTables();
    const sim::SoundPick pick = soundPick(request.seed);
    // Mode 8 stores the state from before the draws, so seed 41 gives 42; other modes continue
    // from the state after the eighth draw.
    tables.randomWord = request.mode == 8 ? static_cast<std::uint32_t>(request.seed) + 1 : pick.word;
    for (std::uint32_t bank : raceSoundBanks(request)) {
        const auto table = bankTableOf(bank, reader, "the table of the sound bank", "the sound bank");
        if (!table.ok) return Result::passOn(table);
        const auto checked = checkBankGroups(bank, table.value, tables.groups, 0);
        if (!checked.ok) return Result::passOn(checked);
    }
    const auto engines = readCarEngines(image, request, reader, tables);
    if (!engines.ok) return Result::wrap("the cars' engines", engines);
    // In mode 8 the sounds stay blank and no clips are added, so the picks go unused.
    if (request.mode != 8) {
        const auto entries = readRaceSoundEntries(image, request, pick, tables);
        if (!entries.ok) return Result::wrap("the table of sounds", entries);
    }
    const auto levels = readSoundLevels(image, tables);
    if (!levels.ok) return Result::passOn(levels);
    const auto ranges = readRangeTable(image);
    if (!ranges.ok) return Result::wrap("the table of ranges", ranges);
    tables.ranges = ranges.value;
    tables.courseGroup = request.courseGroup;
    auto constants = readCarSoundConstants(image);
    if (!constants.ok) return Result::wrap("the cars' sound", constants);
    tables.carConstants = constants.value;
    return tables;
}

} // namespace varnel::audio
