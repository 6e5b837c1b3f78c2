#include "ui/menu/screens/results/results_steps.hpp"

#include "career/career_record.hpp"

namespace varnel::ui::menu::screens::results {

std::int32_t careerWordAt(const kit::Kit& kit, std::size_t byte) {
    const career::SaveImage image = kit.careerImage();
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) value |= static_cast<std::uint32_t>(image.at(byte + k)) << (8 * k);
    return static_cast<std::int32_t>(value);
}

namespace {

template <typename Change> void changeCareerImage(kit::Kit& kit, Change change) {
    career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
    if (record == nullptr) return;
    career::SaveImage image = career::encodeCareerRecord(*record);
    change(image);
    *record = career::decodeCareerRecord(image);
}

} // namespace

void setCareerWordAt(kit::Kit& kit, std::size_t byte, std::int32_t value) {
    changeCareerImage(kit, [&](career::SaveImage& image) {
        for (std::size_t k = 0; k < 4; ++k)
            image.at(byte + k) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * k));
    });
}

void setCareerByteAt(kit::Kit& kit, std::size_t byte, std::uint8_t value) {
    changeCareerImage(kit, [&](career::SaveImage& image) { image.at(byte) = value; });
}

} // namespace varnel::ui::menu::screens::results
