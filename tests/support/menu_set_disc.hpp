#pragma once
// The files a menus' car set reads, for the tests that build sets over a
// synthetic disc of their own: the scene's executable words and the
// platform, the cars (car 4 is model 2), the course packs of groups 2 and
// 0, the three reflection maps and the sweep, and the turntable's shot
// lists 2 (one shot of 30 frames) and 3 (shots of 20 and 40 frames, the
// second starting 7 frames in) with engine 1. All of our own invention.

#include "support/synthetic_disc.hpp"

namespace varnel::test::menu {

void addSyntheticCarSetFiles(SyntheticDisc& disc);

} // namespace varnel::test::menu
