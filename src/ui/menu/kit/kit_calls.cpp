// The game routine calls the screens make through the kit, the reads of the
// game's executable, and the small game steps several screens share.

#include "core/contract.hpp"
#include "ui/menu/kit/kit.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>

namespace varnel::ui::menu::kit {

namespace {

// These asserts stop the build if a change to CareerRecord moves any of the three fields. The code
// below reads the fields by name, so it would go on compiling without them.
static_assert(offsetof(career::CareerRecord, difficulty) == 26);
static_assert(offsetof(career::CareerRecord, countdown) == 120);
static_assert(offsetof(career::CareerRecord, lastCar) == 130);

constexpr std::uint32_t kPictureQuery = 0x274120;
constexpr std::uint32_t kPollRoutine = 0x2937C0;
constexpr std::uint32_t kModeValue = 0x1E2D14A;
constexpr std::uint32_t kCourseRequests = 0x30C068;

// Each link on the way to the reader may be null, and one missing link gives nullptr. The four exe
// reads below turn that into zero.
ext::exe::ExeReader* exeReaderOf(const Kit& kit) {
    if (kit.services == nullptr || kit.services->tables == nullptr || kit.services->tables->ext == nullptr)
        return nullptr;
    return kit.services->tables->ext->reader;
}

std::int32_t careerDifficulty(const Kit& kit) {
    // With no services or no career the difficulty counts as 0, which modeTitleIndexOf takes as
    // the first row of titles.
    return kit.services != nullptr && kit.services->career != nullptr ? kit.services->career->difficulty : 0;
}

} // namespace

// Record layout: args[0] holds the routine, the integers follow from args[1], and the floats start
// at args[8]. At most seven integers and four floats are kept, and extra ones are dropped without
// a sign. With ints {5, 6} and one float 1.0, three words are passed on and args[8] becomes
// 0x3F800000.
CallRecord* Kit::recordGameCall(std::uint32_t site, std::uint32_t routine, std::span<const std::int32_t> ints,
                                std::span<const float> floats) {
    std::array<std::int32_t, 8> words{};
    words[0] = static_cast<std::int32_t>(routine);
    const std::size_t n = std::min<std::size_t>(ints.size(), 7);
    std::copy_n(ints.begin(), n, words.begin() + 1);
    // The span ends after the integers really given, so the zero padding in words is not passed as
    // arguments.
    CallRecord* record = recordCall(kinds::gameCall, site, std::span<const std::int32_t>(words.data(), n + 1));
    const std::size_t m = std::min<std::size_t>(floats.size(), 4);
    for (std::size_t i = 0; i < m; ++i) record->args[8 + i] = std::bit_cast<std::int32_t>(floats[i]);
    record->floatArgCount = static_cast<std::uint8_t>(m);
    return record;
}

// The four extra words go to args[16] to args[19], clear of the integer and float slots that
// recordGameCall fills.
CallRecord* Kit::recordGameCallWords(std::uint32_t site, std::uint32_t routine,
                                     const std::array<std::int32_t, 4>& words) {
    CallRecord* record = recordCall(kinds::gameCall, site, {static_cast<std::int32_t>(routine)});
    std::copy(words.begin(), words.end(), record->args + 16);
    return record;
}

// The call is recorded under its own kind first, and the value returned is the answer of the query
// that follows with the same site and arguments.
std::int32_t Kit::queryAndRecord(std::uint32_t site, std::int32_t a, std::int32_t b, std::int32_t c) {
    recordCall(kinds::queryAndRecord, site, {a, b, c});
    return queryGame(site, kPictureQuery, {a, b, c});
}

// Returns true while the caller must keep waiting and false once the game answers 1. For answers
// 0, 0, 1 the counter goes 1, 2, 0 and the results are true, true, false. The request is stored
// when the counter is 0 and becomes -1 on completion, so the pair is ready for another wait.
bool Kit::pollGameCall(std::int32_t& counter, std::int32_t& request, std::int32_t value) {
    if (counter == 0) request = value;
    if (queryGame(0, kPollRoutine, {0, value, 0}) == 1) {
        counter = 0;
        request = -1;
        return false;
    }
    // The unsigned addition makes an overflow wrap, where a signed one would be undefined.
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1);
    return true;
}

