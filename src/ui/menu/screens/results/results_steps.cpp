/*
 * Reads and writes the career record by byte offset, for values the results screens address by
 * position. A missing career or an offset that does not fit reads as 0 and writes nothing, so
 * callers need no check of their own.
 */
#include "ui/menu/screens/results/results_steps.hpp"

#include "career/career_record.hpp"

#include <type_traits>

namespace varnel::ui::menu::screens::results {

// The career record's bytes are its fields in their order (the record's own
// layout, not the save image's, which puts some of them elsewhere).
static_assert(std::is_trivially_copyable_v<career::CareerRecord>);

// Assembles the word byte by byte, so the offset need not be aligned: bytes 10 27 00 00 (hex) give
// 10000. The last readable word starts 4 bytes before the record's end.
std::int32_t careerWordAt(const kit::Kit& kit, std::size_t byte) {
    const career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
    if (record == nullptr || byte + 4 > sizeof(career::CareerRecord)) return 0;
    std::uint32_t value = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    for (std::size_t k = 0; k < 4; ++k) value |= static_cast<std::uint32_t>(bytes[byte + k]) << (8 * k);
    return static_cast<std::int32_t>(value);
}

// Mirrors careerWordAt, lowest byte first, so a written word reads back unchanged.
void setCareerWordAt(kit::Kit& kit, std::size_t byte, std::int32_t value) {
    career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
    if (record == nullptr || byte + 4 > sizeof(career::CareerRecord)) return;
    auto* bytes = reinterpret_cast<unsigned char*>(record);
    for (std::size_t k = 0; k < 4; ++k)
        bytes[byte + k] = static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * k));
}

void setCareerByteAt(kit::Kit& kit, std::size_t byte, std::uint8_t value) {
    career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
    if (record == nullptr || byte >= sizeof(career::CareerRecord)) return;
    reinterpret_cast<unsigned char*>(record)[byte] = value;
}

} // namespace varnel::ui::menu::screens::results
