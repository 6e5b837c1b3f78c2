/*
 * Turns the chosen race into cars in two stages. buildLineUp picks the model and looks of each
 * place from the players' choices and the class table; checkLineUpBodies takes that line-up, sets
 * it against the hub's lists and computerCarPlan, and fills simData.bodies through
 * carBodyFromModel. Both stages put the players first and the computer-driven cars behind them.
 * Both also derive a computer car's class index from the mode and class word, so a change to those
 * rules in one needs the same change in the other. carModelFacts narrows the models to bytes, and
 * carViewFacts compares such bytes with the loaded models.
 */
#include "load/line_up.hpp"

#include "core/bytes.hpp"
#include "core/text.hpp"
#include "sim/state/hub_lists.hpp"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace varnel::load {

using core::Done;
using core::formatText;
using core::Outcome;

namespace {

constexpr std::size_t kRecordBytes = 276;
constexpr std::size_t kHubWords = 677;

// The little-endian word at byte `at` of class record `record`; bytes past
// the table read 0.
std::int32_t recordWord(std::span<const std::uint8_t> table, std::int64_t record, std::size_t at) {
    std::array<std::uint8_t, 4> four{};
    // The table opens with 4 bytes that belong to no record, so byte 244 of record 8 lies at 4 +
    // 276 * 8 + 244 = 2456.
    const std::uint64_t start = 4 + kRecordBytes * static_cast<std::uint64_t>(record) + at;
    for (std::size_t i = 0; i < 4; ++i)
        if (start + i < table.size()) four[i] = table[start + i];
    return core::loadLeI32(four.data());
}

float f32(std::uint32_t word) { return std::bit_cast<float>(word); }

} // namespace

// Classes 0 to 5 have two models each, 6 to 10 one each, and 11 to 127 share model 17 and differ
// in `extra`. Class 3 with choice 1 gives 2 * 3 + 1 = 7, class 8 gives 14, and class 20 gives
// model 17 with extra 9. The choice is compared as signed, so a word with its top bit set picks
// the first of the two models.
Outcome<MenuClassModel> modelOfMenuClass(std::uint32_t menuClass, std::uint32_t choice) {
    if (menuClass > 127)
        return Outcome<MenuClassModel>::failure(formatText("the menu class %u is not one of the menu's", menuClass));
    const auto a = static_cast<std::int32_t>(menuClass);
    if (a < 6) return MenuClassModel{2 * a + (static_cast<std::int32_t>(choice) > 0 ? 1 : 0), 0, false};
    if (a <= 10) return MenuClassModel{a + 6, 0, false};
    return MenuClassModel{17, a - 11, true};
}

Outcome<LineUp> failLineUp(std::string_view text) { return Outcome<LineUp>::failure(std::string(text)); }

