#include "ui/menu/screens/options/controller_setup.hpp"

#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace varnel::ui::menu::screens {
namespace controller_pages {
namespace {

namespace cp = controller_pool;

constexpr std::uint32_t kHeaderSite = 0x253000;
constexpr std::uint32_t kStepHeaderSite = 0x253008;
constexpr std::uint32_t kAnimatorSite = 0x253010;
constexpr std::uint32_t kHintSite = 0x253018;
constexpr std::uint32_t kPromptSite = 0x253020;
constexpr std::uint32_t kCueSite = 0x253028;
constexpr std::uint32_t kFadeSite = 0x253030;
constexpr std::uint32_t kScreenSite = 0x253038;
constexpr std::uint32_t kPresetSite = 0x253040;
constexpr std::uint32_t kRestoreSite = 0x253048;
constexpr std::uint32_t kArrowSite = 0x253050;
constexpr std::uint32_t kBarSite = 0x253058;
constexpr std::uint32_t kMarkSite = 0x253060;
constexpr std::uint32_t kLabelSite = 0x253068;
constexpr std::uint32_t kSwitchSite = 0x253070;
constexpr std::uint32_t kLeaderSite = 0x253078;
constexpr std::uint32_t kPictureSite = 0x253080;
constexpr std::uint32_t kScanlineSite = 0x253088;
constexpr std::uint32_t kClosingSite = 0x253090;

constexpr std::uint32_t kPresetRoutine = 0x20EBF8;
constexpr std::uint32_t kHeaderRoutine = 0x258350;
constexpr std::uint32_t kPictureRoutine = 0x25A110;
constexpr std::uint32_t kPictureEndRoutine = 0x2BAEF8;

constexpr std::uint32_t kLeaderBase = 0x314970;
constexpr std::uint32_t kLeaderLabels = 0x316950;
constexpr std::uint32_t kCursorTexts = 0x316970;
constexpr std::uint32_t kCaptions = 0x316990;
constexpr std::uint32_t kSwitchText = 0x3302D0;
constexpr std::uint32_t kBarColour = 0x80614600u;
// A run of leader lines longer than this is no table the game could hold.
constexpr std::uint32_t kMostLeaderLines = 32;

constexpr std::uint32_t kRight = 0x2000;
constexpr std::uint32_t kLeft = 0x8000;
constexpr std::uint32_t kConfirm = 0x800;
constexpr std::uint32_t kLevelUp = 0x8;
constexpr std::uint32_t kLevelDown = 0x4;

// The page routines' answers.
constexpr std::uint32_t kSetUp = 0x1;
constexpr std::uint32_t kNext = 0x2;
constexpr std::uint32_t kBack = 0x4;
constexpr std::uint32_t kLeave = 0x8;
constexpr std::uint32_t kFinished = 0x10;
constexpr std::uint32_t kToPresets = 0x100;
constexpr std::uint32_t kToCategories = 0x200;
constexpr std::uint32_t kToPage10 = 0x400;
constexpr std::uint32_t kToPage19 = 0x800;

constexpr std::int32_t kLeavePage = 25;

struct PresetField {
    std::uint32_t table;
    std::uint32_t rows;
};
constexpr std::array<PresetField, 5> kPresetFields = {
    {{0x2E2698, 6}, {0x2E26C8, 18}, {0x2E26C8, 18}, {0x2E2758, 6}, {0x2E2788, 8}}};

using Config = std::array<std::uint8_t, kPadConfigBytes>;

// The frame's view of the set-up: the pool, the pad's copy, the
// configuration in use and the six animators (ids 2..7).
struct Pages {
    kit::Kit& kit;
    std::size_t row;
    flow::PadWords pad{};
    std::uint8_t* live = nullptr;
    Config standIn{};
    std::array<kit::Animator, 6> animators{};

    std::uint32_t& word(std::size_t i) { return kit.work->pool(row, i); }
    std::int32_t signedWord(std::size_t i) { return static_cast<std::int32_t>(word(i)); }
    std::int32_t controller() { return signedWord(cp::controller); }
    kit::Animator& animator(std::int32_t id) { return animators[static_cast<std::size_t>(id - 2)]; }

    // Bytes of the pool: the working copy from pool byte 40 on.
    std::uint8_t poolByte(std::size_t b) { return static_cast<std::uint8_t>(word(b / 4) >> (8 * (b % 4))); }
    void setPoolByte(std::size_t b, std::uint8_t v) {
        const std::uint32_t shift = 8 * (b % 4);
        word(b / 4) = (word(b / 4) & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(v) << shift);
    }
    std::int32_t configWord(std::size_t k) { return signedWord(cp::working + 10 + k); }
    void setConfigWord(std::size_t k, std::int32_t v) { word(cp::working + 10 + k) = static_cast<std::uint32_t>(v); }
    std::int32_t liveWord(std::size_t byte) {
        std::int32_t v = 0;
        std::memcpy(&v, live + byte, 4);
        return v;
    }
    void setLiveWord(std::size_t byte, std::int32_t v) { std::memcpy(live + byte, &v, 4); }

