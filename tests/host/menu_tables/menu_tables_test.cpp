#include "host/menu_tables/menu_tables.hpp"

#include "support/menu_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace varnel::host {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ui::menu::kit::CallRecord;
using ui::menu::kit::CallTrace;

constexpr std::uint32_t kFormats = 0x2F0000; // format strings, 0x40 apart
constexpr std::uint32_t kWords = 0x2F1000;   // plain strings

void put32(Bytes& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
std::uint32_t rec(std::size_t offset) { return 0x40000000u | static_cast<std::uint32_t>(offset); }

// A format record at the end of `b`: the format's address and (tag, value) arguments.
std::uint32_t formatRecord(Bytes& b, std::uint32_t address, const std::vector<std::pair<char, std::uint32_t>>& args,
                           std::size_t cutBytes = 0) {
    const std::size_t at = b.size();
    b.push_back(1);
    put32(b, address);
    b.push_back(static_cast<std::uint8_t>(args.size()));
    for (const auto& [tag, value] : args) {
        b.push_back(static_cast<std::uint8_t>(tag));
        put32(b, value);
    }
    b.resize(b.size() - cutBytes);
    return rec(at);
}
std::uint32_t joinRecord(Bytes& b, const std::vector<std::uint32_t>& handles) {
    const std::size_t at = b.size();
    b.push_back(2);
    b.push_back(static_cast<std::uint8_t>(handles.size()));
    for (std::uint32_t h : handles) put32(b, h);
    return rec(at);
}
std::uint32_t cutRecord(Bytes& b, std::uint8_t length, std::uint32_t handle) {
    const std::size_t at = b.size();
    b.push_back(3);
    b.push_back(length);
    put32(b, handle);
    return rec(at);
}
std::uint32_t plainRecord(Bytes& b, const std::string& text) {
    const std::size_t at = b.size();
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return rec(at);
}

struct Fixture {
    test::SyntheticDisc disc;
    assets::ExecutableImage image;
    std::unique_ptr<MenuTables> tables;

    explicit Fixture(const std::vector<std::string>& formats, assets::MenuTablesData data = {}) {
        for (std::size_t k = 0; k < formats.size(); ++k)
            disc.putString(kFormats + 0x40 * static_cast<std::uint32_t>(k), formats[k]);
        disc.putString(kWords, "name");
        disc.putString(kWords + 0x10, "Corner");
        image = disc.executableImage();
        tables = std::make_unique<MenuTables>(image, data);
    }
};

std::uint32_t fmt(std::size_t k) { return kFormats + 0x40 * static_cast<std::uint32_t>(k); }

TEST(MenuTables, RecordsFormatJoinAndCut) {
    Fixture f({"%d of %d", "%05.1f", "name: %3", "100%% and %5%", "%x %u %c", "%s-%s", "tail%"});
    Bytes b;
    struct Case {
        std::uint32_t handle;
        std::string text;
    };
    const std::uint32_t name = kWords;
    const std::vector<Case> cases = {
        // The arguments run out: the rest of the format is dropped.
        {formatRecord(b, fmt(0), {{'d', 7}}), "7 of "},
        {formatRecord(b, fmt(1), {{'f', 0x3FC00000u}}), "001.5"},
        {formatRecord(b, fmt(1), {{'d', 1}}), "<unevaluable format record>"},
        {formatRecord(b, fmt(0), {{'s', name}, {'d', 2}}), "<unevaluable format record>"},
        // A conversion cut off by the format's end reads a text.
        {formatRecord(b, fmt(2), {{'s', name}}), "name: name"},
        {formatRecord(b, fmt(3), {}), "100% and %"},
        {formatRecord(b, fmt(4), {{'d', 255}, {'d', 0xFFFFFFFFu}, {'d', 0x141}}), "255 -1 A"},
        {formatRecord(b, fmt(6), {}), "tail%"},
        {joinRecord(b, {name, plainRecord(b, " at "), kWords + 0x10}), "name at Corner"},
        {cutRecord(b, 3, kWords + 0x10), "Cor"},
        {cutRecord(b, 30, name), "name"},
        {plainRecord(b, "plain"), "plain"},
        {rec(1u << 20), ""},
    };
    // A join naming itself stops at the ninth level.
    const std::uint32_t self = rec(b.size());
    joinRecord(b, {self});
    // Seven joins deep the plain text is the eighth level and reads; one more join hides it.
    std::uint32_t chain = plainRecord(b, "deep");
    for (int k = 0; k < 7; ++k) chain = joinRecord(b, {chain});
    const std::uint32_t tooDeep = joinRecord(b, {chain});
    for (const Case& c : cases) EXPECT_EQ(f.tables->resolveText(c.handle, b), c.text) << std::hex << c.handle;
    EXPECT_EQ(f.tables->resolveText(self, b), "");
    EXPECT_EQ(f.tables->resolveText(chain, b), "deep");
    EXPECT_EQ(f.tables->resolveText(tooDeep, b), "");
    EXPECT_EQ(f.tables->misses(), 0);

    // A second argument the text bytes do not hold.
    Bytes cut;
    const std::uint32_t shortRecord = formatRecord(cut, fmt(5), {{'s', name}, {'s', name}}, 3);
    EXPECT_EQ(f.tables->resolveText(shortRecord, cut), "<unevaluable format record>");
    cut.resize(cut.size() + 3);
    EXPECT_EQ(f.tables->resolveText(shortRecord, cut), "name-");

    // A kind-1 record shorter than 6 bytes is empty; kinds 2 and 3 too short read as plain bytes.
    EXPECT_EQ(f.tables->resolveText(rec(0), Bytes{1, 0, 0}), "");
    EXPECT_EQ(f.tables->resolveText(rec(0), Bytes{3, 2, 0}), "\x03\x02");
    EXPECT_EQ(f.tables->resolveText(rec(0), Bytes{2}), "\x02");
}

TEST(MenuTables, HandleClassesAndMisses) {
    Fixture f({});
    struct Case {
        std::uint32_t handle;
        std::string text;
        std::int32_t misses; // after the case
    };
    const Case cases[] = {
        {kWords, "name", 0},
        {0x80000000u | kWords, "name", 0},            // bits 22 to 29 all 0: the low 30 bits
        {0x80000000u | 1u << 22 | kWords, "name", 0}, // bits 22 to 29 not 0: the low 22 bits
        {0x40000000u | 0x1F00000u | kWords, "", 0},   // a record handle, and no record bytes
        {0x01F00010u, "", 0},
        {0x81F00010u, "", 0},
        {0, "", 1}, // address 0 is not in the file
        {0xC0000000u | 3u << 22 | 0x3FFF00u, "", 2},
    };
    for (const Case& c : cases) {
        const std::string text = f.tables->resolveText(c.handle, {});
        EXPECT_EQ(text, c.text) << std::hex << c.handle;
        EXPECT_EQ(f.tables->misses(), c.misses) << std::hex << c.handle;
    }
    EXPECT_EQ(f.tables->firstFailure(), "the string at 0x0");
    EXPECT_EQ(f.tables->firstUnansweredRead(), "the string at 0x0");

    // The first miss a label: it keeps its text over a later string's.
    Fixture g({});
    EXPECT_EQ(g.tables->resolveText(0xC0000000u | 3u << 22 | 0x3FFF00u, {}), "");
    EXPECT_EQ(g.tables->resolveText(0x3FFFFF0u, {}), "");
    EXPECT_EQ(g.tables->misses(), 2);
    EXPECT_EQ(g.tables->firstFailure(), "the inline label 3 of the function 0x3FFF00");
    // The lookup reads executable strings and gives records nothing.
    const auto lookup = g.tables->lookup();
    EXPECT_EQ(lookup(kWords + 0x10), "Corner");
    EXPECT_EQ(lookup(rec(0)), "");
}

TEST(MenuTables, TextWidths) {
    assets::MenuTablesData data;
    data.glyphWidths[0]['A'] = 10;
    data.glyphWidths[0]['D'] = 12;
    data.glyphWidths[0]['B'] = 99; // inside a run: never read
    data.glyphWidths[1]['A'] = 5;
    data.glyphWidths[1]['B'] = 0xFE; // -2
    data.glyphWidths[2][8] = 33;
    data.toggledWidths[0] = 20;
    Fixture f({}, data);
    Bytes b;
    const std::uint32_t run = plainRecord(b, "A\x07"
                                             "BC\x07"
                                             "D");
    const std::uint32_t letters = plainRecord(b, "AB");
    const std::uint32_t high = plainRecord(b, "\xC8");
    const std::uint32_t past = plainRecord(b, "\x60");
    f.tables->setFrameText(&b);
    struct Case {
        std::uint32_t font;
        std::uint32_t handle;
        std::int32_t width;
    };
    const Case cases[] = {
        {0, run, 10 + 12 + 2 * (20 - 4)},
        {13, letters, 5 - 2},
        {1, letters, 3},
        {0, high, 33}, // code 200 in font 0 reads font 2's code 8
        {11, high, 0}, // a miss
    };
    for (const Case& c : cases) EXPECT_EQ(f.tables->textWidth(c.font, c.handle), c.width) << c.font;
    EXPECT_EQ(f.tables->misses(), 1);
    EXPECT_EQ(f.tables->firstFailure(), "the text routine's width tables");
    EXPECT_EQ(f.tables->textWidth(11, past), 0);
    EXPECT_EQ(f.tables->misses(), 2);
    // Outside a frame the records have no bytes.
    f.tables->setFrameText(nullptr);
    EXPECT_EQ(f.tables->textWidth(0, run), 0);
}

TEST(MenuTables, CollectTextsMakesDrawnTextsPlain) {
    Fixture f({"Lap %d"});
    CallTrace trace;
    const std::uint32_t format = formatRecord(trace.text, fmt(0), {{'d', 3}});
    const std::uint32_t plain = plainRecord(trace.text, "hello");
    auto call = [](std::uint8_t kind, std::uint8_t ints, std::int32_t handle, int at) {
        CallRecord r;
        r.kind = kind;
        r.intArgCount = ints;
        r.args[at] = handle;
        return r;
    };
    trace.calls = {
        call(2, 4, static_cast<std::int32_t>(format), 3),      // replaced
        call(9, 5, static_cast<std::int32_t>(plain), 3),       // replaced
        call(15, 1, static_cast<std::int32_t>(format), 0),     // replaced
        call(2, 3, static_cast<std::int32_t>(format), 3),      // three arguments: left alone
        call(15, 0, static_cast<std::int32_t>(format), 0),     // none: left alone
        call(2, 4, 0x70000010, 3),                             // the scratchpad: left alone
        call(2, 4, static_cast<std::int32_t>(0x80001000u), 3), // the top bit: left alone
        call(7, 4, static_cast<std::int32_t>(format), 3),      // another kind: left alone
    };
    const CallTrace out = f.tables->collectTexts(trace);
    ASSERT_EQ(out.calls.size(), trace.calls.size());
    const std::size_t base = trace.text.size();
    EXPECT_EQ(out.calls[0].args[3], static_cast<std::int32_t>(rec(base)));
    EXPECT_EQ(out.calls[1].args[3], static_cast<std::int32_t>(rec(base + 6)));
    EXPECT_EQ(out.calls[2].args[0], static_cast<std::int32_t>(rec(base + 12)));
    for (std::size_t k = 3; k < trace.calls.size(); ++k)
        EXPECT_EQ(std::memcmp(&out.calls[k], &trace.calls[k], sizeof(CallRecord)), 0) << k;
    const Bytes tail(out.text.begin() + static_cast<std::ptrdiff_t>(base), out.text.end());
    EXPECT_EQ(tail, (Bytes{'L', 'a', 'p', ' ', '3', 0, 'h', 'e', 'l', 'l', 'o', 0, 'L', 'a', 'p', ' ', '3', 0}));
    for (std::size_t k = 0; k < 3; ++k) {
        const auto h = static_cast<std::uint32_t>(k == 2 ? out.calls[k].args[0] : out.calls[k].args[3]);
        EXPECT_EQ(f.tables->resolveText(h, out.text), k == 1 ? "hello" : "Lap 3");
    }
}

TEST(MenuTables, MakeFillsTheKitAndTheReaderCountsMisses) {
    test::SyntheticDisc disc;
    const assets::ReleaseRow& row = disc.row();
    const assets::ExecutableImage without = disc.executableImage();
    auto failed = MenuTables::make(without, row);
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "the menus' tables: the gauge's divisor is not a positive number");

    disc.putFloat(row.menuTables[1], 4.0f);
    disc.put32(row.menuTables[0] + 4 * 19, 77);
    disc.put8(row.menuTables[7] + 5, 0x5A);
    disc.put16(kWords, 0xBEEF);
    const assets::ExecutableImage image = disc.executableImage();
    auto made = MenuTables::make(image, row);
    ASSERT_TRUE(made.ok) << made.error;
    MenuTables& t = *made.value;
    const ui::menu::kit::KitTables& kit = t.kit();
    EXPECT_EQ(kit.gauge[19], 77u);
    EXPECT_EQ(kit.gauge[20], std::bit_cast<std::uint32_t>(4.0f));
    EXPECT_EQ(kit.metrics, &t);
    EXPECT_EQ(kit.ext, &t.ext());
    EXPECT_EQ(kit.textBank, nullptr);
    EXPECT_EQ(t.ext().reader, &t.reader());
    EXPECT_EQ(t.ext().byteTable[5], 0x5A);

    ui::menu::kit::ext::exe::ExeReader& r = *t.ext().reader;
    EXPECT_EQ(r.halfAt(kWords), 0xBEEFu);
    EXPECT_EQ(r.byteAt(kWords), 0xEFu);
    EXPECT_EQ(r.floatAt(row.menuTables[1]), 4.0f);
    EXPECT_EQ(t.firstUnansweredRead(), "");
    EXPECT_EQ(r.wordAt(0x10), 0u);
    EXPECT_EQ(r.floatAt(0x7FFFFFF0u), 0.0f);
    EXPECT_EQ(t.reader().misses(), 2);
    EXPECT_EQ(t.reader().firstMissAddress(), 0x10u);
    EXPECT_EQ(t.firstUnansweredRead(), "the executable's word at 0x10");
}

