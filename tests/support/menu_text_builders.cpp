/*
 * Builds the menus' synthetic texts and new-record data and writes them to a test disc. Texts
 * begin as plain strings in numbered slots, are turned into 16-bit codes ending in zero, laid out
 * as banks with offset tables, and stored as archive entries. The new-record half writes into the
 * executable instead: it first checks that its spans are zero, then places instructions that load
 * known constants, and the tables beside them. Slot numbers and list positions carry meaning
 * throughout, so inserting a line in a list can move everything after it.
 */
#include "support/menu_text_builders.hpp"

#include "support/hud_builders.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace varnel::test::menu {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low bytes of the value, lowest first: 0x1234 at width 2 becomes 34 12. The buffer
// must already reach at + width, as nothing here grows it, and the width may be at most 4, since
// shifting a 32-bit value by 32 or more is undefined.
void putLe(Bytes& out, std::size_t at, std::uint32_t value, std::size_t width) {
    for (std::size_t k = 0; k < width; ++k) out[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// The race modes of each mode word, as the help lines name them.
constexpr std::array<const char*, 8> kModeTitles{"Grand prix and oval", "Duel and Battle Royal",
                                                 "Time attack",         "Free run",
                                                 "The 99 trial",        "Chomper",
                                                 "Two players",         "The race"};

// Fails when a byte of the executable's span is not zero: another builder's code or data.
void requireFree(const assets::ExecutableImage& image, std::uint32_t address, std::uint32_t count, const char* what) {
    // Only values are looked at, so a span that another builder filled with zeros counts as free.
    for (std::uint8_t b : image.span(address, count))
        if (b != 0) throw std::logic_error(std::string("the new-record routine: ") + what + " is already written");
}

// MIPS keeps the opcode in the top six bits of an instruction, hence the shift by 26. addiu
// sign-extends its 16-bit immediate while ori zero-extends it, which matters for values of 0x8000
// and above.
constexpr std::uint32_t kAddiu = 9u << 26, kOri = 13u << 26, kLui = 15u << 26;

} // namespace

// A bank is a 2-byte count, two zero bytes, one 4-byte offset for each entry and then the codes, 2
// bytes each. Offsets count from the start of the bank: entries of 3 and 2 codes give offsets 12
// and 18 and a size of 22. No terminator is added, so callers that need one put it in the codes.
// An empty entry takes no code space and has the same offset as the entry after it.
Bytes textBank(const std::vector<std::vector<std::uint16_t>>& entries) {
    std::size_t size = 4 + 4 * entries.size();
    for (const auto& e : entries) size += 2 * e.size();
    Bytes out(size, 0);
    putLe(out, 0, static_cast<std::uint32_t>(entries.size()), 2);
    // This cursor starts just past the offset table and serves twice: as the offset recorded for
    // an entry and as the place where its next code goes.
    std::size_t at = 4 + 4 * entries.size();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        putLe(out, 4 + 4 * k, static_cast<std::uint32_t>(at), 4);
        for (const std::uint16_t c : entries[k]) {
            putLe(out, at, c, 2);
            at += 2;
        }
    }
    return out;
}

// Each byte of a string becomes one code, with no glyph mapping and no closing zero, unlike texts
// that pass through messageCodes.
Bytes textBank(const std::vector<std::string>& entries) {
    std::vector<std::vector<std::uint16_t>> codes;
    for (const std::string& e : entries) {
        std::vector<std::uint16_t>& c = codes.emplace_back();
        // The cast keeps a byte above 127 positive where char is signed: 0xE9 becomes code 0x00E9,
        // not 0xFFE9.
        for (const char ch : e) c.push_back(static_cast<std::uint8_t>(ch));
    }
    return textBank(codes);
}