    void copyToPool(std::size_t first, const std::uint8_t* from) {
        for (std::size_t k = 0; k < kPadConfigBytes / 4; ++k) {
            std::uint32_t v = 0;
            std::memcpy(&v, from + 4 * k, 4);
            word(first + k) = v;
        }
    }
    void copyFromPool(std::size_t first, std::uint8_t* to) {
        for (std::size_t k = 0; k < kPadConfigBytes / 4; ++k) {
            const std::uint32_t v = word(first + k);
            std::memcpy(to + 4 * k, &v, 4);
        }
    }

    void cue(std::int32_t n) { kit.callGame(kCueSite, kCue, {n, 0xFFFF, 0}); }
    void prompt(std::int32_t id) { kit.setPrompt(kPromptSite, id); }
    void hint(std::int32_t layout) { kit.selectHintStrip(kHintSite, layout); }
    void restart(std::int32_t id) { kit.animatorRestart(kAnimatorSite, id, animator(id)); }
    std::int32_t state(std::int32_t id) { return kit.animatorState(kAnimatorSite, id, animator(id)); }
    std::int32_t cursor() { return signedWord(cp::cursor); }
    void setCursor(std::int32_t c) { word(cp::cursor) = static_cast<std::uint32_t>(c); }
    std::uint32_t padKind() const { return pad.kind; }

