/*
 * Turns text handles into strings, measures them and flattens a frame's drawn texts, reading from
 * the executable image and from a frame's text bytes. The resolving routines call one another: a
 * handle can name a record, a record holds further handles, and a format's %s argument is again a
 * handle. They append to the caller's string, so nested pieces land in order. A failed string,
 * label or width read is counted and resolving goes on. The reader keeps its own count of misses,
 * apart from the tables' count.
 */
#include "host/menu_tables/menu_tables.hpp"

#include "assets/game/mips_code.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace varnel::host {
namespace {

// The terminating zero must fall within these 256 bytes, so the longest string accepted has 255
// characters.
constexpr std::uint32_t kStringLimit = 256;
constexpr const char* kUnevaluable = "<unevaluable format record>";

std::uint32_t wordIn(std::span<const std::uint8_t> b, std::uint64_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// The number of a format's conversion, printed with the conversion's flags.
void appendNumber(std::string& out, const std::string& spec, char letter, std::uint32_t value) {
    char format[48];
    char text[64];
    // At most 46 characters of the conversion are kept, which leaves room in the 48 bytes for the
    // letter and the ending zero.
    const std::size_t n = std::min<std::size_t>(spec.size(), sizeof format - 2);
    std::memcpy(format, spec.data(), n);
    format[n] = letter;
    format[n + 1] = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int written = 0;
    if (letter == 'f') {
        written = std::snprintf(text, 64, format, static_cast<double>(std::bit_cast<float>(value)));
    } else {
        written = std::snprintf(text, 32, format, static_cast<int>(static_cast<std::int32_t>(value)));
    }
#pragma GCC diagnostic pop
    if (written < 0) return;
    // snprintf returns the length the full text would have had, not what it stored, so the count
    // is cut to what the buffer limit really holds: 63 characters for a float, 31 for an integer.
    out.append(text, std::min<std::size_t>(static_cast<std::size_t>(written), letter == 'f' ? 63 : 31));
}

} // namespace

// ---- the executable reader ----------------------------------------------------------

float ImageExeReader::floatAt(std::uint32_t address) {
    assets::ExeCursor c(*image_);
    const float v = c.readFloat(address);
    if (c.failed) {
        missed(address);
        return 0.0f;
    }
    return v;
}

std::uint32_t ImageExeReader::read(std::uint32_t address, std::uint32_t count) {
    assets::ExeCursor c(*image_);
    const std::uint32_t v = c.readUnsigned(address, count);
    if (c.failed) {
        missed(address);
        return 0;
    }
    return v;
}

void ImageExeReader::missed(std::uint32_t address) {
    if (misses_ == 0) firstMissAddress_ = address;
    ++misses_;
}

// ---- the tables -------------------------------------------------------------------

MenuTables::MenuTables(const assets::ExecutableImage& image, const assets::MenuTablesData& data)
    : image_(&image), data_(data), reader_(image) {}

core::Outcome<std::unique_ptr<MenuTables>> MenuTables::make(const assets::ExecutableImage& image,
                                                            const assets::ReleaseRow& row) {
    using Result = core::Outcome<std::unique_ptr<MenuTables>>;
    auto data = assets::readMenuTables(image, row);
    if (!data.ok) return Result::passOn(data);
    // The object gets its final heap address before the records are filled, because the kit and
    // extension records keep pointers to it and to its members. Moving or copying it afterwards
    // would leave them pointing at the old place.
    auto tables = std::make_unique<MenuTables>(image, data.value);
    const assets::MenuTablesData& d = tables->data_;
    ui::menu::kit::KitTables& kit = tables->kit_;
    for (std::size_t k = 0; k < d.gaugeSteps.size(); ++k) kit.gauge[k] = d.gaugeSteps[k];
    // The last gauge entry holds the divisor's bit pattern, not its value converted to an integer.
    kit.gauge[20] = std::bit_cast<std::uint32_t>(d.gaugeDivisor);
    kit.metrics = tables.get();
    kit.wordRows = d.wordRows;
    kit.letterAdvances = d.letterAdvances;
    kit.letterScale = d.letterScale;
    kit.ext = &tables->ext_;
    ui::menu::kit::ext::ExtTables& ext = tables->ext_;
    ext.reader = &tables->reader_;
    ext.byteTable = d.byteTable;
    ext.firstText = d.firstText;
    ext.secondText = d.secondText;
    ext.byteRows = d.byteRows;
    ext.halfRows = d.halfRows;
    ext.lastBytes = d.lastBytes;
    return Result(std::move(tables));
}

void MenuTables::miss(std::string text) {
    if (misses_ == 0) firstFailure_ = std::move(text);
    ++misses_;
}

// The tables' own first failure takes precedence over the reader's, whichever happened first.
std::string MenuTables::firstUnansweredRead() const {
    if (!firstFailure_.empty()) return firstFailure_;
    if (reader_.misses() > 0) return "the executable's word at " + assets::hexText(reader_.firstMissAddress());
    return {};
}

// Appends to what the caller already has. If a byte does not read or no zero comes in time, the
// part added here is cut off again and the earlier text stays.
bool MenuTables::stringInto(std::string& out, std::uint32_t address) {
    assets::ExeCursor c(*image_);
    const std::size_t start = out.size();
    for (std::uint32_t i = 0; i < kStringLimit; ++i) {
        const std::uint32_t byte = c.readUnsigned(address + i, 1);
        if (c.failed) break;
        if (byte == 0) return true;
        out.push_back(static_cast<char>(byte));
    }
    out.resize(start);
    return false;
}

std::string MenuTables::resolveText(std::uint32_t handle, std::span<const std::uint8_t> text) {
    std::string out;
    resolveInto(out, handle, text);
    return out;
}

// Chooses by the handle's top two bits: 11 is an inline label, 01 a record in the text bytes, 00
// and 10 a string in the executable. For a label, bits 22 to 29 are the slot and the low 22 bits
// the function, so 0xC0C12340 means slot 3 of the function 0x12340.
void MenuTables::resolveInto(std::string& out, std::uint32_t h, std::span<const std::uint8_t> text) {
    if (h >= 0xC0000000u) {
        const std::uint32_t slot = (h >> 22) & 0xFF;
        const std::uint32_t function = h & 0x3FFFFF;
        auto label = assets::readFrameLabels(*image_, function, static_cast<int>(slot));
        if (label.ok) {
            out += label.value;
        } else {
            miss("the inline label " + std::to_string(slot) + " of the function " + assets::hexText(function));
        }
        return;
    }
    if (h >= 0x40000000u && h <= 0x7FFFFFFFu) {
        recordInto(out, h & 0x3FFFFFFF, text);
        return;
    }
    std::uint32_t a = h & 0x3FFFFFFF;
    // Addresses in this range give the empty text and are not counted as misses. The test comes
    // before the masking below, which would lose the bits it looks at.
    if (a >= 0x1F00000 && a <= 0x1FFFFFF) return;
    // A handle with top bits 10 may carry a number in bits 22 to 29, which is dropped to get the
    // address: 0x80C12340 reads the string at 0x12340.
    if (h >= 0x80000000u && (h & 0x3FC00000u) != 0) a = h & 0x3FFFFF;
    if (!stringInto(out, a)) miss("the string at " + assets::hexText(a));
}

// Appends the record at an offset of the text bytes. The first byte selects the form: 1 a format,
// 2 a list of handles, 3 a text cut to a length, and otherwise a plain string up to a zero or the
// end of the bytes.
void MenuTables::recordInto(std::string& out, std::uint32_t offset, std::span<const std::uint8_t> text) {
    struct Depth {
        std::int32_t& d;
        explicit Depth(std::int32_t& dIn) : d(dIn) { ++d; }
        ~Depth() { --d; }
    } depth(depth_);
    // Records can lead back to themselves through their handles, so a ninth nested level adds
    // nothing and the recursion ends. The guard object lowers the depth again on every return.
    if (depth_ > 8) return;
    const std::uint64_t o = offset;
    const std::uint64_t size = text.size();
    if (o + 2 <= size && text[o] == 2) {
        const std::uint32_t count = text[o + 1];
        // The handles are 4 bytes each from offset 2 and need no alignment; a list cut short by
        // the end of the bytes stops at its last whole handle.
        for (std::uint32_t i = 0; i < count && o + 2 + 4 * std::uint64_t{i} + 4 <= size; ++i)
            resolveInto(out, wordIn(text, o + 2 + 4 * std::uint64_t{i}), text);
        return;
    }
    if (o + 6 <= size && text[o] == 3) {
        const std::size_t start = out.size();
        resolveInto(out, wordIn(text, o + 2), text);
        // The limit counts just what this record added, not what stood in the string before: with
        // limit 5, "ABCDEFG" leaves "ABCDE".
        if (out.size() - start > text[o + 1]) out.resize(start + text[o + 1]);
        return;
    }
    if (o >= size) return;
    if (text[o] == 1) {
        if (o + 6 <= size) formatInto(out, offset, text);
        return;
    }
    for (std::uint64_t k = o; k < size && text[k] != 0; ++k) out.push_back(static_cast<char>(text[k]));
}

// Needs 6 readable bytes at the offset, which the caller checks: the form byte, the format's
// address (4 bytes) and the argument count. Arguments follow as 5 bytes each, a tag letter and a
// word. The format "LAP %2d" with the argument 'd', 3 gives "LAP  3".
void MenuTables::formatInto(std::string& out, std::uint32_t offset, std::span<const std::uint8_t> text) {
    const std::uint64_t o = offset;
    const std::uint64_t size = text.size();
    const std::uint32_t address = wordIn(text, o + 1);
    // A %s argument resolves into `built` through a deeper record, which
    // takes the next set.
    FormatScratch& scratch = formatScratch_[static_cast<std::size_t>(std::clamp(depth_, 0, 9))];
    std::string& format = scratch.format;
    std::string& built = scratch.built;
    std::string& spec = scratch.spec;
    format.clear();
    built.clear();
    if (!stringInto(format, address)) miss("the string at " + assets::hexText(address));
    const std::uint32_t n = text[o + 5];
    std::uint32_t used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            built.push_back(c);
            continue;
        }
        spec.assign(1, '%');
        std::size_t j = i + 1;
        while (j < format.size() && ((format[j] >= '0' && format[j] <= '9') || format[j] == '.'))
            spec.push_back(format[j++]);
        // A format that ends inside a conversion is treated as if it ended in %s.
        const char letter = j < format.size() ? format[j] : 's';
        i = j; // the loop steps past the letter
        if (letter == '%') {
            built.push_back('%');
            continue;
        }
        // When the arguments run out, the text ends here; what was built so far is kept and the
        // rest of the format is dropped.
        if (used == n) break;
        const std::uint64_t at = o + 6 + 5 * std::uint64_t{used};
        ++used;
        if (at + 5 > size) {
            out += kUnevaluable;
            return;
        }
        const char tag = static_cast<char>(text[at]);
        const std::uint32_t value = wordIn(text, at + 1);
        // The tags s and f must agree with the conversion letter in both directions, since a
        // handle, a float's bits and an integer cannot stand in for one another. On a mismatch the
        // marker replaces the whole text built so far.
        if ((tag == 's') != (letter == 's') || (tag == 'f') != (letter == 'f')) {
            out += kUnevaluable;
            return;
        }
        if (letter == 's') {
            resolveInto(built, value, text);
        } else if (letter == 'c') {
            built.push_back(static_cast<char>(value & 0xFF));
        } else {
            appendNumber(built, spec, letter == 'f' ? 'f' : 'd', value);
        }
    }
    out += built;
}

