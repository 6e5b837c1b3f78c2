/*
 * Answers the menus' memory card calls from the career save store and records the answers in the
 * kit's call trace. A call that takes time answers 0 and keeps its progress in words the caller
 * owns, so it must be repeated with the same words until the answer changes. CardInfo carries
 * results from call to call: poll fills in type, result and free space, and cardFormatCall decides
 * by them. Nothing here saves a career; cardWriteCall only goes through its phases.
 */
#include "ui/menu/screens/card/card_calls.hpp"

#include <cstdio>

#include "career/career_file.hpp"

#include <algorithm>
#include <cstring>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kInfoRoutine = 0x2A87A8;
constexpr std::uint32_t kCheckRoutine = 0x2A89A8;
constexpr std::uint32_t kOpenRoutine = 0x2A92E0;
constexpr std::uint32_t kCloseRoutine = 0x2A9030;
constexpr std::uint32_t kFormatRoutine = 0x2A9838;
constexpr std::uint32_t kFolderRoutine = 0x2A8F40;
constexpr std::uint32_t kReadRoutine = 0x2A94B8;
constexpr std::uint32_t kSyncRoutine = 0x2A8BF8;
constexpr std::uint32_t kWriteRoutine = 0x2A95A0;
constexpr std::uint32_t kFormatPollSite = 0x2A987C;
constexpr std::uint32_t kFormatFolderSite = 0x2A9900;
constexpr std::uint32_t kFormatSyncSite = 0x2A9994;
constexpr std::uint32_t kWriteSyncSite = 0x2A9664;
constexpr std::uint32_t kWriteReadSite = 0x2A96AC;

// Reads info at the moment of the call, so changes to it must be made first. patchCardRecord
// writes the same four words in the same order.
void note(kit::Kit& kit, std::uint32_t site, std::uint32_t routine, std::int32_t answer, const CardInfo& info) {
    kit.recordGameCallWords(site, routine, {answer, info.type, info.result, info.folderFlags});
}

// The sync word's next step: 0 to 2, 2 to 4, anything else back to 0; true
// when it came back from 4.
bool syncStep(std::uint32_t& sync) {
    if (sync == 0 || sync == 2) {
        sync += 2;
        return false;
    }
    const bool completed = sync == 4;
    sync = 0;
    return completed;
}

// Any state but 0 counts, so a slot in state 2, which careerFileFault reports as a fault, still
// makes the card look filled.
bool storeHoldsData(career::SaveStore* store) {
    if (store == nullptr) return false;
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        if (store->slotState(slot) != 0) return true;
    return false;
}

} // namespace

void CardInfo::init(std::int32_t portNumber, std::int32_t slotNumber) {
    port = portNumber;
    slot = slotNumber;
    type = 0;
    // Lies below -10, so cardFormatCall refuses with -2 as long as no poll has replaced it.
    result = -11;
    folderFlags = 0;
    size = 0;
}

// Wants the standard answer four times, with phase 1 using up a call between two checks. From a
// fresh request, call 1 clears, call 2 puts in the standard values, and calls 4, 6, 8 and 10 count
// them, so the tenth answers 1.
std::int32_t CardInfo::poll(CardInfoRequest& request) {
    if (request.phase == 0) {
        request.type = type;
        request.freeSpace = freeSpace;
        request.result = 10;
        request.format = 10;
        request.count = 0;
        request.phase = 2;
        return 0;
    }
    if (request.phase == 1) {
        request.phase = 2;
        return 0;
    }
    if (request.phase != 2) {
        // A phase the library never leaves behind: a fresh request next time.
        request.phase = 0;
        return 0;
    }
    {
        const bool standard = (request.result == 0 || request.result == -1 || request.result == -2) &&
                              request.type == kCardType && request.freeSpace == kCardFreeSpace && request.format == 1;
        if (standard) {
            request.count += 1;
            if (request.count == 4) {
                result = request.result == 0 && request.format == 0 ? -2 : request.result;
                type = request.type;
                freeSpace = request.freeSpace;
                request.phase = 0;
                return 1;
            }
        } else {
            request.count = 0;
            request.result = 0;
            request.type = kCardType;
            request.freeSpace = kCardFreeSpace;
            request.format = 1;
        }
    }
    request.phase = 1;
    return 0;
}

// Gives the reason for the first faulty slot, or an empty string when there is none or no store.
// State 2 is a fault even when the load succeeds.
std::string careerFileFault(career::SaveStore* store) {
    if (store == nullptr) return {};
    for (std::uint32_t slot = 0; slot < 3; ++slot) {
        const std::uint8_t state = store->slotState(slot);
        if (state == 0) continue;
        auto loaded = store->load(slot);
        if (state == 2 || !loaded.ok) return loaded.ok ? std::string("the career file cannot be read") : loaded.error;
    }
    return {};
}

