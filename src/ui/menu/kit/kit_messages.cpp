// The typed messages at the foot of the screen: the message state in the
// work image, one frame of typing, the expansion of a bank entry into the
// line with its placeholders filled from the career, and the prompt words.

#include "ui/menu/kit/kit.hpp"

#include <array>

namespace varnel::ui::menu::kit {

namespace {

// Types a bank entry onto the screen a little further each frame. showMessage loads the packed
// state from the work image, restarts the typing when the id or page has changed, has
// expandMessageLine rebuild the whole page as a line of 160 characters, walks that line as far as
// the progress allows, then stores the state back. The other calls steer it through the same work
// words: startMessage and resetMessageLine put the stage back to 0, nextMessagePage moves the page
// on, and setPrompt and setPromptTimed leave the id in word 15.
constexpr std::size_t kLineWord = 489;
constexpr std::size_t kLineChars = 160;
constexpr std::uint32_t kLineAddress = 0x1E30988;
// The line packs two characters to a word, so its 160 fill words 489 to 568 and the state starts
// directly behind them. Changing the line's length means moving this too.
constexpr std::size_t kStateWord = 569;
constexpr std::size_t kInputChars = 4096;
constexpr std::int32_t kPenX = 30;
constexpr std::int32_t kPenY = 374;
constexpr std::uint32_t kStartColour = 0x7F000000;
constexpr std::uint32_t kLateGlyphSite = 0x251128;
constexpr std::uint32_t kEarlyGlyphSite = 0x25110C;
constexpr std::uint32_t kPictureSite = 0x2511F4;
constexpr std::uint32_t kGlyphAdvances = 0x307330;
constexpr std::uint32_t kNameGlyphs = 0x32B168;
constexpr std::int32_t kMessagePicture = 0x21F980;

std::uint16_t lowHalf(std::uint32_t word) { return static_cast<std::uint16_t>(word & 0xFFFFu); }
std::uint16_t highHalf(std::uint32_t word) { return static_cast<std::uint16_t>(word >> 16); }
std::uint32_t halves(std::uint16_t low, std::uint16_t high) { return low | static_cast<std::uint32_t>(high) << 16; }

// Even characters sit in the low half of a word and odd ones in the high half: character 5 is the
// high half of word 491.
std::uint16_t lineChar(const MenuWork& work, std::size_t i) {
    const std::uint32_t word = work.word(kLineWord + i / 2);
    return (i & 1) != 0 ? highHalf(word) : lowHalf(word);
}

// The other half of the word is written back as it was, so the neighbouring character survives.
void setLineChar(MenuWork& work, std::size_t i, std::uint16_t c) {
    std::uint32_t& word = work.word(kLineWord + i / 2);
    word = (i & 1) != 0 ? halves(lowHalf(word), c) : halves(c, highHalf(word));
}

// An offset past the image reads as zero, so a short or empty save image fills placeholders with
// zeros instead of reading out of bounds.
std::uint8_t imageByte(const career::SaveImage& image, std::uint32_t offset) {
    return offset < image.size() ? image[offset] : std::uint8_t{0};
}

// The line as it is being filled: characters past the 160 are counted only.
struct LineWriter {
    MenuWork& work;
    std::size_t count = 0;
    void put(std::uint16_t c) {
        if (count < kLineChars) setLineChar(work, count, c);
        ++count;
    }
    // Digits are stored as letters, 'a' for 0 up to 'j' for 9. They come out lowest first and are
    // put in reverse: 305 is gathered as f, a, d and written as "daf". The do loop runs once even
    // for 0, which gives "a".
    void putNumber(std::uint32_t value) {
        std::array<std::uint16_t, 16> digits{};
        std::size_t n = 0;
        do {
            digits[n++] = static_cast<std::uint16_t>('a' + value % 10);
            value /= 10;
        } while (value != 0 && n < digits.size());
        while (n > 0) put(digits[--n]);
    }
};

// The sub-entry placeholders and the bank entry base each adds.
std::int32_t subEntryBase(std::int32_t c) {
    switch (c) {
        case '(':
            return 65;
        case ')':
            return 68;
        case '*':
            return 85;
        case '+':
            return 89;
        case ',':
            return 92;
        case '-':
            return 106;
        // A base of 0 is a real placeholder, so the caller has to test for base >= 0 and not for a
        // nonzero base.
        case '.':
            return 0;
        case '2':
            return 66;
        case '3':
            return 37;
        case '9':
            return 86;
        default:
            return -1;
    }
}

} // namespace

// Unpacks seven words, 569 to 575. The order of the halves has to match storeAt exactly, since
// each call loads the state, changes its copy and writes the whole of it back.
MessageState MessageState::at(const MenuWork& work) {
    MessageState s;
    s.typingAddress = work.word(kStateWord);
    s.progress = lowHalf(work.word(kStateWord + 1));
    s.shownId = highHalf(work.word(kStateWord + 1));
    s.stage = lowHalf(work.word(kStateWord + 2));
    s.speed = highHalf(work.word(kStateWord + 2));
    s.page = lowHalf(work.word(kStateWord + 3));
    s.morePages = highHalf(work.word(kStateWord + 3));
    s.currentId = lowHalf(work.word(kStateWord + 4));
    s.x = highHalf(work.word(kStateWord + 4));
    s.y = lowHalf(work.word(kStateWord + 5));
    s.pageLastSeen = highHalf(work.word(kStateWord + 5));
    s.colour = work.word(kStateWord + 6);
    return s;
}

// Writes every field, so a copy loaded before another call stored its own would undo that call's
// changes.
void MessageState::storeAt(MenuWork& work) const {
    work.word(kStateWord) = typingAddress;
    work.word(kStateWord + 1) = halves(progress, shownId);
    work.word(kStateWord + 2) = halves(stage, speed);
    work.word(kStateWord + 3) = halves(page, morePages);
    work.word(kStateWord + 4) = halves(currentId, x);
    work.word(kStateWord + 5) = halves(y, pageLastSeen);
    work.word(kStateWord + 6) = colour;
}

std::uint16_t messageLineChar(const MenuWork& work, std::size_t i) {
    return i < kLineChars ? lineChar(work, i) : std::uint16_t{0};
}

// Rebuilds the page from scratch. One cursor, p, serves all the placeholders, so what a
// placeholder reads depends on those before it, including those on skipped pages. A '%' in the
// entry ends a page and a zero ends the entry.
void expandMessageLine(Kit& kit, const TextBank& bank, MessageState& state) {
    MenuWork& work = *kit.work;
    const career::SaveImage image = kit.careerImage();
    const std::uint32_t s = work.word(16);
    const std::uint32_t entry = state.shownId;
    const auto input = [&](std::size_t i) {
        return i < kInputChars ? bank.charAt(entry, static_cast<std::uint32_t>(i)) : 0;
    };
    std::uint32_t p = 0;
    std::size_t at = 0;
    // The pages before the one shown; a skipped page's first character is not counted.
    for (std::uint32_t skipped = 0; skipped < state.page; ++skipped) {
        bool first = true;
        for (;; ++at) {
            const std::int32_t c = input(at);
            if (c == 0 || at >= kInputChars) {
                // The entry ended before the wanted page. Moving to the limit keeps the filling
                // loop below from running, which leaves an empty line and morePages at 0.
                at = kInputChars;
                break;
            }
            if (c == '%') {
                ++at;
                break;
            }
            // Codes 2 to 63 move the cursor on, whether or not they are placeholders, so the page
            // shown starts with p where the skipped text left it.
            if (!first && c >= 2 && c <= 63) ++p;
            first = false;
        }
    }
    LineWriter line{work};
    state.morePages = 0;
    for (; at < kInputChars; ++at) {
        const std::int32_t c = input(at);
        if (c == 0) break;
        if (c == '%') {
            state.morePages = 1;
            break;
        }
        // Each slot is four bytes wide, so with work word 16 at 2 the placeholders read from
        // offset 8872.
        const std::uint32_t slot = 8864u + 4u * s;
        switch (c) {
            case '&': {
                // Here p is an offset from the start of the image, not from the slot. The copy
                // stops on the zero byte and leaves p there.
                for (; p < image.size() && image[p] != 0; ++p) {
                    // The byte is taken as signed, so values from 128 up reach entries below the
                    // table's address.
                    const auto b = static_cast<std::int8_t>(image[p]);
                    const std::uint32_t address =
                        kNameGlyphs + 4u * static_cast<std::uint32_t>(static_cast<std::int32_t>(b));
                    line.put(static_cast<std::uint16_t>(64 + kit.exeHalf(address)));
                }
                continue;
            }
            case '\'':
            case '/':
            case '0':
            case '1':
            case '4':
            case '8': {
                std::uint32_t value = 0;
                if (c == '\'') {
                    // Four bytes, lowest first, then whole thousands: 123456 gives 123, written as
                    // "bcd".
                    const std::uint32_t w = imageByte(image, 32) | imageByte(image, 33) << 8 |
                                            imageByte(image, 34) << 16 |
                                            static_cast<std::uint32_t>(imageByte(image, 35)) << 24;
                    value = w / 1000;
                } else if (c == '/') {
                    value = imageByte(image, slot + 1) | static_cast<std::uint32_t>(imageByte(image, slot + 2)) << 8;
                } else if (c == '0') {
                    value = imageByte(image, slot + p);
                } else if (c == '1') {
                    value = static_cast<std::uint32_t>(
                        static_cast<std::int32_t>(static_cast<std::int8_t>(imageByte(image, 131))));
                } else if (c == '4') {
                    value = 3;
                } else {
                    value = static_cast<std::uint32_t>(
                        static_cast<std::int32_t>(static_cast<std::int16_t>(kit.readHalfAt(0x1E2D140))));
                }
                line.putNumber(value);
                // A number puts the cursor back, so a following sub-entry placeholder reads the
                // first byte of the slot again.
                p = 0;
                continue;
            }
            default:
                break;
        }
        const std::int32_t base = subEntryBase(c);
        if (base >= 0) {
            // The slot's byte picks the entry within the placeholder's group: '(' with a byte of 2
            // copies entry 67. The text is copied as it stands, so placeholder codes inside it are
            // not expanded.
            const std::uint32_t sub = imageByte(image, slot + p) + static_cast<std::uint32_t>(base);
            for (std::uint32_t i = 0; i < kInputChars; ++i) {
                const std::int32_t d = bank.charAt(sub, i);
                if (d == 0) break;
                line.put(static_cast<std::uint16_t>(d));
            }
            // The next sub-entry placeholder takes the next byte of the slot.
            ++p;
            continue;
        }
        line.put(static_cast<std::uint16_t>(c));
    }
    // Clears what a longer earlier line left behind. A line of 160 characters or more gets no
    // closing zero, so readers must also stop at the line's length.
    for (std::size_t i = line.count; i < kLineChars; ++i) setLineChar(work, i, 0);
}

void Kit::showMessage(std::uint32_t site, std::int32_t id) {
    recordCall(kinds::showMessage, site, {id});
    MessageState state = MessageState::at(*work);
    const auto asked = static_cast<std::uint16_t>(id);
    // A new id starts at its first page. The same id with a changed page, as nextMessagePage
    // leaves it, types that page from its start.
    if (asked != state.currentId) {
        state.page = 0;
        state.pageLastSeen = 0;
        state.currentId = asked;
        state.stage = 0;
        state.morePages = 0;
    } else if (state.page != state.pageLastSeen) {
        state.pageLastSeen = state.page;
        state.stage = 0;
        state.morePages = 0;
    }
    // A one-time request to type again: the word is cleared as it is taken, and the page is kept.
    if (work->word(17) == 1) {
        work->word(17) = 0;
        state.pageLastSeen = state.page;
        state.currentId = asked;
        state.stage = 0;
        state.morePages = 0;
    }
    const TextBank* bank = services != nullptr && services->tables != nullptr ? services->tables->textBank : nullptr;
    if (bank != nullptr && state.stage < 2) {
        std::uint32_t used = static_cast<std::uint32_t>(id);
        // A negative id becomes a large unsigned number and is caught here as well. Entry 0 is
        // shown in its place, and word 15 is cleared so that runPrelude asks for 0 from the next
        // frame on.
        if (used >= static_cast<std::uint32_t>(bank->entryCount())) {
            work->word(15) = 0;
            used = 0;
        }
        if (state.stage == 0) {
            state.stage = 1;
            state.speed = 11;
            state.x = kPenX;
            state.y = kPenY;
            state.colour = kStartColour;
            state.progress = 0;
            state.shownId = static_cast<std::uint16_t>(used);
        }
        expandMessageLine(*this, *bank, state);
        // Progress counts sixteenths of a character. At the starting speed of 11, the second
        // character appears once progress reaches 32, after three frames.
        const std::int32_t n = state.progress / 16;
        std::int32_t x = kPenX;
        std::int32_t y = kPenY;
        state.typingAddress = kLineAddress;
        // The line is walked from its start each frame. The length is tested at the end of the
        // pass, so one character is handled even while n is 0.
        for (std::int32_t i = 0;; ++i) {
            const std::size_t index = (state.typingAddress - kLineAddress) / 2;
            const std::uint16_t c = messageLineChar(*work, index);
            // A code of 1 breaks the line and has no glyph. A character that finds the pen at 607
            // or beyond is itself drawn on the new line.
            if (c == 1 || x >= 607) {
                y += 18;
                x = kPenX;
            }
            if (c >= 64) {
                const std::int32_t glyph = c - 64;
                // The newest characters use the late site: with n at 40, those from 25 to 39 do
                // and 0 to 24 use the early one.
                const std::uint32_t at = n - i < 16 ? kLateGlyphSite : kEarlyGlyphSite;
                recordCall(kinds::typedCharacter, at, {glyph, x, y, static_cast<std::int32_t>(state.colour)});
                const std::uint32_t advance =
                    c < 208 ? exeHalf(kGlyphAdvances + 2u * static_cast<std::uint32_t>(glyph)) : 16u;
                x += static_cast<std::int32_t>(advance);
            } else if (c >= 2 && c <= 11) {
                // Codes 2 to 11 set speeds from 5 to 41. Each frame passes them again in order, so
                // the last one reached decides the speed.
                state.speed = static_cast<std::uint16_t>(4 * c - 3);
            }
            if (c == 0 || index + 1 >= kLineChars) break;
            state.typingAddress += 2;
            if (c == '%' || i + 1 >= n) break;
        }
        state.x = static_cast<std::uint16_t>(x);
        state.y = static_cast<std::uint16_t>(y);
        // Progress stops growing at 60000 or just above. With speeds of at most 41 it ends no
        // higher than 60040, which still fits its 16 bits.
        if (state.progress <= 59999) state.progress = static_cast<std::uint16_t>(state.progress + state.speed);
    }
    state.storeAt(*work);
    if (preludeActive()) recordCall(kinds::gameCall, kPictureSite, {kMessagePicture, -22120});
}

// Leaves page and currentId alone, so the next showMessage with the same id types the current page
// again from its first character.
void Kit::startMessage(std::uint32_t site, std::int32_t id) {
    recordCall(kinds::startMessage, site, {id});
    work->word(488) = static_cast<std::uint32_t>(id);
    MessageState state = MessageState::at(*work);
    state.stage = 0;
    state.storeAt(*work);
}

// Returns false when the page shown is the last. morePages is worked out again in showMessage, so
// let that run before asking for another page.
bool Kit::nextMessagePage() {
    MessageState state = MessageState::at(*work);
    if (state.morePages != 1) return false;
    state.page = static_cast<std::uint16_t>(state.page + 1);
    state.storeAt(*work);
    return true;
}

void Kit::resetMessageLine() {
    MessageState state = MessageState::at(*work);
    state.stage = 0;
    state.storeAt(*work);
    // Words 471 and 472 are the hint strip's drawn layout and last seen selection. With both at
    // zero, a selection still waiting in word 473 counts as new for hintStripStep.
    for (const std::size_t w : {471, 472, 479}) work->word(w) = 0;
    work->word(32) = 1;
}

void Kit::setPrompt(std::uint32_t site, std::int32_t id) {
    recordCall(kinds::setPrompt, site, {id});
    work->word(15) = static_cast<std::uint32_t>(id);
}

// Counting from 0, the first prompt shows for 121 calls while word 11 is nonzero. After that, or
// at once when word 11 is zero, the second takes over: a base of 40 with word 11 at 2 gives 42.
void Kit::setPromptTimed(std::int32_t& counter, std::uint32_t site1, std::int32_t prompt1, std::uint32_t site2,
                         std::int32_t promptBase) {
    std::int32_t prompt = 0;
    if (counter < 121 && work->word(11) != 0) {
        counter += 1;
        prompt = prompt1;
        recordCall(kinds::setPrompt, site1, {prompt});
    } else {
        // 150 lies past the limit of 121, so the second prompt stays until the caller lowers the
        // counter.
        counter = 150;
        prompt = static_cast<std::int32_t>(static_cast<std::uint32_t>(promptBase) + work->word(11));
        recordCall(kinds::setPrompt, site2, {prompt});
    }
    work->word(15) = static_cast<std::uint32_t>(prompt);
}

bool Kit::preludeActive() const { return work->word(64) != 0 && work->word(64) != 0x50001; }

} // namespace varnel::ui::menu::kit