Outcome<LineUp> buildLineUp(const host::RaceStart& words, std::span<const std::uint8_t> classBytes) {
    const host::RaceSelection& s = words.selection;
    LineUp lineUp{};
    // Count words are read as signed, so one with its top bit set turns negative and is refused
    // below.
    const auto players = static_cast<std::int32_t>(s.playerCount);
    const auto computers = static_cast<std::int32_t>(s.computerCars);
    if (players < 0 || players > 2 || computers < 0 || players + computers > 14) {
        return failLineUp(formatText("a race of %d players and %d computer cars does not fit the line-up's %d places",
                                     players, computers, 14));
    }
    for (std::int32_t p = 0; p < players; ++p) {
        const host::PlayerCarChoice& player = words.players[static_cast<std::size_t>(p)];
        auto model = modelOfMenuClass(player.carClass, player.variant);
        if (!model.ok) return failLineUp("player " + std::to_string(p) + ": " + model.error);
        const std::int32_t m = model.value.model;
        // Models above 11 carry no number and get -1. For model 17 the colour field holds the
        // class's extra instead of the player's colour.
        lineUp[static_cast<std::size_t>(p)] = {
            m, static_cast<std::int32_t>(player.bodyVariant), static_cast<std::int32_t>(player.partSet),
            m > 11 ? -1 : static_cast<std::int32_t>(player.number),
            model.value.hasExtra ? model.value.extra : static_cast<std::int32_t>(player.colour)};
    }

    const auto mode = static_cast<std::int32_t>(s.mode);
    const auto classWord = static_cast<std::int32_t>(s.classWord);
    // The first class record of the computer cars; car k takes record first + k. In mode 6 each
    // class word stands for four records: word 3 starts at 4 * 3 - 4 = 8. The 64-bit product
    // cannot wrap, so a bad word reaches the range check with its true value.
    std::int64_t first = 0;
    if (mode == 1) first = classWord;
    if (mode == 5) first = 8;
    if (mode == 6) first = 4 * std::int64_t{classWord} - 4;
    // The 4 leading bytes are counted in with the records here. The fields read below still lie
    // inside the table, because the last of them ends at byte 264 of its record: record 0 needs
    // 268 bytes, and a count of 1 means at least 276.
    const auto records = static_cast<std::int64_t>(classBytes.size() / kRecordBytes);
    // A race without computer cars skips this check and needs no class table at all.
    if (computers > 0 && (first < 0 || first + computers > records)) {
        return failLineUp(formatText("the class table's %lld records do not hold the %d computer cars from record %lld",
                                     static_cast<long long>(records), computers, static_cast<long long>(first)));
    }
    for (std::int32_t k = 0; k < computers; ++k) {
        const std::int64_t record = first + k;
        const std::int32_t model = recordWord(classBytes, record, 244);
        lineUp[static_cast<std::size_t>(players + k)] = {
            model, recordWord(classBytes, record, 248), recordWord(classBytes, record, 252),
            model > 11 ? -1 : recordWord(classBytes, record, 260), recordWord(classBytes, record, 256)};
    }

    // This step compares finished entries, so it must follow both loops above. In mode 0 with a
    // group below 6, the cars that share the model of entry 0 also take its body variant. A
    // negative car count gives a negative minimum and skips the step.
    const auto cars = std::min<std::int64_t>(static_cast<std::int32_t>(s.carCount), 14);
    if (mode == 0 && static_cast<std::int32_t>(s.group) < 6 && cars > 1) {
        const std::int32_t v = lineUp[0].model;
        const std::int32_t x = lineUp[0].bodyVariant;
        bool matched = false;
        for (std::int64_t i = 1; i < cars; ++i) {
            LineUpEntry& entry = lineUp[static_cast<std::size_t>(i)];
            if (entry.model == v) {
                entry.bodyVariant = x;
                matched = true;
            }
        }
        // With no car of the same model, cars of the partner model are turned into it. The partner
        // is two models on within the same block of six, going round at the end: model 7 gives 6 +
        // 3 = 9, and model 4 gives 0 + 0 = 0. Part set, number and colour stay as they were.
        if (!matched) {
            // The console adds in 32 bits and wraps; so does the sum here.
            const auto partner = static_cast<std::int32_t>(static_cast<std::uint32_t>(6 * (v / 6)) +
                                                           static_cast<std::uint32_t>((v % 6 + 2) % 6));
            for (std::int64_t i = 1; i < cars; ++i) {
                LineUpEntry& entry = lineUp[static_cast<std::size_t>(i)];
                if (entry.model == partner) {
                    entry.model = v;
                    entry.bodyVariant = x;
                }
            }
        }
    }
    return lineUp;
}

