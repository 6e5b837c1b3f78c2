/*
 * Applies the results of races, menus and unlocks to a career record in memory, and answers
 * lookups on it without changing it. Most rules write the record's fields directly; the two that
 * shift ranked tables encode the record to its save image, move bytes there and decode it back.
 * Progress announcements go through one search-or-append routine over the event words, which
 * distance milestones and the countdown also use. Lookups pair with changes: a rank or tier found
 * first is the place handed to the matching insert. The class rules share `classState`, which
 * climbs by rival matches to 2, then to 3, and is summed at the end.
 */
#include "career/career_rules.hpp"

#include "core/bytes.hpp"

#include <algorithm>
#include <stdexcept>

namespace varnel::career {

namespace {

// Keeps the low 8 bits, so 256 becomes 0 and -1 becomes 255.
constexpr std::uint8_t low(std::int32_t value) { return static_cast<std::uint8_t>(value); }
// Packs the event with `a` lowest and the kind in the top byte: {1, 2, 3, 13} gives 0x0D030201.
constexpr std::uint32_t wordOf(const EventWord& e) {
    return std::uint32_t{e.a} | (std::uint32_t{e.b} << 8) | (std::uint32_t{e.d} << 16) | (std::uint32_t{e.kind} << 24);
}
void raise(const char* rule) { throw std::out_of_range(rule); }

// Adds a word after the last event and returns the new count. Slot 0 is not an event, so with a
// count of 3 the word lands in `events[4]` and the count becomes 4. The count is read as unsigned,
// so a negative one is treated like one above 29.
std::uint32_t appendEvent(CareerRecord& record, const EventWord& word) {
    auto n = static_cast<std::uint32_t>(record.eventCount);
    if (n > 29) n = 29;
    if (n == 29) {
        // Copies upwards from the oldest event, dropping entry 1; entry 0 stays untouched because
        // it holds the shown course.
        for (std::size_t k = 2; k <= 29; ++k) record.events[k - 1] = record.events[k];
        n = 28;
    }
    record.events[n + 1] = word;
    record.eventCount = static_cast<std::int32_t>(n == 28 ? 28 : n + 1);
    return static_cast<std::uint32_t>(record.eventCount);
}

// Offsets in the save image of the tables the record-time rules shift.
constexpr std::size_t kShortName = 20;
// Five 16-byte entries, so the ranking ends at 8600, exactly where its pairs of 8 bytes begin.
constexpr std::size_t kRanking = 8520;
constexpr std::size_t kRankingPairs = 8600;

// The copy stops after a zero byte, so bytes behind it in the destination keep their old content.
// Callers move names by 16 bytes, more than the 12 copied, so the two ranges never overlap.
void copyNameAt(SaveImage& image, std::size_t to, std::size_t from) {
    copyEntryName(std::span<std::uint8_t, 12>(image.data() + to, 12),
                  std::span<const std::uint8_t, 12>(image.data() + from, 12));
}
// The short name into a name field: at most 9 bytes, stopping after its zero byte.
void shortNameAt(SaveImage& image, std::size_t to) {
    for (std::size_t k = 0; k < 9; ++k) {
        image[to + k] = image[kShortName + k];
        if (image[kShortName + k] == 0) break;
    }
}
// Lowest byte first, whatever the host's own byte order.
void putWord(SaveImage& image, std::size_t at, std::uint32_t value) {
    for (std::size_t k = 0; k < 4; ++k) image[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// Four 16-bit values cannot overflow the 32-bit sum. Callers only compare it with zero.
std::uint32_t sumOf(const std::array<std::int16_t, 4>& values) {
    std::int32_t sum = 0;
    for (const auto v : values) sum += v;
    return static_cast<std::uint32_t>(sum);
}

// The program's own scrambler constant for the record password.
constexpr std::uint32_t kPasswordScramble = 0x2A5;

} // namespace

// The total leaves out race types 6 and 8, but the milestones are checked after every type.
// Several may open in one call, and each is guarded by the state it changes, so its event is filed
// once.
void CareerRecord::addDistance(std::int32_t raceDistance, std::int32_t raceType) {
    if (raceType != 6 && raceType != 8) {
        // The multiplication is done unsigned so that it wraps instead of being undefined, then
        // divided as a signed number with the remainder dropped: 10000 gives 6210000, which adds
        // 6210.
        const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(raceDistance) * 621u);
        distance += static_cast<std::uint32_t>(product / 1000);
    }
    if (modeOpen[5] == 0 && distance > 499999u) {
        modeOpen[5] = 1;
        ++modeCount;
        findCareerEntry(*this, 55, 0, 0, 0);
    }
    // Must come before the next milestone, which sets the stage to 14 whatever it was. In the
    // other order a record at stage 10 that passes both limits at once would never file event 52.
    if (stage == 10 && distance > 249999u) {
        stage = 13;
        findCareerEntry(*this, 52, 0, 0, 0);
    }
    if (modeOpen[6] == 0 && distance > 1499999u && progress > 1) {
        ++modeCount;
        carState[22] = 2;
        modeOpen[6] = 1;
        stage = 14;
        findCareerEntry(*this, 56, 0, 0, 0);
    }
}

CareerRaceFacts raceFactsFromCareer(const CareerRecord& record) {
    CareerRaceFacts facts{};
    facts.controlBlocks = record.controlBlocks;
    // The 184 bytes are two blocks of 92; the five words lie at bytes 40 to 59 of each, so the
    // second block's start at 132.
    for (std::size_t block = 0; block < 2; ++block)
        for (std::size_t k = 0; k < 5; ++k)
            facts.blockWords[block][k] = core::loadLe32(record.controlBlocks.data() + 92 * block + 40 + 4 * k);
    // The order is 2, 3, 1, not the record's own. Each is raised by one in 8 bits, so a stored 255
    // comes out as 0.
    facts.optionBytes = {low(record.optionBytes[2] + 1), low(record.optionBytes[3] + 1),
                         low(record.optionBytes[1] + 1)};
    // Inverts the stored option: 0 gives 1 and 1 gives 0.
    facts.flagWord = 1 - static_cast<std::int32_t>(record.optionBytes[0]);
    facts.factsWordA = record.factsWordA;
    facts.factsWordB = record.factsWordB;
    return facts;
}

// Looks up the stored values for one menu entry. `n`, `slot` and the course arguments matter only
// to some kinds; an unknown kind or an index outside its table leaves the entry all zero.
CareerEntry careerEntryFor(const CareerRecord& record, std::int32_t kind, std::int32_t n, std::int32_t slot,
                           std::int32_t courseInSet, std::uint8_t set, std::int32_t difficulty) {
    // Courses come as sets of seven: set 1, course 3 is course 10. The unsigned sum lets the
    // single test against 14 catch negative results too.
    const std::uint32_t course = std::uint32_t{set} * 7u + static_cast<std::uint32_t>(courseInSet);
    // Anything outside 0 to 2 reads as 2, negative numbers included, since they turn into large
    // unsigned ones.
    const std::uint32_t d = static_cast<std::uint32_t>(difficulty) > 2 ? 2 : static_cast<std::uint32_t>(difficulty);
    CareerEntry entry{};
    switch (kind) {
        case 0:
            if (n == 0) {
                if (static_cast<std::uint32_t>(slot) < 4) entry.value = record.pairsA[slot].first;
            } else if (course < 14) {
                entry.value = record.pairsB[course].first;
            }
            break;
        case 1:
            if (static_cast<std::uint32_t>(n) < 5) entry.value = record.bestTimes[n].time;
            break;
        case 2:
            if (course < 14) {
                entry.value = record.blocks[d].recordTables[0][course][0].time;
                entry.words = record.blocks[d].courseTriples[course];
                // True only when there is both a best time and a first word in the course's
                // triple.
                entry.both = entry.value != 0 && entry.words[0] != 0;
            }
            break;
        case 3:
            // This kind takes `courseInSet` as the full course number, 0 to 13, and ignores `set`.
            if (static_cast<std::uint32_t>(courseInSet) < 14)
                entry.value = record.blocks[d].recordTables[0][courseInSet][0].time;
            break;
        case 5:
            entry.value = record.wordC;
            break;
        case 6:
            // Reads the first difficulty's block whatever difficulty was passed.
            if (course < 14) entry.value = record.blocks[0].recordTables[0][course][0].time;
            break;
        default:
            break;
    }
    return entry;
}

// Merges an event into an existing one where its kind allows, otherwise appends it. The new kind
// picks the rule, and the first entry that matches ends the search. The result has no single
// meaning: depending on the case it is an entry index, 1, an old byte, a packed word or, after an
// append, the event count.
std::uint32_t findCareerEntry(CareerRecord& record, std::int32_t kindWord, std::int32_t a, std::int32_t b,
                              std::int32_t d) {
    // Only the kind is taken as its low byte; a, b and d are compared with an
    // entry's bytes whole (signed), and stored as their low bytes.
    const std::uint8_t kind = low(kindWord);
    const EventWord word{low(a), low(b), low(d), kind};
    // Starts at 1 to pass over the shown course, and goes through all 29 slots without regard to
    // `eventCount`.
    for (std::uint32_t i = 1; i <= 29; ++i) {
        EventWord& e = record.events[i];
        switch (kind) {
            case 16:
                // Kind 16 is added only if no 13, 14 or 16 is present; the entry found stays as it
                // is.
                if (e.kind == 13 || e.kind == 14 || e.kind == 16) return i;
                break;
            case 13:
            case 14:
                // A 13 or 14 takes over the slot of a 16, all four bytes.
                if (e.kind == 16) {
                    e = word;
                    return wordOf(word);
                }
                // The same `a` and `b` share one event that keeps the lowest `d`. With 3 stored, a
                // new 1 is written and 3 returned; a new 5 changes nothing and also returns 3.
                if (e.kind == kind && e.a == a && e.b == b) {
                    const std::uint8_t old = e.d;
                    if (d < e.d) e.d = word.d;
                    return old;
                }
                break;
            case 11:
            case 12:
                // For one `a`, 11 outranks 12: a 12 can become 11, but an 11 is never turned back.
                // Other values of `a` get events of their own.
                if (e.a == a && e.kind == 12) {
                    e.kind = kind;
                    return 1;
                }
                if (e.a == a && e.kind == 11) return 1;
                break;
            case 26:
            case 27:
                // Here 26 outranks 27, and `a`, `b` and `d` are not compared, so one entry serves
                // for both kinds.
                if (e.kind == 27) {
                    e.kind = kind;
                    return 1;
                }
                if (e.kind == 26) return 1;
                break;
            case 21:
                // Adds up per `a`, each byte wrapping on its own: 250 plus 10 is stored as 4. The
                // result is the amount just added, not the total.
                if (e.kind == 21 && e.a == a) {
                    e.b = static_cast<std::uint8_t>(e.b + word.b);
                    e.d = static_cast<std::uint8_t>(e.d + word.d);
                    return word.d;
                }
                break;
            case 9:
            case 10:
                // 10 is the final kind; a later 9 leaves it alone.
                if (e.kind == 9) {
                    e.kind = kind;
                    return 1;
                }
                if (e.kind == 10) return 1;
                break;
            case 22:
            case 23:
                // While the entry is 22 it keeps the largest `a` and returns the one held before.
                // Once it is 23, neither kind nor `a` changes again.
                if (e.kind == 22) {
                    const std::uint8_t old = e.a;
                    e.kind = kind;
                    if (a > e.a) e.a = word.a;
                    return old;
                }
                if (e.kind == 23) return 1;
                break;
            case 24:
            case 25:
                // 24 is the final kind; a later 25 leaves it alone.
                if (e.kind == 25) {
                    e.kind = kind;
                    return 1;
                }
                if (e.kind == 24) return 1;
                break;
            case 46:
            case 47:
                // The running countdown event is rewritten in place, so the steps do not pile up.
                // A 47 is not matched, so it stays as it was filed.
                if (e.kind == 46) {
                    e.a = word.a;
                    e.kind = kind;
                    return i;
                }
                break;
            default:
                break;
        }
    }
    return appendEvent(record, word);
}

// Redirects menu entries that need a won car. Without a car from the first group, entries 39, 42
// and 44 lead to 39 with state 1; without one from the second, 45 and 49 lead to 49 with state 2.
// Other entries come back unchanged with state 0.
EntryChoice careerOpenEntry(const CareerRecord& record, std::int32_t entry) {
    bool firstWon = false;
    for (std::size_t car : {0u, 3u, 6u, 9u, 12u, 15u}) firstWon = firstWon || record.carState[car] >= 2;
    if (!firstWon && (entry == 39 || entry == 42 || entry == 44)) return {1, 39};
    bool secondWon = false;
    for (std::size_t car : {1u, 4u, 7u, 10u, 13u, 16u}) secondWon = secondWon || record.carState[car] >= 2;
    if (secondWon) return {0, entry};
    if (entry == 45 || entry == 49) return {2, 49};
    return {0, entry};
}

// Returns n + 40 plus the zero bytes passed, from image byte 64 on, before non-zero byte number n
// + 1. For n = 0 and bytes 0, 0, 5 the answer is 42. If the image ends first, all the zeros up to
// its end are counted.
std::int32_t encodedRecordLength(const CareerRecord& record, std::int32_t n) {
    // 32-bit arithmetic that wraps, as the game's: n + 40 and n + 1 of the
    // largest n turn negative.
    auto wrapped = [](std::int32_t value, std::int32_t add) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(add));
    };
    std::int32_t answer = wrapped(n, 40);
    if (n < 0) return answer;
    const std::int32_t wanted = wrapped(n, 1);
    const SaveImage image = encodeCareerRecord(record);
    std::int32_t met = 0;
    for (std::size_t at = 64; met < wanted && at < kSaveImageSize; ++at) {
        if (image[at] == 0)
            answer = wrapped(answer, 1);
        else
            ++met;
    }
    return answer;
}

