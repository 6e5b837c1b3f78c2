/*
 * Writes a fixed set of texts, one pointer table and three floats into the synthetic disc it is
 * given, each at a hard-coded address of the executable. Evenly spaced texts are first expanded
 * into address, size and text slots, then share one checked write path with the singly placed
 * ones. The class names bypass that path: they are written directly, and a table of their
 * addresses is filled alongside. The disc is the only state touched, and a text too long for its
 * slot raises a logic error.
 */
#include "support/menu_exe_records.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace varnel::test::menu {

namespace {

// Each text with the size of its slot; a text must leave its slot's NUL.
struct Slot {
    std::uint32_t address;
    // Counts the terminating NUL, so a slot of 8 takes at most 7 characters.
    std::uint32_t size;
    // Not owned and must not be null; the entries here point at string literals, which outlive the
    // list.
    const char* text;
};

// Checks and writes one slot at a time, so when a text is refused the slots before it are already
// on the disc. Overlap between slots is not checked: a size must not exceed the distance to the
// next address in use.
void putRecordSlots(SyntheticDisc& disc, const std::vector<Slot>& slots) {
    for (const Slot& s : slots) {
        // "PROFILE" is 7 characters and just fits its slot of 8; an eighth character would be
        // refused.
        if (std::string(s.text).size() + 1 > s.size)
            throw std::logic_error(std::string("the records text '") + s.text + "' is longer than its slot");
        disc.putString(s.address, s.text);
    }
}

// The stride doubles as the slot size, so an entry can't run into its successor. An empty list
// writes nothing.
void putRecordTable(SyntheticDisc& disc, std::uint32_t first, std::uint32_t stride,
                    const std::vector<const char*>& texts) {
    std::vector<Slot> slots;
    for (std::uint32_t i = 0; i < texts.size(); ++i) slots.push_back({first + stride * i, stride, texts[i]});
    putRecordSlots(disc, slots);
}

// The class names lie in a gap of the executable no screen names (the
// factory's texts sit where they lay before); the class table points at them.
constexpr std::uint32_t kClassTexts = 0x336800;
constexpr std::uint32_t kClassTable = 0x3055B8;

} // namespace