// The main menu's words of the synthetic executable read as the menu's texts:
// the column's rows, its captions through the routine's inline labels, the
// title and the hint strip's captions.
TEST(MenuTables, TheSyntheticMainMenuTextsRead) {
    test::SyntheticDisc disc;
    test::menu::addSyntheticMenuExe(disc);
    const assets::ExecutableImage image = disc.executableImage();
    MenuTables tables(image, {});
    struct Case {
        std::uint32_t handle;
        const char* text;
    };
    const Case cases[] = {
        {0x80000000u | 0x32D478u, "VARNEL RUNS THE RACES AS NATIVE CODE"},
        {0x80000000u | (0x32D478u + 56u * 19u), "THANK YOU FOR PLAYING"},
        {ui::menu::kit::routineLabel(1, 0x275E78), "THE MENUS"},
        {ui::menu::kit::routineLabel(3, 0x275E78), "THE HOST"},
        {ui::menu::kit::routineLabel(5, 0x275E78), "THE DISC"},
        // The rows that draw a caption at their own place are the caption.
        {0x80000000u | (0x32D478u + 56u * 4u), "THE MENUS"},
        {0x80000000u | (0x32D478u + 56u * 16u), "THE DISC"},
        {0x32D8D8, "MAIN MENU"},
        {0x32D8E8, "CHOOSE WHERE TO GO"},
        {0x32D920, "%d:%02d.%03d"},
        {0x330328, "DECIDE"},
        // The load's last page, after its 128 one-letter labels.
        {ui::menu::kit::routineLabel(129, 0x2B0A24), "THE CAREER IS LOADED"},
        {ui::menu::kit::routineLabel(128, 0x2B0A24), "A"},
    };
    for (const Case& c : cases) EXPECT_EQ(tables.resolveText(c.handle, {}), c.text) << std::hex << c.handle;
    EXPECT_EQ(tables.resolveText(ui::menu::kit::routineLabel(6, 0x275E78), {}), "") << "five captions only";
}

