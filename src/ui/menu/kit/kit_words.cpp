// The primitives over the work image: colour words and their save slots and
// fades, the screen change, the two full-screen fades, the menus' random
// numbers, and the windows onto the game's memory and the career's image.

#include "core/contract.hpp"
#include "ui/menu/kit/kit.hpp"

#include <algorithm>

namespace varnel::ui::menu::kit {

namespace {

// Both ends are game addresses, the end exclusive: 0x108 bytes make 66 words, which fill work
// words 72 to 137.
constexpr std::uint32_t kWindowStart = 0x1E2D100;
constexpr std::uint32_t kWindowEnd = 0x1E2D208;
// This address lies inside the window above, so it has two sources here: readWordAt takes it from
// the work image, careerByte from the encoded career record.
constexpr std::uint32_t kCareerImageAt = 0x1E2D160;
constexpr std::size_t kWindowWord = 72;
constexpr std::size_t kSaveSlots = 394;
constexpr std::int32_t kSlotCount = 11;
constexpr std::size_t kFadeIn = 469;
constexpr std::size_t kFadeOut = 470;
constexpr std::int32_t kBlackPicture = 0x1D6ABF0;
constexpr std::array<std::int32_t, 8> kFadeOpens = {1, 6, 64, 1, 0, 0, 1, 2};

std::size_t windowWord(std::uint32_t address) {
    if (address < kWindowStart || address >= kWindowEnd)
        core::contractViolated("the menus' memory window holds only 0x1E2D100..0x1E2D207");
    // The division drops the low two address bits, so the four bytes of a word share one index:
    // 0x1E2D188 is 136 bytes in, 136 / 4 = 34, hence work word 106.
    return kWindowWord + (address - kWindowStart) / 4;
}

// The fades' full-screen quad of black with the counter's alpha.
void recordFadeQuad(Kit& kit, std::uint32_t site, std::uint32_t counter) {
    CallRecord* quad =
        kit.recordCall(kinds::drawQuad, site, {kBlackPicture, static_cast<std::int32_t>(counter << 24), 0xFFFFFF, 1});
    quad->args[16] = 0;
    quad->args[17] = 0;
    quad->args[18] = 640;
    quad->args[19] = 448;
}

} // namespace

std::uint32_t* Kit::colourWord(std::int32_t w) {
    // The save slots in words 394 to 404 split the colour words into two runs, hence two bases:
    // colour 255 is word 393, colour 256 is word 405. Other numbers give null, which callers must
    // test.
    if (w >= 0 && w < 256) return &work->word(138 + static_cast<std::size_t>(w));
    if (w >= 256 && w < 320) return &work->word(149 + static_cast<std::size_t>(w));
    return nullptr;
}

std::uint32_t Kit::readWord(std::uint32_t site, std::int32_t w) {
    recordCall(kinds::readWord, site, {w});
    const std::uint32_t* word = colourWord(w);
    return word != nullptr ? *word : 0;
}

void Kit::fadeWord(std::uint32_t site, std::int32_t w, std::int32_t step) {
    CallRecord* record = recordCall(kinds::fadeWord, site, {w, step});
    std::uint32_t* word = colourWord(w);
    if (word == nullptr) return;
    if (step != 0) {
        const auto alpha = static_cast<std::int32_t>(*word >> 24);
        // The game's subtraction wraps; only a step of -2^31 sees it.
        const auto lowered =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(alpha) - static_cast<std::uint32_t>(step));
        // A positive step lowers the alpha and a negative one raises it, within 0..255: from 100,
        // a step of 30 gives 70, 120 gives 0 and -200 gives 255.
        const std::int32_t next = alpha < step ? 0 : std::min(lowered, 255);
        *word = (*word & 0xFFFFFFu) | static_cast<std::uint32_t>(next) << 24;
    }
    // This runs for a step of 0 too, so the record of an upper word carries its colour as it
    // stands after the call.
    if (w >= 256) {
        record->args[16] = static_cast<std::int32_t>(*word);
        record->args[17] = 1;
    }
}

