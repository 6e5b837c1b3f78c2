/*
 * Turns the settings view into draw records: title, page names, rows, caption, button bar, frame,
 * then a dimming rectangle of the full page size. A short-lived Page wraps the painter and the
 * overlay's fonts; its drawing methods go through record, which stamps the current layer and a
 * running sequence number. Placement works by measuring: listChoices and the bar's labels return
 * the x where they ended, and the next piece starts from it. The layer stays set until changed, so
 * paintCaption and paintButtonBar write on the one their caller chose.
 */
#include "ui/settings_page_painter.hpp"

#include "ui/menu/kit/call_trace.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace varnel::host {
namespace {

namespace kinds = ui::menu::kit::kinds;
using ui::menu::kit::CallRecord;

constexpr std::uint32_t kBright = 0x80808080u;
constexpr std::uint32_t kDim = 0x803C3C3Cu;
constexpr std::uint32_t kBarInk = 0x80181818u;
constexpr std::uint32_t kCursorRule = 0x7FFFFFFFu;
constexpr std::uint32_t kSeparator = 0x80000000u;
constexpr std::uint32_t kCaption = 0x7F000000u;
constexpr std::uint32_t kDimming = 0x50000000u;
constexpr std::int32_t kPlainMask = 0xFFFFFF;

// Caption lines start at x 30, wrap at x 607 and lie 18 apart: 374, 392, 410.
constexpr std::int32_t kCaptionX = 30;
constexpr std::int32_t kCaptionY = 374;
constexpr std::int32_t kCaptionWidth = 577;
constexpr std::int32_t kCaptionStep = 18;

constexpr std::int32_t kFramePicture = 27;
constexpr std::int32_t kCursorLeftPicture = 52;
constexpr std::int32_t kCursorRightPicture = 53;

// Keeps the bits: 0x80808080 becomes a negative number, and the record's signed slot still holds
// the same colour word.
std::int32_t asInt(std::uint32_t word) { return static_cast<std::int32_t>(word); }

// Holds references only, so the painter and the overlay page must outlive it.
class Page {
public:
    Page(SettingsPagePainter& painter, const OverlayPage& page) : p_(painter), page_(page) {}

    void layer(std::uint8_t l) { p_.layer = l; }

    std::int32_t w3(std::string_view text) const { return pageTextWidth(page_.cells[3], text); }
    std::int32_t w7(std::string_view text) const { return pageTextWidth(page_.cells[7], text); }

    void text(std::int32_t font, std::int32_t x, std::int32_t y, std::string_view chars, std::uint32_t colour) {
        // The record carries the text's handle in the trace in place of its characters, so the
        // text has to be appended first.
        const std::uint32_t handle = p_.trace.appendText(std::span<const char>(chars.data(), chars.size()));
        record(kinds::drawText, settings_page_site::text, {font, x, y, asInt(handle), asInt(colour)});
    }
    void picture(std::int32_t number, std::int32_t x, std::int32_t y, std::uint32_t colour) {
        record(kinds::drawSprite, settings_page_site::picture, {number, x, y, kPlainMask, 1, asInt(colour)});
    }
    void rectangle(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t colour,
                   std::int32_t fill) {
        // Only the four leading integers are counted as arguments. The corner and size go into
        // slots 16 to 19 through the returned reference, which must be used before another record
        // is added.
        CallRecord& r = record(kinds::drawQuad, settings_page_site::rectangle, {0, asInt(colour), fill, 1});
        r.args[16] = x;
        r.args[17] = y;
        r.args[18] = w;
        r.args[19] = h;
    }
    void line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t colour) {
        record(kinds::drawLine, settings_page_site::line, {x0, y0, x1, y1, asInt(colour), asInt(colour), kPlainMask});
    }
    void glyph(std::int32_t number, std::int32_t x, std::int32_t y, std::uint32_t colour) {
        record(kinds::typedCharacter, settings_page_site::captionGlyph, {number, x, y, asInt(colour)});
    }

    // The caption font's glyph of a byte, and its advance.
    std::int32_t glyphOf(std::uint8_t c) const {
        // Bytes outside 32 to 127 borrow the space's entry and so take its advance in the caption,
        // whereas pageTextWidth gives them no width.
        const std::size_t entry = c < 32 || c > 127 ? 0 : c - 32u;
        return entry < 96 ? page_.glyphs.glyphOfCharacter[entry] : 0;
    }
    std::int32_t advanceOf(std::uint8_t c) const {
        const auto g = static_cast<std::size_t>(glyphOf(c));
        // A glyph number past the advances, or a negative one, which the cast makes huge, advances
        // 16.
        return g < page_.glyphs.advances.size() ? page_.glyphs.advances[g] : 16;
    }
    std::int32_t hint(std::size_t n) const { return static_cast<std::int32_t>(page_.hintSprites.sprites[n]); }

private:
    CallRecord& record(std::uint8_t kind, std::uint32_t site, std::initializer_list<std::int32_t> ints) {
        CallRecord& r = p_.trace.calls.emplace_back();
        r.kind = kind;
        r.reserved = p_.layer;
        r.intArgCount = static_cast<std::uint8_t>(ints.size());
        // A kind and site met for the first time start at 0, so the third text record gets 2;
        // texts and lines count separately.
        r.sequence = p_.sequences[{kind, site}]++;
        r.site = site;
        std::copy(ints.begin(), ints.end(), r.args);
        return r;
    }