// The race modes' words of the synthetic executable: the carousel's and the
// list's texts, the time-of-day names and the runner menus' lines as inline
// labels, and the course rows whose names are text addresses.
TEST(MenuTables, TheSyntheticModesTextsRead) {
    test::SyntheticDisc disc;
    test::menu::addSyntheticMenuExe(disc);
    const assets::ExecutableImage image = disc.executableImage();
    MenuTables tables(image, {});
    struct Case {
        std::uint32_t handle;
        const char* text;
    };
    const Case cases[] = {
        {0x32D068, "CAREER"},
        {0x32CD70 + 8 * 6, "LEAVE"},
        {0x32CDA8 + 56 * 1, "BUILD AND TUNE A CAR"},
        {0x32D420, "RACE MODES"},
        {0x32D090 - 16, "BACK"},
        {0x32D090 + 16 * 6, "SURVIVAL"},
        {0x32D2EC - 44, "THE CAROUSEL"},
        {ui::menu::kit::routineLabel(1, 0x27DCC8), "DAY"},
        {ui::menu::kit::routineLabel(3, 0x27DCC8), "NIGHT"},
        {ui::menu::kit::routineLabel(2, 0x280920), "BEST OF THREE"},
        {ui::menu::kit::routineLabel(3, 0x280E38), "GHOST RUN"},
        {0x305268 + 36 * 5, "NIGHT MARKET"}, // a course row begins with its name
        {tables.reader().wordAt(0x305558 + 4 * 17) & 0x3FFFFFFFu, "TWO PLAYERS"},
        {0x3126F0 + 248 * 19 + 8, "HOME STRAIGHT"},
    };
    for (const Case& c : cases) EXPECT_EQ(tables.resolveText(c.handle, {}), c.text) << std::hex << c.handle;
    struct Row {
        std::uint32_t group, variants;
        std::int32_t length;
    };
    for (const Row r : {Row{0, 1, 3250}, Row{5, 2, 3605}, Row{2, 3, 2875}}) {
        EXPECT_EQ(tables.reader().byteAt(0x305268 + 36 * r.group + 18), r.variants) << r.group;
        EXPECT_EQ(static_cast<std::int16_t>(tables.reader().halfAt(0x305268 + 36 * r.group + 22)), r.length);
    }
    EXPECT_EQ(tables.firstUnansweredRead(), "");
}

