// The factory's car customisation: the scene wait and the car's loading,
// the main menu and its sub-pages, the colour editing and the snapshot that
// lets the player throw every change away.
#include "ui/menu/screens/factory/factory.hpp"

#include "career/career_record.hpp"
#include "ui/menu/screens/garage/garage.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/vs_pool.hpp"

#include <algorithm>
#include <bit>

namespace varnel::ui::menu::screens {
namespace {

// The page's record at pool word 64, after the name and number records.
constexpr std::size_t kFcPageAt = 64;
// Five 32-bit fields take 20 bytes, the snapshot 76, the saved bytes 4 and the saved sets 36: 136
// bytes, or 34 words. The assertion stops the build if a changed field breaks that sum.
constexpr std::size_t kFcPageWords = 34;
static_assert(sizeof(CustomisePage) == 4 * kFcPageWords);
constexpr std::size_t kFcSnapshotFirst = 104; // save image bytes 104..179
// Twelve bytes to a scheme, three components for each of four parts, and four schemes to a colour
// mode.
constexpr std::uint32_t kSchemeTable = 0x3055F8;
constexpr std::uint32_t kPaletteTable = 0x30C0E0;
constexpr std::uint32_t kCarGate = 0x274240;
constexpr std::uint32_t kVariantRoutine = 0x22BE78;
constexpr std::array<std::uint32_t, 2> kLoadingText = {0x32EFD8, 0x3342F0};

constexpr std::uint32_t kCsFadeInSite = 0x2C5200;
constexpr std::uint32_t kCsFadeOutSite = 0x2C5204;
// The car's loading steps are asked where the host's car gate holds them
// until the 3D scene is ready (a scene gate site).
constexpr std::uint32_t kCsGateSite = 0x28F4A4;
constexpr std::uint32_t kCsHintSite = 0x2C520C;
constexpr std::uint32_t kCsCursorSite = 0x2C5210;
constexpr std::uint32_t kCsDecideSite = 0x2C5214;
constexpr std::uint32_t kCsCancelSite = 0x2C5218;
constexpr std::uint32_t kCsVariantSite = 0x2C521C;
constexpr std::uint32_t kCsCueSite = 0x2C5220;
constexpr std::uint32_t kCsPartListSite = 0x2C5224;
constexpr std::uint32_t kCsPaletteSite = 0x2C5228;
constexpr std::uint32_t kCsBusySite = 0x2C522C;

constexpr std::uint16_t kCsUp = 0x1000;
constexpr std::uint16_t kCsRight = 0x2000;
constexpr std::uint16_t kCsDown = 0x4000;
constexpr std::uint16_t kCsLeft = 0x8000;

static_assert(kFcPageAt + kFcPageWords <= MenuWork::kPoolWords);

// Gives a copy, not a view: what a step changes in the page is lost unless storeCustomisePage puts
// it back in the same row before the frame ends.
CustomisePage loadCustomisePage(const MenuWork& w, int row) {
    std::array<std::uint32_t, kFcPageWords> words{};
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = w.pool(row, kFcPageAt + i);
    return std::bit_cast<CustomisePage>(words);
}
void storeCustomisePage(MenuWork& w, int row, const CustomisePage& page) {
    const auto words = std::bit_cast<std::array<std::uint32_t, kFcPageWords>>(page);
    for (std::size_t i = 0; i < words.size(); ++i) w.pool(row, kFcPageAt + i) = words[i];
}

career::CareerRecord& careerOf(kit::Kit& kit) { return *kit.services->career; }
// The signed byte is read as unsigned before the remainder, so the index stays in 0..2 for every
// stored value: 4 gives 1, and -1 is read as 255 and gives 0.
std::size_t setInUse(const career::CareerRecord& record) { return static_cast<std::uint8_t>(record.colourSet) % 3u; }
// The page's saved copy of a set. The copy is kept by the set byte as it
// stands; a byte above 2 names the set it is read as, so the copy stays
// inside the page.
std::array<std::array<std::uint8_t, 3>, 4>& savedSetOf(CustomisePage& page, const career::CareerRecord& record) {
    return page.savedSets[setInUse(record)];
}

void customiseCue(kit::Kit& kit, std::int32_t cue) { kit.callGame(kCsCueSite, kCue, {cue, 0xFFFF, 3}); }
// Packs both variant choices into one number: miscB 2 with colour mode 1 gives 7.
void recordVariant(kit::Kit& kit) {
    const career::CareerRecord& r = careerOf(kit);
    kit.recordGameCall(kCsVariantSite, kVariantRoutine, std::array<std::int32_t, 1>{3 * r.miscB + r.colourMode});
}
// Word 12 is the cursor of the main menu and of the sub-pages alike. It goes back to 0 here, since
// a sub-page's value left in it would select a main-menu entry.
void backToMenu(kit::Kit& kit, CustomisePage& page) {
    kit.work->word(12) = 0;
    page.type = 0;
    kit.work->word(7) = 0;
}
bool decided(kit::Kit& kit) { return kit.decidePressed(kCsDecideSite, 0) != 0; }
bool cancelled(kit::Kit& kit) { return kit.cancelPressed(kCsCancelSite, 0) != 0; }
// Word 9 moves between 0 and 18, one a frame, and drawPartList takes it as its time: down while a
// part is chosen, up while its colour is edited. Leaving halfway turns the movement round from
// where it stands.
void countDown(MenuWork& w) {
    if (asInt(w.word(9)) > 0) w.word(9) -= 1;
}
void countUp(MenuWork& w) {
    if (asInt(w.word(9)) < 18) w.word(9) += 1;
}

// Word 12 holds selection 0..8. Entries 0 to 5 open page types 1 to 6, after loading word 12 with
// the position the page's cursor starts from and saving what a cancel there must restore. Entry 6
// reverts in place; 7 and 8 start the fade-out.
void mainMenuStep(kit::Kit& kit, CustomisePage& page) {
    MenuWork& w = *kit.work;
    career::CareerRecord& r = careerOf(kit);
    kit.selectHintStrip(kCsHintSite, 2);
    // Cancel leaves word 12 alone, and the end of the fade-out reads it: the changes are kept
    // unless the cursor stands on entry 7.
    if (w.word(10) == 1 && cancelled(kit)) w.word(10) = 3;
    w.word(15) = static_cast<std::uint32_t>(wrapAdd(wordOf(kit, 12), 30));
    if (w.word(10) != 1) return;
    if (kit.moveCursor(kCsCursorSite, 9, 0, 0, 0)) w.word(7) = 0;
    if (!decided(kit)) return;
    w.word(7) = 0;
    const std::int32_t selection = wordOf(kit, 12);
    page.type = wrapAdd(selection, 1);
    switch (selection) {
        case 0:
            w.word(12) = r.colourMode;
            page.savedVariant = r.colourMode;
            break;
        case 1:
            w.word(12) = 0;
            saveColourSet(kit, page);
            break;
        case 2:
            w.word(12) = static_cast<std::uint32_t>(r.colourSet);
            page.savedSet = static_cast<std::uint8_t>(r.colourSet);
            break;
        case 3:
            w.word(12) = r.miscC;
            page.savedScheme = r.miscC;
            saveColourSet(kit, page);
            break;
        case 4:
            // Word 27 is a position in the owned list. If it no longer names a car, the cursor
            // starts at 0 instead of past the end of the list.
            w.word(12) = ownedCarAt(kit, wordOf(kit, 27)).found ? w.word(27) : 0;
            break;
        case 5:
            w.word(12) = r.miscB;
            page.savedSecondVariant = r.miscB;
            break;
        case 6:
            revertCustomisation(kit, page);
            w.word(12) = 0;
            page.type = 0;
            break;
        case 7:
        case 8:
            w.word(10) = 3;
            page.type = 0;
            break;
        default:
            break;
    }
}

// Word 12 still holds the method chosen at level 0 (0 component by component, 1 palette), while
// page.part is moved straight from the pad.
void partChoiceStep(kit::Kit& kit, CustomisePage& page) {
    MenuWork& w = *kit.work;
    career::CareerRecord& r = careerOf(kit);
    kit.selectHintStrip(kCsHintSite, 2);
    countDown(w);
    w.word(15) = static_cast<std::uint32_t>(wrapAdd(page.part, 49));
    if (decided(kit)) {
        // Method 0 goes on to level 3 and method 1 to level 4; the editors come back with word 12
        // plus 1, that is to level 1 or 2.
        w.word(2) = static_cast<std::uint32_t>(wrapAdd(wordOf(kit, 12), 3));
        page.savedPart = page.part;
        page.column = 0;
        page.row = 0;
        const auto p = static_cast<std::size_t>(page.part) & 3u;
        // Saves just this part's colour, afresh for each edit, so cancelling the palette undoes
        // the last edit and leaves earlier ones on other parts.
        savedSetOf(page, r)[p] = r.colourSets[setInUse(r)][p];
    } else if (cancelled(kit)) {
        w.word(2) = 0;
        page.savedPart = page.part;
    }
    const std::uint16_t d = (*kit.pads)[0].repeat;
    if ((d & kCsDown) != 0) {
        page.part = page.part >= 3 ? 0 : page.part + 1;
        customiseCue(kit, 10);
    }
    if ((d & kCsUp) != 0) {
        page.part = page.part <= 0 ? 3 : page.part - 1;
        customiseCue(kit, 10);
    }
    drawPartList(kit, kCsPartListSite, page.part, wordOf(kit, 9));
    recordVariant(kit);
}

// Changes the colour directly in the career record. Decide and cancel both return to the part list
// with the edit kept, unlike paletteStep, which restores the part on cancel.
void fineAdjustStep(kit::Kit& kit, CustomisePage& page) {
    MenuWork& w = *kit.work;
    career::CareerRecord& r = careerOf(kit);
    const std::int32_t c = page.row;
    kit.selectHintStrip(kCsHintSite, 10);
    w.word(15) = static_cast<std::uint32_t>(wrapAdd(c, 57));
    countUp(w);
    if (decided(kit) || cancelled(kit)) {
        w.word(2) = static_cast<std::uint32_t>(wrapAdd(wordOf(kit, 12), 1));
        page.part = page.savedPart;
    }
    const flow::PadWords& pad = (*kit.pads)[0];
    const bool even = (w.word(5) & 1u) == 0;
    // A new press counts at once; a held button counts again on frames where word 5 is even.
    const auto held = [&](std::uint16_t bit) { return (pad.pressed & bit) != 0 || (even && (pad.now & bit) != 0); };
    std::array<std::uint8_t, 3>& colour = r.colourSets[setInUse(r)][static_cast<std::size_t>(page.part) & 3u];
    if (held(kCsLeft)) {
        if (c < 3) {
            auto& v = colour[static_cast<std::size_t>(c)];
            if (v != 20) v = static_cast<std::uint8_t>(v - 1);
        } else if (colour[0] > 20 && colour[1] > 20 && colour[2] > 20) {
            // All three move together or not at all, which keeps their differences: 21, 90, 150
            // becomes 20, 89, 149 and then goes no lower.
            for (auto& v : colour) v = static_cast<std::uint8_t>(v - 1);
        }
    }
    if (held(kCsRight)) {
        if (c < 3) {
            auto& v = colour[static_cast<std::size_t>(c)];
            if (v != 200) v = static_cast<std::uint8_t>(v + 1);
        } else if (colour[0] < 200 && colour[1] < 200 && colour[2] < 200) {
            for (auto& v : colour) v = static_cast<std::uint8_t>(v + 1);
        }
    }
    if ((pad.repeat & kCsUp) != 0) {
        page.row = c <= 0 ? 3 : c - 1;
        customiseCue(kit, 10);
    }
    if ((pad.repeat & kCsDown) != 0) {
        page.row = c >= 3 ? 0 : c + 1;
        customiseCue(kit, 10);
    }
    drawPartList(kit, kCsPartListSite, page.part, wordOf(kit, 9));
    drawAdjustPanel(kit, page.part, page.row);
}

// The cell under the cursor is written to the career every frame before the buttons are read, so
// the car previews it and decide has nothing left to store.
void paletteStep(kit::Kit& kit, CustomisePage& page) {
    MenuWork& w = *kit.work;
    career::CareerRecord& r = careerOf(kit);
    const auto p = static_cast<std::size_t>(page.part) & 3u;
    kit.selectHintStrip(kCsHintSite, 10);
    // Four rows of 12 bytes make a column: column 2, row 1 lies at 96 + 12 = 108.
    const auto cell = static_cast<std::uint32_t>(wrapAdd(wrapMul(48, page.column), wrapMul(12, page.row)));
    for (std::uint32_t k = 0; k < 3; ++k)
        r.colourSets[setInUse(r)][p][k] = static_cast<std::uint8_t>(kit.exeByte(kPaletteTable + cell + 4 * k));
    w.word(15) = 64;
    countUp(w);
    if (decided(kit)) {
        w.word(2) = static_cast<std::uint32_t>(wrapAdd(wordOf(kit, 12), 1));
        page.part = page.savedPart;
    } else if (cancelled(kit)) {
        w.word(2) = static_cast<std::uint32_t>(wrapAdd(wordOf(kit, 12), 1));
        page.part = page.savedPart;
        // Has to come after the palette write above, which would otherwise cover the restored
        // colour in this same frame. The copy was made by partChoiceStep.
        r.colourSets[setInUse(r)][p] = savedSetOf(page, r)[p];
    }
    recordVariant(kit);
    drawPartList(kit, kCsPartListSite, page.part, wordOf(kit, 9));
    drawPaletteGrid(kit, kCsPaletteSite, page.column, page.row);
    const std::uint16_t d = (*kit.pads)[0].repeat;
    const auto wrap4 = [](std::int32_t v) { return v < 0 ? 3 : (v > 3 ? 0 : v); };
    if ((d & kCsLeft) != 0) {
        page.column = wrap4(page.column - 1);
        customiseCue(kit, 10);
    }
    if ((d & kCsRight) != 0) {
        page.column = wrap4(page.column + 1);
        customiseCue(kit, 10);
    }
    if ((d & kCsUp) != 0) {
        page.row = wrap4(page.row - 1);
        customiseCue(kit, 10);
    }
    if ((d & kCsDown) != 0) {
        page.row = wrap4(page.row + 1);
        customiseCue(kit, 10);
    }
}

// Word 2 is the depth within this page: 0 the choice of method, 1 and 2 the part list for either
// method, 3 the component editor, 4 the palette.
void coloursStep(kit::Kit& kit, CustomisePage& page) {
    MenuWork& w = *kit.work;
    switch (w.word(2)) {
        case 0:
            kit.selectHintStrip(kCsHintSite, 2);
            page.part = 100;
            w.word(15) = static_cast<std::uint32_t>(wrapAdd(wordOf(kit, 12), 45));
            if (kit.moveCursor(kCsCursorSite, 2, 0, 0, 0)) w.word(7) = 0;
            if (decided(kit)) {
                w.word(2) = static_cast<std::uint32_t>(wrapAdd(wordOf(kit, 12), 1));
                page.part = page.savedPart;
            } else if (cancelled(kit)) {
                page.type = 0;
            }
            break;
        case 1:
        case 2:
            partChoiceStep(kit, page);
            break;
        case 3:
            fineAdjustStep(kit, page);
            break;
        case 4:
            paletteStep(kit, page);
            break;
        default:
            break;
    }
}

// Words 25 to 27 run the change of car: 25 is 1 while one loads, 26 is the loading step and 27 the
// position of the car in use. While word 25 is set neither cursor nor buttons are read, so word 12
// keeps naming the car being loaded.
void carChoiceStep(kit::Kit& kit, CustomisePage& page) {
    MenuWork& w = *kit.work;
    kit.selectHintStrip(kCsHintSite, 2);
    const OwnedCars owned = ownedCarList(kit);
    if (w.word(25) == 0 && kit.moveCursor(kCsCursorSite, owned.count, 0, 0, 0)) w.word(7) = 0;
    w.word(8) += 1;
    if (w.word(25) == 0) {
        if (decided(kit)) {
            if (w.word(12) != w.word(27)) {
                w.word(27) = w.word(12);
                w.word(25) = 1;
                w.word(24) = 0;
                w.word(26) = 0;
            }
        } else if (cancelled(kit)) {
            w.word(12) = 0;
            page.type = 0;
            w.word(7) = 0;
        }
    }
    if (w.word(25) == 1) {
        drawBusyMark(kit, kLoadingText[0], kLoadingText[1], kCsBusySite);
        const std::int32_t step = wordOf(kit, 26);
        const std::int32_t code = owned.codes[w.word(12) % 18];
        // Nine steps, asked as three groups of three: step 5 is sent as 1, 2, 5. The step moves on
        // when the gate answers 6; after any other answer the same question is put again next
        // frame.
        if (kit.queryGame(kCsGateSite, kCarGate, {code, step / 3, step % 3, step}) == wrapAdd(step, 1)) {
            w.word(26) = static_cast<std::uint32_t>(wrapAdd(step, 1));
            if (w.word(26) == 9) w.word(25) = 0;
        }
    }
}

} // namespace

// The signed test leaves out bytes from 0x80 up, which read as negative. Cars 2, 5, 8, 11, 14 and
// 17 are skipped, so at most 12 are listed. Without a career record the list is empty.
OwnedCars ownedCarList(const kit::Kit& kit) {
    OwnedCars owned;
    const career::CareerRecord* record = kit.services->career;
    if (record == nullptr) return owned;
    const kit::ext::ExtTables* ext = kit.services->tables != nullptr ? kit.services->tables->ext : nullptr;
    for (std::int32_t j = 0; j < 18; ++j) {
        if (static_cast<std::int8_t>(record->carState[static_cast<std::size_t>(j)]) <= 1 || j % 3 == 2) continue;
        const auto n = static_cast<std::size_t>(owned.count++);
        owned.cars[n] = j;
        owned.codes[n] = ext != nullptr ? ext->halfRows[static_cast<std::size_t>(j % 32)][0] : 0;
    }
    return owned;
}

// Turns a list position into a car number: with cars 0, 3 and 4 owned, position 1 is car 3. A
// position outside the list gives car 0 with found false, so found must be tested first.
OwnedCar ownedCarAt(const kit::Kit& kit, std::int32_t position) {
    const OwnedCars owned = ownedCarList(kit);
    if (position < 0 || position >= owned.count) return {};
    return {owned.cars[static_cast<std::size_t>(position)], true};
}

// Sent each frame before the pages run, so a change made in this frame reaches the car in the next
// one. With no car at word 27 nothing is sent.
void showChosenCar(kit::Kit& kit) {
    const OwnedCar chosen = ownedCarAt(kit, wordOf(kit, 27));
    if (!chosen.found) return;
    kit.commandFloats(0x904, 0, std::array<std::int32_t, 2>{chosen.car, careerOf(kit).colourMode});
    carColourCommand(kit, 0);
}

void takeCustomiseSnapshot(kit::Kit& kit, CustomisePage& page) {
    const career::SaveImage image = career::encodeCareerRecord(careerOf(kit));
    std::copy_n(image.begin() + kFcSnapshotFirst, page.snapshot.size(), page.snapshot.begin());
}

// Lays the 76 bytes over a fresh encoding of the present record, so what lies outside that range
// keeps its present value. The whole record is then replaced by the decoded image.
void revertCustomisation(kit::Kit& kit, const CustomisePage& page) {
    career::SaveImage image = career::encodeCareerRecord(careerOf(kit));
    std::copy(page.snapshot.begin(), page.snapshot.end(), image.begin() + kFcSnapshotFirst);
    careerOf(kit) = career::decodeCareerRecord(image);
}

void saveColourSet(kit::Kit& kit, CustomisePage& page) {
    const career::CareerRecord& r = careerOf(kit);
    savedSetOf(page, r) = r.colourSets[setInUse(r)];
}

// The page is drawn from the type it has before its step runs, so a page opened or closed in this
// frame appears in the next.
void customiseSubPage(kit::Kit& kit, CustomisePage& page) {
    MenuWork& w = *kit.work;
    career::CareerRecord& r = careerOf(kit);
    drawCustomisePage(kit, page.type);
    switch (page.type) {
        case 0:
            mainMenuStep(kit, page);
            break;
        case 1:
            kit.selectHintStrip(kCsHintSite, 2);
            w.word(15) = static_cast<std::uint32_t>(r.colourMode + 40);
            if (kit.moveCursor(kCsCursorSite, r.carWonKind + 1, 0, 0, 0)) {
                w.word(7) = 0;
                r.colourMode = static_cast<std::uint8_t>(w.word(12));
            }
            if (decided(kit)) {
                backToMenu(kit, page);
            } else if (cancelled(kit)) {
                r.colourMode = page.savedVariant;
                backToMenu(kit, page);
            }
            break;
        case 2:
            coloursStep(kit, page);
            break;
        case 3:
            kit.selectHintStrip(kCsHintSite, 2);
            w.word(15) = static_cast<std::uint32_t>(r.carWonKind + 67);
            // The cursor moves only with carWonKind 2; otherwise the page can just be looked at
            // and left.
            if (r.carWonKind == 2 && kit.moveCursor(kCsCursorSite, 3, 0, 0, 0)) {
                r.colourSet = static_cast<std::int8_t>(w.word(12));
                recordVariant(kit);
                w.word(7) = 0;
            }
            if (decided(kit)) {
                backToMenu(kit, page);
            } else if (cancelled(kit)) {
                w.word(12) = 0;
                r.colourSet = static_cast<std::int8_t>(page.savedSet);
                backToMenu(kit, page);
            }
            break;
        case 4: {
            kit.selectHintStrip(kCsHintSite, 2);
            w.word(15) = 73;
            if (kit.moveCursor(kCsCursorSite, 4, 0, 0, 0)) {
                w.word(7) = 0;
                r.miscC = static_cast<std::uint8_t>(w.word(12));
            }
            // Mode 1 with scheme 2 starts 48 + 24 = 72 bytes into the table. The 12 bytes go by
            // part, then component: byte 7 is component 1 of part 2. They are copied every frame,
            // so opening the page already replaces the colours, and cancel must restore them after
            // this copy.
            const std::uint32_t scheme = kSchemeTable + 48u * r.colourMode + 12u * r.miscC;
            for (std::uint32_t i = 0; i < 12; ++i)
                r.colourSets[setInUse(r)][i / 3][i % 3] = static_cast<std::uint8_t>(kit.exeByte(scheme + i));
            if (decided(kit)) {
                backToMenu(kit, page);
            } else if (cancelled(kit)) {
                r.miscC = page.savedScheme;
                r.colourSets[setInUse(r)] = savedSetOf(page, r);
                backToMenu(kit, page);
            }
            break;
        }
        case 5:
            carChoiceStep(kit, page);
            break;
        case 6:
            kit.selectHintStrip(kCsHintSite, 2);
            if (kit.moveCursor(kCsCursorSite, 3, 0, 0, 0)) w.word(7) = 0;
            // Follows the cursor every frame, so decide keeps what is already there and cancel
            // must put the saved value back after this line.
            r.miscB = static_cast<std::uint8_t>(w.word(12));
            w.word(15) = 22;
            if (decided(kit)) {
                page.type = 0;
                w.word(7) = 0;
                w.word(12) = 0;
            } else if (cancelled(kit)) {
                r.miscB = page.savedSecondVariant;
                backToMenu(kit, page);
            }
            break;
        default:
            break;
    }
}

// Word 10 is the phase: -2 loads the pictures, -1 the car in nine steps, 0 fades in, 1 takes input
// and 3 fades out.
MenuResult factoryCustomiseStep(kit::Kit& kit, std::size_t row) {
    MenuWork& w = *kit.work;
    const auto r = static_cast<int>(row);
    CustomisePage page = loadCustomisePage(w, r);
    const OwnedCar chosen = ownedCarAt(kit, wordOf(kit, 27));
    const kit::ext::ExtTables* ext = kit.services->tables != nullptr ? kit.services->tables->ext : nullptr;
    const std::int32_t code =
        chosen.found && ext != nullptr ? ext->halfRows[static_cast<std::size_t>(chosen.car % 32)][0] : 0;
    showChosenCar(kit);

    const auto phase = [&] { return asInt(w.word(10)); };
    if (phase() == -1) {
        drawBusyMark(kit, kLoadingText[0], kLoadingText[1], kCsBusySite);
        const std::int32_t step = wordOf(kit, 26);
        const std::int32_t answer = kit.queryGame(kCsGateSite, kCarGate, {code, step / 3, step % 3, step});
        if (answer == wrapAdd(step, 1)) {
            w.word(26) = static_cast<std::uint32_t>(answer);
            if (answer == 9) w.word(10) = 0;
        }
    }
    bool ready = false;
    if (phase() == -2) {
        drawBusyMark(kit, kLoadingText[0], kLoadingText[1], kCsBusySite);
        ready = loadCarViewPictures(kit, w.word(24)) == 1;
        if (ready) w.word(10) = static_cast<std::uint32_t>(-1);
    }
    if (!ready && phase() == 0) {
        const std::int32_t step = kit.fadeInStep(kCsFadeInSite);
        if (step == 1) {
            w.word(10) = 1;
        } else if (step == 2) {
            w.word(12) = 0;
            w.word(11) = 0;
            // Taken while input is still closed, so it holds the record as the visit found it;
            // entries 6 and 7 both go back to it.
            takeCustomiseSnapshot(kit, page);
        }
    }
    if (!ready && phase() == 3 && kit.fadeOutStep(kCsFadeOutSite)) {
        w.word(3) = 4;
        w.word(10) = 0;
        w.word(1) = 0;
        // Entry 7 throws the visit's changes away, and only now that the fade-out is over; entry 8
        // leaves them.
        if (w.word(12) == 7) {
            revertCustomisation(kit, page);
            w.word(12) = 0;
        }
        if (w.word(12) == 8) w.word(12) = 0;
    }
    drawCustomiseHeader(kit, code);
    if (phase() >= 0) customiseSubPage(kit, page);
    storeCustomisePage(w, r, page);
    return {};
}

} // namespace varnel::ui::menu::screens
