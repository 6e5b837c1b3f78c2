#include "support/menu_exe_modes.hpp"

#include "support/mips_words.hpp"

#include <stdexcept>

namespace varnel::test::menu {

namespace {

// Texts at a table of fixed-size slots; a text must leave its slot's NUL.
void putSlots(SyntheticDisc& disc, std::uint32_t first, std::uint32_t stride, const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].size() >= stride) throw std::logic_error("the text " + texts[i] + " does not fit its slot");
        disc.putString(first + stride * static_cast<std::uint32_t>(i), texts[i]);
    }
}

// Where the course names, the captions and the round names lie: gaps of
// the executable no screen names (the course names clear of the new
// entry's texts at 0x32E580..0x32E607).
constexpr std::uint32_t kCaptionTexts = 0x32E380;
constexpr std::uint32_t kRoundTexts = 0x32E540;

} // namespace

const std::vector<std::string>& syntheticTrackNames() {
    static const std::vector<std::string> names = {
        "MORNING DRIVE", "SIGNAL FIRE",   "LOW TIDE",  "NEON STREETS", "FAST LANE",  "SLOW BURN",    "BRIGHT LINES",
        "DEEP GEARS",    "OPEN THROTTLE", "LATE APEX", "TAIL LIGHTS",  "GRID WALK",  "HEAT HAZE",    "CLEAN AIR",
        "LAST CORNER",   "PIT WALL",      "HAIRPIN",   "CHEQUERED",    "SLIPSTREAM", "HOME STRAIGHT"};
    return names;
}

const std::vector<std::string>& syntheticCourseNames() {
    static const std::vector<std::string> names = {"HARBOUR LOOP", "RIDGE LINE",   "OLD TOWN",  "CANAL RUN",
                                                   "SUMMIT PASS",  "NIGHT MARKET", "COAST ROAD"};
    return names;
}

const std::array<std::int16_t, 7>& syntheticCourseLengths() {
    static const std::array<std::int16_t, 7> lengths = {3250, 4120, 2875, 3990, 5310, 3605, 6045};
    return lengths;
}

void putFrameLabels(SyntheticDisc& disc, std::uint32_t address, const std::vector<std::string>& labels) {
    std::vector<std::uint32_t> code = {mips::addiu(mips::kSp, mips::kSp, -128)};
    for (std::size_t k = 0; k < labels.size(); ++k) {
        if (labels[k].size() >= 16) throw std::logic_error("the label " + labels[k] + " is 16 characters or more");
        std::string label = labels[k];
        label.resize((label.size() / 4 + 1) * 4, '\0');
        for (std::uint32_t at = 0; at < label.size(); at += 4) {
            std::uint32_t word = 0;
            for (std::uint32_t b = 0; b < 4; ++b)
                word |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(label[at + b])) << (8 * b);
            code.push_back(mips::lui(8, word >> 16));
            code.push_back(mips::addiu(8, 8, static_cast<std::int32_t>(word & 0xFFFF)));
            code.push_back(mips::sw(8, static_cast<std::int32_t>(16 * (k + 1) + at), mips::kSp));
        }
    }
    code.push_back(mips::jr(mips::kRa));
    code.push_back(mips::addiu(mips::kSp, mips::kSp, 128));
    for (std::size_t i = 0; i < code.size(); ++i) disc.put32(address + 4 * static_cast<std::uint32_t>(i), code[i]);
}

