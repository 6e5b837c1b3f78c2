/*
 * Turns press scripts into controls bytes, and controls bytes into both players' pad words. Tables
 * map the bytes to button bits, and each word is compared with the previous one in the caller's
 * PadState to find edges and auto-repeat. The pad words therefore have to be built once per tick,
 * in order, with the same state.
 */
#include "host/race/scripted_controls.hpp"

namespace varnel::host {

namespace {

// The controls byte each button code sets (escape also sets back, 10).
constexpr std::array<std::uint8_t, 11> kPressField = {8, 9, 10, 11, 2, 3, 0, 1, 15, 14, 16};

struct Bit {
    std::uint8_t field;
    std::uint16_t bit;
};
constexpr std::array<Bit, 7> kPlayerOne = {
    {{0, 0x8000}, {1, 0x2000}, {2, 0x1000}, {3, 0x4000}, {8, 0x0800}, {9, 0x0040}, {10, 0x0010}}};
constexpr std::array<Bit, 7> kPlayerTwo = {
    {{25, 0x8000}, {26, 0x2000}, {27, 0x1000}, {28, 0x4000}, {31, 0x0800}, {32, 0x0040}, {33, 0x0010}}};
// Player two's seven button bytes plus byte 37, which makes the player present with no button
// down.
constexpr std::array<std::uint8_t, 8> kPlayerTwoPresent = {25, 26, 27, 28, 31, 32, 33, 37};

template <std::size_t N> std::uint16_t wordOf(const ControlState& c, const std::array<Bit, N>& bits) {
    std::uint16_t word = 0;
    for (const Bit& b : bits)
        if (c.fields[b.field] != 0) word |= b.bit;
    return word;
}

flow::PadWords step(GamePadRecord& pad, PadEdges& edge, std::uint16_t now, std::uint32_t mode) {
    const std::uint16_t previous = pad.now;
    pad.word0 = 110;
    pad.word1 = 4;
    pad.mode = mode;
    pad.previous = previous;
    pad.now = now;
    // With previous 0x0840 and now 0x0050, pressed is 0x0010 and released is 0x0800; the shared
    // 0x0040 is in neither.
    pad.pressed = static_cast<std::uint16_t>(now & ~previous);
    pad.one = 1;
    pad.analog = {};
    edge.pressed = pad.pressed;
    edge.released = static_cast<std::uint16_t>(previous & ~now);
    edge.repeat = edge.pressed;
    // After 46 unchanged ticks the counter passes 45 and the held buttons repeat; restarting from
    // 40 brings the next repeat 6 ticks later. Any change in the word starts the wait again.
    if (now == previous) {
        ++edge.repeatCounter;
        if (edge.repeatCounter > 45) {
            edge.repeat = now;
            edge.repeatCounter = 40;
        }
    } else {
        edge.repeatCounter = 0;
    }
    edge.decide = edge.pressed & 0x0840;
    edge.cancel = edge.pressed & 0x0010;
    edge.cross = edge.pressed & 0x0040;
    edge.cancelAgain = edge.cancel;
    return flow::PadWords{pad.now,     previous,    edge.pressed, edge.released,    edge.repeat, edge.repeatCounter,
                          edge.decide, edge.cancel, edge.cross,   edge.cancelAgain, mode};
}

} // namespace

ControlState scriptedControlsAt(std::span<const Press> script, std::uint64_t tick) {
    ControlState c = ControlState::neutral();
    for (const Press& press : script) {
        // The range check keeps an unknown button code from indexing past the table.
        if (!pressHolds(press.tick, tick) || press.button >= kPressField.size()) continue;
        c.fields[kPressField[press.button]] = 1;
        if (press.button == 3) c.fields[10] = 1;
    }
    return c;
}

std::array<flow::PadWords, 2> padFrameFromControls(PadState& state, const std::optional<ControlState>& controls,
                                                   bool squareCounts) {
    const ControlState c = controls.value_or(ControlState::neutral());
    std::uint16_t one = wordOf(c, kPlayerOne);
    if (c.fields[16] != 0) one |= 0x0020;
    if (squareCounts && c.fields[15] != 0) one |= 0x0080;
    std::array<flow::PadWords, 2> words{};
    words[0] = step(state.pads[0], state.edges[0], one, c.fields[38] != 0 ? 2u : 0u);

    bool twoPresent = false;
    if (controls)
        for (const std::uint8_t f : kPlayerTwoPresent) twoPresent = twoPresent || c.fields[f] != 0;
    if (twoPresent) {
        words[1] = step(state.pads[1], state.edges[1], wordOf(c, kPlayerTwo), 0);
    } else {
        // Wiping the record clears the held word too, so a button already down when the player
        // returns counts as newly pressed.
        GamePadRecord& pad = state.pads[1];
        pad = GamePadRecord{};
        pad.word1 = 0xFFFFFFFF;
        pad.mode = 0xFFFFFFFF;
        state.edges[1] = PadEdges{};
        words[1] = flow::PadWords{};
        words[1].kind = 0xFFFFFFFF;
    }
    return words;
}

} // namespace varnel::host