// Books a finished race in three steps: the run counters, the car won, then career progress. The
// first two apply to any race, the third only to the type the career is waiting for.
RaceEntryResult careerRaceEntry(CareerRecord& record, std::int32_t type, const std::array<std::int16_t, 4>& values,
                                std::uint8_t flag) {
    RaceEntryResult result{};
    result.type = type;
    result.difficulty = record.difficulty;
    // Type 4 counts as clean on its first value alone; the others need a sum of zero.
    const bool clean = sumOf(values) == 0 || (type == 4 && values[0] == 0);
    if (type >= 0 && type <= 5) {
        if (record.typeRuns[type] != 99) ++record.typeRuns[type];
        if (clean && flag == 0) record.typeClean[type] = 1;
    }
    // While `carWon` is set no further car is given, and a car already won is not given twice.
    if (record.carWon == 0 && record.lastCar < 27 && record.carState[record.lastCar] < 2) {
        record.carWon = 1;
        record.carState[record.lastCar] = 2;
        if (type == 0) {
            if (record.carWonKind == 0) record.carWonKind = 1;
            const std::size_t next = std::size_t{record.lastCar} + 1;
            // Opens the following car only if it is closed, so one already open or won keeps its
            // state.
            if (next < 27 && record.carState[next] == 0) record.carState[next] = 1;
            result.carResult = 1;
        } else if (type == 4) {
            record.carWonKind = 2;
            result.carResult = 2;
        } else {
            result.carResult = 1;
        }
    }
    result.isProgress = type == record.progress;
    // Repeating an earlier type ends here. The course counts below rely on this, as they are
    // raised without looking at whether the course was already open.
    if (!result.isProgress) return result;

    switch (type) {
        case 0:
            result.progressKind = 1;
            break;
        case 3:
            for (std::size_t c = 7; c <= 12; ++c) record.courseOpen[c] = 1;
            record.courseCount = static_cast<std::uint8_t>(record.courseCount + 6);
            result.progressKind = 2;
            break;
        case 1:
        case 2:
            record.courseOpen[type - 1] = 1;
            ++record.courseCount;
            result.progressKind = 2;
            break;
        case 4:
            record.courseOpen[13] = 1;
            // Two courses open here, 13 and 6, hence the step of 2.
            record.courseCount = static_cast<std::uint8_t>(record.courseCount + 2);
            record.courseOpen[6] = 1;
            result.progressKind = 3;
            break;
        default:
            result.progressKind = 0;
            break;
    }
    switch (type) {
        case 0:
        case 1:
        case 3:
            // Values 0 to 3 earn 4 to 1 points and larger ones none: {0, 1, 2, 5} gives 4 + 3 + 2
            // = 9. Four zeros give 16, with the bonus reported separately.
            for (const auto v : values)
                if (v < 4) result.points += 4 - v;
            if (sumOf(values) == 0 && flag == 0) {
                result.bonus = 5;
                result.bonusFlag = 1;
            }
            break;
        case 2:
            result.points = flag != 0 ? 15 : 20;
            break;
        case 4:
            result.points = values[0] == 0 ? 10 : 0;
            break;
        case 5:
            result.points = values[0] == 0 ? 20 : 0;
            break;
        default:
            break;
    }
    // The stage test below needs the raised value: it counts when type 0 is passed, and when type
    // 4 is passed at difficulty 2.
    record.progress = static_cast<std::int8_t>(record.progress + 1);
    if (record.progress == 1 || (record.progress == 5 && record.difficulty == 2)) ++record.stagesReached;
    return result;
}