    SettingsPagePainter& p_;
    const OverlayPage& page_;
};

// A row's choices from x; the x where the list ends.
std::int32_t listChoices(Page& page, const SettingsRowView& row, std::int32_t x, std::int32_t y, std::int32_t room) {
    const std::int32_t space = page.w7("  ");
    const std::uint32_t shown = row.locked ? kDim : kBright;
    // A negative index means no choice is current, so the row's value text stands alone.
    if (row.current < 0) {
        page.text(7, x, y, row.value, shown);
        return x + page.w7(row.value);
    }
    std::int32_t total = 0;
    for (std::size_t i = 0; i < row.choiceLabels.size(); ++i)
        total += page.w7(row.choiceLabels[i]) + (i == 0 ? 0 : space);
    // From here the index must be below the number of labels.
    const std::string& label = row.choiceLabels[static_cast<std::size_t>(row.current)];
    // A list too wide for its room shrinks to the current choice between arrows: with room 396,
    // choices totalling 400 are drawn as one label.
    if (total > room) {
        const std::int32_t open = page.w7("<");
        page.text(7, x, y, "<", kDim);
        page.text(7, x + open + 6, y, label, shown);
        const std::int32_t close = x + open + 12 + page.w7(label);
        page.text(7, close, y, ">", kDim);
        return close + page.w7(">");
    }
    std::int32_t end = x;
    for (std::size_t i = 0; i < row.choiceLabels.size(); ++i) {
        // A locked row lights none of its choices, the current one included.
        const bool lit = !row.locked && static_cast<std::int32_t>(i) == row.current;
        page.text(7, x, y, row.choiceLabels[i], lit ? kBright : kDim);
        // The end is noted before the gap is added, so the right cursor picture is placed from the
        // last label itself.
        end = x + page.w7(row.choiceLabels[i]);
        x = end + space;
    }
    return end;
}

void paintRows(Page& page, const SettingsMenuView& view) {
    std::int32_t widest = 0;
    for (const SettingsRowView& row : view.rows) widest = std::max(widest, page.w7(row.label));
    // One value column serves all rows: labels start at 48, so the widest leaves a gap of 36.
    const std::int32_t x0 = widest + 84;
    for (std::size_t i = 0; i < view.rows.size(); ++i) {
        const SettingsRowView& row = view.rows[i];
        const std::int32_t y = 46 + 36 * static_cast<std::int32_t>(i);
        const std::uint32_t colour = row.locked ? kDim : kBright;
        page.layer(1);
        page.text(7, 48, y, row.label, colour);
        // The shift a note causes, measured from the right. A note 40 wide gives -48: it runs from
        // 586 to 626, and the choices may reach 548 instead of 596.
        const std::int32_t c = row.note.empty() ? 0 : -8 - page.w3(row.note);
        std::int32_t end = 0;
        if (row.numeric) {
            const auto count = static_cast<std::int32_t>(row.choiceLabels.size());
            // Choice 3 of five, counted from 0, sits 3 * 160 / 4 = 120 along the track. The two
            // lower limits keep an unset choice at the left end and avoid a division by zero when
            // there is a single choice.
            const std::int32_t k = x0 + std::max(row.current, 0) * 160 / std::max(count - 1, 1);
            page.line(x0, y + 9, x0 + 160, y + 9, kDim);
            page.line(x0, y + 9, k, y + 9, colour);
            page.rectangle(k - 2, y + 3, 5, 13, colour, 0);
            const std::string& label =
                row.current >= 0 ? row.choiceLabels[static_cast<std::size_t>(row.current)] : row.value;
            page.text(7, x0 + 174, y, label, colour);
            end = x0 + 174 + page.w7(label);
        } else {
            end = listChoices(page, row, x0, y, c - x0 + 596);
        }
        if (!row.note.empty()) {
            page.layer(3);
            page.text(3, c + 634, y + 3, row.note, kDim);
        }
        if (static_cast<std::int32_t>(i) == view.cursor) {
            page.layer(4);
            page.line(0, y - 4, 640, y - 4, kCursorRule);
            page.line(0, y + 21, 640, y + 21, kCursorRule);
            page.layer(1);
            page.picture(kCursorLeftPicture, 0, y - 4, kBright);
            page.picture(kCursorRightPicture, end + 10, y - 4, kBright);
        }
    }
}

