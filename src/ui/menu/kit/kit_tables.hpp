#pragma once
// The read-only tables every menus frame is handed: the game's gauge, word
// rows, letter advances and the text services, and the extension record
// with the executable reader and the small tables the ported screens read.

#include "ui/menu/kit/text_services.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::career {
struct RecordDefaults;
}

namespace varnel::ui::menu::kit {

namespace ext {

namespace exe {

// Reads of the game's executable by game address; a read the executable
// cannot answer gives 0 (and is counted by the reader).
class ExeReader {
public:
    virtual ~ExeReader() = default;
    virtual std::uint32_t byteAt(std::uint32_t address) = 0;
    virtual std::uint32_t halfAt(std::uint32_t address) = 0;
    virtual std::uint32_t wordAt(std::uint32_t address) = 0;
    virtual float floatAt(std::uint32_t address) = 0;
};

} // namespace exe

struct ExtTables {
    exe::ExeReader* reader = nullptr;
    std::array<std::uint8_t, 112> byteTable{};
    std::array<std::uint8_t, 17> firstText{};
    std::array<std::uint8_t, 9> secondText{};
    std::array<std::array<std::uint8_t, 12>, 4> byteRows{};
    std::array<std::array<std::uint16_t, 6>, 32> halfRows{};
    std::array<std::uint8_t, 4> lastBytes{};
    // The fresh career's defaults, set by the career's load.
    std::shared_ptr<const career::RecordDefaults> careerDefaults;
};

} // namespace ext

// One course card's slot: its word and its list.
struct CardSlot {
    std::uint64_t word = 0;
    std::vector<std::uint32_t> list;
};

struct KitTables {
    std::array<std::uint32_t, 21> gauge{}; // the 20 steps, then the divisor's bits
    TextMetrics* metrics = nullptr;
    std::array<std::array<std::uint32_t, 9>, 2> wordRows{};
    std::array<float, 256> letterAdvances{};
    float letterScale = 0;
    ext::ExtTables* ext = nullptr;
    TextBank* textBank = nullptr;
    std::array<std::uint32_t, 14> cardWords{};
    std::array<CardSlot, 14> cardSlots{};
    std::array<std::uint32_t, 5> figurePoseCounts{}; // the figure's five sets
};

} // namespace varnel::ui::menu::kit
