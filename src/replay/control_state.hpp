#pragma once
// The controls as the flow sees them in one tick: 39 one-byte fields, and
// their 12-byte packed form in recorded flows. `ControlState` keeps the
// host's namespace; the windowed run fills it from the keyboard and pads.

#include "core/byte_writer.hpp"

#include <array>
#include <cstdint>

namespace varnel::host {

// Fields: 0 left, 1 right, 2 up, 3 down; 4 accelerator and 5 brake levels;
// 6 and 7 the first gamepad's stick (0x80 at rest); 8 and 9 Start / decide;
// 10, 11 and 16 back; 12 to 15 and 17 the keys Q, E, V, X and C; 18 F1 (when
// the run allows it); 19 F9; 20 to 24 F1 to F5; 25 to 36 the second player's
// pad; 37 a second gamepad is present; 38 the first gamepad is present.
struct ControlState {
    std::array<std::uint8_t, 39> fields{};

    // Every field 0 but the stick at 0x80.
    static ControlState neutral() {
        ControlState state{};
        state.fields[6] = 0x80;
        state.fields[7] = 0x80;
        return state;
    }
    bool operator==(const ControlState&) const = default;
};

// The 12-byte control record: a flag word (fields 0 to 3, 8 to 19, 38, 20 to
// 24), a second flag word (fields 25 to 37), fields 4 to 7, two zero bytes.
void putControlRecord(core::ByteWriter& writer, const ControlState& state);
// True when the record was whole and well-formed. A flag word with a bit
// past its fields, or a nonzero reserved word, is false with the reader
// still healthy; a cut record reads as zeros and false.
bool readControlRecord(core::ByteReader& reader, ControlState& state);

} // namespace varnel::host