    void apply(std::int32_t field, std::int32_t value) { applyPadPreset(kit, kPresetSite, controller(), field, value); }
    void store() {
        if (kit.services == nullptr || kit.services->career == nullptr) return;
        auto& blocks = kit.services->career->controlBlocks;
        std::copy_n(live, kPadConfigBytes,
                    blocks.begin() + static_cast<std::ptrdiff_t>(kPadConfigBytes) * controller());
    }
};

std::uint8_t* liveConfig(kit::Kit& kit, std::int32_t controller) {
    if (kit.services == nullptr || kit.services->controllerLayouts == nullptr) return nullptr;
    return kit.services->controllerLayouts->data() + kPadConfigBytes * static_cast<std::size_t>(controller);
}

// ---- drawing

void drawPageArrows(Pages& p, std::int32_t layout) {
    struct Layout {
        std::int32_t left, right, y, dim;
    };
    constexpr std::array<Layout, 4> kLayouts = {
        {{44, 592, 214, 245}, {244, 392, 310, 246}, {224, 412, 290, 246}, {224, 410, 343, 246}}};
    const Layout& l = kLayouts[static_cast<std::size_t>(layout)];
    const std::int32_t left = p.state(2) == 1 ? 240 : l.dim;
    const std::int32_t right = p.state(3) == 1 ? 240 : l.dim;
    p.kit.drawArrow(kArrowSite, l.left, l.y, 24, 2, colourOf(p.kit, left));
    p.kit.drawArrow(kArrowSite, l.right, l.y, 24, 3, colourOf(p.kit, right));
}

void drawBarEnds(Pages& p) {
    p.kit.drawSprite(kBarSite, 172, 120, 108, kMask, 1, colourOf(p.kit, 251));
    p.kit.drawSprite(kBarSite, 173, 504, 108, kMask, 1, colourOf(p.kit, 251));
    p.kit.recordGameCallWords(kBarSite, kHeaderRoutine, {20, 0, 0, 0});
}

void drawPressureBar(Pages& p, std::int32_t a) {
    const std::int32_t w = std::min(a, 254) * 374 / 255;
    p.kit.drawSpriteVariant(kBarSite, 177, 121, 109, w + 8, kBarColour);
    p.kit.drawSprite(kBarSite, 178, w + 128, 109, kMask, 1, kBarColour);
    drawBarEnds(p);
}

void drawLevelMark(Pages& p, std::int32_t x, std::int32_t y, std::uint32_t colour, std::int32_t v) {
    constexpr std::array<std::int32_t, 4> kMarks = {204, 201, 202, 203};
    if (v >= 0 && v <= 3) p.kit.drawSprite(kMarkSite, kMarks[static_cast<std::size_t>(v)], x, y, kMask, 1, colour);
    p.kit.recordGameCallWords(kMarkSite, kHeaderRoutine, {23, 0, 0, 0});
}

struct LevelPage {
    std::size_t byte;
    std::int32_t zeroPrompt;
    std::int32_t promptBase;
    std::uint32_t leftLabel;
    std::uint32_t rightLabel;
};
constexpr LevelPage kFirstLevel{68, 52, 48, 0x334968, 0x334970};
constexpr LevelPage kSecondLevel{69, 57, 53, 0x334978, 0x334980};
constexpr LevelPage kThirdLevel{70, 62, 58, 0x334978, 0x334980};

void drawLevelLabels(Pages& p, const LevelPage& d) {
    p.kit.drawText(kLabelSite, 8, 60, 106, d.leftLabel, colourOf(p.kit, 251));
    p.kit.drawText(kLabelSite, 8, 520, 106, d.rightLabel, colourOf(p.kit, 251));
}

std::int16_t exeSigned(kit::Kit& kit, std::uint32_t address) { return static_cast<std::int16_t>(kit.exeHalf(address)); }

void drawLeaderLine(Pages& p, std::uint32_t r) {
    kit::Kit& kit = p.kit;
    const std::int32_t n = std::clamp<std::int32_t>(exeSigned(kit, r), 0, 4);
    const std::int32_t xOffset = exeSigned(kit, r + 2);
    const std::int32_t label = exeSigned(kit, r + 20);
    std::int32_t length = exeSigned(kit, r + 22);
    std::uint32_t colour = 0x80808080u;
    kit::Animator& grow = p.animator(7);
    if (p.state(7) == 1) {
        const std::int32_t e = grow.value;
        if (e >= 20) {
            colour = (static_cast<std::uint32_t>((e - 20) * 128 / 10) << 24) | 0xFFFFFFu;
        } else {
            length = length * e / 20;
            colour = 0x808080u;
        }
    }
    if (n == 0) return;
    auto pointX = [&](std::int32_t i) { return exeSigned(kit, r + 4 + 4 * static_cast<std::uint32_t>(i)); };
    auto pointY = [&](std::int32_t i) { return exeSigned(kit, r + 6 + 4 * static_cast<std::uint32_t>(i)); };
    const std::int32_t x = pointX(n - 1);
    const std::int32_t y = pointY(n - 1);
    const std::uint32_t text = kit.exeWord(kLeaderLabels + 4 * static_cast<std::uint32_t>(label)) & 0x3FFFFFu;
    kit.drawText(kLeaderSite, 7, xOffset + x - 7, y - 6, text, colour);
    kit.drawSprite(kLeaderSite, 95, x - 7, y - 7, kMask, 1, colour);
    for (std::int32_t i = 0; i + 1 < n && length > 0; ++i) {
        const std::int32_t x0 = pointX(i), y0 = pointY(i), x1 = pointX(i + 1), y1 = pointY(i + 1);
        const std::int32_t span = std::abs(x1 - x0) + std::abs(y1 - y0);
        if (span == 0) continue;
        std::int32_t ex = x1, ey = y1;
        if (span > length) {
            ex = x0 + (x1 > x0 ? length : x1 < x0 ? -length : 0);
            ey = y0 + (y1 > y0 ? length : y1 < y0 ? -length : 0);
        }
        kit.drawLine(kLeaderSite, x0, y0, ex, ey, 0x80FFFFFFu, 0x80FFFFFFu, kMask);
        length -= std::min(span, length);
    }
}

void drawLeaderLines(Pages& p) {
    const std::uint32_t flags = p.word(cp::listFlags);
    if ((flags & 3) == 0 || p.cursor() < 0) return;
    const std::int32_t category = p.signedWord(cp::category);
    std::uint32_t table = 0;
    switch (p.padKind()) {
        case 0:
            table = 0x314A14;
            break;
        case 1:
            table = (flags & 2) != 0 ? 0x314974 : category == 2 ? 0x3149A0 : 0x314980;
            break;
        case 2:
            table = (flags & 2) != 0 ? 0x3149A8 : category == 2 ? 0x3149D4 : 0x3149B4;
            break;
        case 3:
            table = 0x3149DC;
            break;
        case 4:
            table = 0x3149F4;
            break;
        default:
            return;
    }
    std::uint32_t r = p.kit.exeWord(table + 4 * static_cast<std::uint32_t>(p.cursor())) + kLeaderBase;
    for (std::uint32_t k = 0; k < kMostLeaderLines && exeSigned(p.kit, r) != -1; ++k, r += 24) drawLeaderLine(p, r);
}

void drawPadPicture(Pages& p) {
    kit::Kit& kit = p.kit;
    if (p.cursor() >= 0)
        kit.drawText(kPictureSite, 2, 500, 64, kit.exeWord(kCursorTexts + 4 * static_cast<std::uint32_t>(p.cursor())),
                     colourOf(kit, 248));
    const std::uint32_t kind = p.padKind();
    if (kind <= 4) {
        const std::uint32_t at = kCaptions + 12 * kind;
        kit.drawText(kPictureSite, 7, asInt(kit.exeWord(at)), asInt(kit.exeWord(at + 4)), kit.exeWord(at + 8),
                     colourOf(kit, 251));
    }
    kit.recordGameCall(kPictureSite, kPictureRoutine, std::array<std::int32_t, 4>{320, 180, 320, 224});
    for (std::int32_t y = 0; y <= 444; y += 4)
        kit.drawLine(kScanlineSite, 0, y, 640, y, colourOf(kit, 128), colourOf(kit, 128), kMask);
    if (kind <= 4) {
        struct Sprite {
            std::int32_t sprite, x, y;
        };
        struct Quad {
            std::int32_t x, y, w, h;
            std::uint32_t colour;
        };
        struct Layout {
            std::array<Sprite, 5> sprites;
            std::size_t count;
            std::array<Quad, 2> quads;
            bool withQuads;
        };
        constexpr std::array<Layout, 5> kLayouts = {{
            {{{{137, 394, 178}, {138, 420, 204}, {139, 394, 230}, {140, 368, 204}, {}}}, 4, {}, false},
            {{{{146, 394, 165}, {147, 416, 187}, {148, 394, 209}, {149, 372, 187}, {}}}, 4, {}, false},
            {{{{142, 392, 140}, {143, 414, 162}, {144, 392, 184}, {145, 370, 162}, {141, 287, 112}}}, 5, {}, false},
            {{{{137, 395, 176}, {138, 421, 202}, {139, 395, 228}, {140, 369, 202}, {}}},
             4,
             {{{314, 250, 9, 2, 0x800000F0u}, {313, 249, 11, 4, 0x80000000u}}},
             true},
            {{{{137, 394, 175}, {138, 419, 201}, {139, 394, 227}, {140, 367, 201}, {}}},
             4,
             {{{313, 249, 9, 2, 0x800000F0u}, {312, 248, 11, 4, 0x80000000u}}},
             true},
        }};
        constexpr std::array<std::size_t, 5> kLayoutOfKind = {0, 3, 4, 1, 2};
        const Layout& l = kLayouts[kLayoutOfKind[kind]];
        const std::uint32_t colour = withAlpha(p.signedWord(cp::alpha), 0x808080u);
        if (l.withQuads)
            for (const Quad& q : l.quads) kit.drawQuad(kPictureSite, 0x1D6AD10, q.x, q.y, q.w, q.h, q.colour, kMask, 1);
        for (std::size_t i = 0; i < l.count; ++i)
            kit.drawSprite(kPictureSite, l.sprites[i].sprite, l.sprites[i].x, l.sprites[i].y, kMask, 1, colour);
        kit.recordGameCallWords(kPictureSite, kHeaderRoutine, {23, 0, 0, 0});
        kit.drawSprite(kPictureSite, 56, 166, 90, kMask, 1, colour);
    }
    kit.recordGameCallWords(kClosingSite, kPictureEndRoutine, {0x2C0000, 0x1680280, asInt(0x80798464u), 0xFFFFF});
}

// ---- the pages

struct ListPage {
    std::int32_t entries;
    std::uint32_t flag;
    std::int32_t firstPrompt;
    std::int32_t promptBase;
    bool movesFirst; // mode 0: the moves come before decide and cancel
};
constexpr ListPage kPresets{6, 0x1, 10, 11, true};
constexpr ListPage kCategories{3, 0x2, 21, 22, false};

void stepListCursor(Pages& p, const ListPage& d, bool forward) {
    const std::int32_t c = p.cursor();
    p.setCursor(forward ? (c >= d.entries - 1 ? 0 : c + 1) : (c <= 0 ? d.entries - 1 : c - 1));
    p.prompt(d.promptBase + p.cursor());
    p.cue(0);
    p.restart(forward ? 3 : 2);
    p.restart(7);
}

bool listMoves(Pages& p, const ListPage& d) {
    if ((p.pad.pressed & kRight) != 0) {
        stepListCursor(p, d, true);
        return true;
    }
    if ((p.pad.pressed & kLeft) != 0) {
        stepListCursor(p, d, false);
        return true;
    }
    return false;
}

std::uint32_t listPage(Pages& p, const ListPage& d, bool presets) {
    if (p.word(cp::pageFrames) == 0) {
        p.word(cp::listFlags) |= d.flag;
        p.setCursor(presets ? p.configWord(0) : p.configWord(2) / 8);
        p.prompt(d.firstPrompt);
        p.restart(5);
        p.restart(7);
        p.hint(1);
        return kSetUp;
    }
    if (p.state(5) == 2) p.prompt(d.promptBase + p.cursor());
    drawPageArrows(p, 0);
    if (d.movesFirst) listMoves(p, d);
    if (p.pad.decide != 0) {
        p.cue(2);
        if (presets)
            p.setConfigWord(0, p.cursor());
        else
            p.word(cp::category) = static_cast<std::uint32_t>(p.cursor());
        p.setCursor(-1);
        p.word(cp::listFlags) &= ~d.flag;
        return kNext;
    }
    if (p.pad.cancel != 0) {
        p.cue(1);
        p.setCursor(-1);
        p.word(cp::listFlags) &= ~d.flag;
        return kBack;
    }
    if (!d.movesFirst) listMoves(p, d);
    return 0;
}

std::uint32_t padKindPage(Pages& p) {
    MenuWork& work = *p.kit.work;
    if (p.word(cp::pageFrames) == 0) {
        if (work.word(10) == 0 && p.kit.fadeInStep(kFadeSite) == 1) {
            work.word(10) = 1;
            return kSetUp;
        }
        return 0;
    }
    switch (p.padKind()) {
        case 0:
            return kToPresets;
        case 1:
        case 2:
            return kToCategories;
        case 3:
            return kToPage10;
        case 4:
            return kToPage19;
        default:
            // A pad of a kind no page knows leaves as backing out does: the
            // fade out, back to the options list, nothing stored. Finishing
            // here would keep the screen and set the pages up again next frame.
            return kLeave;
    }
}

std::uint32_t applyKindPage(Pages& p) {
    p.copyFromPool(cp::working, p.live);
    const std::uint32_t kind = p.padKind();
    p.apply(asInt(kind), kind <= 12 ? p.liveWord(40 + 4 * kind) : 0);
    p.store();
    return kLeave;
}

std::uint32_t itemPage(Pages& p) {
    const std::int32_t category = p.signedWord(cp::category);
    const std::int32_t last = category == 2 ? 1 : 7;
    auto itemPrompt = [&] {
        constexpr std::array<std::int32_t, 3> kBases = {34, 26, 42};
        if (category >= 0 && category < 3) p.prompt(kBases[static_cast<std::size_t>(category)] + p.cursor());
    };
    if (p.word(cp::pageFrames) == 0) {
        p.setCursor(p.configWord(2) % 8);
        if (category == 2 && p.cursor() > 1) p.setCursor(0);
        p.word(cp::listFlags) |= 1;
        p.prompt(25);
        p.restart(5);
        p.restart(7);
        p.hint(1);
        return kSetUp;
    }
    if (p.state(5) == 2) itemPrompt();
    drawPageArrows(p, 0);
    const std::int32_t chosen = wrapAdd(p.cursor(), 8 * category);
    if (p.pad.decide != 0) {
        p.setConfigWord(2, chosen);
        p.setConfigWord(1, chosen);
        p.setConfigWord(0, category == 2 ? chosen % 8 + 4 : chosen % 8 % 6);
        p.setCursor(-1);
        p.word(cp::listFlags) &= ~1u;
        p.cue(2);
        return kNext;
    }
    if (p.pad.cancel != 0) {
        p.setConfigWord(2, chosen);
        p.setConfigWord(1, chosen);
        p.word(cp::listFlags) &= ~1u;
        p.setCursor(-1);
        p.cue(1);
        return kBack;
    }
    if ((p.pad.pressed & kRight) != 0) {
        p.setCursor(p.cursor() >= last ? 0 : p.cursor() + 1);
        itemPrompt();
        p.cue(0);
        p.restart(3);
        p.restart(7);
    } else if ((p.pad.pressed & kLeft) != 0) {
        p.setCursor(p.cursor() <= 0 ? last : p.cursor() - 1);
        itemPrompt();
        p.cue(0);
        p.restart(2);
        p.restart(7);
    }
    return 0;
}

void levelPrompt(Pages& p, const LevelPage& d) {
    const std::int32_t v = p.live[d.byte];
    p.prompt(v != 0 ? v + d.promptBase : d.zeroPrompt);
}

std::uint32_t confirmLevel(Pages& p, const LevelPage& d) {
    p.setPoolByte(4 * cp::working + d.byte, p.live[d.byte]);
    p.live[d.byte] = static_cast<std::uint8_t>(p.word(cp::keptValue));
    p.cue(2);
    return kNext;
}

std::uint32_t firstLevelPage(Pages& p) {
    const LevelPage& d = kFirstLevel;
    if (p.word(cp::pageFrames) == 0) {
        p.apply(2, p.configWord(2));
        p.apply(1, p.configWord(1));
        if (p.signedWord(cp::kind) == 1 || p.configWord(2) < 8 || p.configWord(2) > 15) return kNext;
        p.word(cp::firstLevelWord) = static_cast<std::uint32_t>(p.liveWord(48));
        p.word(cp::keptValue) = p.live[d.byte];
        p.prompt(48);
        p.restart(5);
        p.hint(3);
        return kSetUp;
    }
    if (p.state(5) == 2) levelPrompt(p, d);
    const std::int32_t pressure = static_cast<std::int8_t>(p.pad.pressure[2]);
    const std::int32_t q = pressure * 187 / 128;
    if (pressure >= 0) {
        p.kit.drawSpriteVariant(kBarSite, 177, 308, 109, q + 8, kBarColour);
        p.kit.drawSprite(kBarSite, 178, q + 316, 109, kMask, 1, kBarColour);
    } else {
        p.kit.drawSpriteVariant(kBarSite, 177, q + 308, 109, 8 - q, kBarColour);
        p.kit.drawSprite(kBarSite, 178, 316, 109, kMask, 1, kBarColour);
    }
    drawBarEnds(p);
    drawLevelMark(p, 250, 300, colourOf(p.kit, 251), p.live[d.byte]);
    drawLevelLabels(p, d);
    drawPageArrows(p, 1);
    const std::uint32_t pressed = p.pad.pressed;
    if ((pressed & kConfirm) != 0) return confirmLevel(p, d);
    if ((pressed & (kLevelUp | kLevelDown)) != 0) {
        const std::uint8_t v = p.live[d.byte];
        const bool up = (pressed & kLevelUp) != 0;
        p.live[d.byte] = up ? (v >= 3 ? 0 : v + 1) : (v == 0 || v > 3 ? 3 : v - 1);
        levelPrompt(p, d);
        p.cue(0);
        p.restart(up ? 3 : 2);
        p.restart(7);
    }
    return 0;
}

std::uint32_t laterLevelPage(Pages& p, const LevelPage& d, std::int32_t firstPrompt, std::size_t pressureByte) {
    if (p.word(cp::pageFrames) == 0) {
        const std::int32_t item = p.configWord(2) % 8;
        if (p.signedWord(cp::kind) == 1 || item == 6 || item == 7) return kNext;
        p.word(cp::keptValue) = p.live[d.byte];
        p.prompt(firstPrompt);
        p.restart(5);
        p.hint(4);
        return kSetUp;
    }
    if (p.state(5) == 2) levelPrompt(p, d);
    drawPressureBar(p, 2 * p.pad.pressure[pressureByte]);
    drawLevelMark(p, 250, 300, colourOf(p.kit, 251), p.live[d.byte]);
    drawLevelLabels(p, d);
    drawPageArrows(p, 1);
    const std::uint32_t pressed = p.pad.pressed;
    const bool right = (pressed & kRight) != 0;
    if (right || (pressed & kLeft) != 0) {
        const std::uint8_t v = p.live[d.byte];
        p.live[d.byte] = right ? (v >= 3 ? 0 : v + 1) : (v == 0 || v > 3 ? 3 : v - 1);
        levelPrompt(p, d);
        p.cue(0);
        p.restart(right ? 3 : 2);
    }
    if ((pressed & kConfirm) != 0) return confirmLevel(p, d);
    return 0;
}

constexpr std::size_t kSwitchByte = 64;

std::uint32_t switchPage(Pages& p) {
    kit::Kit& kit = p.kit;
    if (p.word(cp::pageFrames) == 0) {
        p.apply(2, p.signedWord(cp::firstLevelWord));
        p.apply(1, p.signedWord(cp::firstLevelWord));
        if (p.pad.presence == 2) return kNext;
        p.word(cp::keptValue) = static_cast<std::uint32_t>(p.liveWord(kSwitchByte));
        p.prompt(63);
        p.restart(5);
        p.hint(1);
        return kSetUp;
    }
    const std::int32_t s = p.liveWord(kSwitchByte);
    if (p.state(5) == 2) p.prompt(s + 64);
    p.state(4);
    const bool on = s != 0;
    kit.drawArrow(kSwitchSite, 314, 310, 24, 2, colourOf(kit, on ? 246 : 240));
    kit.drawArrow(kSwitchSite, 322, 310, 24, 3, colourOf(kit, on ? 240 : 246));
    kit.drawText(kSwitchSite, 0, 20, 187, kSwitchText, colourOf(kit, on ? 247 : 248));
    kit.drawText(kSwitchSite, 0, 500, 187, kSwitchText, colourOf(kit, on ? 248 : 247));
    const float size = kit.exeFloat(on ? 0x333A88 : 0x333A84);
    kit.drawLetters(kSwitchSite, 0x334988, on ? 0xB000 : 0xB500, 62.0f, 243.0f, size, 0);
    kit.drawLetters(kSwitchSite, 0x334990, on ? 0xB500 : 0xB000, 504.0f, 243.0f, size, 0);
    if (p.pad.decide != 0) {
        p.setConfigWord(6, s);
        p.setLiveWord(kSwitchByte, p.signedWord(cp::keptValue));
        p.cue(2);
        return kNext;
    }
    if (p.pad.cancel != 0) {
        p.cue(1);
        return kBack;
    }
    if ((p.pad.pressed & kRight) != 0 && s == 0) {
        p.setLiveWord(kSwitchByte, 1);
        p.prompt(65);
        p.cue(0);
        kit.animatorStop(kAnimatorSite, 4, p.animator(4));
    } else if ((p.pad.pressed & kLeft) != 0 && s == 1) {
        p.setLiveWord(kSwitchByte, 0);
        p.prompt(64);
        p.cue(0);
        p.restart(4);
    }
    return 0;
}

std::uint32_t applyPage(Pages& p) {
    p.copyFromPool(cp::working, p.live);
    p.apply(2, p.configWord(2));
    p.apply(1, p.configWord(1));
    p.apply(0, p.configWord(0));
    p.store();
    return kLeave;
}

std::uint32_t leavePage(Pages& p) {
    MenuWork& work = *p.kit.work;
    if (p.word(cp::pageFrames) == 0) {
        work.word(10) = 2;
        p.kit.fadeOutStep(kFadeSite);
        return kSetUp;
    }
    if (!p.kit.fadeOutStep(kFadeSite)) return 0;
    p.kit.setScreen(kScreenSite, 5, -1, 0);
    work.word(10) = 1;
    work.word(1) = 2;
    work.word(12) = p.word(cp::controller);
    return kFinished;
}

// The page's routine; false for a page that has none.
bool runPage(Pages& p, std::int32_t page, std::uint32_t& flags) {
    switch (page) {
        case 0:
            flags = padKindPage(p);
            return true;
        case 1:
            flags = listPage(p, kPresets, true);
            return true;
        case 2:
            flags = applyKindPage(p);
            return true;
        case 3:
            flags = listPage(p, kCategories, false);
            return true;
        case 4:
            flags = itemPage(p);
            return true;
        case 5:
            flags = firstLevelPage(p);
            return true;
        case 6:
            flags = laterLevelPage(p, kSecondLevel, 53, 0);
            return true;
        case 7:
            flags = laterLevelPage(p, kThirdLevel, 58, 1);
            return true;
        case 8:
            flags = switchPage(p);
            return true;
        case 9:
            flags = applyPage(p);
            return true;
        case kLeavePage:
            flags = leavePage(p);
            return true;
        default:
            return false;
    }
}

void goTo(Pages& p, std::int32_t page) {
    p.word(cp::page) = static_cast<std::uint32_t>(page);
    p.word(cp::pageFrames) = 0;
}

ControllerStepAnswer runControllerPage(Pages& p) {
    kit::Kit& kit = p.kit;
    const std::int32_t c = p.controller();
    drawOptionsHeader(kit, c, kStepHeaderSite);
    const std::int32_t page = p.signedWord(cp::page);
    if (kit.pads != nullptr) {
        p.pad = (*kit.pads)[static_cast<std::size_t>(c)];
        p.pad.cancel = static_cast<std::uint16_t>(p.pad.cancel | (*kit.pads)[0].cancel);
    }
    std::uint32_t flags = 0;
    if (page < 0 || page > kLeavePage || !runPage(p, page, flags)) return {true, page};
    drawLeaderLines(p);
    drawPadPicture(p);

    const flow::PadWords now = kit.pads != nullptr ? (*kit.pads)[static_cast<std::size_t>(c)] : flow::PadWords{};
    const std::int32_t kind = now.presence == -1 ? -1 : asInt(now.kind);
    const std::int32_t began = p.signedWord(cp::kind);
    if (kind != began && began != -1 && p.word(cp::padChanged) == 0) {
        p.copyFromPool(cp::kept, p.live);
        for (std::int32_t f = 0; f < 5; ++f)
            applyPadPreset(kit, kRestoreSite, c, f, p.liveWord(40 + 4 * static_cast<std::size_t>(f)));
        p.hint(0);
        p.word(cp::padChanged) = 1;
        goTo(p, kLeavePage);
        return {};
    }
    if ((flags & kSetUp) != 0) {
        p.word(cp::pageFrames) += 1;
    } else if ((flags & kNext) != 0) {
        goTo(p, page + 1);
    } else if ((flags & kBack) != 0) {
        goTo(p, page == 1 || page == 3 || page == 10 || page == 19 ? kLeavePage : page == 8 ? 4 : page - 1);
    } else if ((flags & kLeave) != 0) {
        goTo(p, kLeavePage);
    } else if ((flags & kToPresets) != 0) {
        goTo(p, 1);
    } else if ((flags & kToCategories) != 0) {
        goTo(p, 3);
    } else if ((flags & kToPage10) != 0) {
        goTo(p, 10);
    } else if ((flags & kToPage19) != 0) {
        goTo(p, 19);
    } else if ((flags & kFinished) != 0) {
        p.word(cp::active) = 2;
        kit.work->word(475) = 0;
    }
    return {};
}

void setUpControllerPages(Pages& p, std::int32_t c) {
    kit::Kit& kit = p.kit;
    p.word(cp::page) = 0;
    p.word(cp::pageFrames) = 0;
    p.word(cp::alpha) = 128;
    p.setCursor(-1);
    p.word(cp::category) = 0;
    p.word(cp::kind) = 0xFFFFFFFFu;
    p.word(cp::listFlags) = 0;
    p.word(cp::padChanged) = 0;
    p.word(cp::controller) = static_cast<std::uint32_t>(c);
    for (std::int32_t id = 2; id <= 7; ++id) {
        const bool grow = id == 7;
        const bool timer = id == 5;
        kit.animatorSetup(kAnimatorSite, id, p.animator(id),
                          grow    ? 0
                          : timer ? 120
                                  : 30,
                          0, timer ? 120 : 30, grow ? 1 : -1);
    }
    p.word(cp::frameWord) = 0x1E30800;
    p.copyToPool(cp::working, p.live);
    p.copyToPool(cp::kept, p.live);
    p.word(cp::padAddress) = 0x368380 + 144 * static_cast<std::uint32_t>(c);
    p.word(cp::kind) = kit.pads != nullptr ? (*kit.pads)[static_cast<std::size_t>(c)].kind : 0;
    kit.work->word(475) = static_cast<std::uint32_t>(c);
}

MenuResult controllerSetup(kit::Kit& kit, std::size_t row, std::int32_t controller) {
    drawOptionsHeader(kit, controller, kHeaderSite);
    const ControllerStepAnswer answer = controllerSetupStep(kit, row, controller);
    MenuResult result;
    if (answer.notPorted) {
        result.kind = 3;
        result.word(1) = 2;
        result.word(2) = static_cast<std::uint32_t>(6 + controller);
        result.word(3) = 0;
        result.word(4) = static_cast<std::uint32_t>(answer.page);
    }
    return result;
}

} // namespace
} // namespace controller_pages