// Greedy word wrap: a line grows word by word until the next one would pass kCaptionWidth, with
// the spaces between words measured and drawn. Spaces at a line's start or end are dropped, and an
// empty or blank caption draws nothing.
void paintCaption(Page& page, std::string_view caption) {
    const auto advances = [&](std::size_t from, std::size_t to) {
        std::int32_t sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += page.advanceOf(static_cast<std::uint8_t>(caption[i]));
        return sum;
    };
    std::size_t at = 0;
    std::int32_t y = kCaptionY;
    for (;;) {
        while (at < caption.size() && caption[at] == ' ') ++at;
        if (at == caption.size()) return;
        // The first word always; each further one while the line fits.
        std::size_t end = caption.find(' ', at);
        if (end == std::string_view::npos) end = caption.size();
        for (;;) {
            std::size_t next = end;
            while (next < caption.size() && caption[next] == ' ') ++next;
            // Only spaces remain, so the line ends with its last word.
            if (next == caption.size()) break;
            std::size_t wordEnd = caption.find(' ', next);
            if (wordEnd == std::string_view::npos) wordEnd = caption.size();
            if (advances(at, wordEnd) > kCaptionWidth) break;
            end = wordEnd;
        }
        std::int32_t x = kCaptionX;
        for (std::size_t i = at; i < end; ++i) {
            const auto c = static_cast<std::uint8_t>(caption[i]);
            page.glyph(page.glyphOf(c), x, y, kCaption);
            x += page.advanceOf(c);
        }
        y += kCaptionStep;
        // The end lies past the start even when the first word is too wide for the line, so the
        // loop moves on each time.
        at = end;
    }
}

// The groups run left to right, placed from the end of the one before, so wider text pushes the
// rest along. With "Select" 40 wide, its text ends at 136, the separator stands at 142 and the
// next group starts at 154.
void paintButtonBar(Page& page, bool keys) {
    constexpr std::int32_t y = 423;
    const auto separator = [&](std::int32_t x) {
        page.line(x, 422, x, 436, kSeparator);
        page.line(x + 1, 422, x + 1, 436, kSeparator);
    };
    const auto label = [&](std::int32_t x, std::string_view text) {
        page.text(3, x, 424, text, kBarInk);
        return x + page.w3(text);
    };
    page.picture(page.hint(2), 46, y, kBarInk);
    page.picture(page.hint(8), 61, y, kBarInk);
    page.picture(page.hint(3), 76, y, kBarInk);
    std::int32_t end = label(96, "Select");
    separator(end + 6);
    const std::int32_t x = end + 18;
    page.picture(page.hint(1), x, y, kBarInk);
    page.picture(page.hint(8), x + 15, y, kBarInk);
    page.picture(page.hint(0), x + 30, y, kBarInk);
    end = label(x + 50, "Change");
    std::int32_t sep = end + 6;
    separator(sep);
    // With the keyboard its keys' names stand where the pad's signs go.
    if (keys) {
        end = label(label(sep + 12, "Return") + 6, "OK");
    } else {
        page.picture(page.hint(5), sep + 12, y, kBarInk);
        end = label(sep + 12 + 16, "OK");
    }
    sep = end + 6;
    separator(sep);
    if (keys) {
        end = label(label(sep + 12, "Esc") + 6, "Back");
    } else {
        page.picture(page.hint(4), sep + 12, y, kBarInk);
        end = label(sep + 12 + 16, "Back");
    }
    sep = end + 6;
    separator(sep);
    label(sep + 13, keys ? "Q E Page" : "L1 R1 Page");
}

} // namespace

std::int32_t pageTextWidth(std::span<const std::uint8_t, 96> widths, std::string_view text) {
    std::int32_t sum = 0;
    for (const char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        // 'A' is byte 65 and reads entry 33.
        if (c >= 32 && c <= 127) sum += widths[c - 32u];
    }
    return sum;
}

void paintSettingsPage(SettingsPagePainter& painter, const SettingsMenuView& view, const OverlayPage& overlay) {
    Page page(painter, overlay);
    page.layer(1);
    page.text(0, 14, 15, view.title, kBright);

    page.layer(3);
    std::int32_t total = 0;
    for (std::size_t i = 0; i < view.pageNames.size(); ++i) total += page.w3(view.pageNames[i]) + (i == 0 ? 0 : 22);
    // The names are right-aligned to x 620: two of them, 40 and 50 wide, total 112 with the gap
    // and start at 508 and 570.
    std::int32_t x = 620 - total;
    for (std::size_t i = 0; i < view.pageNames.size(); ++i) {
        const bool current = static_cast<std::int32_t>(i) == view.page;
        const std::int32_t width = page.w3(view.pageNames[i]);
        page.text(3, x, 17, view.pageNames[i], current ? kBright : kDim);
        if (current) page.line(x, 36, x + width, 36, kBright);
        x += width + 22;
    }

    paintRows(page, view);

    page.layer(0);
    paintCaption(page, view.caption);
    paintButtonBar(page, view.keys);
    page.picture(kFramePicture, 0, 0, kBright);

    page.layer(4);
    page.rectangle(0, 0, 640, 448, kDimming, 0);
}

} // namespace varnel::host
