#pragma once
// The city, its cars, their light and the character on one synthetic disc.

#include "support/synthetic_disc.hpp"

namespace varnel::host {

test::SyntheticDisc cityDisc();

} // namespace varnel::host
