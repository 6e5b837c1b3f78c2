#pragma once
// A menus' sound on the driver's hand-made tables and the mixer fixture,
// with three given banks: 909 (groups 10 and 11), 931 (group 12) and 950
// (groups 5, 6 and 1387, the last past the table).

#include "host/menu_sound/menu_sound.hpp"
#include "support/sound_builders.hpp"

#include <memory>

namespace varnel::host {

inline sim::BankGroupRecord bankGroup(std::uint32_t group, std::uint16_t level) {
    sim::BankGroupRecord r{};
    r.group = group;
    r.record.level = level;
    r.record.sample = test::kOneShotId;
    r.record.pitch = 0x3C00;
    r.record.centreWord = 0x3C00;
    return r;
}

inline GivenBanks fixtureBanks() {
    GivenBanks banks;
    banks[909] = {bankGroup(10, 90), bankGroup(11, 91)};
    banks[931] = {bankGroup(12, 92)};
    banks[950] = {bankGroup(5, 95), bankGroup(6, 96), bankGroup(1387, 97)};
    return banks;
}

inline std::unique_ptr<MenuSound> fixtureMenuSound(sim::SoundTables tables = test::driverTables()) {
    return makeMenuSound(std::move(tables), fixtureBanks(), test::mixerFixture());
}

} // namespace varnel::host