void countCourseRun(CareerRecord& record, std::int32_t slot) {
    // A negative slot becomes a huge index, so `at` throws for it as well as for 5 and above.
    auto& runs = record.courseRuns.at(static_cast<std::size_t>(slot));
    if (runs != 99) ++runs;
}

void markCarWon(CareerRecord& record, std::int32_t n) {
    // The sum is made in 64 bits so that no `n` can overflow before the range check. `n` counts
    // from car 18, so 4 means car 22.
    const std::int64_t car = std::int64_t{n} + 18;
    if (car < 0 || car > 26) raise("markCarWon: the car is outside 0 to 26");
    record.carWon = 1;
    record.lastCar = static_cast<std::uint16_t>(car);
    record.carState[static_cast<std::size_t>(car)] = 2;
}

// The sum of 12 is reached, for example, by four classes at 3 and the fifth at 0. Setting the
// fifth to 2 then makes the sum 14, so a repeated call does not count again.
bool allClassesDone(CareerRecord& record) {
    std::int32_t sum = 0;
    for (const auto s : record.classState) sum += s;
    if (sum != 12) return false;
    ++record.classCount;
    record.classState[4] = 2;
    return true;
}

// Shares `modeOpen[5]` with the distance milestone: whichever comes first raises the mode count,
// and the other then does nothing. No event is filed here.
bool markOnce(CareerRecord& record) {
    if (record.modeOpen[5] != 0) return false;
    record.modeOpen[5] = 1;
    ++record.modeCount;
    return true;
}

