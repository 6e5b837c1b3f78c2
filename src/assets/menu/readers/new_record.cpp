/*
 * Checks that the executable holds the expected routine, then collects a fresh record's starting
 * values from it. The checks must come first, since the constants are taken out of single
 * instructions at addresses the release row gives. Constants go through MipsConstantReader, while
 * tables and texts are read from the cursor that reader also uses. Failed reads of constants and
 * of tables are gathered and tested once after each group, so the record is returned only when
 * both tests and the texts have passed.
 */
#include "assets/menu/readers/new_record.hpp"

#include "assets/game/mips_code.hpp"
#include "core/hash.hpp"
#include "core/number_text.hpp"

#include <cstring>
#include <string>

namespace varnel::assets {
namespace {

constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr std::uint32_t kTextLimit = 64;

// Gives no result of its own: the caller must ask for the cursor's outcome before relying on the
// words, and `out` must have room for N of them.
template <std::size_t N> void readWords(ExeCursor& c, std::uint32_t address, std::int32_t* out) {
    for (std::uint32_t k = 0; k < N; ++k) out[k] = static_cast<std::int32_t>(c.readUnsigned(address + 4 * k, 4));
}

} // namespace

core::Outcome<NewRecordConstants> readNewRecordDefaults(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<NewRecordConstants>;
    const std::string routine = "the new-record initialiser at " + hexText(row.newRecordRoutine);
    const std::uint32_t length = row.newRecordRoutineWords;
    // The return is looked for at word length - 3, so a shorter routine cannot be checked. Above
    // 0x3FFFFFFF the byte count 4 * length would wrap in 32 bits: 0x40000000 words would give 0.
    const std::span<const std::uint8_t> code = length < 3 || length > 0x3FFFFFFFu
                                                   ? std::span<const std::uint8_t>{}
                                                   : image.span(row.newRecordRoutine, 4 * length);
    if (code.empty())
        return Result::failure(routine + " (" + std::to_string(length) + " instructions) is not in the executable");
    if (row.newRecordRoutineDigest) {
        const std::uint64_t digest = core::fnv1a64(code, kFnvBasis);
        if (digest != *row.newRecordRoutineDigest)
            return Result::failure(routine + " hashes to " + core::hex16(digest) + ", not the release row's " +
                                   core::hex16(*row.newRecordRoutineDigest) +
                                   ": this is not the executable the row describes");
    }
    std::uint32_t ret = 0;
    // Two words follow the return, the first of them its delay slot. A routine of 10 words has its
    // return in word 7, at byte 28.
    std::memcpy(&ret, code.data() + 4 * (length - 3), 4);
    if (ret != kMipsReturn) return Result::failure(routine + " does not return where its length says");
    if (!row.newRecordRoutineDigest) {
        // Without a digest the routine is proven by its shape: every constant
        // site lies inside it (the opcodes are checked as they are read).
        const std::uint64_t start = row.newRecordRoutine;
        const std::uint64_t end = start + 4 * std::uint64_t{length};
        // The whole four-byte instruction must fit, and the sum is made in 64 bits so that an
        // address near the top of the range cannot wrap to a small one.
        auto inside = [&](std::uint32_t at) { return at >= start && std::uint64_t{at} + 4 <= end; };
        for (const ConstantSite site : row.newRecordSites) {
            // A `last` of zero marks a site with a single instruction; the loop then simply tests
            // `first` twice.
            const bool pair = site.last != 0;
            for (const std::uint32_t at : {site.first, pair ? site.last : site.first}) {
                if (!inside(at))
                    return Result::failure(routine + ": its constant site " + hexText(at) + " lies outside it");
            }
        }
    }

    ExeCursor c(image);
    MipsConstantReader constants(c);
    NewRecordConstants r;
    std::uint32_t k = 0;
    // Each call takes the next site, so the assignments below must keep the order of the row's
    // site list. Moving one, or adding a field between them, shifts the values after it.
    auto next = [&] { return constants.read32(row.newRecordSites[k++]); };
    r.stage = next();
    r.countdown = next();
    r.carWon = next();
    for (auto& v : r.rivalCourse) v = next();
    for (std::int32_t* v : {&r.stepA, &r.stepB, &r.stepCD, &r.baseC, &r.baseD}) *v = static_cast<std::int32_t>(next());
    for (auto& v : r.triple) v = static_cast<std::int32_t>(next());
    for (std::int32_t* v : {&r.baseR, &r.stepR, &r.baseP, &r.stepP, &r.multiplier})
        *v = static_cast<std::int32_t>(next());
    r.wordC = next();
    r.wordD = next();
    if (!constants.failure.empty())
        return Result::failure("the new-record initialiser's constants: " + constants.failure);

    // The 81 bytes are nine texts of nine characters, one after the other: byte 20 goes to
    // names[2][2].
    for (std::uint32_t i = 0; i < 81; ++i)
        r.names[i / 9][i % 9] = static_cast<char>(c.readUnsigned(row.newRecordShortTexts + i, 1));
    for (std::uint32_t i = 0; i < 36; ++i)
        r.colours[i] = static_cast<std::uint8_t>(c.readUnsigned(row.newRecordByteBlock + i, 1));
    readWords<4>(c, row.newRecordWordTables[0], r.pairA0.data());
    readWords<4>(c, row.newRecordWordTables[1], r.pairA1.data());
    readWords<7>(c, row.newRecordWordTables[2], r.pairB0.data());
    readWords<7>(c, row.newRecordWordTables[3], r.pairB1.data());
    // Each group has its own addresses but lands in shared arrays: group 2 starts at element 84 of
    // the times and element 252 of the triples.
    for (std::uint32_t d = 0; d < 3; ++d) {
        readWords<42>(c, row.newRecordRows[d], r.timesA.data() + 42 * d);
        readWords<42>(c, row.newRecordRows[3 + d], r.timesB.data() + 42 * d);
        readWords<126>(c, row.newRecordRows[6 + d], r.triples.data() + 126 * d);
    }
    readWords<15>(c, row.newRecordWordsD, r.bestA.data());
    readWords<15>(c, row.newRecordWordsE, r.bestB.data());
    if (auto read = c.outcome(); !read.ok) return Result::wrap("the new-record initialiser's tables", read);

    // Text 0 is the player's name; texts 1 to 3 go to blockTexts 0 to 2.
    for (std::uint32_t t = 0; t < 4; ++t) {
        auto text = readExeString(c, row.newRecordTexts[t], kTextLimit);
        if (!text.ok) return Result::passOn(text);
        (t == 0 ? r.playerName : r.blockTexts[t - 1]) = std::move(text.value);
    }
    return r;
}

std::string newRecordShapeNote(const ReleaseRow& row) {
    // The same condition selects the shape check in readNewRecordDefaults; the two must change
    // together or the note would misreport how the routine was checked.
    if (row.newRecordRoutineDigest) return {};
    return "the new-record initialiser at " + hexText(row.newRecordRoutine) + " was checked by its shape (" +
           std::to_string(row.newRecordRoutineWords) + " instructions, its return and its " +
           std::to_string(row.newRecordSites.size()) + " constant sites): its digest is not known for this release";
}

} // namespace varnel::assets