void Kit::saveWord(std::uint32_t site, std::int32_t slot, std::int32_t w) {
    recordCall(kinds::saveWord, site, {slot, w});
    if (slot < 0 || slot >= kSlotCount) return;
    const std::uint32_t* word = colourWord(w);
    work->word(kSaveSlots + static_cast<std::size_t>(slot)) = word != nullptr ? *word : 0;
}

void Kit::restoreWord(std::uint32_t site, std::int32_t slot, std::int32_t w) {
    recordCall(kinds::restoreWord, site, {slot, w});
    std::uint32_t* word = colourWord(w);
    if (slot < 0 || slot >= kSlotCount || word == nullptr) return;
    *word = work->word(kSaveSlots + static_cast<std::size_t>(slot));
}

void Kit::setScreen(std::uint32_t site, std::int32_t screen, std::int32_t group, std::int32_t reset) {
    recordCall(kinds::setScreen, site, {screen, group, reset});
    work->word(4) = static_cast<std::uint32_t>(screen);
    if (group != -1) work->word(0) = static_cast<std::uint32_t>(group);
    // Even a reset keeps the frame counter in word 5 and the previous selections in words 13 and
    // 14.
    if (reset != 1) return;
    for (const std::size_t index : {1, 2, 7, 8, 9, 10, 11, 12, 18, 19}) work->word(index) = 0;
}

std::int32_t Kit::fadeInStep(std::uint32_t site) {
    recordCall(kinds::fadeInStep, site, {});
    std::uint32_t& counter = work->word(kFadeIn);
    // From 128 a fade takes 32 calls: the first leaves 124 and answers 2, the last leaves 0 and
    // answers 1, those between answer 0. The counter is rearmed only after the last quad is
    // recorded.
    counter -= 4;
    recordMarker(0x259F28, kFadeOpens);
    recordFadeQuad(*this, 0x259F64, counter);
    recordMarker(0x259F88, {});
    if (counter == 0) {
        counter = 128;
        return 1;
    }
    return counter == 124 ? 2 : 0;
}

bool Kit::fadeOutStep(std::uint32_t site) {
    recordCall(kinds::fadeOutStep, site, {});
    std::uint32_t& counter = work->word(kFadeOut);
    counter += 4;
    recordMarker(0x259E68, kFadeOpens);
    recordFadeQuad(*this, 0x259EA4, counter);
    recordMarker(0x259EC8, {});
    // Met on the 32nd call from 0, once the quad of alpha 128 is recorded. Being an equality, it
    // relies on a count that moves in fours from 0.
    if (counter != 128) return false;
    counter = 0;
    return true;
}

std::uint32_t Kit::nextRandom() {
    std::uint32_t& seed = work->word(65);
    seed = seed * 1103515245u + 12345u;
    // The multiplication wraps modulo 2^32 and the upper half is handed out, 0..65535, as the low
    // bits of such a generator repeat after short periods.
    return seed >> 16;
}

std::uint32_t Kit::readWordAt(std::uint32_t address) { return work->word(windowWord(address)); }

std::uint32_t Kit::readHalfAt(std::uint32_t address) {
    const std::uint32_t word = readWordAt(address);
    return (address & 2) != 0 ? word >> 16 : word & 0xFFFFu;
}

void Kit::writeHalfAt(std::uint32_t address, std::uint32_t value) {
    std::uint32_t& word = work->word(windowWord(address));
    if ((address & 2) != 0) {
        word = (word & 0xFFFFu) | (value & 0xFFFFu) << 16;
    } else {
        word = (word & 0xFFFF0000u) | (value & 0xFFFFu);
    }
}

career::SaveImage Kit::careerImage() const {
    if (services == nullptr || services->career == nullptr) return career::SaveImage{};
    // The whole record is encoded at each call, even for one careerByte; to read many bytes, take
    // the image once and use careerImageByte.
    return career::encodeCareerRecord(*services->career);
}

std::uint8_t Kit::careerByte(std::uint32_t address) const { return careerImageByte(careerImage(), address); }

std::uint8_t careerImageByte(const career::SaveImage& image, std::uint32_t address) {
    // An address below the start wraps to a huge offset, so the one comparison turns away both
    // sides with 0.
    const std::uint32_t offset = address - kCareerImageAt;
    return offset < image.size() ? image[offset] : std::uint8_t{0};
}

} // namespace varnel::ui::menu::kit
