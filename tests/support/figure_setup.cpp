#include "support/figure_setup.hpp"

#include "assets/game/release_row.hpp"

namespace varnel::test::figure {

FigureSetUp syntheticFigureSetUp() {
    FigureSetUp s;
    s.a = {1.0f, 1.0f, 1.0f, 1.0f};
    s.b = {1.0f, 1.0f};
    s.scales = {1.0f, 1.0f};
    return s;
}

void addFigureSetUp(SyntheticDisc& disc, const FigureSetUp& setUp) {
    const auto& tables = disc.row().menuFigureTables;
    for (std::uint32_t k = 0; k < 4; ++k) disc.putFloat(tables[0] + 4 * k, setUp.a[k]);
    for (std::uint32_t k = 0; k < 2; ++k) disc.putFloat(tables[1] + 4 * k, setUp.b[k]);
    for (std::uint32_t k = 0; k < 2; ++k) disc.putFloat(tables[2] + 4 * k, setUp.scales[k]);
}

} // namespace varnel::test::figure