// The runners' pages' words of the synthetic executable: each page's texts
// where its screen reads them (the eat-it page's beside the course names),
// the duel's rivals, and the car table with its groups' and models' rows.
TEST(MenuTables, TheSyntheticRunnerPagesWordsRead) {
    test::SyntheticDisc disc;
    test::menu::addSyntheticMenuExe(disc);
    const assets::ExecutableImage image = disc.executableImage();
    MenuTables tables(image, {});
    struct Case {
        std::uint32_t handle;
        const char* text;
    };
    const Case cases[] = {
        {0x80000000u | (208400u + 0u) * 16u, "VESNA KORR"},
        {0x80000000u | (208400u + 4u) * 16u, "THE WARDEN"},
        {0x32E150, "RIVALS MET"},
        {0x32E2C0, "%d:%02d:%02d.%03d"},
        {0x32E300, "SURVIVAL"},
        {0x32E340, "THE LAST CAR IS OUT"},
        {0x305268, "HARBOUR LOOP"},
        {0x32D9B0, "%.1f KM/H"},
        {0x32DA00, "BEST RACE, LAP BY LAP"},
        {0x3340D8, "RACE"},
        {0x304B90 + 24 * 6, "VIPER GT"},
        {0x304B90 + 24 * 16, "BIG JAW"},
        {0x304D89 + 46 * 12, "VIPER R"},
        {0x32C590 + 24 * 2 + 12, "SEQUENTIAL"},
    };
    for (const Case& c : cases) EXPECT_EQ(tables.resolveText(c.handle, {}), c.text) << std::hex << c.handle;
    struct Car {
        std::uint32_t car, group, model, kind, version;
    };
    // A triple's first-class car, its second-class car and that car's second
    // version; the cars that stand alone, the eat-it car among them, and
    // car 26, which shares car 20's group (the release has 18 car models).
    for (const Car c : {Car{3, 1, 1, 1, 0}, Car{4, 7, 7, 1, 0}, Car{5, 7, 13, 1, 1}, Car{22, 16, 18, 10, 0},
                        Car{26, 14, 18, 14, 0}}) {
        const std::uint32_t row = 0x304A48 + 12 * c.car;
        EXPECT_EQ(tables.reader().halfAt(row), c.group) << c.car;
        EXPECT_EQ(tables.reader().halfAt(row + 2), c.model) << c.car;
        EXPECT_EQ(tables.reader().halfAt(row + 8), c.kind) << c.car;
        EXPECT_EQ(tables.reader().halfAt(row + 10), c.version) << c.car;
    }
    // Group 2's laps, forward and reversed (course index 9): the first from
    // the grid, then whole laps of its length.
    struct Lap {
        std::uint32_t course, lap;
        std::int16_t length;
    };
    for (const Lap l : {Lap{2, 0, 2815}, Lap{2, 2, 2875}, Lap{9, 0, 2830}, Lap{9, 1, 2875}})
        EXPECT_EQ(static_cast<std::int16_t>(
                      tables.reader().halfAt(0x305280 + 2 * l.lap + 36 * l.course - 246 * (l.course / 7))),
                  l.length)
            << l.course << " lap " << l.lap;
    EXPECT_FLOAT_EQ(tables.reader().floatAt(0x333724 + 4), 3.0f * 5280.0f * 3600.0f);
    EXPECT_EQ(tables.firstUnansweredRead(), "");
}

} // namespace
} // namespace varnel::host
