#pragma once
// mkdisc --career PRESET DISC OUTPUT.vcar [--slot N]: a career file whose
// record is the one a new career starts from on that disc (the game's
// new-record routine over the disc's executable), under a preset.
//   fresh   a named record at difficulty 1, in slot 0 (or slot N)
//   cars    the same with six race modes open, cars owned of every kind
//           (second versions too), three duel rivals met, four courses, ten
//           music tracks and the lap times of the best races
//   classes the same as cars with every grand-prix class open and the
//           class list's three entries
//   won     the fresh record with its last car just won (owned, and the
//           won flag set), so the status report shows it on the turntable

namespace mkdisc {

// The exit code; argv starts after "--career".
int writeCareerPreset(int argc, char** argv);

} // namespace mkdisc
