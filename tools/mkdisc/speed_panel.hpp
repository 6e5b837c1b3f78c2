#pragma once
// The race HUD's speed panel of every one-player HUD kind and of the
// two-player kind's panels: the panel files' texture (entries 704, 705 and
// 734 to 737) lettered, and each kind's eight sprites on it.

#include "lettering.hpp"

#include "support/synthetic_disc.hpp"

namespace varnel::mkdisc {

void addSpeedPanels(varnel::test::SyntheticDisc& disc, Face& face);

} // namespace varnel::mkdisc
