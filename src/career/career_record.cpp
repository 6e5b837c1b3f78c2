/*
 * Converts career records between their fixed save image and the struct, and builds the record a
 * new career starts from. One walk over the fields drives both the reader and the writer, so the
 * two directions share a single layout. The new-record routine works on image offsets instead, and
 * marks each byte it writes in a mask of the same size. Defaults are kept per difficulty as a
 * decoded record plus its mask; a new career lays the marked bytes over the current record and
 * then empties its events.
 */
#include "career/career_record.hpp"

#include "core/bytes.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace varnel::career {

using core::Done;
using core::Outcome;

namespace {

// A field whose bytes in memory are its bytes in the image: integers
// little-endian and no padding anywhere in it. It is copied whole.
template <typename T> inline constexpr bool kSameInMemory = std::endian::native == std::endian::little &&
                                                            std::is_trivially_copyable_v<T> &&
                                                            std::has_unique_object_representations_v<T>;

// One walk over the image's fields in order serves both directions: the
// reader and the writer each take a field whole, integers little-endian.
class ImageReader {
public:
    explicit ImageReader(std::span<const std::uint8_t, kSaveImageSize> image) : image_(image) {}
    // Takes a value whole where memory and image agree, otherwise an integer byte by byte, and
    // goes into anything else item by item, so nested arrays work. No bound is checked: the walk's
    // fields and spare counts must not exceed kSaveImageSize.
    template <typename T> void field(T& value) {
        if constexpr (kSameInMemory<T>) {
            std::memcpy(&value, image_.data() + at_, sizeof(T));
            at_ += sizeof(T);
        } else if constexpr (std::is_integral_v<T>) {
            std::make_unsigned_t<T> bits = 0;
            for (std::size_t k = 0; k < sizeof(T); ++k)
                bits |= static_cast<std::make_unsigned_t<T>>(std::uint64_t{image_[at_ + k]} << (8 * k));
            value = static_cast<T>(bits);
            at_ += sizeof(T);
        } else {
            for (auto& item : value) field(item);
        }
    }
    // Bytes without a field of their own go to record.spare under a second cursor, so decoding and
    // encoding gives them back unchanged. The counts in walkSaveRecord add up to 54, which
    // record.spare has to hold.
    void spare(CareerRecord& record, std::size_t count) {
        std::memcpy(record.spare.data() + spareAt_, image_.data() + at_, count);
        spareAt_ += count;
        at_ += count;
    }
    std::size_t at() const { return at_; }

private:
    std::span<const std::uint8_t, kSaveImageSize> image_;
    std::size_t at_ = 0;
    std::size_t spareAt_ = 0;
};

class ImageWriter {
public:
    explicit ImageWriter(SaveImage& image) : image_(image) {}
    template <typename T> void field(const T& value) {
        if constexpr (kSameInMemory<T>) {
            std::memcpy(image_.data() + at_, &value, sizeof(T));
            at_ += sizeof(T);
        } else if constexpr (std::is_integral_v<T>) {
            // Going through the unsigned type gives the two's complement bytes of a negative
            // value: -2 in 16 bits is written as FE FF.
            const auto bits = static_cast<std::make_unsigned_t<T>>(value);
            for (std::size_t k = 0; k < sizeof(T); ++k) image_[at_ + k] = static_cast<std::uint8_t>(bits >> (8 * k));
            at_ += sizeof(T);
        } else {
            for (const auto& item : value) field(item);
        }
    }
    void spare(const CareerRecord& record, std::size_t count) {
        std::memcpy(image_.data() + at_, record.spare.data() + spareAt_, count);
        spareAt_ += count;
        at_ += count;
    }
    std::size_t at() const { return at_; }

private:
    SaveImage& image_;
    std::size_t at_ = 0;
    std::size_t spareAt_ = 0;
};

// A run of records in image order: whole when its memory is its image,
// else one record at a time.
template <typename Walker, typename Run, typename Each> void walkRun(Walker& w, Run& run, Each each) {
    // The whole copy never calls the callback, so both ways agree only while the callback names
    // every member in declaration order.
    if constexpr (kSameInMemory<std::remove_const_t<Run>>) {
        w.field(run);
    } else {
        for (auto& item : run) each(item);
    }
}
template <typename Walker, typename Table> void walkTimeTable(Walker& w, Table& entries) {
    walkRun(w, entries, [&](auto& e) {
        w.field(e.time);
        w.field(e.name);
    });
}
template <typename Walker, typename Pairs> void walkPairs(Walker& w, Pairs& pairs) {
    walkRun(w, pairs, [&](auto& p) {
        w.field(p.first);
        w.field(p.second);
    });
}

// The save record's layout, field by field in image order.
template <typename Walker, typename Record> void walkSaveRecord(Walker& w, Record& r) {
    // The order and sizes here are the save format: moving or resizing a field shifts those behind
    // it, and the literal offsets in initialiseNewRecord have to match.
    w.field(r.name);
    w.spare(r, 3);
    w.field(r.shortName);
    w.field(r.difficulty);
    w.field(r.progress);
    w.field(r.stagesReached);
    w.field(r.distance);
    w.field(r.raceCount);
    w.field(r.typeRuns);
    w.spare(r, 2);
    w.field(r.typeClean);
    w.spare(r, 2);
    w.field(r.courseRuns);
    w.spare(r, 4);
    w.field(r.passwordCount);
    w.field(r.modeOpen);
    w.field(r.modeCount);
    w.field(r.courseOpen);
    w.field(r.courseCount);
    w.spare(r, 1);
    w.field(r.classState);
    w.field(r.classCount);
    w.spare(r, 2);
    w.field(r.rivalCourses);
    w.field(r.carState);
    w.field(r.countdown);
    w.field(r.countdownDone);
    w.field(r.miscA);
    w.field(r.carWonKind);
    w.field(r.colourMode);
    w.field(r.miscB);
    w.field(r.colourSet);
    w.field(r.miscC);
    w.field(r.carWon);
    w.field(r.lastCar);
    w.spare(r, 2);
    w.field(r.colourSets);
    walkRun(w, r.history, [&](auto& h) {
        w.field(h.head);
        w.field(h.time);
        w.field(h.value);
    });
    walkPairs(w, r.pairsA);
    walkPairs(w, r.pairsB);
    // By the offsets in initialiseNewRecord a block is 2412 bytes: 4 of head, 2 tables of 14
    // courses with 5 entries of 16 bytes (2240), and 14 triples of 12 bytes (168).
    walkRun(w, r.blocks, [&](auto& block) {
        w.field(block.blockHead);
        for (auto& table : block.recordTables)
            for (auto& course : table) walkTimeTable(w, course);
        w.field(block.courseTriples);
    });
    w.field(r.courseMarks);
    w.spare(r, 2);
    walkRun(w, r.bestTimes, [&](auto& best) {
        w.field(best.time);
        w.field(best.value);
    });
    walkRun(w, r.tablesC, [&](auto& table) { walkTimeTable(w, table); });
    walkRun(w, r.tablesD, [&](auto& table) { walkTimeTable(w, table); });
    w.field(r.triplesE);
    walkTimeTable(w, r.ranking);
    walkPairs(w, r.rankingPairs);
    w.field(r.wordC);
    w.field(r.wordD);
    w.field(r.marksA);
    w.field(r.marksB);
    w.field(r.controlBlocks);
    w.field(r.factsWordA);
    w.field(r.factsWordB);
    w.field(r.optionBytes);
    w.spare(r, 4);
    walkRun(w, r.events, [&](auto& e) {
        w.field(e.a);
        w.field(e.b);
        w.field(e.d);
        w.field(e.kind);
    });
    w.field(r.eventCount);
    w.field(r.stage);
    w.spare(r, 32);
}

// The new-record routine's writes into one image, each marked in the mask.
class MarkedImage {
public:
    MarkedImage(SaveImage& image, SaveImage& mask) : image_(image), mask_(mask) {}
    // Writing a zero marks the byte too, so the mask tells a byte set to 0 from one left alone.
    void byte(std::size_t at, std::uint32_t value) {
        image_.at(at) = static_cast<std::uint8_t>(value);
        mask_.at(at) = 1;
    }
    void word(std::size_t at, std::uint32_t value) {
        for (std::size_t k = 0; k < 4; ++k) byte(at + k, value >> (8 * k));
    }
    void zero(std::size_t first, std::size_t last) {
        for (std::size_t at = first; at <= last; ++at) byte(at, 0);
    }
    // The characters, then a zero byte.
    void text(std::size_t at, std::string_view text) {
        for (std::size_t k = 0; k < text.size(); ++k) byte(at + k, static_cast<std::uint8_t>(text[k]));
        byte(at + text.size(), 0);
    }
    std::uint8_t at(std::size_t offset) const { return image_.at(offset); }

private:
    SaveImage& image_;
    SaveImage& mask_;
};

// A name of nine bytes up to its first zero byte (all nine when there is none).
std::string_view nameText(const std::array<char, 9>& name) {
    const auto end = std::find(name.begin(), name.end(), '\0');
    return std::string_view(name.data(), static_cast<std::size_t>(end - name.begin()));
}

// Unsigned arithmetic wraps modulo 2^32, so sums and products of the constants stay defined where
// signed ones could overflow.
constexpr std::uint32_t u32(std::int32_t v) { return static_cast<std::uint32_t>(v); }

} // namespace

