/*
 * Recovers sound numbers from a MIPS executable image. Some lie there as plain data and are read
 * straight through an ExeCursor. Others appear as immediates in code that builds tables, so
 * TemplateReader compares the instructions at fixed addresses with the expected registers and
 * offsets and takes the immediates only when they agree. After the first mismatch it takes no more
 * numbers, and finish turns that mismatch into the failure. readCarSoundConstants joins both kinds
 * into one array of words.
 */
#include "audio/sound_constants.hpp"

#include "audio/level_table.hpp"
#include "core/text.hpp"

#include <bit>
#include <optional>

namespace varnel::audio {
namespace {

// MIPS primary opcodes, the top six bits of an instruction word.
constexpr std::uint32_t kOpAddiu = 9;
constexpr std::uint32_t kOpOri = 13;
constexpr std::uint32_t kOpLui = 15;
constexpr std::uint32_t kOpLw = 35;
constexpr std::uint32_t kOpSw = 43;
// The upper half of the address of each table checked here. The low halves used with it are all
// below 0x8000, so the sign extension in addiu leaves this half unchanged: 0x01E3 and 0x65F0 make
// 0x01E365F0.
constexpr std::uint32_t kTableHigh = 0x01E3;

struct Instruction {
    std::uint32_t op, rs, rt, imm;
};

// Splits a word by the I-type layout. For example 0x24030064 gives op 9, rs 0, rt 3 and imm 100,
// an addiu of 100 from zero into register 3. imm stays unsigned here; whoever uses it decides
// about the sign.
Instruction decode(std::uint32_t w) { return {w >> 26, (w >> 21) & 31, (w >> 16) & 31, w & 0xFFFF}; }

// Which number instructions a template accepts.
enum class Numbers { AddiuOrOri, OriOnly, AddiuOnly };

// Reads instructions by address and keeps the first mismatch.
class TemplateReader {
public:
    // Only the pointer is kept, so what has to outlive the reader; the callers pass string
    // literals.
    TemplateReader(const assets::ExecutableImage& image, const char* what) : cursor_(image), what_(what) {}

    Instruction at(std::uint32_t address) { return decode(cursor_.readUnsigned(address, 4)); }

    // Returns false in every case, so that address can report a mismatch and leave in one
    // statement.
    bool fail(const char* reason, std::uint32_t address) {
        if (!failure_) failure_ = templateMismatch(what_, reason, address);
        return false;
    }
    bool failed() const { return failure_.has_value(); }

    // The lui and addiu that make the table's address.
    bool address(std::uint32_t luiAt, std::uint32_t luiRt, std::uint32_t addiuAt, std::uint32_t rs, std::uint32_t rt,
                 std::uint32_t low, const char* luiReason) {
        // A reader that has failed does nothing more. Callers can therefore ignore this result and
        // run through their rows, since finish still reports the mismatch.
        if (failed()) return false;
        const Instruction lui = at(luiAt);
        // The source register of lui is not compared, as the instruction does not use it.
        if (lui.op != kOpLui || lui.rt != luiRt || lui.imm != kTableHigh) return fail(luiReason, luiAt);
        const Instruction addiu = at(addiuAt);
        if (addiu.op != kOpAddiu || addiu.rs != rs || addiu.rt != rt || addiu.imm != low)
            return fail("the table's address is not completed by an addiu of the low half", addiuAt);
        return true;
    }

    // A number instruction and the store of it into the table; the value.
    std::optional<std::uint32_t> number(const TemplateRow& row, Numbers kinds, const char* numberReason,
                                        const char* storeReason) {
        if (failed()) return std::nullopt;
        const Instruction n = at(row.numberAddress);
        const bool addiu = n.op == kOpAddiu && kinds != Numbers::OriOnly;
        const bool ori = n.op == kOpOri && kinds != Numbers::AddiuOnly;
        // Register 0 always reads as zero, so with rs 0 the immediate alone is the value. Any
        // other source would make the result depend on earlier code.
        if (!(addiu || ori) || n.rs != 0) {
            fail(numberReason, row.numberAddress);
            return std::nullopt;
        }
        const Instruction s = at(row.storeAddress);
        // Comparing rt with the number's own register ties the two instructions together; base and
        // offset then prove which table entry receives the value.
        if (s.op != kOpSw || s.rs != row.storeBase || s.rt != n.rt || s.imm != row.storeOffset) {
            fail(storeReason, row.storeAddress);
            return std::nullopt;
        }
        // addiu sign-extends its immediate and ori does not: 0xFF9C becomes 0xFFFFFF9C, that is
        // -100, through addiu, but 65436 through ori.
        return addiu ? static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(n.imm))) : n.imm;
    }