void recordPasswordMark(CareerRecord& record) {
    record.marksA[7] = 1;
    if (record.passwordCount != 99) ++record.passwordCount;
    for (std::size_t car : {26u, 23u, 24u, 25u}) record.carState[car] = 2;
}

// Returns whether `best.time` was replaced; an equal time does not replace it.
bool bestTimeUpdate(CareerRecord& record, std::int32_t slot, std::int32_t time, std::int32_t value) {
    auto& best = record.bestTimes.at(static_cast<std::size_t>(slot));
    bool stored = false;
    if (time < best.time) {
        best.time = time;
        stored = true;
    }
    if (time < best.value) best.value = value;
    return stored;
}

bool courseDoneAt(CareerRecord& record, std::int32_t slot, std::int32_t mark) {
    auto& state = record.classState.at(static_cast<std::size_t>(slot));
    if (state != 2) return false;
    // `mark` may run from -3 to 4. An index outside that throws before the state moves to 3,
    // leaving the record unchanged.
    record.marksB.at(static_cast<std::size_t>(std::int64_t{mark} + 3)) = 1;
    state = 3;
    return true;
}

void insertRecordTime(CareerRecord& record, std::int32_t place, std::int32_t value, std::int32_t second,
                      std::int32_t raw) {
    if (place < 0 || place > 4) raise("insertRecordTime: the place is outside 0 to 4");
    SaveImage image = encodeCareerRecord(record);
    // Runs from the bottom up so that each row is copied before it is overwritten; the last row
    // falls out. It includes `place` itself, whose name bytes behind the new name's zero therefore
    // come from the row above, or at place 0 from the bytes ahead of the table. The flat image
    // makes that read possible.
    for (std::int32_t i = 4; i >= place; --i) {
        const std::size_t entry = kRanking + 16 * static_cast<std::size_t>(i);
        if (i > 0) {
            std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(entry - 16), 4,
                        image.begin() + static_cast<std::ptrdiff_t>(entry));
            const std::size_t pair = kRankingPairs + 8 * static_cast<std::size_t>(i);
            std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(pair - 8), 8,
                        image.begin() + static_cast<std::ptrdiff_t>(pair));
        }
        copyNameAt(image, entry + 4, entry + 4 - 16);
    }
    const std::size_t at = kRanking + 16 * static_cast<std::size_t>(place);
    putWord(image, at, static_cast<std::uint32_t>(value));
    putWord(image, kRankingPairs + 8 * static_cast<std::size_t>(place), static_cast<std::uint32_t>(second));
    // Divides first, so only whole multiples of 3048 count: 4000 gives 100 and 30480 gives 1000.
    putWord(image, kRankingPairs + 8 * static_cast<std::size_t>(place) + 4,
            static_cast<std::uint32_t>(raw / 3048 * 100));
    shortNameAt(image, at + 4);
    record = decodeCareerRecord(image);
}