// Encodes a text for the message banks. A printable character is moved from its place after the
// space to the same place after kMessageGlyphCode, so 'A' (65) becomes kMessageGlyphCode + 33. The
// result ends in 0 even for an empty text, which gives that single code.
std::vector<std::uint16_t> messageCodes(const std::string& text) {
    std::vector<std::uint16_t> out;
    for (const char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        // The percent sign is tested before the glyph range, so it keeps the plain code 37 instead
        // of becoming a glyph; the message texts use it to part two pages.
        if (c == '%') {
            out.push_back(37);
        } else if (c == '\n') {
            out.push_back(1);
        } else if (c >= 32 && c < 32 + kMessageGlyphs) {
            out.push_back(static_cast<std::uint16_t>(c - 32 + kMessageGlyphCode));
        } else {
            // Control characters other than the newline end here, a tab for instance, so a typing
            // slip in a prompt stops the build of the bank instead of reaching the disc.
            throw std::logic_error("a message's character " + std::to_string(c) + " has no glyph");
        }
    }
    out.push_back(0);
    return out;
}

// The reverse of messageCodes, reading up to the first 0 or to the end of the codes if there is
// none. A text survives the round trip as long as 0, 1 and 37 lie outside the glyph codes, because
// those are tested first.
std::string messageText(const std::vector<std::uint16_t>& codes) {
    std::string out;
    for (const std::uint16_t c : codes) {
        if (c == 0) break;
        if (c == 37) {
            out.push_back('%');
        } else if (c == 1) {
            out.push_back('\n');
        } else if (c >= kMessageGlyphCode && c < kMessageGlyphCode + kMessageGlyphs) {
            out.push_back(static_cast<char>(c - kMessageGlyphCode + 32));
        } else {
            // An unknown code does not throw here, so a question mark in the result may be a real
            // one or a code with no character.
            out.push_back('?');
        }
    }
    return out;
}

// The place in the list fixes the slot: the 18 prompts go to entries 32 to 49, so a new one
// belongs at the end. The empty string holds entry 48 open and keeps the last prompt at 49.
void addModeScreenPrompts(std::vector<std::string>& informationLine) {
    const std::vector<std::string> prompts = {
        "Race: choose one of the modes your career has opened",
        "Factory: build a car and tune it",
        "Garage: look over the cars you own",
        "Records: the best times and the history",
        "Card: save or load this career",
        "Options: sound, pads and screen",
        "Back to the main menu",
        "Win a first car to open this mode",
        "Series: a season of rounds by class",
        "Head to head: one rival on one course",
        "Against time: set the fastest lap",
        "An empty slot: nothing here yet",
        "Open road: drive with no one else",
        "Endurance: as many laps as you can",
        "Survival: stay ahead to stay in",
        "Back to the career",
        "",
        "Win a second car to open this mode",
    };
    // The bank only ever grows. Entries between its old end and 32 are left empty, and anything
    // past 49 is kept.
    if (informationLine.size() < 32 + prompts.size()) informationLine.resize(32 + prompts.size());
    std::copy(prompts.begin(), prompts.end(), informationLine.begin() + 32);
}