// A zero can mean a stored zero or that there is no reader; callers cannot tell the two apart. The
// same holds for the three reads below.
std::uint32_t Kit::exeByte(std::uint32_t address) {
    ext::exe::ExeReader* reader = exeReaderOf(*this);
    return reader != nullptr ? reader->byteAt(address) : 0;
}

std::uint32_t Kit::exeHalf(std::uint32_t address) {
    ext::exe::ExeReader* reader = exeReaderOf(*this);
    return reader != nullptr ? reader->halfAt(address) : 0;
}

std::uint32_t Kit::exeWord(std::uint32_t address) {
    ext::exe::ExeReader* reader = exeReaderOf(*this);
    return reader != nullptr ? reader->wordAt(address) : 0;
}

float Kit::exeFloat(std::uint32_t address) {
    ext::exe::ExeReader* reader = exeReaderOf(*this);
    return reader != nullptr ? reader->floatAt(address) : 0.0f;
}

std::uint32_t modeTitleIndexOf(std::uint32_t mode, std::uint32_t a, std::uint32_t b) {
    switch (mode) {
        case 0:
            // Mode 0 has five titles for each value of a, so a = 2 and b = 3 give 13. Neither
            // value is range-checked here.
            return 5 * a + b;
        case 1:
            return 16;
        case 2:
            return 17;
        case 3:
            return 20;
        case 4:
            return 19;
        case 5:
            return 21;
        case 6:
            return b != 0 ? 23 : 22;
        case 7:
            return 18;
        default:
            return 0;
    }
}

std::uint32_t Kit::modeTitleIndex() {
    return modeTitleIndexOf(work->word(106), static_cast<std::uint32_t>(careerDifficulty(*this)),
                            readHalfAt(kModeValue));
}

void Kit::prepareMusicPlayer() {
    callGame(0x29A608, 0x2A06B8);
    callGame(0x29A610, 0x2A13A0);
    queryGame(0x29A618, 0x29A508);
    callGame(0x29A620, 0x298C38, {255});
}

bool Kit::releaseMusicBanks() {
    callGame(0x299810, 0x29FE60, {3});
    return true;
}

// Starts nothing when the first routine already answers 4, the same number the second call passes
// as its first argument.
void Kit::ensureMenuMusic(std::uint32_t siteQuery, std::uint32_t siteStart) {
    if (callGame(siteQuery, 0x2A1008) == 4) return;
    callGame(siteStart, 0x2A1118, {4, 0});
}

void Kit::introVoice(const std::array<std::uint32_t, 2>& sites, std::int32_t cue, std::uint32_t frame,
                     std::uint32_t stateLimit) {
    std::uint32_t& count = work->word(22);
    // The count rises before the comparison, so from 0 the first call matches frame 1. Equality
    // holds on a single frame: if word 1 has reached stateLimit by then, later calls do not try
    // again unless word 22 is set back.
    count += 1;
    if (count != frame || work->word(1) >= stateLimit) return;
    callGame(sites[0], 0x2A0898);
    callGame(sites[1], 0x2A0A50, {cue, 0xFFFF, 3});
}

void Kit::afterCarChoice(std::uint32_t site, std::int32_t n) {
    startMessage(site, static_cast<std::int32_t>(work->word(static_cast<std::size_t>(64 + n))));
    work->word(2) = 0;
    // Words 11 and 13 are the horizontal selection and its previous value in moveCursor. Making
    // them equal leaves no trace of an earlier move.
    work->word(13) = work->word(11);
    work->word(7) = 0;
}

void Kit::setUpCarChoice(std::size_t row, const std::array<std::int32_t, 3>& words) {
    const int r = static_cast<int>(row);
    // The clearing has to come first, as the entries set below lie inside the 70 it wipes.
    for (std::size_t i = 0; i < 70; ++i) work->pool(r, i) = 0;
    work->pool(r, 0) = 1;
    for (std::size_t i = 0; i < words.size(); ++i) work->pool(r, 1 + i) = static_cast<std::uint32_t>(words[i]);
    work->pool(r, 34) = std::bit_cast<std::uint32_t>(-1800.0f);
    work->pool(r, 35) = std::bit_cast<std::uint32_t>(-1800.0f);
}