void addSyntheticRecordsExe(SyntheticDisc& disc) {
    // Ten slots of 16 bytes end at 0x32E7F0, where the "CAREER RECORDS" slot begins; an eleventh
    // entry would be overwritten by that later write.
    putRecordTable(disc, 0x32E750, 16,
                   {"DRIVER", "RACE LOG", "CHAMPIONSHIP", "EVENTS", "COURSES A", "COURSES B", "COURSES C", "BEST LAPS",
                    "BEST TIME", "THE END"});
    putRecordTable(disc, 0x32E820, 8, {"ROOKIE", "PRO", "ACE"});
    // Six slots of 12 bytes end exactly at 0x32E950, the start of the next table.
    putRecordTable(disc, 0x32E908, 12, {"GRAND PRIX", "RIVAL", "TIME TRIAL", "SCORE RUN", "ENDURANCE", "FIXED RUN"});
    putRecordTable(disc, 0x32E950, 12, {"FAST LAP", "FULL RACE", "GHOST"});
    putRecordTable(disc, 0x32E978, 12, {"LEAGUE", "CUP", "FINAL"});
    putRecordTable(disc, 0x32EA00, 16, {"NORTH DUEL", "SOUTH DUEL", "EAST DUEL", "WEST DUEL", "GRAND DUEL"});
    // With a stride of 10 the second entry starts at 0x32EB1A, which is not a multiple of four.
    // "REVERSED" needs 9 of its 10 bytes.
    putRecordTable(disc, 0x32EB10, 10, {"OPEN", "REVERSED", "NIGHT"});
    // Formats are measured as stored, not as expanded: "%d,%03d,%03d PTS" is 16 characters, so it
    // needs more than a 16-byte slot. A text used at several addresses, such as "%s", is written
    // at each one.
    putRecordSlots(disc, {
                             {0x3341F0, 8, "PROFILE"},
                             {0x3341F8, 8, "%s"},
                             {0x334200, 8, "%02d"},
                             {0x334208, 8, "%d"},
                             {0x334210, 8, "CARS"},
                             {0x334218, 8, "< >"},
                             {0x334220, 8, "%s"},
                             {0x334228, 8, "REV"},
                             {0x334230, 8, "--"},
                             {0x334238, 8, "P%d"},
                             {0x334240, 8, "CAR"},
                             {0x334248, 8, "%s"},
                             {0x334250, 8, "LOST"},
                             {0x334258, 8, "WON"},
                             {0x334260, 8, "--"},
                             {0x334268, 8, "LAPS"},
                             {0x334270, 8, "ENDURO"},
                             {0x334278, 8, "OUT"},
                             {0x334280, 8, "FINISH"},
                             {0x334288, 8, "P%d"},
                             {0x334290, 8, "*"},
                             {0x334298, 8, "RIVALS"},
                             {0x3342A0, 8, "%s"},
                             {0x3342A8, 8, "%d."},
                             {0x32E7F0, 48, "CAREER RECORDS"},
                             {0x32E838, 16, "NAME"},
                             {0x32E848, 16, "NUMBER"},
                             {0x32E858, 16, "GRADE"},
                             {0x32E868, 16, "DISTANCE"},
                             {0x32E878, 40, "%d,%03d KM"},
                             {0x32E8A0, 16, "%d KM"},
                             {0x32E8B0, 16, "MEDALS"},
                             {0x32E8C0, 16, "GARAGE"},
                             {0x32E8D0, 16, "TROPHIES"},
                             {0x32E8E0, 16, "RIBBONS"},
                             {0x32E9A0, 16, "RACE %d %s"},
                             {0x32E9B0, 16, "(%s)"},
                             {0x32E9C0, 16, "ROUND %d %s"},
                             {0x32E9D0, 16, "PLACE"},
                             {0x32E9E0, 16, "TIME"},
                             {0x32E9F0, 16, "-:--.---"},
                             {0x32EA50, 16, "NO TIME"},
                             {0x32EA60, 16, "BEST LAP"},
                             {0x32EA70, 32, "%d,%03d,%03d PTS"},
                             {0x32EA90, 32, "%d,%03d PTS"},
                             {0x32EAB0, 16, "LAP COUNT"},
                             {0x32EAC0, 16, "CHAMPIONSHIP"},
                             {0x32EAD0, 16, "MASTERS"},
                             {0x32EAE0, 16, "%d RUNS"},
                             {0x32EAF0, 16, "FIRST RUN"},
                             {0x32EB00, 16, "BEST RUN"},
                             {0x32EB30, 24, "RANK  DRIVER  TIME  KMH"},
                             {0x32EB48, 16, "%.1f"},
                             {0x32EB58, 24, "LAP RECORDS"},
                             {0x32EB70, 24, "FASTEST LAPS"},
                             {0x32EB88, 16, "%d"},
                             {0x32EB98, 32, "%d:%02d:%02d.%03d"},
                             {0x32EBB8, 16, "%d KMH"},
                             {0x32EBC8, 16, "THANK YOU"},
                             {0x32EBD8, 32, "SEE YOU ON TRACK"},
                             {0x32EC40, 16, "%d / %d"},
                         });
    // Sixteen classes, their names through the class table.
    for (std::uint32_t c = 0; c < 16; ++c) {
        // No size check here: the longest name, "CLASS 16", takes 9 of its 16 bytes with the NUL.
        disc.putString(kClassTexts + 16 * c, "CLASS " + std::to_string(c + 1));
        // Index 0 leads to "CLASS 1"; the last, 15, stores 0x3368F0 at 0x3055F4. The spacing of 16
        // must match the line above, or the pointers miss the starts of the names.
        disc.put32(kClassTable + 4 * c, kClassTexts + 16 * c);
    }
    disc.putFloat(0x333814, 1.0f);
    // Length in metres x factor / ms / 5280 is the speed in km/h.
    disc.putFloat(0x333818, 3600.0f * 5280.0f);
    // The 5280 cancels in the formula: 3250 m in 90000 ms gives 3250 x 3600 / 90000 = 130 km/h.
    // The product, 19008000, is above 2^24 but even, so a float holds it exactly.
    disc.putFloat(0x33381C, 3600.0f * 5280.0f);
}

} // namespace varnel::test::menu
