#pragma once
// The career's records report: up to ten pages of the career record read
// from its save image (the summary, the race history, the championship, the
// events, the course records, the best laps, one best time and a closing
// page), chosen on a wheel of page names, with an entry cursor on the pages
// that hold several races, courses or events. It only reads the career.

#include "career/career_record.hpp"
#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace varnel::ui::menu::screens {

// The pages shown, in the order of their ids, and each page's entry count
// (indexed by page id).
struct RecordsPages {
    std::array<std::int32_t, 10> ids{};
    std::int32_t count = 0;
    std::array<std::int32_t, 10> entries{};
};
RecordsPages recordsPageList(const career::SaveImage& image);
// The little-endian 32-bit value at the image's offset.
inline std::uint32_t recordsU32(const career::SaveImage& image, std::size_t offset) {
    return static_cast<std::uint32_t>(image[offset]) | static_cast<std::uint32_t>(image[offset + 1]) << 8 |
           static_cast<std::uint32_t>(image[offset + 2]) << 16 | static_cast<std::uint32_t>(image[offset + 3]) << 24;
}

MenuResult recordsReport(kit::Kit& kit, std::size_t row);

// ---- the frame and the pieces the pages share
void drawRecordsFrame(kit::Kit& kit, const RecordsPages& pages);
void drawRecordsTitle(kit::Kit& kit, std::int32_t layer, std::int32_t colourWord, const RecordsPages& pages, float x,
                      float y, std::int32_t flags);
// A negative course leaves the course picture out.
void drawRecordsBackdrop(kit::Kit& kit, std::int32_t course);
void fadeArrowWords(kit::Kit& kit);
void drawRecordsArrows(kit::Kit& kit);
void drawShadowText(kit::Kit& kit, std::int32_t font, std::int32_t x, std::int32_t y, std::uint32_t text,
                    std::int32_t colourWord);
std::uint32_t formatRecordTime(kit::Kit& kit, std::uint32_t site, std::int32_t milliseconds);
std::uint32_t className(kit::Kit& kit, std::int32_t cls);
// The name leading a course row: the string at the row itself.
std::uint32_t courseRowString(std::int32_t course);
std::uint32_t courseName(kit::Kit& kit, std::int32_t course);
std::uint32_t eventName(kit::Kit& kit, std::int32_t event);
// min(work word 7, work word 8): page contents fade back in after any move.
std::int32_t contentFadeTime(const kit::Kit& kit);
// The fade step 127 - ease(t, 18, 127).
std::int32_t contentFadeStep(kit::Kit& kit, std::int32_t t);
void fadeWordBy(kit::Kit& kit, std::uint32_t site, std::int32_t colourWord, std::int32_t t);
// Word i of the list saved into slot first + i, faded, and restored.
void saveWordList(kit::Kit& kit, std::int32_t first, std::span<const std::int32_t> words);
void fadeWordList(kit::Kit& kit, std::span<const std::int32_t> words, std::int32_t t);
void restoreWordList(kit::Kit& kit, std::int32_t first, std::span<const std::int32_t> words);

// ---- the pages
void drawRecordsSummary(kit::Kit& kit, const career::SaveImage& image);
void drawChampionshipResults(kit::Kit& kit, const career::SaveImage& image);
void drawClassRow(kit::Kit& kit, const career::SaveImage& image, std::int32_t y, std::int32_t cls,
                  std::size_t placingByte, std::size_t markByte);
void drawEventResults(kit::Kit& kit, const career::SaveImage& image);
void drawCourseRecords(kit::Kit& kit, const career::SaveImage& image, std::int32_t kind);
void drawRecordRow(kit::Kit& kit, const career::SaveImage& image, const std::array<std::int32_t, 3>& columns,
                   std::size_t base, std::int32_t i, float lengthFactor);
void drawBestLaps(kit::Kit& kit, const career::SaveImage& image);
void drawBestLapRow(kit::Kit& kit, const career::SaveImage& image, std::int32_t i);
void drawBestTimePage(kit::Kit& kit, const career::SaveImage& image);
void drawClosingPage(kit::Kit& kit);
// The distance's speed: distance x 681 / ms in the game's signed 32-bit
// arithmetic (the product wraps, the quotient truncates towards zero); 0 for
// a time of 0.
std::int32_t bestLapSpeed(std::uint32_t distance, std::uint32_t milliseconds);

// ---- the race history
// False, with nothing drawn, when the entry's race type is above 5.
bool drawRaceHistory(kit::Kit& kit, const career::SaveImage& image);
std::uint32_t placingText(kit::Kit& kit, std::int32_t placing);

} // namespace varnel::ui::menu::screens