// Larger values rank higher, and between equal values the smaller `second` wins. A full tie ranks
// below the stored entry. The -1 for no place must not reach `insertRecordTime`, which throws on
// it.
std::int32_t recordsRank(const CareerRecord& record, std::int32_t value, std::int32_t second) {
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t stored = record.ranking[i].time;
        if (stored < value || (stored == value && second < record.rankingPairs[i].first)) return i;
    }
    return -1;
}

// Mode 1 folds the index to 0, 0, 1 and mode 0 to 0, 1, 0; other modes use it as given. The range
// check has to follow the folding, which brings any index to 0 or 1.
std::uint32_t difficultyMatch(const CareerRecord& record, std::int32_t index) {
    if (record.colourMode == 1)
        index = index > 1 ? 1 : 0;
    else if (record.colourMode == 0)
        index = index == 1 ? 1 : 0;
    if (record.colourSet < 0 || record.colourSet > 2 || static_cast<std::uint32_t>(index) >= 4) return 0;
    const auto& c = record.colourSets[record.colourSet][index];
    // A true addition, not a bitwise mix: bytes 1, 2, 3 give 0x8021201F, and a byte of 0xE2 or
    // more carries into the next.
    return (std::uint32_t{c[0]} + std::uint32_t{c[1]} * 256u + std::uint32_t{c[2]} * 65536u) + 0x801E1E1Eu;
}