CareerRecord decodeCareerRecord(std::span<const std::uint8_t, kSaveImageSize> image) {
    CareerRecord record{};
    ImageReader reader(image);
    walkSaveRecord(reader, record);
    return record;
}

SaveImage encodeCareerRecord(const CareerRecord& record) {
    SaveImage image{};
    ImageWriter writer(image);
    walkSaveRecord(writer, record);
    return image;
}

// The difficulty is an input, read from byte 29 of the image before any write. The refusals also
// come before the first write and leave image and mask as they were. On success, bytes that are
// not written keep what the caller had in the image.
Outcome<Done> initialiseNewRecord(const NewRecordConstants& c, SaveImage& image, SaveImage& mask) {
    const std::uint32_t d = image[29];
    if (d > 2) return Outcome<Done>::failure("the new-record initialiser takes a difficulty from 0 to 2");

    auto holdsPercent = [](std::string_view text) { return text.find('%') != std::string_view::npos; };
    bool percent = holdsPercent(c.playerName);
    for (const auto& t : c.blockTexts) percent = percent || holdsPercent(t);
    for (const auto& n : c.names) percent = percent || holdsPercent(nameText(n));
    if (percent)
        return Outcome<Done>::failure("a text of the new-record initialiser holds a `%`: the game's formatted copy "
                                      "would read it as a conversion");
    // Each limit leaves room for the zero byte that text() appends: 19 characters take 20 bytes,
    // 15 take 16, and a nine-byte name must hold its own zero, so it has at most 8 characters.
    bool tooLong = c.playerName.size() > 19;
    for (const auto& t : c.blockTexts) tooLong = tooLong || t.size() > 15;
    for (const auto& n : c.names) tooLong = tooLong || std::find(n.begin(), n.end(), '\0') == n.end();
    if (tooLong)
        return Outcome<Done>::failure("a text of the new-record initialiser is longer than its field in the slot");

    mask.fill(0);
    MarkedImage m(image, mask);

    // Head and flags.
    m.text(0, c.playerName);
    m.text(20, c.playerName);
    // Has to follow the text at 20: with 19 characters and its zero byte that reaches offset 39,
    // and bytes 30 to 39 get their zeros only from here on.
    m.byte(30, 0);
    m.word(8988, c.stage);
    m.byte(31, 0);
    m.zero(36, 37);
    m.zero(32, 35);
    m.zero(38, 43);
    m.zero(46, 51);
    m.zero(44, 45);
    m.zero(52, 53);
    m.zero(54, 63);
    constexpr std::array<std::uint8_t, 7> modes{1, 0, 1, 0, 1, 0, 0};
    // This count starts at 1 and adds the three ones in the table, so byte 71 gets 4; the course
    // count below starts at 0 and reaches 4 from courses 2 to 5.
    std::uint32_t open = 1;
    for (std::size_t k = 0; k < modes.size(); ++k) {
        m.byte(64 + k, modes[k]);
        open += modes[k] == 1 ? 1 : 0;
    }
    m.byte(71, open);
    constexpr std::array<std::uint8_t, 14> courses{0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    open = 0;
    for (std::size_t k = 0; k < courses.size(); ++k) {
        m.byte(72 + k, courses[k]);
        open += courses[k] == 1 ? 1 : 0;
    }
    m.byte(86, open);
    m.zero(88, 93);
    std::uint32_t classes = m.at(93);
    for (std::size_t k = 88; k <= 92; ++k) classes += m.at(k) > 1 ? 1 : 0;
    m.byte(93, classes);
    // Bytes 96 to 103 form four pairs, the even offset for block 0 and the odd one for block 1.
    // They must be set before the record tables, which read them back to place names 5 to 8.
    m.byte(96, c.rivalCourse[0]);
    m.byte(97, c.rivalCourse[1]);
    m.byte(100, c.rivalCourse[2]);
    m.byte(101, c.rivalCourse[3]);
    m.byte(102, 1);
    m.byte(98, 0);
    m.byte(99, 1);
    m.byte(103, 0);
    m.zero(180, 239);
    m.zero(104, 130);
    // Has to come after the zeroing of 104 to 130, which would clear these six ones.
    for (std::size_t car : {119u, 116u, 113u, 110u, 107u, 104u}) m.byte(car, 1);
    m.byte(131, c.countdown);
    m.byte(139, c.carWon);
    for (std::size_t at : {132u, 134u, 135u, 136u}) m.byte(at, 0);
    for (std::size_t k = 0; k < c.colours.size(); ++k) m.byte(144 + k, c.colours[k]);
    m.zero(8648, 8663);

    // Pairs.
    for (std::size_t k = 0; k < 4; ++k) {
        m.word(540 + 8 * k, u32(c.pairA0[k]));
        m.word(544 + 8 * k, u32(c.pairA1[k]));
    }
    // The seven pairs are written twice: b = 9 takes index 2 and goes to offsets 644 and 648.
    for (std::size_t b = 0; b < 14; ++b) {
        m.word(572 + 8 * b, u32(c.pairB0[b % 7]));
        m.word(576 + 8 * b, u32(c.pairB1[b % 7]));
    }

    // Record tables.
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 14; ++j) {
            m.byte(7920 + 14 * i + j, 0);
            const std::size_t x = 42 * d + 14 * i + j;
            for (std::size_t k = 0; k < 5; ++k) {
                // Entries are 16 bytes, five to a course: i = 1, j = 2, k = 3 gives 688 + 2412 +
                // 160 + 48 = 3308. The second table lies 14 x 80 = 1120 bytes further on.
                const std::size_t e = 688 + 2412 * i + 80 * j + 16 * k;
                const auto step = static_cast<std::uint32_t>(k);
                m.word(e, step * u32(c.stepA) + u32(c.timesA[x]));
                m.word(e + 1120, step * u32(c.stepB) + u32(c.timesB[x]));
                m.text(e + 4, nameText(c.names[k]));
                m.text(e + 1124, nameText(c.names[k]));
                // Only the first line of blocks 0 and 1 can take another name; its time stays.
                // Byte 98 holds 0, so w = 1 puts names[6] on course 0 of block 0, unless a later w
                // matches the same course and overwrites it.
                if (i <= 1 && k == 0) {
                    for (std::size_t w = 0; w < 4; ++w) {
                        if (j == m.at(96 + 2 * w + i)) {
                            m.text(e + 4, nameText(c.names[5 + w]));
                            m.text(e + 1124, nameText(c.names[5 + w]));
                        }
                    }
                }
            }
            // With d = 1, i = 1, j = 2, t = 0 this reads triples[174] and writes at 2928 + 2412 +
            // 24 = 5364.
            for (std::size_t t = 0; t < 3; ++t)
                m.word(2928 + 2412 * i + 12 * j + 4 * t, u32(c.triples[126 * d + 42 * i + 3 * j + t]));
        }
    }

    // The rest.
    for (std::size_t k = 0; k < 5; ++k) {
        m.word(7964 + 8 * k, u32(c.bestA[5 * d + k]));
        m.word(7968 + 8 * k, u32(c.bestB[5 * d + k]));
    }
    // From here on the values no longer depend on the difficulty.
    for (std::size_t t = 0; t < 3; ++t) {
        for (std::size_t k = 0; k < 5; ++k) {
            const auto step = static_cast<std::uint32_t>(k) * u32(c.stepCD);
            m.word(8004 + 80 * t + 16 * k, u32(c.baseC) + step);
            m.word(8244 + 80 * t + 16 * k, u32(c.baseD) + step);
            m.text(8008 + 80 * t + 16 * k, nameText(c.names[k]));
            m.text(8248 + 80 * t + 16 * k, nameText(c.names[k]));
        }
        for (std::size_t w = 0; w < 3; ++w) m.word(8484 + 12 * t + 4 * w, u32(c.triple[w]));
    }
    for (std::size_t k = 0; k < 5; ++k) {
        const std::uint32_t ranked = u32(c.baseR) + static_cast<std::uint32_t>(k) * u32(c.stepR);
        m.word(8520 + 16 * k, ranked);
        m.text(8524 + 16 * k, nameText(c.names[k]));
        m.word(8600 + 8 * k, u32(c.baseP) + static_cast<std::uint32_t>(k) * u32(c.stepP));
        m.word(8604 + 8 * k, ranked * u32(c.multiplier));
    }
    m.word(8640, c.wordC);
    m.word(8644, c.wordD);
    for (std::size_t t = 0; t < 3; ++t) m.text(684 + 2412 * t, c.blockTexts[t]);
    return Done{};
}