// Here each prompt names its own slot, so the order of the list is free and the gaps, such as 9
// and 17 to 20, keep whatever the bank held.
void addOptionsPrompts(std::vector<std::string>& options) {
    const std::pair<std::size_t, const char*> prompts[] = {
        {0, "Choose an option"},
        {1, "Set up the first pad"},
        {2, "Set up the second pad"},
        {3, "Sound levels and output"},
        {4, "Move the picture on the screen"},
        {5, "Make the picture lighter or darker"},
        {6, "Play the music of the disc"},
        {7, "Back to the main menu"},
        {8, "Back to the career"},
        // The controller set-up's pages: a digital pad's presets, an analogue
        // pad's three groups of layouts and their layouts, its three levels
        // and the vibration switch.
        {10, "Choose a button layout for the pad"},
        {11, "Type A: the first layout"},
        {12, "Type B: the second layout"},
        {13, "Type C: the third layout"},
        {14, "Type D: the fourth layout"},
        {15, "Type E: the fifth layout"},
        {16, "Type F: the sixth layout"},
        {21, "Choose a group of layouts"},
        {22, "The first group: eight layouts"},
        {23, "The second group: eight layouts"},
        {24, "The third group: two layouts"},
        {25, "Choose a layout of the group"},
        {26, "Second group, type A"},
        {27, "Second group, type B"},
        {28, "Second group, type C"},
        {29, "Second group, type D"},
        {30, "Second group, type E"},
        {31, "Second group, type F"},
        {32, "Second group, type G"},
        {33, "Second group, type H"},
        {34, "First group, type A"},
        {35, "First group, type B"},
        {36, "First group, type C"},
        {37, "First group, type D"},
        {38, "First group, type E"},
        {39, "First group, type F"},
        {40, "First group, type G"},
        {41, "First group, type H"},
        {42, "Third group, type A"},
        {43, "Third group, type B"},
        {48, "How firm a press counts: soft to hard"},
        {49, "Firmness one: a light press"},
        {50, "Firmness two: a firm press"},
        {51, "Firmness three: a hard press"},
        {52, "Firmness nought: the softest press"},
        {53, "The second level: low to high"},
        {54, "Second level one"},
        {55, "Second level two"},
        {56, "Second level three"},
        {57, "Second level nought: the lowest"},
        {58, "The third level: low to high"},
        {59, "Third level one"},
        {60, "Third level two"},
        {61, "Third level three"},
        {62, "Third level nought: the lowest"},
        {63, "Vibration: left for off, right for on"},
        {64, "Vibration off"},
        {65, "Vibration on"},
        {120, "Music: left and right set its level"},
        {121, "Effects: left and right set their level"},
        {122, "Voices: left and right set their level"},
        {123, "Output: stereo, each speaker its own side"},
        {124, "Output: mono, one sound from both speakers"},
        {128, "Move the picture with the arrows, start centres it"},
        {129, "Brightness: left darker, right lighter"},
        {134, "The music player: choose how it plays"},
        {135, "Play the tracks one after another"},
        {136, "Play the tracks in a shuffled order"},
        {137, "Play one track again and again"},
    };
    // kOptionsPromptCount must be above 137, the highest slot in the list, because the writes
    // below are not bounds-checked.
    if (options.size() < kOptionsPromptCount) options.resize(kOptionsPromptCount);
    for (const auto& [entry, text] : prompts) options[entry] = text;
}

void addStatusReportPrompts(std::vector<std::string>& report) {
    const std::pair<std::size_t, const char*> prompts[] = {
        {0, "On to the race modes"},      {1, "Press decide to hear the news"},     {2, "The news of your career"},
        {3, "One piece of news a press"}, {58, "A new career begins on this disc"}, {61, "That is all the news"},
    };
    // The same rule as for the options: the count must be above 61, the last slot written.
    if (report.size() < kStatusReportPromptCount) report.resize(kStatusReportPromptCount);
    for (const auto& [entry, text] : prompts) report[entry] = text;
}