    // The first mismatch, else the cursor's failure, else success.
    template <class T> core::Outcome<T> finish(T value) {
        // The mismatch goes first, so when a failed read also leads to one, the caller sees the
        // mismatch text and not the cursor's.
        if (failure_) return core::Outcome<T>::failure(std::string(*failure_));
        const auto read = cursor_.outcome();
        if (!read.ok) return core::Outcome<T>::passOn(read);
        return value;
    }

    assets::ExeCursor& cursor() { return cursor_; }

private:
    assets::ExeCursor cursor_;
    const char* what_;
    std::optional<std::string> failure_;
};

const char* const kNumberReason = "a number that is not an addiu or ori from zero";
const char* const kStoreReason = "a store that is not of that number into the table";
const char* const kLuiReason = "the table's address is not made by a lui of the high half";

EngineTemplateRows makeRows() {
    EngineTemplateRows rows{};
    // Each entry is the table index, the address of the number instruction and the address of its
    // store. One number can feed several stores: the instruction at 0x29BE34 serves indices 32,
    // 80, 81, 82 and 83. The base register 2 given to these rows is the one readEnginePercents
    // checks for the table's address.
    const std::uint32_t percents[28][3] = {
        {4, 0x29BDE4, 0x29BE10},  {6, 0x29BDD4, 0x29BE60},  {7, 0x29BDDC, 0x29BE94},  {9, 0x29BDDC, 0x29BE18},
        {15, 0x29BDD4, 0x29BE20}, {16, 0x29BDEC, 0x29BE28}, {17, 0x29BDF4, 0x29BE30}, {18, 0x29BDFC, 0x29BE38},
        {19, 0x29BDCC, 0x29BEE0}, {20, 0x29BE04, 0x29BE40}, {21, 0x29BDCC, 0x29BEF0}, {22, 0x29BE0C, 0x29BE48},
        {23, 0x29BDCC, 0x29BE50}, {32, 0x29BE34, 0x29BF64}, {33, 0x29BE3C, 0x29BF70}, {35, 0x29BE44, 0x29BF80},
        {36, 0x29BE7C, 0x29BFD8}, {40, 0x29BE74, 0x29BF90}, {41, 0x29BE8C, 0x29BFA0}, {42, 0x29BE7C, 0x29BFA8},
        {43, 0x29BEA4, 0x29BFB4}, {44, 0x29BEAC, 0x29BFC4}, {80, 0x29BE34, 0x29C0BC}, {81, 0x29BE34, 0x29C0C0},
        {82, 0x29BE34, 0x29C0C4}, {83, 0x29BE34, 0x29C0AC}, {90, 0x29BEB4, 0x29C10C}, {91, 0x29BEB4, 0x29C0B0},
    };
    for (int i = 0; i < 28; ++i)
        rows.percents[i] = {percents[i][0], percents[i][1], percents[i][2], 2, 4 * percents[i][0]};
    // Index 0 has no row because its value takes a detour through memory, which readEngineCeilings
    // follows by itself.
    const std::uint32_t ceilings[4][3] = {
        {1, 0x29BE1C, 0x29BE88}, {2, 0x29BED4, 0x29BEE8}, {3, 0x29BEE4, 0x29BEF8}, {4, 0x29BEFC, 0x29BF08}};
    for (int i = 0; i < 4; ++i)
        rows.ceilings[i] = {ceilings[i][0], ceilings[i][1], ceilings[i][2], 7, 4 * ceilings[i][0]};
    // Row 0 stores through register 22, which holds only the high half, and so needs the full low
    // half 0x6780 as offset. The others go through register 8, which holds the complete address.
    // All four fall into one table of consecutive words.
    rows.levelBases = {TemplateRow{0, 0x29BF8C, 0x29C130, 22, 0x6780}, TemplateRow{1, 0x29BF84, 0x29BFB0, 8, 4},
                       TemplateRow{2, 0x29BF94, 0x29BFBC, 8, 8}, TemplateRow{3, 0x29BFC8, 0x29C134, 8, 12}};
    // These entries start with the byte offset, not the index: 64 becomes index 16 with store
    // offset 64. Offset 0 is absent, as readRangeTable fills that word from another one.
    const std::uint32_t ranges[27][3] = {
        {4, 0x29BFA4, 0x29BFD4},   {8, 0x29BFB8, 0x29BFE0},   {12, 0x29BFDC, 0x29BFF0},  {16, 0x29BFEC, 0x29C004},
        {20, 0x29BFF8, 0x29C010},  {24, 0x29C00C, 0x29C01C},  {28, 0x29C018, 0x29C028},  {32, 0x29C024, 0x29C034},
        {36, 0x29C030, 0x29C040},  {40, 0x29C03C, 0x29C04C},  {44, 0x29C048, 0x29C058},  {48, 0x29C054, 0x29C064},
        {52, 0x29C060, 0x29C070},  {56, 0x29BEEC, 0x29C184},  {60, 0x29BFD0, 0x29C174},  {64, 0x29BEC4, 0x29BED8},
        {68, 0x29BF0C, 0x29C188},  {72, 0x29BECC, 0x29C1C8},  {76, 0x29BEDC, 0x29C1CC},  {80, 0x29BF7C, 0x29C178},
        {84, 0x29BF9C, 0x29C17C},  {88, 0x29BECC, 0x29C18C},  {92, 0x29BEDC, 0x29C190},  {96, 0x29BFC0, 0x29C194},
        {100, 0x29BFAC, 0x29C198}, {104, 0x29BFE4, 0x29C19C}, {108, 0x29C06C, 0x29C180},
    };
    for (int i = 0; i < 27; ++i) rows.ranges[i] = {ranges[i][0] / 4, ranges[i][1], ranges[i][2], 3, ranges[i][0]};
    return rows;
}

