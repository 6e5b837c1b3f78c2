#pragma once
// Values the game's MIPS code builds at run time: constants loaded by short
// instruction sequences, and text labels a function writes into its own
// stack frame. The code is decoded, never run.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::assets {

// Reads constants at instruction sites; the first pattern that fails is kept
// and every later read gives 0. Callers also check the cursor's outcome.
struct MipsConstantReader {
    explicit MipsConstantReader(ExeCursor& cursorIn) : cursor(&cursorIn) {}

    std::uint32_t read32(ConstantSite site);
    std::uint64_t read64(ConstantSite site);
    std::uint32_t fail(std::uint32_t address, std::string_view what);

    ExeCursor* cursor;
    std::string failure;
};

// Label `label` (from 1) of the texts the function at `function` stores into
// its stack frame before its first branch.
core::Outcome<std::string> readFrameLabels(const ExecutableImage& image, std::uint32_t function, int label);

} // namespace varnel::assets