// The slots come in groups of a question followed by its YES and NO variants, as 21, 22 and 23 do,
// so a group has to keep its three numbers together.
void addCardPrompts(std::vector<std::string>& card) {
    const std::pair<std::size_t, const char*> prompts[] = {
        {0, "The memory card"},
        // The save's question before leaving: first, then with the cursor
        // on YES and on NO.
        {21, "Leave the card without saving the career?"},
        {22, "Yes: leave without saving"},
        {23, "No: back to the card"},
        // The load's question when the card holds no career, likewise.
        {24, "No career on this card: stop loading?"},
        {25, "Yes: back without loading"},
        {26, "No: check the card again"},
        {27, "The card holds no career: press decide"},
        // The save's question when the card has no career folder.
        {28, "The card has no career folder: make one?"},
        {29, "Yes: make the career folder"},
        {30, "No: nothing is saved"},
        {31, "No folder was made: nothing is saved"},
        {32, "This file is empty: choose another"},
        {33, "Choose a file to save the career in"},
        // The save's question over a used file.
        {35, "This file holds a career: save over it?"},
        {36, "Yes: save over this file"},
        {37, "No: choose another file"},
        {38, "Saving: leave the card in its slot"},
        {39, "The career is saved: press decide"},
        {48, "Choose the file to load"},
        {49, "The career is loaded: press decide to go on"},
        {62, "Checking the memory card"},
        // The VS menu's players' loads.
        {71, "No career on this player's card: stop?"},
        {72, "Yes: back without loading"},
        {73, "No: check the card again"},
        {75, "This player's card holds no career"},
        {79, "Choose the file of this player's career"},
        {80, "This player's career is loaded: press decide"},
    };
    // The highest slot here is 80, and the count must be above it.
    if (card.size() < kCardPromptCount) card.resize(kCardPromptCount);
    for (const auto& [entry, text] : prompts) card[entry] = text;
}

// Returns the 14 banks as plain strings. A bank's number is its position in the list, so the empty
// braces are needed: dropping one would shift every later bank. Banks still empty at the end are
// returned with no entries and encode to a bare 4-byte header.
std::vector<std::vector<std::string>> syntheticLayoutTexts() {
    std::vector<std::vector<std::string>> words = {
        // Bank 0: the information line under the menus.
        {"Choose a race mode", "Choose a course", "Choose a car", "Set the number of laps", "Change the settings",
         "Listen to the music", "Watch the last replay", "Go back to the title"},
        // Bank 1: prompts.
        {"Press start", "Press the button to go on", "Yes or no?", "Save the career?", "Enter your name",
         "Choose a slot"},
        // Bank 2: messages, two of them of two pages.
        {"The race is won%Well driven", "Your place is kept", "The points are added", "This slot is empty",
         "The career is saved%Press the button to go on", "The career could not be saved", "A new race is open"},
        // Bank 3: the race-side screens' notes.
        {"The race is paused", "Retry the race", "Leave the race", "Watch the replay", "Your best time"},
        // Banks 4 to 7: none of their entries yet.
        {},
        {},
        {},
        {},
        // Bank 8: the options' prompts.
        {},
        // Bank 9: none of its entries yet.
        {},
        // Bank 10: the status report's news.
        {},
        // Banks 11 and 12: none of their entries yet.
        {},
        {},
        // Bank 13: the memory card's prompts.
        {},
    };
    // The prompts must go in before the loop below, since growing a bank creates the empty slots
    // that the loop then names.
    addModeScreenPrompts(words[0]);
    addOptionsPrompts(words[kOptionsBank]);
    addStatusReportPrompts(words[kStatusReportBank]);
    addCardPrompts(words[kCardBank]);
    std::vector<std::vector<std::string>> banks;
    for (std::size_t b = 0; b < words.size(); ++b) {
        // Entry 48 of bank 0, for example, reads "0.48", so a screen that shows an unwritten slot
        // tells which one it asked for.
        std::vector<std::string> bank;
        // An entry with no words of its own is named by its bank and number.
        for (std::size_t e = 0; e < words[b].size(); ++e)
            bank.push_back(words[b][e].empty() ? std::to_string(b) + "." + std::to_string(e) : words[b][e]);
        banks.push_back(std::move(bank));
    }
    return banks;
}

// Gives the four help lines of a mode. Mode 3 begins with "Free run: this race mode"; modes from 8
// up have no title and read the same as mode 7.
std::vector<std::string> syntheticModeTexts(std::uint32_t mode) {
    const std::string name = mode < kModeTitles.size() ? kModeTitles[mode] : "The race";
    return {name + ": this race mode", name + ": the next race", name + ": the laps to drive",
            name + ": the race is over"};
}