// These limits also make the fields fit the password's bits: 19 for `time`, 18 for `secondTime`, 5
// for the car, 4 for the course and 2 for the difficulty.
bool recordFieldsInRange(const RecordPasswordFields& f) {
    return f.time < 480000u && f.secondTime < 240000u && f.car <= 26u && f.course <= 13u && f.difficulty <= 2u;
}

core::Outcome<std::string> recordPassword(const RecordPasswordFields& f, std::span<const std::uint8_t, 43> table,
                                          std::uint32_t extra) {
    if (!recordFieldsInRange(f)) return core::Outcome<std::string>::failure("a password field is out of its range");
    // Packs 50 bits into five 10-bit words, splitting fields across word borders. `extra` is not
    // range-checked; only its low two bits go in.
    std::array<std::uint32_t, 5> words{
        f.time & 0x3FFu,
        ((f.time >> 10) & 0x1FFu) | ((f.course & 1u) << 9),
        ((f.course >> 1) & 7u) | ((f.secondTime & 0x7Fu) << 3),
        (f.secondTime >> 7) & 0x3FFu,
        ((f.secondTime >> 17) & 1u) | ((f.car & 0x1Fu) << 1) | ((f.difficulty & 3u) << 6) | ((extra & 3u) << 8),
    };
    std::uint32_t check = 0;
    for (auto& w : words) {
        w ^= kPasswordScramble;
        check += w;
    }
    // The checksum covers the scrambled words and is cut to 10 bits to fit two characters.
    check &= 0x3FFu;
    std::string text;
    // Writes the low five bits first, then the next five; higher bits, such as a carry from the
    // added offset, are dropped.
    auto twoCharacters = [&](std::uint32_t value) {
        text.push_back(static_cast<char>(table[value & 0x1Fu]));
        text.push_back(static_cast<char>(table[(value >> 5) & 0x1Fu]));
    };
    // The checksum picks where the 11 offsets start, and the words take them in turn: 20 starts at
    // 9, so they use offsets 9, 10, 0, 1, 2.
    for (std::size_t k = 0; k < 5; ++k) twoCharacters(words[k] + table[32 + (check % 11 + k) % 11]);
    // Written without an offset, as its own value decides the offsets of the others. The password
    // is always 12 characters.
    twoCharacters(check);
    return text;
}

