#pragma once
// The flow screens' records from the screens' data the flow loads from the
// disc: the logo's points and constants, the title's sprites and delays,
// and the Now Loading wait's letters and keys.

#include "flow/loading_picture.hpp"
#include "flow/logo_sequence.hpp"
#include "flow/title_run.hpp"
#include "load/screens_assets.hpp"

#include <vector>

namespace varnel::host {

// Each point {kind, x, y, group}: the red flag is its kind, its letter band its group.
std::vector<LogoPointRow> logoPointRows(const load::LogoData& logo);
// The four constants in their order (pivot, expansion, lift start and scale)
// and the letters' row.
LogoConstants logoConstants(const load::LogoData& logo);
// Twelve texture words as four sprites of {word, corner A, corner B}, and the delays.
TitleData titleData(const load::TitleData& title);
// The ten letters, four keys and three steps of the loading screen.
LoadingData loadingData(const load::LoadingScreenData& screen);

} // namespace varnel::host