Outcome<RecordDefaults> newCareerRecord(const NewRecordConstants& constants) {
    RecordDefaults defaults{};
    for (std::size_t d = 0; d < 3; ++d) {
        SaveImage image{};
        // Set directly, so this write leaves no mark. The rest of the image is zero, and only the
        // mask tells a byte the routine set to 0 from one it left alone.
        image[29] = static_cast<std::uint8_t>(d);
        auto done = initialiseNewRecord(constants, image, defaults.written[d]);
        if (!done.ok) return Outcome<RecordDefaults>::failure(std::move(done.error));
        defaults.records[d] = decodeCareerRecord(image);
    }
    return defaults;
}

CareerRecord careerSlotName(const RecordDefaults& defaults, const CareerRecord& current, std::int8_t difficulty) {
    // Clamped, not refused: -1 becomes 0 and 5 becomes 2.
    const std::size_t d = difficulty < 0 ? 0 : difficulty > 2 ? 2 : static_cast<std::size_t>(difficulty);
    CareerRecord result = defaults.records[d];
    const auto& mask = defaults.written[d];
    // With an empty mask the default record is used as it is, and nothing of the current one is
    // taken over.
    if (std::any_of(mask.begin(), mask.end(), [](std::uint8_t b) { return b != 0; })) {
        SaveImage image = encodeCareerRecord(current);
        const SaveImage fresh = encodeCareerRecord(defaults.records[d]);
        // Works on images because the mask is per byte: marked bytes come from the defaults, the
        // others, unmarked spare bytes included, from the current record.
        for (std::size_t k = 0; k < kSaveImageSize; ++k)
            if (mask[k] != 0) image[k] = fresh[k];
        result = decodeCareerRecord(image);
    }
    // Set after the overlay, because that byte may have come from the current record with its old
    // difficulty.
    result.difficulty = static_cast<std::int8_t>(d);
    clearCareerRecord(result);
    return result;
}

void clearCareerRecord(CareerRecord& record) {
    record.events.fill(EventWord{});
    record.eventCount = 0;
}

} // namespace varnel::career