void applyPadPreset(kit::Kit& kit, std::uint32_t site, std::int32_t controller, std::int32_t field,
                    std::int32_t value) {
    using namespace controller_pages;
    kit.recordGameCall(site, kPresetRoutine, std::array<std::int32_t, 3>{controller, field, value});
    if (field < 0 || field > 4) return;
    std::uint8_t* live = liveConfig(kit, controller);
    if (live == nullptr) return;
    const PresetField& f = kPresetFields[static_cast<std::size_t>(field)];
    const std::uint32_t rowIndex = static_cast<std::uint32_t>(value) < f.rows ? static_cast<std::uint32_t>(value) : 0;
    for (std::uint32_t i = 0; i < 8; ++i) {
        auto b = static_cast<std::uint8_t>(kit.exeByte(f.table + 8 * rowIndex + i));
        if (field == 1 && static_cast<std::uint8_t>(b - 24) < 12) b = static_cast<std::uint8_t>(b - 21);
        live[8 * static_cast<std::size_t>(field) + i] = b;
    }
}

ControllerStepAnswer controllerSetupStep(kit::Kit& kit, std::size_t row, std::int32_t controller) {
    using namespace controller_pages;
    Pages p{kit, row};
    p.live = liveConfig(kit, controller);
    if (p.live == nullptr) p.live = p.standIn.data();
    for (std::int32_t id = 2; id <= 7; ++id) {
        p.animator(id) = kit::Animator::at(&p.word(cp::animators + 6 * static_cast<std::size_t>(id - 2)));
        p.animator(id).advance();
    }
    ControllerStepAnswer answer;
    if (p.word(cp::active) == 0) {
        setUpControllerPages(p, controller);
        p.word(cp::active) = 1;
    } else {
        answer = runControllerPage(p);
        if (!answer.notPorted && p.word(cp::active) == 2) {
            p.word(cp::active) = 0;
            kit.selectHintStrip(kHintSite, 2);
            for (std::int32_t id = 2; id <= 7; ++id) kit.animatorRelease(kAnimatorSite, id, p.animator(id));
        }
    }
    for (std::int32_t id = 2; id <= 7; ++id)
        p.animator(id).storeAt(&p.word(cp::animators + 6 * static_cast<std::size_t>(id - 2)));
    return answer;
}

MenuResult controller1Setup(kit::Kit& kit, std::size_t row) { return controller_pages::controllerSetup(kit, row, 0); }
MenuResult controller2Setup(kit::Kit& kit, std::size_t row) { return controller_pages::controllerSetup(kit, row, 1); }

} // namespace varnel::ui::menu::screens
