#include "support/menu_exe_card.hpp"

#include "support/mips_words.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::test::menu {

namespace {

struct Text {
    std::uint32_t address;
    std::uint32_t size; // the bytes up to the next text the screens read
    const char* text;
};

constexpr Text kTexts[] = {
    // The file list and the chosen file's details.
    {0x32F748, 32, "NO CAREER IN THIS FILE"},
    {0x32F768, 16, "CLASS %s"},
    {0x32F778, 24, "%s KM DRIVEN"},
    {0x32F790, 16, "CARS WON %d"},
    {0x32F7A0, 16, "ALL CARS %d"},
    {0x32F7B0, 24, "%s KM"},
    {0x32F808, 64, "%d,%03d,%03d"},
    {0x3344F0, 8, "FILE %d"},
    {0x3344F8, 8, "NOVICE"},
    {0x334500, 8, "EXPERT"},
    {0x334508, 8, "MASTER"},
    {0x334510, 16, "NO DATA"},
    {0x334520, 8, "LOAD"},
    {0x334528, 8, "BACK"},
    {0x334530, 8, "YES"},
    {0x334538, 24, "NO"},
    {0x334550, 8, "%d"},
    {0x334558, 8, "%d,%03d"},
    // The save's questions and pages.
    {0x32F848, 104, "LEAVE WITHOUT SAVING?"},
    {0x32F8B0, 64, "SAVING %c"},
    {0x32FA30, 32, "MAKING THE CAREER FOLDER"},
    {0x32FA50, 56, "LEAVE THE CARD IN ITS SLOT"},
    {0x32FA88, 48, "THE CARD HAS NO CAREER FOLDER."},
    {0x32FAB8, 32, "MAKE ONE NOW?"},
    {0x32FAD8, 48, "WORKING %c"},
    {0x32FB08, 40, "NO FOLDER: NOTHING IS SAVED"},
    {0x32FB30, 16, "OVERWRITE IT?"},
    {0x32FB40, 16, "SAVED."},
    {0x32FB50, 64, "MEMORY CARD: SAVE"},
    // The load's.
    {0x32FC08, 160, "STOP LOADING?"},
    {0x32FCA8, 80, "THE CARD HOLDS NO CAREER"},
    {0x32FCF8, 40, "MEMORY CARD: LOAD"},
};

// The load's last page, after a career is read, shows label 129 of the
// routine 0x2B0A24 over its growing rule until decide: the routine stores
// 128 one-letter labels before it (four in each doubleword "A", 0, "A",
// 0, ...), then the page's text.
constexpr std::uint32_t kLoadedRoutine = 0x2B0A24;
constexpr const char* kLoadedText = "THE CAREER IS LOADED";

void putLoadedLabel(SyntheticDisc& disc) {
    namespace mips = varnel::test::mips;
    std::vector<std::uint32_t> code = {mips::addiu(mips::kSp, mips::kSp, -1024), mips::lui(8, 0x0041),
                                       mips::ori(8, 8, 0x0041), mips::dsll32(9, 8, 0), mips::orr(8, 8, 9)};
    constexpr std::int32_t kFirst = 16, kDoublewords = 32;
    for (std::int32_t k = 0; k < kDoublewords; ++k) code.push_back(mips::sd(8, kFirst + 8 * k, mips::kSp));
    std::string text = kLoadedText;
    text.resize((text.size() / 4 + 1) * 4, '\0');
    const std::int32_t at = kFirst + 8 * kDoublewords + 16;
    for (std::uint32_t i = 0; i < text.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::uint32_t b = 0; b < 4; ++b)
            word |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[i + b])) << (8 * b);
        code.push_back(mips::lui(8, word >> 16));
        code.push_back(mips::ori(8, 8, word & 0xFFFF));
        code.push_back(mips::sw(8, at + static_cast<std::int32_t>(i), mips::kSp));
    }
    code.push_back(mips::jr(mips::kRa));
    code.push_back(mips::addiu(mips::kSp, mips::kSp, 1024));
    for (std::size_t i = 0; i < code.size(); ++i)
        disc.put32(kLoadedRoutine + 4 * static_cast<std::uint32_t>(i), code[i]);
}

} // namespace

void addSyntheticCardExe(SyntheticDisc& disc) {
    for (const Text& t : kTexts) {
        if (std::string(t.text).size() + 1 > t.size)
            throw std::logic_error(std::string("the card's text '") + t.text + "' is longer than its slot");
        disc.putString(t.address, t.text);
    }
    // The cars the first count leaves out, ascending: the last two of the 27.
    disc.putBytes(0x3344E8, std::initializer_list<std::uint8_t>{25, 26, 0, 0, 0, 0});
    // The spinner's four characters.
    disc.putBytes(0x3345B8, std::initializer_list<std::uint8_t>{'-', '\\', '|', '/'});
    // The yes/no letters' size and the list phase's limit and step.
    disc.putFloat(0x3339E0, 1.0f);
    disc.putFloat(0x3339E4, 1.0f);
    disc.putFloat(0x3339E8, 1.0f);
    putLoadedLabel(disc);
}

} // namespace varnel::test::menu
