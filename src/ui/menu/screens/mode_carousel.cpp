#include "ui/menu/screens/mode_carousel.hpp"

#include "career/career_rules.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/screen_registry.hpp"

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kModeStopSounds = 0x2A0898;

// What the two screens draw from the executable.
struct ModeTexts {
    std::uint32_t title;
    std::uint32_t names;
    std::uint32_t nameStride;
    std::uint32_t firstLines;
    std::uint32_t secondLines;
};
constexpr ModeTexts kModeCarouselTexts = {0x32D068, 0x32CD70, 8, 0x32CDA8, 0x32CF30};
constexpr ModeTexts kModeModeModeTexts = {0x32D420, 0x32D090, 16, 0x32D138, 0x32D2EC};
constexpr std::uint32_t kModeNameFormat = 0x3340A8;

// The carousel's own sites.
constexpr std::uint32_t kModeCarouselStripSite = 0x24DA00;
constexpr std::uint32_t kModeCarouselFadeSite = 0x24DA20;
constexpr std::uint32_t kModeCarouselCursorSite = 0x24DA40;
constexpr std::uint32_t kModeCarouselDecideSite = 0x24DA60;
constexpr std::uint32_t kModeCarouselCancelSite = 0x24DA80;
constexpr std::uint32_t kModeCarouselScreenSite = 0x24DAA0;
// The race mode list's.
constexpr std::uint32_t kModeListStripSite = 0x24DC00;
constexpr std::uint32_t kModeListStopSite = 0x24DC20;
constexpr std::uint32_t kModeListCursorSite = 0x24DC40;
constexpr std::uint32_t kModeListCueSite = 0x24DC60;
constexpr std::uint32_t kModeListFadeSite = 0x24DC80;
constexpr std::uint32_t kModeListCancelSite = 0x24DCA0;
constexpr std::uint32_t kModeListScreenSite = 0x24DCC0;
// The draw's, shared by both screens.
constexpr std::uint32_t kModeArrowSite = 0x24DE00;
constexpr std::uint32_t kModeTitleSite = 0x24DE20;
constexpr std::uint32_t kModeRuleSite = 0x24DE40;
constexpr std::uint32_t kModeNameSite = 0x24DE60;
constexpr std::uint32_t kModeLineSite = 0x24DE80;
constexpr std::uint32_t kModeCallSite = 0x24DEA0;
constexpr std::uint32_t kModeFloorSite = 0x24DEC0;

const career::CareerRecord& modeCareerOf(const kit::Kit& kit) {
    static const career::CareerRecord kModeEmpty{};
    return kit.services != nullptr && kit.services->career != nullptr ? *kit.services->career : kModeEmpty;
}

void modePrompt(MenuWork& work, std::int32_t prompt) { work.word(15) = static_cast<std::uint32_t>(prompt); }

void modeCentred(kit::Kit& kit, std::uint32_t site, std::int32_t font, std::int32_t y, std::uint32_t text) {
    const std::int32_t x = centredOn(320, kit.textWidth(site, font, text));
    kit.drawText(site, font, x, y, text, colourOf(kit, 251));
}

// Both screens' draw for entry a (-1: the list's back entry); `position` is
// the first word of the carousel's position command.
void modeDrawList(kit::Kit& kit, const ModeTexts& texts, std::int32_t a, std::int32_t position) {
    MenuWork& work = *kit.work;
    kit.drawArrow(kModeArrowSite, 86, 194, 28, 2, 0x80000000u);
    kit.drawArrow(kModeArrowSite, 567, 194, 28, 3, 0x80000000u);
    if (wordOf(kit, 7) < 119) work.word(7) += 1;
    modeCentred(kit, kModeTitleSite, 1, 86, texts.title);
    kit.drawLine(kModeRuleSite, 128, 103, 512, 103, colourOf(kit, 243), colourOf(kit, 243), kMask);
    const auto at = [&](std::uint32_t base, std::uint32_t stride) {
        return base + stride * static_cast<std::uint32_t>(a);
    };
    modeCentred(kit, kModeNameSite, 7, 288, formatWithText(kit, kModeNameFormat, at(texts.names, texts.nameStride)));
    modeCentred(kit, kModeLineSite, 5, 308, at(texts.firstLines, 56));
    modeCentred(kit, kModeLineSite, 5, 322, at(texts.secondLines, 44));
    kit.recordGameCallWords(kModeCallSite, 2, {14, 1, 63, 0});
    kit.drawSprite(kModeFloorSite, 42, 0, 112, kMask, 1, 0x80808080u);
    kit.commandPair(0x200, 0, position, wordOf(kit, 7) / 2);
    if (a < 0) kit.commandPair(0x201, 0, 0, 0);
    kit.drawCarouselBackdrop();
}

void modeDrawCarousel(kit::Kit& kit) {
    const std::int32_t a = wordOf(kit, 11);
    modeDrawList(kit, kModeCarouselTexts, a, a);
}

// The list's entries: the open modes in order, then -1 (back) up to 8 places.
std::int32_t modeListEntry(const career::CareerRecord& record, std::uint32_t selection) {
    std::array<std::int32_t, 8> entries{};
    entries.fill(-1);
    std::size_t n = 0;
    for (std::int32_t m = 0; m < 7; ++m)
        if (record.modeOpen[static_cast<std::size_t>(m)] != 0) entries[n++] = m;
    return entries[selection & 7];
}

void modeDrawModeList(kit::Kit& kit) {
    const std::int32_t a = modeListEntry(modeCareerOf(kit), kit.work->word(11));
    modeDrawList(kit, kModeModeModeTexts, a, a + 7);
}