// Adds up the widths of the resolved characters. Byte 7 has no width itself but switches a run on
// or off, and inside a run each character takes the font's one toggled width less 4.
std::int32_t MenuTables::textWidth(std::uint32_t font, std::uint32_t handle) {
    scratch_.clear();
    const std::span<const std::uint8_t> bytes =
        frameText_ ? std::span<const std::uint8_t>(*frameText_) : std::span<const std::uint8_t>{};
    resolveInto(scratch_, handle, bytes);
    const std::uint32_t f = font % 12;
    bool run = false;
    std::int32_t sum = 0;
    for (const char ch : scratch_) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c == 7) {
            run = !run;
            continue;
        }
        if (run) {
            sum += static_cast<std::int32_t>(data_.toggledWidths[f]) - 4;
            continue;
        }
        // The 12 tables of 96 widths are indexed as one row of 1152, so a high character code
        // reads on into a following table: font 0 with code 200 takes table 2, entry 8. Past the
        // end the character adds nothing and counts as a miss.
        const std::uint32_t i = 96 * f + c;
        if (i < 1152) {
            sum += static_cast<std::int8_t>(data_.glyphWidths[i / 96][i % 96]);
        } else {
            miss("the text routine's width tables");
        }
    }
    return sum;
}

std::function<std::string(unsigned int)> MenuTables::lookup() const {
    // Resolving changes the miss count and the scratch strings, so the constness is cast away
    // here.
    auto* self = const_cast<MenuTables*>(this);
    return [self](unsigned int handle) { return self->resolveText(handle, {}); };
}

