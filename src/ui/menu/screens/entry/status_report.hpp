#pragma once
// The career's status report: after a new entry a short welcome card, else
// the report page (name, count, distance, colour bars), the career's pending
// events told one message per decide press, the career panel with its voice
// bank, and the way to the mode carousel.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

MenuResult statusReport(kit::Kit& kit, std::size_t row);
void drawWelcomeCard(kit::Kit& kit);
// States 0..9 over the row's first six pool words.
void statusReportStep(kit::Kit& kit, std::uint32_t* pool);
void reportMessageStep(kit::Kit& kit);
void drawReportPage(kit::Kit& kit);
void drawLoadingSpinner(kit::Kit& kit, std::uint32_t readSite, std::uint32_t drawSite);
// The car's first panel page is skipped (and so its first loading phase).
bool careerCarSkipsPage(std::int32_t car);

struct VoiceBankSites {
    std::uint32_t release = 0;
    std::uint32_t bank = 0;
    std::uint32_t rampA = 0; // 0: no ramp
    std::uint32_t rampB = 0;
    std::int32_t level = 0;
};
// One step of loading a voice bank: 1 on the frame the load completes.
std::int32_t loadVoiceBank(kit::Kit& kit, std::uint32_t& step, const VoiceBankSites& sites, std::int32_t bank);

} // namespace varnel::ui::menu::screens
