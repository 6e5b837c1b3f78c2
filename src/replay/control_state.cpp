#include "replay/control_state.hpp"

namespace varnel::host {

namespace {

// Bit b of the flag word holds field kFlagFields[b].
constexpr std::array<std::uint8_t, 22> kFlagFields{0,  1,  2,  3,  8,  9,  10, 11, 12, 13, 14,
                                                   15, 16, 17, 18, 19, 38, 20, 21, 22, 23, 24};

} // namespace

void putControlRecord(core::ByteWriter& writer, const ControlState& state) {
    std::uint32_t flags = 0;
    for (std::size_t bit = 0; bit < kFlagFields.size(); ++bit)
        if (state.fields[kFlagFields[bit]] != 0) flags |= 1u << bit;
    std::uint32_t second = 0;
    for (std::size_t bit = 0; bit < 13; ++bit)
        if (state.fields[25 + bit] != 0) second |= 1u << bit;
    writer.putLe(flags, 4);
    writer.putLe(second, 2);
    for (std::size_t field = 4; field <= 7; ++field) writer.putByte(state.fields[field]);
    writer.putLe(0, 2);
}

bool readControlRecord(core::ByteReader& reader, ControlState& state) {
    const auto flags = static_cast<std::uint32_t>(core::readLe(reader, 4));
    if (!reader.failed() && flags >= 0x400000u) return false;
    for (std::size_t bit = 0; bit < kFlagFields.size(); ++bit)
        state.fields[kFlagFields[bit]] = static_cast<std::uint8_t>((flags >> bit) & 1u);
    const auto second = static_cast<std::uint32_t>(core::readLe(reader, 2));
    if (!reader.failed() && second >= 0x2000u) return false;
    for (std::size_t bit = 0; bit < 13; ++bit) state.fields[25 + bit] = static_cast<std::uint8_t>((second >> bit) & 1u);
    for (std::size_t field = 4; field <= 7; ++field)
        state.fields[field] = static_cast<std::uint8_t>(core::readLe(reader, 1));
    const auto reserved = core::readLe(reader, 2);
    return !reader.failed() && reserved == 0;
}

} // namespace varnel::host