std::int32_t Kit::careerTypeCount() {
    const career::SaveImage image = careerImage();
    const std::uint8_t types = careerImageByte(image, 0x1E2D17E);
    // One byte above zero among these eight is enough for 3. They are compared as signed, so 0x80
    // to 0xFF count as negative and do not qualify.
    for (std::uint32_t address = 0x1E2D1DA; address <= 0x1E2D1E1; ++address)
        if (static_cast<std::int8_t>(careerImageByte(image, address)) > 0) return 3;
    return types <= 1 ? 1 : 2;
}

// Runs one step per call and returns true only from step 6, which also rewinds to step 0 for the
// next load. Steps 0 and 5 repeat until the game answers 1, so a load takes at least seven calls.
bool Kit::courseLoadStep(CourseLoad& state, std::int32_t type, std::int32_t a, std::int32_t b) {
    switch (state.step) {
        case 0: {
            // Each b spans 56 bytes, room for seven entries of 8 bytes chosen by a. With b = 1 and
            // a = 2 the offset is 72, giving 0x30C0B0.
            const std::uint32_t at =
                kCourseRequests + 56u * static_cast<std::uint32_t>(b) + 8u * static_cast<std::uint32_t>(a);
            if (pollGameCall(state.counter, state.request, static_cast<std::int32_t>(exeWord(at)))) return false;
            state.step = 1;
            return false;
        }
        case 1:
            work->word(34) = 1;
            state.step = 2;
            return false;
        case 2:
            work->word(43) = 1;
            state.step = 3;
            return false;
        case 3:
            state.step = 4;
            return false;
        case 4:
            work->word(44) = 1;
            // The flag is optional, and it is raised before the picture query of step 5, so it can
            // read 1 while this method still returns false.
            if (state.done != nullptr) *state.done = 1;
            state.step = 5;
            return false;
        case 5: {
            // Types above 6 keep 18. Type 0 takes its title from the career difficulty and the
            // game's half word, not from a and b; the other types use b, which matters only for
            // type 6.
            std::uint32_t picture = 18;
            if (type == 0) {
                picture =
                    modeTitleIndexOf(0, static_cast<std::uint32_t>(careerDifficulty(*this)), readHalfAt(kModeValue));
            } else if (type <= 6) {
                picture = modeTitleIndexOf(static_cast<std::uint32_t>(type), 0, static_cast<std::uint32_t>(b));
            }
            if (queryAndRecord(0x27DC68, static_cast<std::int32_t>(picture + 775), 1, 1) == 1) state.step = 6;
            return false;
        }
        case 6:
            state.step = 0;
            return true;
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "the course data loader has no step %d", state.step);
            core::contractViolated(text);
        }
    }
}

MenuResult buildRaceChoice(const Kit& kit, const std::array<std::uint32_t, 8>& words) {
    MenuResult result;
    result.kind = 1;
    result.word(1) = 5;
    // The eight words are not stored in one run: the first six go to slots 2 to 7 and the last two
    // to 10 and 11. Slots 8 and 9 between them come from the career, and are left as MenuResult
    // made them when there is none.
    for (std::size_t i = 0; i < 6; ++i) result.word(2 + i) = words[i];
    if (kit.services != nullptr && kit.services->career != nullptr) {
        const career::CareerRecord& record = *kit.services->career;
        // Going through int16 extends the sign, so a stored 0xFFFF becomes 0xFFFFFFFF and not
        // 65535.
        result.word(8) =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(record.lastCar)));
        result.word(9) = static_cast<std::uint32_t>(static_cast<std::int32_t>(record.countdown));
    }
    result.word(10) = words[6];
    result.word(11) = words[7];
    return result;
}

} // namespace varnel::ui::menu::kit
