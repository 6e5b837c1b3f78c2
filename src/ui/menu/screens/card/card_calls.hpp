#pragma once
// The memory card as the ported menus see it. The game's card library works
// asynchronously: a call starts an operation and later frames poll it. The
// menus have no card, so these calls stand in for the library: each moves a
// small step counter, answers on a fixed frame as the library does for a
// formatted card, fills the card's information, and records the game's call
// (routine, then {answer, card type, card result, folder flags}). The career
// files are the host's save store of the port.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varnel::career {
class SaveStore;
}

namespace varnel::ui::menu::screens {

struct CardInfoRequest {
    std::int32_t phase = 0;
    std::int32_t count = 0;
    std::int32_t result = 0;
    std::int32_t type = 0;
    std::int32_t freeSpace = 0;
    std::int32_t format = 0;
};
static_assert(sizeof(CardInfoRequest) == 24);

// A card port's information, seven words.
struct CardInfo {
    std::int32_t port = 0;
    std::int32_t slot = 0;
    std::int32_t type = 0;
    std::int32_t freeSpace = 0;
    std::int32_t result = 0;
    std::int32_t folderFlags = 0;
    std::int32_t size = 0;

    // Type 0, result -11 (no card), no folder, size 0; the free space stays.
    void init(std::int32_t portNumber, std::int32_t slotNumber);
    // One poll of the information request: 1 on the call that completes it.
    std::int32_t poll(CardInfoRequest& request);
};
static_assert(sizeof(CardInfo) == 28);

// One career file's summary as the file list shows it.
struct CardFileEntry {
    std::uint32_t used = 0;
    std::array<std::uint8_t, 17> name{};
    std::array<std::uint8_t, 3> zero{};
    std::int32_t difficulty = 0;
    std::uint32_t distance = 0;
    std::array<std::uint8_t, 27> cars{}; // record bytes 93..119
    std::uint8_t last = 0;
};
static_assert(sizeof(CardFileEntry) == 60 && offsetof(CardFileEntry, difficulty) == 24 &&
              offsetof(CardFileEntry, cars) == 32);

using CardFiles = std::array<CardFileEntry, 3>;

inline void clearUsedWords(CardFiles& files) {
    for (CardFileEntry& entry : files) entry.used = 0;
}

// The information poll's standard answer for a formatted card.
inline constexpr std::int32_t kCardType = 2;
inline constexpr std::int32_t kCardFreeSpace = 8192;
inline constexpr std::int32_t kCardFolderFlags = 7;
inline constexpr std::int32_t kCardFileSize = 27104;
// The free space the game's folder needs.
inline constexpr std::int32_t kCardFolderSpace = 420;

// The save store of the info's port (port 0 the first, port 1 the second);
// null when the host has none.
career::SaveStore* cardStoreOf(kit::Kit& kit, const CardInfo& info);

// Why the save store cannot read its career file (or load a used slot), or
// empty when it can; empty without a store.
std::string careerFileFault(career::SaveStore* store);
// Says on standard error (the terminal and the log) why the card's `what`
// ("save", "load") did not happen, and that the file is kept as it is.
void sayCareerFault(const char* what, const std::string& reason);

std::int32_t cardInfoCall(kit::Kit& kit, std::uint32_t site, CardInfo& info, CardInfoRequest& request);
// The folder flags from the port's store: present when a slot holds data or
// the file cannot be read.
std::int32_t cardLoadCheck(kit::Kit& kit, std::uint32_t site, CardInfo& info);
std::int32_t cardDirCall(kit::Kit& kit, std::uint32_t site, CardInfo& info, bool present);
void cardNoteCall(kit::Kit& kit, std::uint32_t site, std::uint32_t routine, std::int32_t value, const CardInfo& info);
std::int32_t cardOpenCall(kit::Kit& kit, std::uint32_t site, const CardInfo& info);
// One step of the sync word 0, 2, 4, 0: 1 on the step that completes it.
std::int32_t cardCloseCall(kit::Kit& kit, std::uint32_t site, const CardInfo& info, std::uint32_t& sync);
// Making the game's folder: 0 going on, 1 done, -2 refused, -4 no space.
std::int32_t cardFormatCall(kit::Kit& kit, std::uint32_t site, CardInfo& info, std::array<std::uint32_t, 2>& steps,
                            CardInfoRequest& request, std::uint32_t& sync);
// The three files' summaries: 0 going on, 1 read, -10 a file is damaged.
std::int32_t cardReadFiles(kit::Kit& kit, std::uint32_t site, std::uint32_t secondSite, CardInfo& info,
                           std::array<std::uint32_t, 2>& steps, CardFiles& files);
std::int32_t cardWriteCall(kit::Kit& kit, std::uint32_t site, CardInfo& info, std::array<std::uint32_t, 2>& steps,
                           std::uint32_t& sync, std::array<std::uint32_t, 2>& readSteps);
// The inner step runs 0..5: the file's size is known at 3, 1 answered at 5.
std::int32_t cardSyncStep(CardInfo& info, std::uint32_t& step);
CardFileEntry makeCardFileEntry(const career::CareerRecord& record);
// Records the routine with zero words; the record's index in the trace.
std::size_t cardMarker(kit::Kit& kit, std::uint32_t site, std::uint32_t routine);
// Words 16..19 of the marked record := {value, type, result, folder flags}.
void patchCardRecord(kit::Kit& kit, std::size_t index, std::int32_t value, const CardInfo& info);

} // namespace varnel::ui::menu::screens