// Lists the class index each computer car is built from. The count in the plan may differ from the
// count asked for, and checkLineUpBodies treats such a difference as a failure, so callers must
// compare the two before using `drivers`.
ComputerCarPlan computerCarPlan(std::int32_t mode, std::int32_t variant, std::int32_t players, std::int32_t count) {
    ComputerCarPlan plan;
    // This case plans exactly one car, whatever count was asked for.
    if (mode == 1 && variant != 4) {
        plan.drivers[0] = variant;
        plan.count = 1;
        return plan;
    }
    // The cast makes a negative count a huge one, so this single test keeps the loops below within
    // the 13 drivers. The plan returned here is empty.
    if (players < 0 || static_cast<std::uint32_t>(count) > 13) return plan;
    if (mode == 1 || mode == 5) {
        // At most four cars are planned here: a count of 6 in mode 5 gives drivers 8, 9, 10 and 11
        // and a plan count of 4.
        const std::int32_t base = mode == 5 ? 8 : 4;
        for (std::int32_t i = 0; i < std::min(count, 4); ++i) plan.drivers[static_cast<std::size_t>(i)] = i + base;
        plan.count = std::min(count, 4);
    } else {
        // A variant below 1 makes the base negative in mode 6. The plan passes such drivers on,
        // and checkLineUpBodies refuses them when it reaches their car.
        const std::int32_t base = mode == 6 ? 4 * variant - 4 : 0;
        for (std::int32_t i = 0; i < count; ++i) plan.drivers[static_cast<std::size_t>(i)] = base + i;
        plan.count = count;
    }
    return plan;
}

// Builds a whole new record from the measured model box and the car sheet. The measures must be
// copied first, because the sheet's part adds to the rest lengths and derives the spring rates
// from the anchors. Gearbox, margins and driver marks are left to the callers.
sim::BodyRecord carBodyFromModel(const BodyDescriptor& descriptor, const host::CarBody& body,
                                 const std::array<std::uint32_t, 15>& specHead, float lowering) {
    sim::BodyRecord record{};
    const host::CarBoxMeasures box = measureModelBox(body, host::kBoxConstants, descriptor.place);
    for (std::size_t k = 0; k < 4; ++k) {
        const std::array<float, 26>& block = box.corners[k];
        sim::SuspensionRecord& wheel = record.suspension[k];
        record.corners[k] = {block[18], block[19], block[20], block[21]};
        record.edgeCorners[k] = {block[22], block[23], block[24], block[25]};
        wheel.anchor = {block[4], block[5], block[6], block[7]};
        wheel.restLength = block[8];
        wheel.probeLift = block[17];
    }
    record.bodyHeightOffset = box.centre[1];
    record.bodyHeightScale = box.scale;
    record.player = static_cast<std::uint32_t>(box.tag);
    record.carKind = descriptor.model;
    // Only model 14 uses the lowering, and it is taken off the probe lift alone; anchors and rest
    // lengths keep their measured values.
    if (descriptor.model == 14)
        for (sim::SuspensionRecord& wheel : record.suspension) wheel.probeLift -= lowering;

    // The sheet's words hold float bit patterns, so they are reinterpreted; a numeric conversion
    // would give wrong values.
    const float m = f32(specHead[2]);
    const float h = f32(specHead[3]);
    const float s = f32(specHead[4]);
    const float d = f32(specHead[5]);
    record.mass = m;
    for (sim::SuspensionRecord& wheel : record.suspension) {
        wheel.restLength = wheel.restLength + h;
        wheel.dampingUp = s * 9.8f / 0.3f;
        wheel.dampingDown = d * 9.8f / 0.3f;
        wheel.springWord = 10.0f;
    }
    record.spinInertia = {0.00125f, 0.002f, 0.002f, 0.0f};
    record.rollLimit = m * 9.8f;
    record.pitchLimit = m * 9.8f;
    // The three references share the tag in their low byte, and the higher bits tell them apart:
    // tag 16 gives 0x110, 0x210 and 0x10. This works while tags stay below 0x100;
    // checkLineUpBodies uses 1 to 17.
    record.handlingRef = descriptor.tag | 0x100;
    record.engineRef = descriptor.tag | 0x200;
    record.driveSpecRef = descriptor.tag;

    // The static loads: the front pair's and the rear pair's share of the weight.
    const float l = record.suspension[2].anchor[2];
    const float f = -record.suspension[0].anchor[2];
    // Each axle carries the weight in proportion to the other axle's distance, halved for its two
    // wheels and divided by h to give a rate. With m = 1000, l = 1.5, f = 1 and h = 0.1, the front
    // wheels get 600 * 9.8 * 0.5 / 0.1 = 29400 and the rear ones 19600. Both h and l + f are
    // divisors and must not be zero.
    const float front = l * m / (l + f) * 9.8f * 0.5f / h;
    const float rear = m * f / (l + f) * 9.8f * 0.5f / h;
    record.suspension[0].springRate = front;
    record.suspension[1].springRate = front;
    record.suspension[2].springRate = rear;
    record.suspension[3].springRate = rear;
    return record;
}