// The runs of plain words of the cars' sound constants: first word, count, address.
struct ConstantRun {
    std::uint32_t word, count, address;
};
// The runs leave gaps on purpose: word 0, words 587 and 588, and everything from 601 on are filled
// by readCarSoundConstants. A changed run must neither overlap its neighbours nor open another
// gap.
constexpr ConstantRun kConstantRuns[] = {
    {1, 3, 0x33394C},   {4, 12, 0x333964},   {16, 1, 0x333948},  {17, 8, 0x33386C},   {25, 512, kDopplerTableAddress},
    {537, 8, 0x333848}, {545, 11, 0x33388C}, {556, 3, 0x333958}, {559, 28, 0x3338B8}, {589, 8, 0x333928},
    {597, 4, 0x312280},
};

} // namespace

const EngineTemplateRows& soundTemplateRows() {
    // Built once, on the first call; the reference stays valid for later callers.
    static const EngineTemplateRows rows = makeRows();
    return rows;
}

// what has to be a verb phrase, since it continues "the function that", and the address names the
// instruction that did not match.
std::string templateMismatch(const char* what, const char* reason, std::uint32_t address) {
    return std::string("the function that ") + what + " is not the one this release's template describes: " + reason +
           " at " + assets::hexText(address);
}

core::Outcome<std::array<std::uint32_t, 100>> readEnginePercents(const assets::ExecutableImage& image) {
    TemplateReader reader(image, "makes the table of engine percents");
    // Only the 28 indices with a row get a value; the remaining words stay 0.
    std::array<std::uint32_t, 100> words{};
    reader.address(0x29BDBC, 3, 0x29BDC0, 3, 2, 0x65F0, kLuiReason);
    for (const TemplateRow& row : soundTemplateRows().percents) {
        const auto value = reader.number(row, Numbers::AddiuOrOri, kNumberReason, kStoreReason);
        if (value) words[row.index] = *value;
    }
    return reader.finish(words);
}