void sayCareerFault(const char* what, const std::string& reason) {
    std::fprintf(stderr, "career: the memory card did not %s the career (%s); the career file is kept as it is\n", what,
                 reason.c_str());
    std::fflush(stderr);
}

// Port 1 uses the second store, any other port the first. The result may be null, which the
// callers here treat as an empty card.
career::SaveStore* cardStoreOf(kit::Kit& kit, const CardInfo& info) {
    if (kit.services == nullptr) return nullptr;
    return info.port == 1 ? kit.services->secondSaveStore : kit.services->saveStore;
}

std::int32_t cardInfoCall(kit::Kit& kit, std::uint32_t site, CardInfo& info, CardInfoRequest& request) {
    const std::int32_t answer = info.poll(request);
    note(kit, site, kInfoRoutine, answer, info);
    return answer;
}

// Finishes in one call and takes the flags from the store; cardDirCall does the same but lets its
// caller say whether the folder is present.
std::int32_t cardLoadCheck(kit::Kit& kit, std::uint32_t site, CardInfo& info) {
    info.folderFlags = storeHoldsData(cardStoreOf(kit, info)) ? kCardFolderFlags : 0;
    note(kit, site, kCheckRoutine, 1, info);
    return 1;
}

std::int32_t cardDirCall(kit::Kit& kit, std::uint32_t site, CardInfo& info, bool present) {
    info.folderFlags = present ? kCardFolderFlags : 0;
    note(kit, site, kCheckRoutine, 1, info);
    return 1;
}

void cardNoteCall(kit::Kit& kit, std::uint32_t site, std::uint32_t routine, std::int32_t value, const CardInfo& info) {
    note(kit, site, routine, value, info);
}

std::int32_t cardOpenCall(kit::Kit& kit, std::uint32_t site, const CardInfo& info) {
    note(kit, site, kOpenRoutine, 1, info);
    return 1;
}

// From a sync word of 0 the answers are 0, 0 and 1, and the word is back at 0 for the next close.
std::int32_t cardCloseCall(kit::Kit& kit, std::uint32_t site, const CardInfo& info, std::uint32_t& sync) {
    const std::int32_t answer = syncStep(sync) ? 1 : 0;
    note(kit, site, kCloseRoutine, answer, info);
    return answer;
}

// With request and sync fresh as well, ten calls poll, the eleventh starts the folder and twelve
// more make four syncs of three calls, so the 23rd answers 1. The outer call is noted before the
// inner one, although the inner result is known first.
std::int32_t cardFormatCall(kit::Kit& kit, std::uint32_t site, CardInfo& info, std::array<std::uint32_t, 2>& steps,
                            CardInfoRequest& request, std::uint32_t& sync) {
    std::uint32_t& phase = steps[0];
    std::uint32_t& count = steps[1];
    const auto startFolder = [&] {
        info.folderFlags = 0;
        phase = 4;
        count = 0;
        note(kit, site, kFormatRoutine, 0, info);
        note(kit, kFormatFolderSite, kFolderRoutine, 1, info);
        return 0;
    };
    switch (phase) {
        case 0: {
            const std::int32_t polled = info.poll(request);
            std::int32_t answer = 0;
            if (polled == 1)
                phase = 1;
            else if (polled != 0)
                answer = polled;
            note(kit, site, kFormatRoutine, answer, info);
            note(kit, kFormatPollSite, kInfoRoutine, polled, info);
            return answer;
        }
        case 1: {
            // A folder already present, a result of -2 or below -10, and types 1 and 3 refuse with
            // -2 before the free space is looked at. A refusal goes back to phase 0, so the next
            // call polls again.
            std::int32_t refusal = 0;
            if (info.folderFlags != 0 || info.result == -2 || info.result < -10 || info.type == 1 || info.type == 3)
                refusal = -2;
            else if (info.freeSpace < kCardFolderSpace)
                refusal = -4;
            if (refusal == 0) return startFolder();
            phase = 0;
            note(kit, site, kFormatRoutine, refusal, info);
            return refusal;
        }
        case 3:
            return startFolder();
        case 4:
        case 5: {
            phase = 5;
            const bool completed = syncStep(sync);
            std::int32_t answer = 0;
            if (completed) {
                count += 1;
                if (count >= 4) {
                    phase = 0;
                    answer = 1;
                } else {
                    phase = 4;
                }
            }
            note(kit, site, kFormatRoutine, answer, info);
            note(kit, kFormatSyncSite, kCloseRoutine, completed ? 1 : 0, info);
            return answer;
        }
        default:
            note(kit, site, kFormatRoutine, 0, info);
            return 0;
    }
}

