#pragma once
// The controller set-up: a small machine of numbered pages in the screen's
// pool that picks a pad's presets and a few levels and a switch, previews
// them in the host's live pad configuration and stores the result in the
// career record. Pad kind 0 runs pages 1 and 2, kinds 1 and 2 pages 3 to 9;
// kinds 3 and 4 reach pages 10 and 19, which are not ported; a pad of any
// other kind leaves at once for the options list, storing nothing.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// The two screens differ only in the controller they set up (0 or 1).
MenuResult controller1Setup(kit::Kit& kit, std::size_t row);
MenuResult controller2Setup(kit::Kit& kit, std::size_t row);

struct ControllerStepAnswer {
    bool notPorted = false;
    std::int32_t page = 0;
};

// One frame of the set-up pages on the row's pool for the controller.
ControllerStepAnswer controllerSetupStep(kit::Kit& kit, std::size_t row, std::int32_t controller);

// Records the game call, then for fields 0..4 copies the field's preset row
// (row 0 for a value outside the table) into the controller's live
// configuration. Fields above 4 only record the call.
void applyPadPreset(kit::Kit& kit, std::uint32_t site, std::int32_t controller, std::int32_t field, std::int32_t value);

// The pool's words of the set-up record.
namespace controller_pool {
inline constexpr std::size_t active = 0; // 0 not set up, 1 running, 2 finished
inline constexpr std::size_t page = 1;
inline constexpr std::size_t pageFrames = 2;
inline constexpr std::size_t padAddress = 3;
inline constexpr std::size_t kind = 5; // the pad's mode when the set-up began
inline constexpr std::size_t alpha = 6;
inline constexpr std::size_t listFlags = 7;
inline constexpr std::size_t controller = 8;
inline constexpr std::size_t category = 9;
inline constexpr std::size_t working = 10; // 23 words: the configuration being edited
inline constexpr std::size_t kept = 33;    // 23 words: the configuration at the start
inline constexpr std::size_t keptValue = 56;
inline constexpr std::size_t firstLevelWord = 57;
inline constexpr std::size_t padChanged = 58;
inline constexpr std::size_t cursor = 59;
inline constexpr std::size_t frameWord = 62;
inline constexpr std::size_t animators = 63; // six of six words, ids 2..7
} // namespace controller_pool

// One pad's live configuration: 92 bytes.
inline constexpr std::size_t kPadConfigBytes = 92;

} // namespace varnel::ui::menu::screens