core::Outcome<std::array<std::uint32_t, 5>> readEngineCeilings(const assets::ExecutableImage& image) {
    TemplateReader reader(image, "stores the engines' ceilings");
    std::array<std::uint32_t, 5> words{};
    reader.address(0x29BE4C, 9, 0x29BE54, 9, 7, 0x7450, kLuiReason);
    for (const TemplateRow& row : soundTemplateRows().ceilings) {
        const auto value = reader.number(row, Numbers::AddiuOrOri, kNumberReason, kStoreReason);
        if (value) words[row.index] = *value;
    }
    // The first ceiling is followed through four instructions: a number into register 3, a store
    // to a slot relative to gp, a load from that slot into register 30, and a store to the table's
    // start. Each link must match, or the immediate would not be shown to reach word 0.
    if (!reader.failed()) {
        const Instruction n = reader.at(0x29BE14);
        const bool number = (n.op == kOpAddiu || n.op == kOpOri) && n.rs == 0 && n.rt == 3;
        const Instruction keep = reader.at(0x29BE58);
        const Instruction load = reader.at(0x29C0A8);
        const Instruction store = reader.at(0x29C0B8);
        if (!number) {
            reader.fail("the first ceiling is not an addiu or ori from zero into $v1", 0x29BE14);
        } else if (keep.op != kOpSw || keep.rs != 28 || keep.rt != n.rt || keep.imm != 0x9D20) {
            reader.fail("the first ceiling is not kept in gp - 0x62E0", 0x29BE58);
        } else if (load.op != kOpLw || load.rs != 28 || load.rt != 30 || load.imm != 0x9D20) {
            reader.fail("the first ceiling is not read back from gp - 0x62E0", 0x29C0A8);
        } else if (store.op != keep.op || store.rs != 9 || store.rt != load.rt || store.imm != 0x7450) {
            reader.fail("the first ceiling is not stored at the table's start", 0x29C0B8);
        } else {
            words[0] = n.op == kOpAddiu
                           ? static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(n.imm)))
                           : n.imm;
        }
    }
    return reader.finish(words);
}

core::Outcome<LevelBases> readLevelBases(const assets::ExecutableImage& image) {
    using Result = core::Outcome<LevelBases>;
    TemplateReader reader(image, "sets the sound levels' bases");
    LevelBases bases;
    reader.address(0x29BE84, 22, 0x29BE9C, 22, 8, 0x6780, "the table's high half is not made by a lui");
    for (const TemplateRow& row : soundTemplateRows().levelBases) {
        const auto base = reader.number(row, Numbers::OriOnly, "a base that is not an ori from zero",
                                        "a store that is not of that base into the table");
        // The mismatch is already recorded, so leaving the loop is enough for finish to return the
        // failure.
        if (!base) break;
        const std::uint32_t r = row.index;
        // Bases 0 to 2 are expanded by levelTable, while base 3 becomes the same level in every
        // position. The cast to 16 bits loses nothing, because an ori from zero cannot exceed
        // 0xFFFF.
        if (r < 3) {
            const auto levels = levelTable(*base);
            if (!levels.ok) return Result::passOn(levels);
            bases.levels[r] = levels.value;
        } else {
            bases.levels[r].fill(static_cast<std::uint16_t>(*base));
        }
        const auto step = reader.cursor().readUnsigned(kVolumeStepsAddress + r, 1);
        // The step is judged only if the read succeeded. After a failed read its value means
        // nothing, and finish reports the cursor's failure instead.
        if (reader.cursor().outcome().ok && step >= 16) {
            return Result::failure(core::formatText(
                "the options' volume setting of ramp %u is %u, beyond the table of %u steps", r, step, 16u));
        }
        bases.steps[r] = static_cast<std::uint8_t>(step);
    }
    return reader.finish(bases);
}

