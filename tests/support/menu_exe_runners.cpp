#include "support/menu_exe_runners.hpp"

#include "support/menu_exe_modes.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace varnel::test::menu {

namespace {

// A text that must leave room for its NUL before the next text at `limit`.
void putRunnerText(SyntheticDisc& disc, std::uint32_t address, const std::string& text, std::uint32_t limit) {
    if (address + text.size() >= limit)
        throw std::logic_error("the text " + text + " runs into the executable's next text");
    disc.putString(address, text);
}
struct RunnerText {
    std::uint32_t address;
    const char* text;
    std::uint32_t limit;
};
void putRunnerTexts(SyntheticDisc& disc, std::initializer_list<RunnerText> texts) {
    for (const RunnerText& t : texts) putRunnerText(disc, t.address, t.text, t.limit);
}

constexpr std::uint32_t kRunnerCarTable = 0x304A48;  // 12 bytes a car
constexpr std::uint32_t kRunnerGroupRows = 0x304B90; // 24 bytes a model group
constexpr std::uint32_t kRunnerModelRows = 0x304D89; // 46 bytes a model
constexpr std::uint32_t kRunnerCourseRows = 0x305268;

// The cars: 0..17 in six triples (a first-class car, then a second-class car
// in its first and second version), 18..26 alone (car 22 the eat-it car).
// Model groups: the six first-class cars, the six second-class cars (both
// versions), six for the nine others. Models: the first-class cars, the second
// class's first versions, their second versions, then four for the others.
struct RunnerCarRow {
    std::uint16_t group;
    std::uint16_t model;
    std::uint16_t kind; // the race's car class; below 6 the car wears the career's colours
    std::uint16_t version;
};
RunnerCarRow runnerCarRow(std::uint32_t car) {
    if (car < 18) {
        const auto k = static_cast<std::uint16_t>(car / 3);
        const std::uint32_t v = car % 3;
        return {static_cast<std::uint16_t>(v == 0 ? k : 6 + k), static_cast<std::uint16_t>(6 * v + k), k,
                static_cast<std::uint16_t>(v == 2 ? 1 : 0)};
    }
    // The menus' scene takes a car's group for its body model, and the
    // release has 18: cars 24..26 share the groups of cars 18..20.
    return {static_cast<std::uint16_t>(12 + (car - 18) % 6), static_cast<std::uint16_t>(18 + (car - 18) % 4),
            static_cast<std::uint16_t>(6 + car - 18), 0};
}

const std::vector<std::string>& runnerModelNames() {
    static const std::vector<std::string> names = {
        "KESTREL",  "MARLIN",    "OSPREY",    "LYNX",     "HERON",   "BADGER",   "VIPER GT", "FALCON GT",
        "COBRA GT", "JACKAL GT", "MANTIS GT", "RAVEN GT", "VIPER R", "FALCON R", "COBRA R",  "JACKAL R",
        "MANTIS R", "RAVEN R",   "PROTO A",   "PROTO B",  "PROTO C", "PROTO D"};
    return names;
}

void putRunnerCars(SyntheticDisc& disc) {
    for (std::uint32_t car = 0; car < 27; ++car) {
        const RunnerCarRow r = runnerCarRow(car);
        const std::uint32_t at = kRunnerCarTable + 12 * car;
        disc.put16(at, r.group);
        disc.put16(at + 2, r.model);
        disc.put16(at + 8, r.kind);
        disc.put16(at + 10, r.version);
    }
    // Rows 27..31 of the 32 the menus' tables read lie in the first group rows.
    const std::vector<std::string>& cars = syntheticCarNames();
    for (std::uint32_t g = 0; g < cars.size(); ++g) {
        const std::uint32_t at = kRunnerGroupRows + 24 * g;
        putRunnerText(disc, at, cars[g], at + 11);
        disc.put8(at + 11, 0);                                          // sprite offset
        disc.put16(at + 16, static_cast<std::uint16_t>(180 + 15 * g));  // power
        disc.put16(at + 18, static_cast<std::uint16_t>(1450 - 20 * g)); // weight
        // The car panel's first page: its second line's flag, its header
        // kind and a third figure.
        disc.put8(at + 12, static_cast<std::uint8_t>(g % 2));
        disc.put8(at + 13, static_cast<std::uint8_t>(g % 3));
        disc.put16(at + 20, static_cast<std::uint16_t>(210 + 30 * g));
    }
    const std::vector<std::string>& models = runnerModelNames();
    for (std::uint32_t m = 0; m < models.size(); ++m) {
        const std::uint32_t at = kRunnerModelRows + 46 * m;
        putRunnerText(disc, at, models[m], at + 10);
        disc.put8(at + 35, static_cast<std::uint8_t>(m % 3));         // gearbox row and gear count
        disc.put16(at + 39, static_cast<std::uint16_t>(210 + 4 * m)); // top speed
        for (std::uint32_t k = 0; k < 3; ++k) disc.put8(at + 41 + k, static_cast<std::uint8_t>(4 + (m + 3 * k) % 7));
        // The car panel's second page: its class label and header kind, a
        // line of text, its label numbers and the weight.
        static const char* const lines[4] = {"LIGHT AND QUICK", "BUILT FOR CORNERS", "A LONG STRIDE", "ALL ROADS"};
        disc.put8(at + 10, static_cast<std::uint8_t>(m % 4));
        disc.put8(at + 11, static_cast<std::uint8_t>(m % 4));
        putRunnerText(disc, at + 12, lines[m % 4], at + 34);
        disc.put8(at + 34, static_cast<std::uint8_t>(m % 3));
        disc.put16(at + 37, static_cast<std::uint16_t>(980 + 60 * m));
    }
    // The car pages' texts, the gearbox rows (12 bytes, automatic then
    // manual, per gearbox row) and the confirmation's lines.
    putRunnerTexts(disc, {
                             {0x32C4B0, "CHOOSE YOUR CAR", 0x32C4E0},
                             {0x32C4E0, "POWER %d HP", 0x32C4F8},
                             {0x32C4F8, "WEIGHT %d KG", 0x32C510},
                             {0x32C510, "%d GEARS", 0x32C528},
                             {0x32C528, "TOP %d KM/H", 0x32C540},
                             {0x32C540, "FIRST CLASS", 0x32C550},
                             {0x32C550, "SECOND CLASS", 0x32C560},
                             {0x32C560, "SECOND, TUNED", 0x32C570},
                         });
    const char* gearboxes[3][2] = {{"AUTOMATIC", "MANUAL"}, {"AUTO FIVE", "MANUAL SIX"}, {"AUTO SIX", "SEQUENTIAL"}};
    for (std::uint32_t row = 0; row < 3; ++row)
        for (std::uint32_t g = 0; g < 2; ++g) {
            const std::uint32_t at = 0x32C590 + 24 * row + 12 * g;
            putRunnerText(disc, at, gearboxes[row][g], at + 12);
        }
    putRunnerTexts(disc, {
                             {0x32C620, "CLASS", 0x32C630},
                             {0x32C630, "OTHER CARS", 0x32C640},
                             {0x32C640, "GEARBOX", 0x32C650},
                             {0x333EE0, "%s", 0x333EE8},
                             {0x333EE8, "", 0x333EF0},
                             {0x333EF8, "AT", 0x333F00},
                             {0x333F00, "MT", 0x333F08},
                             {0x333F08, "PLUS", 0x333F10},
                             {0x333F10, "READY", 0x333F18},
                             {0x333F18, "CLASS", 0x333F20},
                             {0x333F20, "CLASS", 0x333F28},
                             {0x333F28, "CAR", 0x333F30},
                             {0x333F30, "GO", 0x333F38},
                         });
    // The letters' sizes of the captions and the confirmation, the manual
    // letters' x, and the floor grid's fade distance.
    disc.putFloat(0x33354C, 1.5f);
    disc.putFloat(0x333550, 1.25f);
    disc.putFloat(0x333554, 1.25f);
    disc.putFloat(0x333614, 1.5f);
    disc.putFloat(0x333600, 434.0f);
    disc.putFloat(0x333610, 8.0f);
}

} // namespace