bool markBodiesFromLists(std::span<const std::uint32_t> hub, std::int32_t mode, sim::SimData& simData) {
    // Word 38 is the last one read. The lists before it take words 8 and 9 for players, 10 to 22
    // for computer cars and 23 to 36 for all cars, which is why the counts are limited to 13 and
    // 14.
    if (hub.size() < 39) return false;
    const std::uint32_t players = mode == 6 ? 2 : (mode == 8 ? 0 : 1);
    const std::uint32_t computers = hub[38];
    const std::uint32_t cars = hub[7];
    if (computers > 13 || cars > 14) return false;
    auto named = [&](std::size_t at, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i)
            if (hub[at + i] == 0 || hub[at + i] > 14) return false; // car numbers are 1 to 14
        return true;
    };
    // All three lists are checked before the first write, so a false result leaves the bodies
    // untouched.
    if (!named(8, players) || !named(10, computers) || !named(23, cars)) return false;
    for (std::uint32_t i = 0; i < players; ++i) {
        sim::BodyRecord& body = simData.bodies[hub[8 + i] - 1];
        body.computerDriven = 0;
        body.driverIndex = static_cast<std::int32_t>(i);
    }
    for (std::uint32_t i = 0; i < computers; ++i) {
        sim::BodyRecord& body = simData.bodies[hub[10 + i] - 1];
        body.computerDriven = 1;
        body.driverIndex = static_cast<std::int32_t>(i);
    }
    // The contact bit is the car's position in the list, not its number: car 5 in third place gets
    // 2.
    for (std::uint32_t i = 0; i < cars; ++i) simData.bodies[hub[23 + i] - 1].contactBit = i;
    return true;
}