void modePlayCue(kit::Kit& kit, std::int32_t cue) { kit.callGame(kModeListCueSite, kCue, {cue, 0xFFFF, 3}); }

} // namespace

MenuResult modeCarousel(kit::Kit& kit, std::size_t /*row*/) {
    MenuWork& work = *kit.work;
    if (work.word(10) == 0) {
        kit.selectHintStrip(kModeCarouselStripSite, 1);
        modePrompt(work, wordOf(kit, 11) + 32);
        if (kit.fadeInStep(kModeCarouselFadeSite) == 1) work.word(10) = 1;
        work.word(7) = 0;
    }
    if (work.word(10) == 1 && wordOf(kit, 7) >= 20 && kit.moveCursor(kModeCarouselCursorSite, 7, 1, 0, 0)) {
        work.word(7) = 0;
        modePrompt(work, wordOf(kit, 11) + 32);
        work.word(2) = 0;
    }
    modeDrawCarousel(kit);
    const std::uint32_t phase = work.word(10);
    if (phase == 2 || (phase == 1 && kit.decidePressed(kModeCarouselDecideSite, 0) != 0)) {
        switch (work.word(11)) {
            case 0: {
                work.word(13) = 0;
                work.word(7) = 0;
                kit.setScreen(kModeCarouselScreenSite, 26, 4, 1);
                modePrompt(work, 40);
                const unsigned list = findScreenRowByName("race_mode_list");
                return screenRows()[list].handler(kit, list);
            }
            case 1:
            case 2:
            case 3:
            case 4:
                kit.setScreen(kModeCarouselScreenSite, 21 + static_cast<std::int32_t>(work.word(11)), -1, 1);
                break;
            case 5:
                kit.setScreen(kModeCarouselScreenSite, 5, 2, 1);
                work.word(26) = 1;
                break;
            default:
                kit.setScreen(kModeCarouselScreenSite, 4, 2, 1);
                work.word(3) = 0;
                break;
        }
        return {};
    }
    if (phase == 1 && kit.cancelPressed(kModeCarouselCancelSite, 0) != 0) {
        if (work.word(11) == 6) {
            kit.setScreen(kModeCarouselScreenSite, 4, 2, 1);
            work.word(10) = 0;
            work.word(3) = 0;
        } else {
            work.word(2) = 1;
            modePrompt(work, 38);
            work.word(13) = work.word(11);
            work.word(11) = 6;
            work.word(7) = 0;
        }
    }
    return {};
}

MenuResult raceModeList(kit::Kit& kit, std::size_t /*row*/) {
    MenuWork& work = *kit.work;
    const career::CareerRecord& record = modeCareerOf(kit);
    const std::int32_t n = record.modeCount;
    kit.selectHintStrip(kModeListStripSite, 1);
    kit.callGame(kModeListStopSite, kModeStopSounds);
    work.word(22) = 0;
    if (work.word(10) == 0 && work.word(7) == 20) work.word(10) = 1;
    if (work.word(10) == 1 && wordOf(kit, 7) >= 20 && kit.moveCursor(kModeListCursorSite, n, 1, 0, 0)) {
        work.word(6) = 0;
        work.word(7) = 0;
        work.word(2) = 0;
    }
    work.word(6) += 1;
    if (wordOf(kit, 6) > 0) modePrompt(work, career::encodedRecordLength(record, wordOf(kit, 11)));

    const std::uint32_t phase = work.word(10);
    const bool decide = phase == 2 || (phase == 1 && kit.pads != nullptr && (*kit.pads)[0].decide != 0);
    const bool backEntry = wordOf(kit, 11) == n - 1;
    if (decide) {
        const career::EntryChoice choice = career::careerOpenEntry(record, wordOf(kit, 15));
        if (choice.state == 1 || choice.state == 2) {
            modePlayCue(kit, 565);
            modePlayCue(kit, 2);
            work.word(6) = static_cast<std::uint32_t>(-210);
            modePrompt(work, choice.entry);
            modeDrawModeList(kit);
            return {};
        }
        if (backEntry) {
            modeDrawModeList(kit);
            work.word(13) = 7;
            kit.setScreen(kModeListScreenSite, 21, 3, 1);
            modePlayCue(kit, 2);
            work.word(2) = 1;
            modePrompt(work, 32);
            work.word(10) = 1;
        } else if (!kit.fadeOutStep(kModeListFadeSite)) {
            modeDrawModeList(kit);
            if (work.word(21) == 0) {
                work.word(21) = 1;
                kit.callGame(kModeListStopSite, kModeStopSounds);
                modePlayCue(kit, wrapAdd(470, wrapMul(2, wordOf(kit, 15))));
            }
            work.word(10) = 2;
            return {};
        } else {
            modeDrawModeList(kit);
            work.word(2) = 0;
            work.word(10) = 0;
            work.word(21) = 0;
            kit.setScreen(kModeListScreenSite, wrapSub(wordOf(kit, 15), 13), 5, 1);
        }
    } else {
        work.word(21) = 0;
        modeDrawModeList(kit);
    }
    if (work.word(10) == 1 && kit.cancelPressed(kModeListCancelSite, 0) != 0) {
        if (wordOf(kit, 11) == n - 1) {
            work.word(13) = 7;
            kit.setScreen(kModeListScreenSite, 21, 3, 1);
            modePrompt(work, 32);
            work.word(10) = 1;
        } else {
            work.word(13) = work.word(11);
            work.word(6) = 0;
            work.word(11) = static_cast<std::uint32_t>(n - 1);
        }
        work.word(2) = 1;
        work.word(7) = 0;
    }
    return {};
}

} // namespace varnel::ui::menu::screens