// Stores all the layout banks together as one packed entry, and then one unpacked bank for each
// race mode in consecutive entries from menuModeBankFirst.
void addSyntheticMenuTextBanks(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    // Refuses an entry that already has a stored size, so two builders cannot silently replace
    // each other's data.
    auto fresh = [&](std::uint32_t entry, Bytes bytes) {
        if (disc.archiveRow(entry).storedSize != 0)
            throw std::logic_error("the menus' text banks: entry " + std::to_string(entry) + " is already set");
        disc.setEntry(entry, std::move(bytes));
    };
    // messageCodes supplies the closing zero of each text, so the entries written here are
    // terminated ones.
    const auto codes = [](const std::vector<std::string>& texts) {
        std::vector<std::vector<std::uint16_t>> out;
        for (const std::string& t : texts) out.push_back(messageCodes(t));
        return textBank(out);
    };
    std::vector<Bytes> layout;
    for (const auto& bank : syntheticLayoutTexts()) layout.push_back(codes(bank));
    fresh(row.menuLayoutEntry, hud::pack(layout));
    for (std::uint32_t k = 0; k < row.menuModeBankCount; ++k)
        fresh(row.menuModeBankFirst + k, codes(syntheticModeTexts(k)));
}

// The order must match the row's newRecordSites, which are paired with these 22 values by index.
// The values wider than 16 bits (0x12345, 0x10000 and 0xABCDEF) need sites with two instructions,
// because a single load keeps only the low half.
std::vector<std::uint32_t> syntheticNewRecordConstants() {
    // stage, countdown, car won, the four rival courses, steps A, B and C/D,
    // bases C and D, the triple, base and step R, base and step P, the
    // multiplier, words C and D.
    return {1,       3,  0,  2,  3,    4,   5,       150,   120, 200,  6000,
            0x12345, 10, 20, 30, 5000, 250, 0x10000, 0x400, 3,   0x7F, 0xABCDEF};
}

