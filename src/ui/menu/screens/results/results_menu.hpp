#pragma once
// The drawing every results screen shares: the four-line results menu with
// its cursor and highlight bar, the results title, the closing two-answer
// question, the black fade panel and the sliding result banner. Each records
// its own call sites, except the banner, whose ten sites the caller gives.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstdint>

namespace varnel::ui::menu::screens {

// Four lines: the selection value of each (-1 leaves the line out and never
// matches) and its text word.
struct ResultsMenuLines {
    std::array<std::int32_t, 4> ids{};
    std::array<std::uint32_t, 4> texts{};
};

// A banner: the address of its six floats in the executable and the two
// words its second command passes on.
struct ResultBanner {
    std::uint32_t base = 0;
    std::int32_t wordA = 0;
    std::int32_t wordB = 0;
};

// When a banner comes in: its start frame, the target of its slide and the
// offset of its scroll.
struct BannerTiming {
    std::int32_t start = 0;
    std::int32_t target = 0;
    std::int32_t offset = 0;
};

// The title entries of the results screens in the executable's title table.
namespace results_title {
inline constexpr std::int32_t kDuelFirst = 6;
inline constexpr std::int32_t kTimeAttackFirst = 11;
inline constexpr std::int32_t kFreeRun = 14;
inline constexpr std::int32_t kTrial99 = 15;
inline constexpr std::int32_t kEatIt = 16;
inline constexpr std::int32_t kTwoPlayers = 17;
} // namespace results_title

// The line whose id is the selection (work word 12); 3 when none is.
std::int32_t resultsMenuLine(const kit::Kit& kit, const ResultsMenuLines& lines);
void drawResultsMenu(kit::Kit& kit, const ResultsMenuLines& lines);
// `site` is the site of the title's rule.
void drawResultsTitle(kit::Kit& kit, std::int32_t entry, std::uint32_t site);
// `site` is the site of the question's last quad.
void drawRetryQuestion(kit::Kit& kit, std::uint32_t site);
// Nothing from t 90 on.
void drawFadePanel(kit::Kit& kit, std::uint32_t site, std::int32_t t);
void drawResultBanner(kit::Kit& kit, const ResultBanner& banner, const std::array<std::uint32_t, 10>& sites,
                      const BannerTiming& timing, std::int32_t t);
// The banner's sliding half alone: its two commands at that x and scroll.
void drawBannerSlide(kit::Kit& kit, const ResultBanner& banner, float x, float scroll, std::uint32_t siteA,
                     std::uint32_t siteB);
// The banner's scroll at t, brought back by its wrap step while above its
// limit (never when the step is 0 or below).
float bannerScroll(kit::Kit& kit, const ResultBanner& banner, std::int32_t t);

} // namespace varnel::ui::menu::screens