bool vsEntryMatches(CareerRecord& record, std::int32_t block, std::uint32_t entry, std::uint8_t course) {
    if (static_cast<std::uint32_t>(block) > 1 || entry > 3) return false;
    auto& rival = record.rivalCourses[entry][static_cast<std::size_t>(block)];
    if (rival != course) return false;
    ++record.classState[entry];
    // 0xFF is no course number, so a rival that was met stops matching and raises the class only
    // once.
    rival = 0xFF;
    return true;
}

// Counts a class standing at 2 and leaves it there, so a second call counts it again until
// `courseDoneAt` moves it to 3.
bool vsWinCount(CareerRecord& record, std::uint32_t entry) {
    if (entry > 3 || record.classState[entry] != 2) return false;
    ++record.classCount;
    if (record.modeOpen[1] == 0) {
        record.modeOpen[1] = 1;
        ++record.modeCount;
    }
    return true;
}

// Places a time in a course table as `insertRecordTime` does for the ranking, but ignores bad
// indices instead of throwing, so a -1 from `timeTier` changes nothing.
void storeCourseRecord(CareerRecord& record, std::int32_t difficulty, std::int32_t course, std::int32_t table,
                       std::int32_t place, std::int32_t time) {
    if (static_cast<std::uint32_t>(difficulty) > 2 || static_cast<std::uint32_t>(course) > 13 ||
        static_cast<std::uint32_t>(place) > 4)
        return;
    SaveImage image = encodeCareerRecord(record);
    // A table is 14 courses of 80 bytes, 1120 in all: difficulty 1, table 1, course 2 starts at
    // 688 + 2412 + 1120 + 160 = 4380.
    const std::size_t first = 688 + 2412 * static_cast<std::size_t>(difficulty) + (table == 1 ? 1120 : 0) +
                              80 * static_cast<std::size_t>(course);
    for (std::int32_t i = 4; i >= place; --i) {
        const std::size_t entry = first + 16 * static_cast<std::size_t>(i);
        if (i > 0)
            std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(entry - 16), 4,
                        image.begin() + static_cast<std::ptrdiff_t>(entry));
        copyNameAt(image, entry + 4, entry + 4 - 16);
    }
    const std::size_t at = first + 16 * static_cast<std::size_t>(place);
    putWord(image, at, static_cast<std::uint32_t>(time));
    shortNameAt(image, at + 4);
    record = decodeCareerRecord(image);
}