// The store is read only on the call that ends the sync, the sixth from a step of 0. Until then
// the answer is 0 and the files stay empty.
std::int32_t cardReadFiles(kit::Kit& kit, std::uint32_t site, std::uint32_t secondSite, CardInfo& info,
                           std::array<std::uint32_t, 2>& steps, CardFiles& files) {
    if (steps[0] == 0) {
        files = CardFiles{};
        steps[0] = 1;
    }
    const std::int32_t s = cardSyncStep(info, steps[1]);
    std::int32_t r = 0;
    if (s == 1) {
        steps[0] = 0;
        r = 1;
        career::SaveStore* store = cardStoreOf(kit, info);
        // Without a store the loop is skipped and the answer is 1 with no files. One bad slot
        // turns the answer to -10, and good slots after it do not undo that; the files already
        // read are then dropped too.
        for (std::uint32_t slot = 0; store != nullptr && slot < 3; ++slot) {
            const std::uint8_t state = store->slotState(slot);
            if (state == 2) {
                r = -10;
            } else if (state == 1) {
                auto loaded = store->load(slot);
                if (loaded.ok)
                    files[slot] = makeCardFileEntry(loaded.value);
                else
                    r = -10;
            }
        }
        if (r != 1) files = CardFiles{};
    }
    note(kit, site, kReadRoutine, r, info);
    note(kit, secondSite, kSyncRoutine, s, info);
    return r;
}

// Phase 1 takes three calls, phase 2 one, phase 3 six and phase 4 one, so with all words at 0 the
// eleventh call answers 1. Phase 0 runs on into phase 1 within the same call.
std::int32_t cardWriteCall(kit::Kit& kit, std::uint32_t site, CardInfo& info, std::array<std::uint32_t, 2>& steps,
                           std::uint32_t& sync, std::array<std::uint32_t, 2>& readSteps) {
    std::uint32_t& phase = steps[0];
    if (phase == 0) {
        phase = 1;
        steps[1] = 0;
    }
    switch (phase) {
        case 1: {
            const bool completed = syncStep(sync);
            if (sync == 4) info.size = kCardFileSize;
            if (completed) phase = 2;
            note(kit, site, kWriteRoutine, 0, info);
            note(kit, kWriteSyncSite, kCloseRoutine, completed ? 1 : 0, info);
            return 0;
        }
        case 2:
            phase = 3;
            note(kit, site, kWriteRoutine, 0, info);
            return 0;
        case 3: {
            const std::int32_t s = cardSyncStep(info, readSteps[1]);
            if (s == 1) phase = 4;
            note(kit, site, kWriteRoutine, 0, info);
            note(kit, kWriteReadSite, kSyncRoutine, s, info);
            return 0;
        }
        case 4:
            phase = 0;
            note(kit, site, kWriteRoutine, 1, info);
            return 1;
        default:
            phase = 0;
            note(kit, site, kWriteRoutine, 0, info);
            return 0;
    }
}

// Five calls raise the step, the third also setting the size; the sixth finds 5, answers 1 and
// rewinds. A step above 5 rewinds as well but answers 0.
std::int32_t cardSyncStep(CardInfo& info, std::uint32_t& step) {
    if (step < 5) {
        step += 1;
        if (step == 3) info.size = kCardFileSize;
        return 0;
    }
    const bool done = step == 5;
    step = 0;
    return done ? 1 : 0;
}

// The record's bytes as the menus address them: the first name at 0, the
// difficulty at 26, the distance at 32 and the cars at 93..119.
static_assert(offsetof(career::CareerRecord, difficulty) == 26 && offsetof(career::CareerRecord, distance) == 32 &&
              offsetof(career::CareerRecord, carState) == 93);

// Copies as many bytes as entry.name holds, so record.name must be at least that long, and
// entry.cars needs room for the whole of carState.
CardFileEntry makeCardFileEntry(const career::CareerRecord& record) {
    CardFileEntry entry;
    entry.used = 1;
    std::memcpy(entry.name.data(), record.name.data(), entry.name.size());
    entry.difficulty = record.difficulty;
    entry.distance = record.distance;
    std::copy(record.carState.begin(), record.carState.end(), entry.cars.begin());
    return entry;
}

// Holds a place in the trace for an outer call whose answer is known only after its inner calls
// are recorded; patchCardRecord fills it in later. The index is right only while no earlier record
// is removed.
std::size_t cardMarker(kit::Kit& kit, std::uint32_t site, std::uint32_t routine) {
    kit.recordGameCallWords(site, routine, {0, 0, 0, 0});
    return kit.trace().calls.size() - 1;
}

// An index past the end of the trace is ignored.
void patchCardRecord(kit::Kit& kit, std::size_t index, std::int32_t value, const CardInfo& info) {
    std::vector<kit::CallRecord>& calls = kit.trace().calls;
    if (index >= calls.size()) return;
    const std::array<std::int32_t, 4> words = {value, info.type, info.result, info.folderFlags};
    std::copy(words.begin(), words.end(), calls[index].args + 16);
}

} // namespace varnel::ui::menu::screens
