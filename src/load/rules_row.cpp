/*
 * Gathers the rules' data of a race from two sources: the course pack gives the direction's pairs
 * and the first player's class row, and the executable gives the class word. rulesRowData does the
 * work and calls readClassWord, which checks the start words itself before it reads.
 */
#include "load/rules_row.hpp"

#include "core/text.hpp"
#include "load/race_words_check.hpp"

#include <string>

namespace varnel::load {

using core::formatText;
using core::Outcome;

Outcome<sim::RulesRowData> failRulesRow(std::string_view text) {
    return Outcome<sim::RulesRowData>::failure(std::string(text));
}

Outcome<std::uint32_t> readClassWord(const assets::ExecutableImage& image, const host::RaceStart& words) {
    using Result = Outcome<std::uint32_t>;
    if (auto checked = checkRaceWords(words); !checked.ok) return Result::passOn(checked);
    assets::ExeCursor cursor(image);
    const std::uint32_t word =
        cursor.readUnsigned(kRankTable + 16 * words.selection.menuClass + 4 * words.selection.menuRound, 4);
    // The cursor reports a failed read through outcome(), so the word must not be used before this
    // test.
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    return word;
}

Outcome<sim::RulesRowData> rulesRowData(const assets::CoursePack& pack, const host::RaceStart& words,
                                        const assets::ExecutableImage& image) {
    sim::RulesRowData rules;
    const std::uint32_t d = words.selection.reverse ? 1 : 0;
    rules.pairs = pack.directionPairs[d];
    const auto c = static_cast<std::int32_t>(words.players[0].carClass);
    const auto h = static_cast<std::int32_t>(words.players[0].variant);
    // Classes below 6 have three rows each, picked by the choice: class 2 with choice 1 gives row
    // 7. From class 6 on there is one row per class and the choice is ignored: class 6 gives row
    // 24.
    const std::int64_t e = c >= 6 ? std::int64_t{c} + 18 : 3 * std::int64_t{c} + h;
    const auto row = classRowsOf(pack, d, static_cast<int>(e));
    if (!row.ok) {
        return failRulesRow(formatText("the first player's class %d and choice %d name the row %lld: ", c, h,
                                       static_cast<long long>(e)) +
                            row.error);
    }
    rules.classRow = row.value.words;
    auto classWord = readClassWord(image, words);
    if (!classWord.ok) return failRulesRow(classWord.error);
    rules.classWord = classWord.value;
    return rules;
}

} // namespace varnel::load