void addSyntheticModesExe(SyntheticDisc& disc) {
    // The career header over the hub's screens: the car's number beside the
    // name, and the distance driven in kilometres, grouped in thousands.
    disc.putString(0x334088, "No.%02d");
    disc.putString(0x334090, "%d");
    disc.putString(0x334098, "%d,%03d");
    disc.putString(0x32CD50, "%d,%03d,%03d");
    disc.putString(0x32CD60, "DRIVEN ");
    disc.putString(0x3340A0, " KM");
    // The mode carousel: its title, its seven entries and their two lines.
    disc.putString(0x32D068, "CAREER");
    disc.putString(0x3340A8, "%s");
    putSlots(disc, 0x32CD70, 8, {"RACE", "FACTORY", "GARAGE", "RECORDS", "CARD", "OPTIONS", "LEAVE"});
    putSlots(disc, 0x32CDA8, 56,
             {"CHOOSE A RACE MODE", "BUILD AND TUNE A CAR", "LOOK OVER THE CARS YOU OWN", "BEST TIMES AND HISTORY",
              "SAVE OR LOAD THIS CAREER", "SOUND, PADS AND SCREEN", "BACK TO THE MAIN MENU"});
    putSlots(disc, 0x32CF30, 44,
             {"THE MODES YOUR CAREER HAS OPENED", "PARTS AND COLOURS", "ONE CAR AT A TIME", "EVERY COURSE",
              "THREE SLOTS ON THE CARD", "AS YOU LIKE THEM", "THE CAREER STAYS LOADED"});
    // The race mode list: its title, the back entry (-1) and the seven modes.
    disc.putString(0x32D420, "RACE MODES");
    putSlots(disc, 0x32D080, 16,
             {"BACK", "SERIES", "HEAD TO HEAD", "AGAINST TIME", "EMPTY SLOT", "OPEN ROAD", "ENDURANCE", "SURVIVAL"});
    putSlots(disc, 0x32D100, 56,
             {"RETURN TO THE CAREER", "A SEASON OF ROUNDS BY CLASS", "ONE RIVAL, ONE COURSE", "SET THE FASTEST LAP",
              "NOTHING HERE YET", "DRIVE WITH NO ONE ELSE", "AS MANY LAPS AS YOU CAN", "STAY AHEAD TO STAY IN"});
    putSlots(disc, 0x32D2C0, 44,
             {"THE CAROUSEL", "POINTS DECIDE", "WIN TO TAKE THEIR CAR", "GHOSTS SHOW THE WAY", "", "LEARN THE LINES",
              "THE CLOCK RUNS", "THE LAST CAR OUT"});

    // The course rows: name (the row's first 18 bytes), variant count and
    // values, length in metres. A variant is a time of day whose course file
    // the release reads (the disc carries those fifteen): a time the game
    // never reads would be offered and then fail the race's load.
    const std::vector<std::string>& names = syntheticCourseNames();
    const std::vector<std::vector<std::uint8_t>> variants = {{0}, {0}, {0, 1, 2}, {1}, {2}, {1, 2}, {1}};
    const std::array<std::int16_t, 7>& lengths = syntheticCourseLengths();
    for (std::uint32_t g = 0; g < 7; ++g) {
        const std::uint32_t row = 0x305268 + 36 * g;
        disc.putString(row, names[g]);
        disc.put8(row + 18, static_cast<std::uint8_t>(variants[g].size()));
        for (std::size_t v = 0; v < variants[g].size(); ++v)
            disc.put8(row + 19 + static_cast<std::uint32_t>(v), variants[g][v]);
        disc.put16(row + 22, static_cast<std::uint16_t>(lengths[g]));
    }
    // The time-of-day names (values 0..2 as entries 1..3), and the board's and the list's texts.
    putFrameLabels(disc, 0x27DCC8, {"DAY", "EVENING", "NIGHT"});
    disc.putString(0x32DA48, "TIME OF DAY");
    disc.putString(0x32D960, "COURSES");
    disc.putString(0x3340C0, "%s");
    disc.putString(0x32D970, "%d.%03d KM");
    disc.putFloat(0x33373C, 0.75f);
    disc.putFloat(0x333740, 0.5f);

    // The course card: the caption of each mode line, round names, the music
    // line's texts, the track table and each card's default track.
    const std::vector<std::string> captions = {"CLASS ONE",  "CLASS TWO",   "CLASS THREE",  "CLASS FOUR",  "CLASS FIVE",
                                               "CLASS SIX",  "RIVAL ONE",   "RIVAL TWO",    "RIVAL THREE", "RIVAL FOUR",
                                               "RIVAL FIVE", "FASTEST LAP", "FASTEST RACE", "GHOST RACE",  "OPEN ROAD",
                                               "ENDURANCE",  "SURVIVAL",    "TWO PLAYERS"};
    putSlots(disc, kCaptionTexts, 24, captions);
    for (std::uint32_t i = 0; i < captions.size(); ++i) disc.put32(0x305558 + 4 * i, kCaptionTexts + 24 * i);
    putSlots(disc, kRoundTexts, 16, {"ROUND ONE", "ROUND TWO", "ROUND THREE", "ROUND FOUR"});
    for (std::uint32_t r = 0; r < 4; ++r) disc.put32(0x314668 + 4 * r, kRoundTexts + 16 * r);
    disc.putString(0x32AFC8, "NO MUSIC");
    disc.putString(0x32AFD8, "RANDOM");
    disc.putString(0x32AFE8, "%s");
    const std::vector<std::string>& tunes = syntheticTrackNames();
    for (std::uint32_t j = 0; j < 20; ++j) {
        disc.put32(0x3126F0 + 248 * j, j + 1);
        disc.putString(0x3126F0 + 248 * j + 8, tunes[j]);
    }
    for (std::uint32_t n = 0; n < 52; ++n) disc.put32(0x30B588 + 4 * n, 5 + 1 + n % 10);
    disc.putString(0x334128, "%s");
    disc.putString(0x334130, "%s");
    disc.putString(0x32DE78, "TIME OF DAY");
    disc.putString(0x32DE88, "LENGTH");
    disc.putString(0x32DE98, "%d.%03d KM");

    // The runner menus: the duel's and free run's lines and the time attack's types.
    disc.putString(0x32E1C8, "CHOOSE HOW TO RACE");
    disc.putString(0x334168, "%s");
    putFrameLabels(disc, 0x280920, {"ONE RACE", "BEST OF THREE", "PRACTICE"});
    disc.putString(0x32E200, "TYPE");
    disc.putString(0x32E210, "CHOOSE A TYPE");
    disc.putString(0x32E220, "EACH TYPE KEEPS ITS OWN BEST TIMES");
    disc.putString(0x32E260, "GHOSTS RACE WITH YOU");
    putFrameLabels(disc, 0x280E38, {"STANDARD", "LAP TIMES", "GHOST RUN"});
}

} // namespace varnel::test::menu
