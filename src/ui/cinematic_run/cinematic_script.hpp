#pragma once
// The cinematic's script checked against the tables it names before the
// cinematic is shown, so that the run steps through it without a test of its
// own.

#include "core/outcome.hpp"
#include "ui/character/cinematic_state.hpp"

#include <array>
#include <cstdint>

namespace varnel::ui {

// The card is below 5 and has the rows its drawing reads in its first,
// second and third tables.
bool cardHasTables(const std::array<CardTables, kCinematicCardCount>& cards, std::uint32_t card);

// Success, or the first failing word's message ("script step N: ...").
core::Outcome<core::Done> checkCinematicScript(const CinematicState& state);

} // namespace varnel::ui