const std::vector<std::string>& syntheticRivalNames() {
    static const std::vector<std::string> names = {"VESNA KORR", "ODELL PRAY", "MIRA TANNER", "JUNO AXFORD",
                                                   "THE WARDEN"};
    return names;
}

const std::vector<std::string>& syntheticCarNames() {
    static const std::vector<std::string> names = {
        "KESTREL",   "MARLIN",   "OSPREY",    "LYNX",      "HERON",    "BADGER",   "VIPER GT",
        "FALCON GT", "COBRA GT", "JACKAL GT", "MANTIS GT", "RAVEN GT", "STORM",    "NOVA X",
        "ECLIPSE",   "TEMPEST",  "BIG JAW",   "ZEPHYR",    "HALCYON",  "SOLSTICE", "APOGEE"};
    return names;
}

void addSyntheticRunnerPagesExe(SyntheticDisc& disc) {
    // The duel: the rivals' names (16 bytes a rival), their courses (course
    // group and time of day, all on courses the disc carries), the page's
    // texts and the letters' sizes (larger for the fifth line).
    const std::vector<std::string>& rivals = syntheticRivalNames();
    for (std::uint32_t r = 0; r < rivals.size(); ++r) {
        const std::uint32_t at = 0x32E100 + 16 * r;
        putRunnerText(disc, at, rivals[r], at + 16);
    }
    const std::uint32_t rivalCourses[5][2] = {{2, 0}, {0, 0}, {5, 1}, {1, 0}, {4, 2}};
    for (std::uint32_t r = 0; r < 5; ++r) {
        disc.put32(0x305530 + 8 * r, rivalCourses[r][0]);
        disc.put32(0x305530 + 8 * r + 4, rivalCourses[r][1]);
    }
    putRunnerTexts(disc, {
                             {0x32E150, "RIVALS MET", 0x32E160},
                             {0x32E160, "THE COURSE", 0x32E170},
                             {0x32E170, "%s", 0x32E180},
                             {0x32E180, "WIN TO TAKE THEIR CAR", 0x32E1C8},
                             {0x334160, "VS", 0x334168},
                         });
    for (const auto& [address, size] :
         {std::pair{0x3337ECu, 1.0f}, std::pair{0x3337F0u, 1.5f}, std::pair{0x3337F4u, 1.0f},
          std::pair{0x3337F8u, 1.5f}, std::pair{0x3337FCu, 1.0f}})
        disc.putFloat(address, size);

    // The 99 trial's champion page: title, headings, the long time and the
    // rows' formats, the flip hint.
    putRunnerTexts(disc, {
                             {0x32E298, "ENDURANCE", 0x32E2A8},
                             {0x32E2A8, "THE CHAMPION", 0x32E2C0},
                             {0x32E2C0, "%d:%02d:%02d.%03d", 0x32E2E0},
                             {0x32E2E0, "BEST FIVE RUNS", 0x32E2F0},
                             {0x32E2F0, "%d KM/H", 0x32E300},
                             {0x334170, "%d LAPS", 0x334178},
                             {0x334178, "%d KM/H", 0x334180},
                             {0x334180, "%d.", 0x334188},
                             {0x334188, "PAGE", 0x334190},
                         });

    // The eat-it page: the letters' title and size, the title, and its rules
    // in two columns; the empty mode slot's line.
    putRunnerText(disc, 0x334190, "SURVIVE", 0x334198);
    disc.putFloat(0x333800, 1.0f);
    putRunnerTexts(disc, {
                             {0x32E300, "SURVIVAL", 0x32E310},
                             {0x32E310, "SURVIVAL", 0x32E320},
                             {0x334198, "LAPS", 0x3341A0},
                             {0x32E320, "THREE", 0x32E330},
                             {0x32E330, "EACH LAP", 0x32E340},
                             {0x32E340, "THE LAST CAR IS OUT", 0x32E380},
                             {0x3341A0, "WIN", 0x3341A8},
                             {0x3341A8, "STAY IN", 0x3341B0},
                             {0x333D38, "NOTHING TO RACE HERE", 0x333D50},
                         });

    // The rankings: the page captions and titles, the speed and place
    // formats, the flip hint, and the six speed factors (metres over
    // milliseconds to km/h; a race's speed is over its three laps).
    putRunnerTexts(disc, {
                             {0x32D990, "EACH LAP", 0x32D9A0},
                             {0x32D9A0, "BEST LAP", 0x32D9B0},
                             {0x32D9B0, "%.1f KM/H", 0x32D9C0},
                             {0x32D9C0, "BEST RACE", 0x32D9D0},
                             {0x32D9D0, "FIVE BEST LAPS", 0x32D9E8},
                             {0x32D9E8, "FIVE BEST RACES", 0x32DA00},
                             {0x32DA00, "BEST RACE, LAP BY LAP", 0x32DA20},
                             {0x32DA20, "LAP %d", 0x32DA48},
                             {0x3340C8, "PAGE", 0x3340D0},
                             {0x3340D0, "%d.", 0x3340D8},
                             {0x3340D8, "RACE", 0x3340E0},
                         });
    constexpr float kLap = 5280.0f * 3600.0f;
    const float factors[6] = {kLap, 3 * kLap, kLap, 3 * kLap, 3 * kLap, kLap};
    for (std::uint32_t k = 0; k < 6; ++k) disc.putFloat(0x333724 + 4 * k, factors[k]);
    // Each course group's three lap lengths, forward at +24 and reversed at
    // +30: the first lap from the grid a little short of the course's
    // length (by 60 metres forward, 45 reversed), the others the length.
    const std::array<std::int16_t, 7>& lengths = syntheticCourseLengths();
    for (std::uint32_t g = 0; g < 7; ++g)
        for (std::uint32_t k = 0; k < 3; ++k) {
            const auto forward = static_cast<std::int16_t>(lengths[g] - (k == 0 ? 60 : 0));
            const auto reversed = static_cast<std::int16_t>(lengths[g] - (k == 0 ? 45 : 0));
            disc.put16(kRunnerCourseRows + 36 * g + 24 + 2 * k, static_cast<std::uint16_t>(forward));
            disc.put16(kRunnerCourseRows + 36 * g + 30 + 2 * k, static_cast<std::uint16_t>(reversed));
        }

    putRunnerCars(disc);
}

} // namespace varnel::test::menu
