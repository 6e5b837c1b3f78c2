/*
 * Stands in for the executable, host services, texts and save slots around a menu kit, and reads
 * back what the frame's trace holds. The harness constructor joins the fakes to the kit by
 * pointer, so a test scripts them through the harness's members and the kit sees the change at
 * once. The services log a call before answering it. The trace readers filter the records or
 * decode text handles, which are offsets into the trace's text bytes and so mean something only
 * while that text stands.
 */
#include "support/menu_harness.hpp"

#include <bit>
#include <cstdio>

namespace varnel::test::menu {

// Stored low byte first, the order halfAt and wordAt put bytes together in: 0x12345678 at address
// A leaves 0x78 at A and 0x12 at A + 3.
void SparseExe::setWord(std::uint32_t address, std::uint32_t value) {
    for (std::uint32_t i = 0; i < 4; ++i) bytes_[address + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void SparseExe::setFloat(std::uint32_t address, float value) { setWord(address, std::bit_cast<std::uint32_t>(value)); }

std::uint32_t SparseExe::byteAt(std::uint32_t address) {
    const auto found = bytes_.find(address);
    if (found == bytes_.end()) {
        // Counted by the byte, so a word read at a wholly unset address adds four misses. A byte
        // set to 0 is found and adds none.
        ++misses;
        return 0;
    }
    return found->second;
}

std::uint32_t SparseExe::halfAt(std::uint32_t address) { return byteAt(address) | byteAt(address + 1) << 8; }

std::uint32_t SparseExe::wordAt(std::uint32_t address) { return halfAt(address) | halfAt(address + 2) << 16; }

float SparseExe::floatAt(std::uint32_t address) { return std::bit_cast<float>(wordAt(address)); }

// A queued answer is used up by being given. With 5 and 6 queued and 9 standing, four calls get 5,
// 6, 9 and 9.
std::int32_t FakeMenuServices::answer(std::uint32_t routine, std::int32_t otherwise) {
    auto queue = queued.find(routine);
    if (queue != queued.end() && !queue->second.empty()) {
        const std::int32_t value = queue->second.front();
        queue->second.pop_front();
        return value;
    }
    const auto found = standing.find(routine);
    return found != standing.end() ? found->second : otherwise;
}

std::int32_t FakeMenuServices::callRoutine(std::uint32_t site, std::uint32_t routine,
                                           std::span<const std::int32_t> args) {
    // The arguments are copied, since the span only borrows the caller's storage and the log is
    // read after the call has ended.
    calls.push_back({false, site, routine, {args.begin(), args.end()}});
    return answer(routine, 0);
}

std::int32_t FakeMenuServices::queryRoutine(std::uint32_t site, std::uint32_t routine,
                                            std::span<const std::int32_t> args) {
    calls.push_back({true, site, routine, {args.begin(), args.end()}});
    return answer(routine, 1);
}

std::vector<FakeMenuServices::Call> FakeMenuServices::of(std::uint32_t routine) const {
    std::vector<Call> found;
    for (const Call& call : calls)
        if (call.routine == routine) found.push_back(call);
    return found;
}

std::int32_t FakeTextBank::charAt(std::uint32_t entry, std::uint32_t index) const {
    // Past the end of a text, or of the bank, the character is 0, so a reader going on to a
    // terminator stops there.
    if (entry >= entries.size() || index >= entries[entry].size()) return 0;
    return entries[entry][index];
}

std::int32_t FakeTextMetrics::textWidth(std::uint32_t font, std::uint32_t handle) {
    const auto found = widths.find({font, handle});
    return found != widths.end() ? found->second : otherwise;
}

std::uint8_t FakeSaveStore::slotState(std::uint32_t slot) { return slot < 3 && slots[slot] ? 1 : 0; }

core::Outcome<career::CareerRecord> FakeSaveStore::load(std::uint32_t slot) {
    // The range check must come before the slot is indexed, as the array has just three places.
    if (slot >= 3) return core::Outcome<career::CareerRecord>::failure("slot out of range");
    if (!slots[slot]) return core::Outcome<career::CareerRecord>::failure("the slot is empty");
    return *slots[slot];
}

core::Outcome<core::Done> FakeSaveStore::store(std::uint32_t slot, const career::CareerRecord& record) {
    if (slot >= 3) return core::Outcome<core::Done>::failure("slot out of range");
    slots[slot] = record;
    return core::Done{};
}

core::Outcome<core::Done> FakeSaveStore::keepFolder() {
    present = true;
    return core::Done{};
}

// The pointers lead to members of this same object, which is why the harness can't be copied: a
// copy's kit would still work on the first harness.
MenuHarness::MenuHarness() {
    ext.reader = &exe;
    tables.ext = &ext;
    tables.textBank = &textBank;
    tables.metrics = &metrics;
    kitServices.trace = &trace;
    kitServices.services = &services;
    kitServices.tables = &tables;
    kitServices.counters = &counters;
    kitServices.career = &career;
    kitServices.saveStore = &store;
    kit = ui::menu::kit::Kit{&work, &pads, &kitServices, 0};
}

// The services' call log, their queued and standing answers, the work image and the career carry
// over from frame to frame.
void MenuHarness::newFrame() {
    trace.clear();
    counters.clear();
    kit.overlayDrawn = 0;
}

void MenuHarness::setEaseCurve(const std::array<std::int32_t, 20>& steps, float divisor) {
    for (std::size_t i = 0; i < 20; ++i) tables.gauge[i] = static_cast<std::uint32_t>(steps[i]);
    // The divisor shares the table with the whole-number steps, so it is kept as its float's bits,
    // not converted to an integer.
    tables.gauge[20] = std::bit_cast<std::uint32_t>(divisor);
}

void MenuHarness::setEvenEaseCurve() {
    std::array<std::int32_t, 20> steps{};
    // Whole-number division rounds down, so the steps rise by 10 or 11: 0, 10, 21, 31 and so on to
    // exactly 200 at i = 19.
    for (std::size_t i = 0; i < 20; ++i) steps[i] = static_cast<std::int32_t>(200 * i / 19);
    setEaseCurve(steps, 20000.0f);
}

std::vector<ui::menu::kit::CommandRecord> MenuHarness::commandsOf(std::uint16_t code) const {
    std::vector<ui::menu::kit::CommandRecord> found;
    for (const ui::menu::kit::CommandRecord& c : trace.commands)
        if (c.code == code) found.push_back(c);
    return found;
}

std::vector<ui::menu::kit::CallRecord> MenuHarness::recordsOf(std::uint8_t kind) const {
    std::vector<ui::menu::kit::CallRecord> found;
    for (const auto& call : trace.calls)
        if (call.kind == kind) found.push_back(call);
    return found;
}

std::vector<ui::menu::kit::CallRecord> MenuHarness::gameCallsOf(std::uint32_t routine) const {
    std::vector<ui::menu::kit::CallRecord> found;
    // The kind is tested first because the first argument is taken as a routine's address only in
    // a game call's record.
    for (const auto& call : trace.calls)
        if (call.kind == ui::menu::kit::kinds::gameCall && static_cast<std::uint32_t>(call.args[0]) == routine)
            found.push_back(call);
    return found;
}

std::optional<MenuHarness::FormatText> MenuHarness::formatOf(std::uint32_t handle) const {
    // The top two bits mark a text handle and the low 30 are its offset in the trace's text.
    if ((handle & 0xC0000000u) != ui::menu::kit::kTextHandle) return std::nullopt;
    const std::size_t at = handle & 0x3FFFFFFFu;
    const std::vector<std::uint8_t>& t = trace.text;
    const auto word = [&](std::size_t i) {
        return static_cast<std::uint32_t>(t[i] | t[i + 1] << 8 | t[i + 2] << 16 | t[i + 3] << 24);
    };
    // The size is tested before the entry's first byte is read, as the offset may lie past the end
    // of the text.
    if (at + 6 > t.size() || t[at] != ui::menu::kit::kFormatEntry) return std::nullopt;
    FormatText f;
    f.format = word(at + 1);
    const std::size_t count = t[at + 5];
    if (at + 6 + 5 * count > t.size()) return std::nullopt;
    // After the six-byte head (kind, format word, count) come five bytes a value, the first of
    // them skipped here. Two values take 16 bytes in all, their words at 7 and 12.
    for (std::size_t i = 0; i < count; ++i) f.values.push_back(word(at + 7 + 5 * i));
    return f;
}

std::string MenuHarness::textName(std::uint32_t handle) const {
    char line[48];
    if ((handle & 0xC0000000u) != ui::menu::kit::kTextHandle) {
        std::snprintf(line, sizeof line, "0x%X", handle);
        return line;
    }
    if (const std::optional<FormatText> f = formatOf(handle)) {
        std::snprintf(line, sizeof line, "format 0x%X", f->format);
        std::string out = line;
        for (const std::uint32_t v : f->values) {
            std::snprintf(line, sizeof line, " 0x%X", v);
            out += line;
        }
        return out;
    }
    const std::size_t at = handle & 0x3FFFFFFFu;
    const std::vector<std::uint8_t>& t = trace.text;
    if (at + 6 <= t.size() && t[at] == ui::menu::kit::kTruncationEntry) {
        // A truncation entry is its kind, a length byte and the handle of the text it shortens.
        // That text may be a format or another truncation, so it is named by the same method,
        // giving for example "first 5 of 0x32C900".
        const auto inner = static_cast<std::uint32_t>(t[at + 2] | t[at + 3] << 8 | t[at + 4] << 16 | t[at + 5] << 24);
        std::snprintf(line, sizeof line, "first %u of ", t[at + 1]);
        return line + textName(inner);
    }
    std::snprintf(line, sizeof line, "text at %zu", at);
    return line;
}

} // namespace varnel::test::menu
