/*
 * Reads the two players' choices out of the VS pool and turns them into the values a race is asked
 * with. The pool is a run of 32-bit words inside the menu work: vsPool finds it, vsPoolWord maps a
 * game address to its word, and the byte readers view the same words as little-endian bytes.
 * vsRaceEntries takes the race from one of two byte groups and calls vsCarEntry for both players,
 * with a car table read beforehand. carColourCommand stands apart and takes its colours from the
 * career record.
 */
#include "ui/menu/screens/vs_pool.hpp"

#include "ui/menu/screens/screen_registry.hpp"

#include "core/contract.hpp"

namespace varnel::ui::menu::screens {

namespace {

// The addresses of pool words 212 on (0..211 are consecutive words).
constexpr std::array<std::uint32_t, 31> kVsTailAddresses = {
    0x3346B0, 0x334680, 0x334684, 0x334688, 0x3346F0, 0x3346F4, 0x3346F8, 0x3346FC, 0x334700, 0x3346B8, 0x3346D4,
    0x334D04, 0x334D08, 0x335064, 0x334120, 0x333B78, 0x335004, 0x3347A8, 0x3347AC, 0x3347B0, 0x3347B4, 0x3347B8,
    0x3347BC, 0x3347C0, 0x3347D4, 0x334D14, 0x3347E0, 0x3347E4, 0x334828, 0x334770, 0x334D10};
constexpr std::uint32_t kVsFirstAddress = 0x1E49820;
constexpr std::size_t kVsPoolBytes = 4 * MenuWork::kPoolWords;

// Byte `at` of the pool (its little-endian words); 0 past the row's pool.
std::uint8_t vsByte(const std::uint32_t* pool, std::size_t at) {
    if (at >= kVsPoolBytes) return 0;
    // Shifting instead of casting the pointer gives the same byte on any host: byte 54 is bits 16
    // to 23 of word 13.
    return static_cast<std::uint8_t>(pool[at / 4] >> (8 * (at % 4)));
}
std::int32_t vsSigned(const std::uint32_t* pool, std::size_t at) { return static_cast<std::int8_t>(vsByte(pool, at)); }
std::uint32_t vsWord(const std::uint32_t* pool, std::size_t at) {
    // The top byte is widened before its shift, since 0x80 or more moved up 24 bits does not fit a
    // signed int.
    return vsByte(pool, at) | vsByte(pool, at + 1) << 8 | vsByte(pool, at + 2) << 16 |
           static_cast<std::uint32_t>(vsByte(pool, at + 3)) << 24;
}

} // namespace

std::uint32_t VsCarTable::half(std::int32_t row, std::uint32_t at) const {
    // Row 1's half at 8 is bytes 20 and 21, low byte first.
    const std::size_t i = 12 * static_cast<std::size_t>(row) + at;
    return i + 1 < bytes.size() ? static_cast<std::uint32_t>(bytes[i] | bytes[i + 1] << 8) : 0;
}

VsCarTable vsCarTableOf(kit::Kit& kit) {
    VsCarTable table;
    for (std::size_t i = 0; i < table.bytes.size(); ++i)
        table.bytes[i] = static_cast<std::uint8_t>(kit.exeByte(0x304A48 + static_cast<std::uint32_t>(i)));
    return table;
}

std::uint32_t vsPoolAddress(std::size_t i) {
    // Word 1 is 0x1E49824; word 212 is the first tail entry, 0x3346B0.
    if (i < 212) return kVsFirstAddress + 4 * static_cast<std::uint32_t>(i);
    return i < kVsPoolWords ? kVsTailAddresses[i - 212] : 0;
}

std::uint32_t* vsPool(MenuWork& work) {
    const unsigned row = findScreenRowByName("vs_entry");
    if (row == kNoScreenRow) core::contractViolated("the registry has no VS entry: the VS states have no pool");
    return &work.pool(static_cast<int>(row), 0);
}

std::uint32_t* vsPoolWord(std::uint32_t* pool, std::uint32_t address) {
    // The tail addresses are in no order, so the list is searched from its start.
    for (std::size_t i = 0; i < kVsPoolWords; ++i)
        if (vsPoolAddress(i) == address) return pool + i;
    core::contractViolated("the VS pool holds no word at the address asked for");
}

core::Outcome<VsCarEntry> vsCarEntry(const std::uint32_t* pool, std::int32_t player, const VsCarTable& table) {
    const std::size_t page = kVsPageBytes * static_cast<std::size_t>(player);
    const std::uint8_t car = vsByte(pool, page + 52);
    // The value 2 takes the variant from the following row while the model stays with the car's
    // own row. Car 31 then asks for row 32 and fails.
    const std::int32_t row = vsByte(pool, page + 54) == 2 ? car + 1 : car;
    if (row >= kVsCarRows)
        return core::Outcome<VsCarEntry>::failure("player " + std::to_string(player + 1) + "'s car row " +
                                                  std::to_string(row) + " is past the car table's " +
                                                  std::to_string(kVsCarRows) + " rows");
    VsCarEntry entry;
    entry.model = table.half(car, 8);
    entry.variant = table.half(row, 10);
    entry.option55 = vsSigned(pool, page + 55);
    entry.option51 = vsSigned(pool, page + 51);
    entry.option50 = vsSigned(pool, page + 50);
    entry.paint = car < 18 ? -1 : 0;
    entry.option48 = vsSigned(pool, page + 48);
    entry.car = car;
    if (car < 18) {
        // Player 1 with set 2 reads from byte 272 + 64 + 128 = 464; the colours lie 16 bytes apart
        // and give three words each.
        const std::size_t set = page + 64 + 64 * static_cast<std::size_t>(vsByte(pool, page + 53));
        for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t w = 0; w < 3; ++w) entry.colours[k][w] = vsWord(pool, set + 16 * k + 4 * w);
    }
    return entry;
}

