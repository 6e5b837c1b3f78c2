/*
 * Walks the script once before it is run, following whether a shot is open, and refuses the first
 * word that would leave the run with a missing table or a shot out of order.
 */
#include "ui/cinematic_run/cinematic_script.hpp"

#include <string>

namespace varnel::ui {

bool cardHasTables(const std::array<CardTables, kCinematicCardCount>& cards, std::uint32_t card) {
    if (card >= kCinematicCardCount) return false;
    const CardTables& t = cards[card];
    // Card 4, for instance, needs one entry in first, one in second and three in third.
    const std::size_t second = card == 1 || card == 3 ? 2 : 1;
    const std::size_t third = card == 4 ? 3 : 2;
    return !t.first.empty() && t.second.size() >= second && t.third.size() >= third;
}

core::Outcome<core::Done> checkCinematicScript(const CinematicState& state) {
    using Result = core::Outcome<core::Done>;
    if (state.script.empty() || state.script.back().opcode != 6)
        return Result::failure("the cinematic's script does not end with End");
    // Set by a shot and cleared by a wait, so the two must alternate.
    bool open = false;
    // The index counts in unsigned words: a script never makes it negative.
    for (std::size_t i = 0; i < state.script.size(); ++i) {
        const ScriptWord& word = state.script[i];
        const std::uint32_t argument = word.argument;
        const auto fail = [&](const std::string& text) {
            return Result::failure("script step " + std::to_string(i) + ": " + text);
        };
        switch (word.opcode) {
            case 2:
                if (argument > 9) return fail("scene chunk " + std::to_string(argument) + " is past the ten");
                break;
            case 4: {
                // The whole argument is tested, while the run keeps its low byte: 256 is refused
                // here instead of playing as shot 0.
                if (open || argument >= kCinematicShotCount) return fail("a shot out of place or out of range");
                const ShotRecord& shot = state.shots[argument];
                if (shot.kind == 0) return fail("shot " + std::to_string(argument) + " has no case");
                if (shot.kind == 1) {
                    if (shot.rows.empty()) return fail("a camera shot with no rows");
                    // The pads can change the view while the shot plays, so the record is needed
                    // in all of the views.
                    for (const auto& view : state.views)
                        if (view[argument].present == 0)
                            return fail("a camera shot with no depth-of-field and grade record in a view");
                } else {
                    // The run ends a card when its tick count, raised before the test, equals the
                    // length; a length of 0 would not be met.
                    if (shot.card >= kCinematicCardCount || state.cardLengths[shot.card] == 0)
                        return fail("a card with no length");
                    if (!cardHasTables(state.cards, shot.card)) return fail("a card with no tables of pictures");
                }
                open = true;
                break;
            }
            case 5:
                if (!open) return fail("a wait with no shot");
                open = false;
                break;
            case 6:
                if (open) return fail("the script ends inside a shot");
                break;
            // Opcode 3 lands here too, with any flags; the run steps over codes it has no case
            // for.
            default:
                break;
        }
    }
    return core::Done{};
}

} // namespace varnel::ui
