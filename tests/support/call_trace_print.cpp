/*
 * Builds the text of one frame's call trace by walking the calls in order and slotting the
 * commands in between them. A command's callIndex counts calls from 1, with 0 for commands before
 * the first call, so it is printed ahead of the calls, under call callIndex - 1, or at the end
 * when the index is past the last call. The printing function adds only a title and the check of
 * an environment variable.
 */
#include "support/call_trace_print.hpp"

#include <bit>
#include <cstdio>
#include <cstdlib>

namespace varnel::test::menu {

namespace kinds = ui::menu::kit::kinds;

namespace {

// Cuts anything beyond 159 characters, so texts of unknown length are appended to the string
// directly. The values must match the format, as with printf.
void put(std::string& out, const char* format, auto... values) {
    char line[160];
    std::snprintf(line, sizeof line, format, values...);
    out += line;
}

std::string floatText(std::int32_t bits) {
    char line[40];
    // Nine significant digits are enough to tell any two floats apart; the bits 0x3F800000 print
    // as 1.
    std::snprintf(line, sizeof line, "%.9g", static_cast<double>(std::bit_cast<float>(bits)));
    return line;
}

// The argument that holds a text, or -1.
int textArgument(std::uint8_t kind) {
    switch (kind) {
        case kinds::drawText:
        case kinds::drawTextTwice:
            return 3;
        case kinds::textWidth:
            return 1;
        case kinds::drawLetters:
        case kinds::drawLettersAt:
            return 0;
        default:
            return -1;
    }
}

bool keepsFloatsAt16(std::uint8_t kind) { return kind == kinds::drawLetters || kind == kinds::drawLettersAt; }

} // namespace

std::string describeCallTrace(const ui::menu::kit::CallTrace& trace,
                              const std::function<std::string(std::uint32_t)>& text) {
    std::string out;
    for (const ui::menu::kit::CommandRecord& c : trace.commands) {
        if (c.callIndex == 0) {
            put(out, "    cmd 0x%X v%d i%u:", c.code, c.value, c.index);
            // Each word is shown both as an integer and as a float, since the record does not say
            // which it is.
            for (const std::int32_t w : c.words) put(out, " %d/%s", w, floatText(w).c_str());
            out += "\n";
        }
    }
    for (std::size_t i = 0; i < trace.calls.size(); ++i) {
        const ui::menu::kit::CallRecord& r = trace.calls[i];
        put(out, "%3zu k%-3u 0x%06X #%u:", i, r.kind, r.site, r.sequence);
        for (int a = 0; a < r.intArgCount && a < 16; ++a) {
            if (r.kind == kinds::gameCall && a == 0)
                put(out, " 0x%X", static_cast<std::uint32_t>(r.args[a]));
            else
                put(out, " %d", r.args[a]);
        }
        // A game call's floats are kept in the same array as its ints, from slot 8 on.
        if (r.kind == kinds::gameCall && r.floatArgCount > 0) {
            out += " f:";
            for (int a = 0; a < r.floatArgCount && a < 4; ++a) out += " " + floatText(r.args[8 + a]);
        }
        bool tail = false;
        // Slots 16 to 19 are printed all together or, when all are zero, not at all. For the
        // letter kinds the first three are floats and slot 19 stays an integer.
        for (int a = 16; a < 20; ++a) tail = tail || r.args[a] != 0;
        if (tail) {
            out += " |";
            for (int a = 16; a < 20; ++a) {
                if (keepsFloatsAt16(r.kind) && a < 19)
                    out += " " + floatText(r.args[a]);
                else
                    put(out, " %d", r.args[a]);
            }
        }
        const int t = textArgument(r.kind);
        if (t >= 0 && text) out += " \"" + text(static_cast<std::uint32_t>(r.args[t])) + "\"";
        for (const ui::menu::kit::CommandRecord& c : trace.commands) {
            if (c.callIndex == i + 1) {
                put(out, "\n    cmd 0x%X v%d i%u:", c.code, c.value, c.index);
                for (const std::int32_t w : c.words) put(out, " %d/%s", w, floatText(w).c_str());
            }
        }
        out += "\n";
    }
    for (const ui::menu::kit::CommandRecord& c : trace.commands) {
        if (c.callIndex > trace.calls.size()) {
            put(out, "    cmd 0x%X v%d i%u at %u:", c.code, c.value, c.index, c.callIndex);
            for (const std::int32_t w : c.words) put(out, " %d/%s", w, floatText(w).c_str());
            out += "\n";
        }
    }
    return out;
}

void printCallTraceIfAsked(const char* title, const ui::menu::kit::CallTrace& trace,
                           const std::function<std::string(std::uint32_t)>& text) {
    // Being set is enough, even to an empty value.
    if (std::getenv("VARNEL_PRINT_TRACE") == nullptr) return;
    std::printf("---- %s\n%s", title, describeCallTrace(trace, text).c_str());
    std::fflush(stdout);
}

} // namespace varnel::test::menu