VsRaceEntries vsRaceEntries(const std::uint32_t* pool, const VsCarTable& table) {
    VsRaceEntries race;
    // Byte 28 chooses the group that holds the race: bytes 44 to 47 when it is 1, else 40 to 43. A
    // course byte of 16 gives group 2, course 2.
    const bool second = vsByte(pool, 28) == 1;
    const std::int32_t c = vsSigned(pool, second ? 44 : 40);
    race.laps = second ? vsSigned(pool, 46) + 1 : 0;
    race.group = c / 7;
    race.course = c % 7;
    race.optionA = vsSigned(pool, second ? 45 : 41);
    race.optionB = vsSigned(pool, second ? 47 : 43);
    race.mode = second ? (race.course == 6 ? 10 : 3) : vsSigned(pool, 42);
    race.ok = 1;
    for (std::int32_t i = 0; i < 2; ++i) {
        core::Outcome<VsCarEntry> entry = vsCarEntry(pool, i, table);
        // Only the first failure's text is kept; the loop still fills in both players.
        if (!entry.ok && race.ok == 1) {
            race.ok = 0;
            race.failure = entry.error;
        }
        race.players[static_cast<std::size_t>(i)] = entry.value;
    }
    return race;
}

void carColourCommand(kit::Kit& kit, std::int32_t value) {
    std::array<std::int32_t, 4> colours{};
    const career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
    // Without a career record the command still goes out, with four zero colours.
    if (record != nullptr) {
        const std::size_t s = static_cast<std::uint8_t>(record->colourSet) % 3u;
        for (std::size_t k = 0; k < 4; ++k) {
            const auto& c = record->colourSets[s][k];
            // Bytes 0x10, 0x20 and 0x30 pack to 0x302010.
            colours[k] = static_cast<std::int32_t>(c[0] | c[1] << 8 | static_cast<std::uint32_t>(c[2]) << 16);
        }
    }
    kit.commandFloats(0x707, value, colours);
}

} // namespace varnel::ui::menu::screens