ui::menu::kit::CallTrace MenuTables::collectTexts(const ui::menu::kit::CallTrace& trace) {
    ui::menu::kit::CallTrace copy;
    collectTextsInto(trace, copy);
    return copy;
}

// Replaces each drawn record with a finished string appended to the copy's text bytes. The copy
// must be a different object from the trace, since its lists are assigned from the trace's.
void MenuTables::collectTextsInto(const ui::menu::kit::CallTrace& trace, ui::menu::kit::CallTrace& copy) {
    copy.calls.assign(trace.calls.begin(), trace.calls.end());
    copy.commands.assign(trace.commands.begin(), trace.commands.end());
    copy.text.assign(trace.text.begin(), trace.text.end());
    for (ui::menu::kit::CallRecord& call : copy.calls) {
        std::int32_t* handle = nullptr;
        if ((call.kind == 2 || call.kind == 9) && call.intArgCount > 3) handle = &call.args[3];
        if (call.kind == 15 && call.intArgCount >= 1) handle = &call.args[0];
        if (handle == nullptr) continue;
        const std::int32_t h = *handle;
        // The comparison is signed, so handles from 0x80000000 up are negative and are skipped
        // along with the plain addresses. Only record handles go on, except those from 0x70000000
        // to 0x700003FF, which stay as they are.
        if (h < 0x40000000 || (h >= 0x70000000 && h <= 0x700003FF)) continue;
        collected_.clear();
        recordInto(collected_, static_cast<std::uint32_t>(h) & 0x3FFFFFFF, trace.text);
        // The new handle is this offset with the record bit set: if the copy held 100 bytes, "OK"
        // goes to bytes 100 to 102 with its zero, and the handle becomes 0x40000064.
        const auto at = static_cast<std::uint32_t>(copy.text.size());
        copy.text.insert(copy.text.end(), collected_.begin(), collected_.end());
        copy.text.push_back(0);
        *handle = static_cast<std::int32_t>(0x40000000u | (at & 0x3FFFFFFFu));
    }
}

} // namespace varnel::host