Outcome<Done> checkLineUpBodies(const host::RaceStart& words, const LineUp& lineUp, sim::SimData& simData) {
    using Result = Outcome<Done>;
    const host::RaceSelection& s = words.selection;
    const auto mode = static_cast<std::int32_t>(s.mode);
    const auto classWord = static_cast<std::int32_t>(s.classWord);
    const auto playerCount = static_cast<std::int32_t>(s.playerCount);
    const auto computerCars = static_cast<std::int32_t>(s.computerCars);
    const auto carCount = static_cast<std::int32_t>(s.carCount);

    std::vector<std::uint32_t> hub(kHubWords, 0);
    // The car count goes in before the call that fills the lists, and is read again from the same
    // word afterwards.
    hub[7] = s.carCount;
    if (!sim::hubListEntry(hub, {mode, classWord, static_cast<std::int32_t>(simData.classTableHead)}))
        return Result::failure(formatText("the line-up of mode %d does not fit the lists of the hub", mode));
    const auto hubPlayers = static_cast<std::int32_t>(hub[37]);
    const auto hubCars = static_cast<std::int32_t>(hub[7]);
    const auto hubComputers = static_cast<std::int32_t>(hub[38]);
    if (hubPlayers != playerCount) {
        return Result::failure(
            formatText("the hub names %d players, the line-up of mode %d makes %d", playerCount, mode, hubPlayers));
    }
    // The hub may end up with fewer cars than the race words name, but not more, since models are
    // loaded only for the named count. The computer cars must match exactly.
    if (hubCars > carCount || hubComputers != computerCars) {
        return Result::failure(
            formatText("the line-up of mode %d makes %d cars with %d computer cars, the hub names %d "
                       "and %d (the car models are loaded for the hub's count)",
                       mode, hubCars, hubComputers, carCount, computerCars));
    }
    // Without equal counts the loop below would read drivers the plan never set, which are 0 and
    // look like a valid class.
    const ComputerCarPlan plan = computerCarPlan(mode, classWord, hubPlayers, hubComputers);
    if (plan.count != hubComputers) {
        return Result::failure(
            formatText("the plan of the computer-driven cars makes %d, the line-up %d", plan.count, hubComputers));
    }
    if (hubPlayers < 0 || hubPlayers > 2 || std::int64_t{hubPlayers} + hubComputers > 14)
        return Result::failure("the cars do not fit the pool");

    // Players use the sheets from index 15 on and computer cars those from 0 to 14. In both cases
    // the tag is the sheet's index plus one, so player 0 has sheet 15 and tag 16.
    for (std::int32_t j = 0; j < hubPlayers; ++j) {
        const auto place = static_cast<std::size_t>(j);
        sim::BodyRecord body =
            carBodyFromModel({j, lineUp[place].model, j + 16}, simData.carBodies[place], simData.specHeads[15 + place],
                             simData.constantF32(sim::constants::playerLowering));
        body.manualGearbox = static_cast<std::int32_t>(words.players[place].manual);
        body.specRef = j + 16;
        simData.bodies[place] = body;
    }
    for (std::int32_t k = 0; k < hubComputers; ++k) {
        const std::int32_t i = hubPlayers + k;
        const std::int32_t driver = plan.drivers[static_cast<std::size_t>(k)];
        // Mode 6 can leave the range at either end: class word 0 starts at -4, and word 4 reaches
        // 15 with its fourth car. Bodies of earlier places have already been written when this
        // fails.
        if (driver < 0 || driver >= 15)
            return Result::failure(formatText("car %d is built from the class %d, the table has %d", i, driver, 15));
        const auto place = static_cast<std::size_t>(i);
        sim::BodyRecord body = carBodyFromModel({i, lineUp[place].model, driver + 1}, simData.carBodies[place],
                                                simData.specHeads[static_cast<std::size_t>(driver)],
                                                simData.constantF32(sim::constants::computerLowering));
        body.boostSpecRef = driver + 1;
        if (mode == 1 || mode == 5) {
            const sim::LineUpTableEntry& row = simData.lineUpTable[static_cast<std::size_t>(driver)];
            body.aheadMargin = static_cast<std::int32_t>(row.first);
            body.behindMargin = static_cast<std::int32_t>(row.second);
        }
        simData.bodies[place] = body;
    }
    // The marks must come last, because the loops above replace whole body records and would wipe
    // them.
    if (!markBodiesFromLists(hub, mode, simData)) return Result::failure("a list of the line-up names no car");
    return Done{};
}

Outcome<std::array<std::uint8_t, 14>> carModelFacts(const LineUp& lineUp) {
    std::array<std::uint8_t, 14> models{};
    for (std::size_t i = 0; i < lineUp.size(); ++i) {
        const std::int32_t model = lineUp[i].model;
        // The unsigned comparison refuses negative models as well as those above 255. Unused
        // places are checked too and pass as 0.
        if (static_cast<std::uint32_t>(model) > 255) {
            return Outcome<std::array<std::uint8_t, 14>>::failure(
                formatText("car %zu is model %d, which the view's facts cannot hold", i, model));
        }
        models[i] = static_cast<std::uint8_t>(model);
    }
    return models;
}

Outcome<Done> carViewFacts(const std::array<std::uint8_t, 14>& models, const sim::SimData& simData,
                           std::int32_t carCount) {
    if (static_cast<std::uint32_t>(carCount) > 14) {
        return Outcome<Done>::failure(formatText("the race's car count %d is outside the pool of %d", carCount, 14));
    }
    // Only the places in use are compared, so leftover models behind them cannot fail the race.
    for (std::int32_t i = 0; i < carCount; ++i) {
        const auto place = static_cast<std::size_t>(i);
        if (models[place] != simData.carModels[place]) {
            return Outcome<Done>::failure(formatText("car %d is drawn as model %u but its body and anchors were loaded "
                                                     "from model %u",
                                                     i, models[place], simData.carModels[place]));
        }
    }
    return Done{};
}

} // namespace varnel::load