core::Outcome<std::array<std::int32_t, 28>> readRangeTable(const assets::ExecutableImage& image) {
    TemplateReader reader(image, "makes the table of ranges");
    std::array<std::int32_t, 28> words{};
    reader.address(0x29BE5C, 10, 0x29BE64, 10, 3, 0x6580, kLuiReason);
    for (const TemplateRow& row : soundTemplateRows().ranges) {
        // Only addiu is accepted, and the cast below gives the word its sign back: an immediate of
        // 0xFFF6 is stored as -10.
        const auto value =
            reader.number(row, Numbers::AddiuOnly, "a number that is not an addiu from zero", kStoreReason);
        if (value) words[row.index] = static_cast<std::int32_t>(*value);
    }
    // Word 0 is a copy made by the code itself: it loads from 0x40 bytes into the table and stores
    // at the start.
    if (!reader.failed()) {
        const Instruction lui = reader.at(0x29C13C);
        const Instruction load = reader.at(0x29C154);
        const Instruction store = reader.at(0x29C158);
        if (lui.op != kOpLui || lui.rt != 10 || lui.imm != kTableHigh) {
            reader.fail("the first word's base is not the table's high half", 0x29C13C);
        } else if (load.op != kOpLw || load.rs != 3 || load.rt != 30 || load.imm != 0x40) {
            reader.fail("the first word is not loaded from the word 0x40 on", 0x29C154);
        } else if (store.op != kOpSw || store.rs != 10 || store.rt != load.rt || store.imm != 0x6580) {
            reader.fail("the first word is not stored from that load", 0x29C158);
        } else {
            // 0x40 bytes are 16 words. This has to come after the loop, which is what fills
            // words[16].
            words[0] = words[16];
        }
    }
    return reader.finish(words);
}

core::Outcome<sim::CarSoundConstants> readCarSoundConstants(const assets::ExecutableImage& image) {
    using Result = core::Outcome<sim::CarSoundConstants>;
    sim::CarSoundConstants constants;
    assets::ExeCursor cursor(image);
    for (const ConstantRun& run : kConstantRuns) {
        // Failed reads are not caught inside the loops; the cursor's outcome is looked at once,
        // after the last run.
        for (std::uint32_t k = 0; k < run.count; ++k)
            constants.words[run.word + k] = cursor.readUnsigned(run.address + 4 * k, 4);
    }
    // The words hold raw 32-bit patterns, so a float goes in by its bits: 1.0f is 0x3F800000.
    constants.words[587] = constants.words[588] = std::bit_cast<std::uint32_t>(1.0f);
    const auto read = cursor.outcome();
    if (!read.ok) return Result::wrap("the cars' sound constants", read);
    const auto percents = readEnginePercents(image);
    if (!percents.ok) return Result::passOn(percents);
    const auto ceilings = readEngineCeilings(image);
    if (!ceilings.ok) return Result::passOn(ceilings);
    // The percents take words 601 to 700 and the ceilings 701 to 705, directly behind the last
    // run, which ends at 600. Together with the words set here, 0 to 705 are all covered.
    std::copy(percents.value.begin(), percents.value.end(), constants.words.begin() + 601);
    std::copy(ceilings.value.begin(), ceilings.value.end(), constants.words.begin() + 701);
    constants.words[0] = 1;
    return constants;
}

core::Outcome<std::array<std::uint16_t, 128>> readPanWeights(const assets::ExecutableImage& image) {
    using Result = core::Outcome<std::array<std::uint16_t, 128>>;
    assets::ExeCursor cursor(image);
    std::array<std::uint16_t, 128> weights{};
    // The entries are 16 bits wide, so the address advances by 2 and the cast drops no bits.
    for (std::uint32_t i = 0; i < 128; ++i)
        weights[i] = static_cast<std::uint16_t>(cursor.readUnsigned(kPanWeightsAddress + 2 * i, 2));
    const auto read = cursor.outcome();
    if (!read.ok) return Result::passOn(read);
    return weights;
}

core::Outcome<std::vector<float>> readArctangentTable(const assets::ExecutableImage& image) {
    using Result = core::Outcome<std::vector<float>>;
    assets::ExeCursor cursor(image);
    // Sized up front because the loop assigns by index. The values count only once the cursor's
    // outcome is known to be good, so a partly read table is never returned.
    std::vector<float> table(kArctangentEntries);
    for (std::uint32_t i = 0; i < kArctangentEntries; ++i) table[i] = cursor.readFloat(kArctangentTableAddress + 4 * i);
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    return table;
}

} // namespace varnel::audio
