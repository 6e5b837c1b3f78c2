/*
 * Expands a text word into bytes by walking records that may point to further records.
 * appendExpanded decides what a word names and appendFormat fills in a format's arguments, and the
 * two call each other for nested texts. A depth count passed down the calls ends the recursion and
 * picks the kept buffer for each nested format. Output is appended as it is found, so a record
 * that breaks off leaves what was already written.
 */
#include "render/menu/menu_layer.hpp"

#include <cstdio>
#include <cstring>

namespace varnel::render::menu {
namespace {

constexpr std::int32_t kTextDepthLimit = 9;

// Reads little-endian, byte by byte, so `at` needs no alignment. The caller must have checked that
// four bytes remain.
std::uint32_t readWord32(std::span<const std::uint8_t> text, std::size_t at) {
    return static_cast<std::uint32_t>(text[at]) | static_cast<std::uint32_t>(text[at + 1]) << 8 |
           static_cast<std::uint32_t>(text[at + 2]) << 16 | static_cast<std::uint32_t>(text[at + 3]) << 24;
}

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Decimal digits from `at`; stops growing past a width no buffer holds.
std::int32_t readDigits(const std::string& s, std::size_t& at) {
    std::int32_t n = 0;
    while (at < s.size() && isDigit(static_cast<std::uint8_t>(s[at]))) {
        // Digits beyond the cap are still consumed, so the conversion letter after them is found;
        // the value stays at 999999 or below and cannot overflow.
        if (n < 100000) n = n * 10 + (s[at] - '0');
        ++at;
    }
    return n;
}

} // namespace

namespace {

void appendExpanded(std::string& out, std::uint32_t word, std::span<const std::uint8_t> text, const TextLookup& lookup,
                    std::int32_t depth, TextBuffers& buffers);

void appendFormat(std::string& out, std::span<const std::uint8_t> text, std::size_t p, const TextLookup& lookup,
                  std::int32_t depth, TextBuffers& buffers) {
    // From `p` the record holds a four-byte format word, a count byte and that many five-byte
    // arguments, each a tag byte and a value word. With two arguments it takes 5 + 10 = 15 bytes;
    // if they do not all fit, nothing is written.
    if (p + 5 > text.size()) return;
    const std::uint32_t format = readWord32(text, p);
    const std::size_t n = text[p + 4];
    if (p + 5 + 5 * n > text.size()) return;
    ++depth;
    // Each nesting level needs its own buffer, because a nested text is expanded while this format
    // is still being read. Callers enter with a depth below 9, so the index after the increment is
    // at most 9, the last of the ten.
    std::string& f = buffers[static_cast<std::size_t>(depth)];
    f.clear();
    appendExpanded(f, format, text, lookup, depth, buffers);
    std::size_t cursor = 0;
    std::size_t at = 0;
    while (at < f.size()) {
        const char c = f[at];
        // A lone percent sign at the very end is copied as it stands, which also keeps the read of
        // the next character in range.
        if (c != '%' || at + 1 == f.size()) {
            out += c;
            ++at;
            continue;
        }
        ++at;
        bool zero = false;
        if (f[at] == '0') {
            zero = true;
            ++at;
        }
        const std::int32_t width = readDigits(f, at);
        if (at >= f.size()) break;
        std::int32_t precision = -1;
        if (f[at] == '.') {
            ++at;
            precision = readDigits(f, at);
            if (at >= f.size()) break;
        }
        const char conversion = f[at++];
        const bool left = cursor < n;
        const std::uint8_t tag = left ? text[p + 5 + 5 * cursor] : 0;
        const std::uint32_t value = left ? readWord32(text, p + 6 + 5 * cursor) : 0;
        // A doubled percent sign takes no argument. A conversion that matches none of these
        // branches writes nothing and leaves the cursor where it was, so the next conversion sees
        // the same argument.
        if (conversion == '%') {
            out += '%';
        } else if (conversion == 'f' && left && tag == 'f') {
            float v = 0;
            std::memcpy(&v, &value, sizeof v);
            char buffer[64];
            const int digits = precision < 0 ? 6 : precision;
            // snprintf cuts the number at 63 characters, however large the width or precision.
            std::snprintf(buffer, sizeof buffer, zero ? "%0*.*f" : "%*.*f", static_cast<int>(width), digits,
                          static_cast<double>(v));
            out += buffer;
            ++cursor;
        } else if ((conversion == 's' || conversion == 'd' || conversion == 'c') && left) {
            ++cursor;
            if (conversion == 's') {
                // A nested text is written in full: width and precision are parsed but not applied
                // to it.
                appendExpanded(out, value, text, lookup, depth, buffers);
            } else if (conversion == 'c') {
                out += static_cast<char>(value & 0xFFu);
            } else {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, zero ? "%0*d" : "%*d", static_cast<int>(width),
                              static_cast<int>(static_cast<std::int32_t>(value)));
                out += buffer;
            }
        }
    }
}

void appendExpanded(std::string& out, std::uint32_t word, std::span<const std::uint8_t> text, const TextLookup& lookup,
                    std::int32_t depth, TextBuffers& buffers) {
    // Ends records that refer back to themselves, since each nested format or join goes one level
    // deeper.
    if (depth >= kTextDepthLimit) return;
    // The comparison is signed, so words with bit 31 set go to the lookup too. Only 0x40000000 to
    // 0x7FFFFFFF are offsets into the text bytes: 0x40000010 names byte 16.
    if (static_cast<std::int32_t>(word) < 0x40000000) {
        if (lookup) out += lookup(word);
        return;
    }
    const std::size_t o = word & 0x3FFFFFFFu;
    if (o >= text.size()) return;
    if (text[o] == 1) {
        appendFormat(out, text, o + 1, lookup, depth, buffers);
        return;
    }
    if (text[o] == 2) {
        if (o + 1 >= text.size()) return;
        const std::size_t n = text[o + 1];
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = o + 2 + 4 * i;
            // A join cut short by the end of the bytes keeps the parts that were whole.
            if (at + 4 > text.size()) break;
            appendExpanded(out, readWord32(text, at), text, lookup, depth + 1, buffers);
        }
        return;
    }
    // Any other first byte starts a plain string, which ends at a zero byte or at the end of the
    // text bytes.
    std::size_t end = o;
    while (end < text.size() && text[end] != 0) ++end;
    out.append(reinterpret_cast<const char*>(text.data() + o), end - o);
}

} // namespace

void appendTextRecord(std::string& out, std::uint32_t word, std::span<const std::uint8_t> text,
                      const TextLookup& lookup, TextBuffers& buffers) {
    appendExpanded(out, word, text, lookup, 0, buffers);
}

std::string formatTextRecord(std::uint32_t word, std::span<const std::uint8_t> text, const TextLookup& lookup) {
    return expandText(word, text, lookup, 0);
}

std::string expandText(std::uint32_t word, std::span<const std::uint8_t> text, const TextLookup& lookup,
                       std::int32_t depth) {
    std::string out;
    TextBuffers buffers;
    appendExpanded(out, word, text, lookup, depth, buffers);
    return out;
}

std::string expandFormat(std::span<const std::uint8_t> text, std::size_t position, const TextLookup& lookup,
                         std::int32_t depth) {
    std::string out;
    TextBuffers buffers;
    // appendFormat indexes the buffers without checking the depth itself, so the limit has to be
    // tested here. Depth 8 is the last accepted and uses buffer 9.
    if (depth < kTextDepthLimit) appendFormat(out, text, position, lookup, depth, buffers);
    return out;
}

} // namespace varnel::render::menu