// Shorter times rank higher, and an equal time goes below the stored one. Pass 0 or 1 as `table`,
// the values for which this and `storeCourseRecord` pick the same table.
std::int32_t timeTier(const CareerRecord& record, std::int32_t difficulty, std::int32_t course, std::int32_t table,
                      std::int32_t time) {
    if (difficulty < 0 || difficulty > 2 || course < 0 || course > 13) return -1;
    const auto& entries = record.blocks[difficulty].recordTables[table != 0 ? 1 : 0][course];
    for (std::int32_t i = 0; i < 5; ++i)
        if (entries[i].time > time) return i;
    return -1;
}

std::int32_t pickByEntryKind(std::int32_t type, std::int32_t a, std::int32_t b, std::int32_t c) {
    if (type == 4) return b;
    if (type == 5) return a != 4 ? 0 : c;
    return c;
}

void pushRaceHistory(CareerRecord& record, const RaceSummary& s) {
    // Moves from the oldest end so that no entry is overwritten before it is copied.
    for (std::size_t k = 29; k > 0; --k) record.history[k] = record.history[k - 1];
    // Sub-mode 2 with mode 3 is stored as 35.
    record.history[0].head = {static_cast<std::uint8_t>(s.subMode * 16 + s.mode), s.car,
                              static_cast<std::uint8_t>(s.set * 7 + s.courseInSet), s.extra};
    record.history[0].time = s.time;
    record.history[0].value = s.value;
    if (record.raceCount != 9999) ++record.raceCount;
}

// Lowers the countdown and files its event. From 5, a step of 3 leaves 2 and files 46; a further
// step of 1 ends it with 47. After that the call does nothing and returns `given` as false.
CountdownStep nextUnlock(CareerRecord& record, std::int32_t step) {
    if (record.countdownDone != 0) return {};
    const auto r =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(record.countdown) - static_cast<std::uint32_t>(step));
    if (r < 2) {
        record.countdown = 1;
        record.countdownDone = 1;
        findCareerEntry(record, 47, 0, 0, 0);
        return {true, 47, 0};
    }
    record.countdown = static_cast<std::int8_t>(r);
    findCareerEntry(record, 46, r, 0, 0);
    return {true, 46, r};
}

void trimNameSpaces(CareerRecord& record) {
    auto& name = record.shortName;
    // Only a name that fills all eight characters with a space at the end is trimmed; a shorter
    // one keeps its trailing spaces.
    if (name[7] != ' ') return;
    name[7] = 0;
    // Stops at index 1, so the first character stays even when it is a space.
    for (std::size_t k = 6; k >= 1 && name[k] == ' '; --k) name[k] = 0;
}

void copyEntryName(std::span<std::uint8_t, 12> destination, std::span<const std::uint8_t, 12> source) {
    for (std::size_t k = 0; k < 12; ++k) {
        destination[k] = source[k];
        if (source[k] == 0) break;
    }
}

std::uint32_t recordColour(const CareerRecord& record, std::int32_t j) {
    std::int32_t k = j;
    if (record.colourMode == 1)
        k = j > 1 ? 1 : 0;
    else if (record.colourMode == 0)
        k = j == 1 ? 1 : 0;
    // A negative set becomes 128 or more as a byte, so the one upper limit refuses it too.
    const auto set = static_cast<std::uint8_t>(record.colourSet);
    if (set > 2 || k < 0 || k > 3) return 0;
    const std::array<std::uint8_t, 3>& rgb = record.colourSets[set][static_cast<std::size_t>(k)];
    return (rgb[0] | rgb[1] << 8 | static_cast<std::uint32_t>(rgb[2]) << 16) + 0x801E1E1Eu;
}

core::Outcome<core::Done> checkRecordPossible(const CareerRecord& record) {
    bool owns = false;
    bool shown = false;
    for (std::size_t car = 0; car < record.carState.size(); ++car) {
        if (record.carState[car] < 2) continue;
        owns = true;
        if (car >= 18 || car % 3 != 2) shown = true;
    }
    // A record with no won car passes. One with only car 5 fails, and winning car 6 as well makes
    // it pass.
    if (owns && !shown)
        return core::Outcome<core::Done>::failure("it owns only second versions of cars, which no car page can show");
    return core::Done{};
}

} // namespace varnel::career