// Checks every span before writing any, so a clash throws before this builder has changed the
// disc. The sizes in the checks are in bytes and must follow the loops below when those change.
void addSyntheticNewRecord(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    const std::uint32_t words = row.newRecordRoutineWords;
    {
        const assets::ExecutableImage image = disc.executableImage();
        requireFree(image, row.newRecordRoutine, 4 * words, "the routine's span");
        // Nine names in slots of 9 bytes make 81.
        requireFree(image, row.newRecordShortTexts, 81, "the names");
        for (std::uint32_t t : row.newRecordTexts) requireFree(image, t, 8, "a text");
        requireFree(image, row.newRecordByteBlock, 36, "the colours");
        // The first two tables hold 4 words each, the other two 7.
        for (std::uint32_t t = 0; t < 4; ++t)
            requireFree(image, row.newRecordWordTables[t], t < 2 ? 16 : 28, "a word table");
        // Rows 0 to 5 take 42 words, rows 6 to 8 three times as many, 126.
        for (std::uint32_t r = 0; r < 9; ++r) requireFree(image, row.newRecordRows[r], r < 6 ? 168 : 504, "a row");
        requireFree(image, row.newRecordWordsD, 4 * 15, "the fifteen words D");
        requireFree(image, row.newRecordWordsE, 4 * 15, "the fifteen words E");
    }
    // A zero word is a MIPS nop, so whatever is not overwritten below does nothing.
    for (std::uint32_t k = 0; k < words; ++k) disc.put32(row.newRecordRoutine + 4 * k, 0);
    // The return sits third from the end, leaving a nop in its delay slot and one more after it.
    // The routine needs at least 3 words, or the unsigned subtraction wraps. The sites are written
    // later, so none may fall on this word.
    disc.put32(row.newRecordRoutine + 4 * (words - 3), 0x03E00008u); // jr ra
    const std::vector<std::uint32_t> constants = syntheticNewRecordConstants();
    for (std::size_t s = 0; s < row.newRecordSites.size(); ++s) {
        const assets::ConstantSite site = row.newRecordSites[s];
        const std::uint32_t v = constants[s];
        // Registers 8 to 15 are used in turn, so site 9 loads register 9 again, and a reader of
        // the constants cannot count on one fixed register.
        const std::uint32_t reg = 8 + static_cast<std::uint32_t>(s % 8);
        // A second address means that the value is split over two instructions; zero means that
        // one instruction loads it.
        if (site.last != 0) {
            disc.put32(site.first, kLui | reg << 16 | (v >> 16));
            // The register is both source and target here. Since ori does not sign-extend, the
            // upper half needs no correction: 0xABCDEF is simply 0xAB and 0xCDEF, where addiu
            // would need 0xAC above.
            disc.put32(site.last, kOri | reg << 21 | reg << 16 | (v & 0xFFFF));
        } else {
            // Even sites load by `ori`, odd ones by `addiu`; every value fits either.
            disc.put32(site.first, (s % 2 == 0 ? kOri : kAddiu) | reg << 16 | (v & 0xFFFF));
        }
    }
    const char* names[9] = {"ARDEN", "BOLTON", "CASSIAN", "DELACRO", "EMBER", "FENWICK", "GARROW", "HOLLIS", "IVERSEN"};
    // Names may have at most 8 characters to leave a zero byte in their slot; the longest here
    // have 7.
    for (std::uint32_t n = 0; n < 9; ++n) disc.putString(row.newRecordShortTexts + 9 * n, names[n]);
    disc.putString(row.newRecordTexts[0], "DRIVER");
    disc.putString(row.newRecordTexts[1], "CLUB");
    disc.putString(row.newRecordTexts[2], "PRO");
    disc.putString(row.newRecordTexts[3], "MASTER");
    // The bytes run from 40 to 215, all different and within a byte; a larger step or start could
    // wrap.
    for (std::uint32_t k = 0; k < 36; ++k) disc.put8(row.newRecordByteBlock + k, static_cast<std::uint8_t>(40 + 5 * k));
    // The hundreds tell the table and the units the word, so a misread table or index shows in the
    // value: 203 is the last word of table 1.
    for (std::uint32_t k = 0; k < 4; ++k) {
        disc.put32(row.newRecordWordTables[0] + 4 * k, 100 + k);
        disc.put32(row.newRecordWordTables[1] + 4 * k, 200 + k);
    }
    for (std::uint32_t k = 0; k < 7; ++k) {
        disc.put32(row.newRecordWordTables[2] + 4 * k, 300 + k);
        disc.put32(row.newRecordWordTables[3] + 4 * k, 400 + k);
    }
    // Rows 0 to 2 start at 9000, 10000 and 11000, rows 3 to 5 at 4000, 5000 and 6000, both rising
    // by 10 a word. Word 41 of row 4 is 5410.
    for (std::uint32_t d = 0; d < 3; ++d) {
        for (std::uint32_t k = 0; k < 42; ++k) {
            disc.put32(row.newRecordRows[d] + 4 * k, 9000 + 1000 * d + 10 * k);
            disc.put32(row.newRecordRows[3 + d] + 4 * k, 4000 + 1000 * d + 10 * k);
        }
        // These rows start only 100 apart but are 126 words long, so their values overlap: word
        // 100 of row 6 and word 0 of row 7 are both 100.
        for (std::uint32_t k = 0; k < 126; ++k) disc.put32(row.newRecordRows[6 + d] + 4 * k, 100 * d + k);
    }
    // The two lists rise by 100 a word, from 7000 to 8400 and from 3000 to 4400, so words of the
    // same index always differ by 4000.
    for (std::uint32_t k = 0; k < 15; ++k) {
        disc.put32(row.newRecordWordsD + 4 * k, 7000 + 100 * k);
        disc.put32(row.newRecordWordsE + 4 * k, 3000 + 100 * k);
    }
}

} // namespace varnel::test::menu
