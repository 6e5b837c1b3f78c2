#pragma once
// Builders of the race's data files and executable tables: a ring course
// pack, car sheets, class tables, line-up and time limit entries,
// car body files, the race constants, the arctangent table, the class table
// list and the rank table. All values are our own invention.

#include "assets/course/course_pack.hpp"
#include "load/race_constants.hpp"
#include "sim/state/race_records.hpp"
#include "support/course_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace varnel::test::race {

using Bytes = std::vector<std::uint8_t>;

// ---- course --------------------------------------------------------------------

// A course pack of n nodes on a circle for a group: positive length words
// and lengths, positive base steps in both lane tables, cross points either
// side of each node, start lines at node 0 (forward) and n - 1 (reverse)
// with a 14-slot grid, class row r's words r * 4 + k. With `rightWall`,
// every node's cross point 5 is a wall edge. With `drivingLines`, every
// node has a driving line for the computer drivers in both directions (on
// the ring's middle, 7 units of room either side, as long as its segment,
// along it) and its segment record the same room and direction.
Bytes ringCoursePack(std::uint32_t nodes, std::uint32_t group, bool rightWall = false, bool drivingLines = false);
// Its eight sections before they are packed.
std::array<Bytes, 8> ringCourseSections(std::uint32_t nodes, std::uint32_t group, bool rightWall = false,
                                        bool drivingLines = false);
// The same pack as its reader makes it.
assets::CoursePack ringPack(std::uint32_t nodes, std::uint32_t group);

// ---- car sheets and tables -------------------------------------------------------

struct SpecShape {
    std::uint32_t drive = 1;   // head word 0: the driven wheels (1 rear, 2 front, 3 all)
    float weight = 1200.0f;    // head word 2
    float height = 0.25f;      // head word 3
    float spring = 2.0f;       // head word 4
    float damper = 0.5f;       // head word 5
    float speedKmh = 180.0f;   // speed block word 0
    std::uint32_t mark = 0;    // head word 6: 0 unconverted
    std::uint32_t gears = 6;   // engine word 29
    float engineBase = 120.0f; // engine word i (0 to 19) is engineBase + i
    std::int32_t model = 0;    // spec offset 244
    std::int32_t bodyVariant = 0;
    std::int32_t partSet = 0;
    std::int32_t colour = 0;
    std::int32_t number = 0;   // spec offset 260 (a class's weight offset as a float)
    float engineOffset = 0.0f; // spec offset 264
};

// 276 bytes: the engine's ratios, final drive, rpm range, scale, inertia,
// engine braking and shift marks, and the handling's base factor, rate
// time, yaw response time and side grip, of a car that drives; every other
// word not named by the shape is its offset | 0x5000000.
Bytes specBytes(const SpecShape& shape);
// A player's entry: 268 bytes, a word, then the car sheet's first 264 bytes.
Bytes playerSpecEntry(const SpecShape& shape);
// 4,144 bytes: the head word, then 15 class records of the models given
// (record k of model models[k % size], body variant and colour k % 3).
Bytes classTable(std::uint32_t head, std::span<const std::int32_t> models);
// 120 bytes: record k is (k + 1, 100 + k).
Bytes lineUpTable();
// `size` bytes, byte i = i & 0xFF.
Bytes timeLimits(std::size_t size);
// A body file: an 8-byte head with the measures' offset, padding to it, then
// the 28 measure words (car_builders' block unless given).
Bytes carBodyFile(std::uint32_t offset, std::span<const std::uint32_t> measures = {});

// ---- executable tables ------------------------------------------------------------

// The release's constants block.
load::ConstantsBlock constantsBlockOf(const assets::ReleaseRow& row);
// Constants whose word w is the float 1000 + w, but for the words the set-up
// relies on: the tick length 1/60 (295 and 688), the driver scale 65536
// (297), a node scale 1/16 and tolerance -1000 (682, 683), the lowering
// words and the difficulty levels.
sim::RaceConstants ringRaceConstants();
// Every word at its address; where two words share an address the later
// word's value stands.
void putRaceConstants(SyntheticDisc& disc, const sim::RaceConstants& words);
// atan(i / 16383) at the table's address.
void putArctangentTable(SyntheticDisc& disc);
// The 19 entries of the class table list.
void putClassTableList(SyntheticDisc& disc, const std::array<std::uint32_t, 19>& entries);
void putRankWord(SyntheticDisc& disc, std::uint32_t menuClass, std::uint32_t round, std::uint32_t word);

// The camera's 153 constants at their addresses: value i is 1 + i / 8.
void putCameraConstants(SyntheticDisc& disc);
// The race camera's chase, low and rear views (camera constants 23 to 66)
// over putCameraConstants' fillers: angle wraps at pi, the follow rate, the
// reach and heights, so that every view keeps its heading within a turn.
void putRaceCameraConstants(SyntheticDisc& disc);
// Demo camera: the free views' constants (camera constants 69 to 150 and
// 153) over putCameraConstants' fillers: the views' mode words 5 and 6,
// turn rates, angle wraps at pi, the orbit's radius and easing limits, and
// the scale 1 of the course place (cross points and positions both in
// sixteenths).
void putDemoCameraConstants(SyntheticDisc& disc);

// The synthetic race's executable tables: the constants of ringRaceConstants,
// the camera constants, the arctangent table, the rank table (class c, round
// r: 0x100 + 4c + r), the class table list (entry k: kClassTableBase + 6k)
// and the players' car sheets (class c, variant v: entry list[4 + c] + v,
// v 0 to 2).
inline constexpr std::uint32_t kClassTableBase = 70;
void putRaceTables(SyntheticDisc& disc);

// ---- light file ------------------------------------------------------------------

// A light file's first block: records (sixteen floats each) in both record
// tables, the two run tables and the five station tables, in that order.
struct LightFileParts {
    std::vector<std::array<float, 16>> directions;
    std::vector<std::array<float, 16>> seconds;
    Bytes runsA;
    Bytes runsB;
    std::array<Bytes, 5> stations;
};
// A bundle of one block (at offset 8) holding the parts; records counts the
// block's record count (the directions' count when zero).
Bytes lightFile(const LightFileParts& parts, std::uint32_t records = 0);
// A course of `nodes` nodes lit by two records: run tables of runs up to 200
// long alternating records 0 and 1, station bytes 0x21 repeated.
LightFileParts lightFileParts(std::uint32_t nodes);

// ---- fog and reflection modes -------------------------------------------------------

// Course key `key`'s fog case: the jump table's entry points at `code`,
// which holds the two words.
void putFogCase(SyntheticDisc& disc, std::uint32_t key, std::uint32_t code, std::uint32_t first, std::uint32_t second);
// Fog row `row`: its four words (1, 2, 3, 4 + row), its keyframe pointer at
// `keyframes` + one stride, the sentinel at `keyframes` with key `sentinel`,
// then one keyframe per key with floats of our own.
void putFogRow(SyntheticDisc& disc, std::uint32_t row, std::uint32_t keyframes, std::int32_t sentinel,
               std::span<const std::int32_t> keys);
struct ReflectionRowWords {
    float start;
    float end;
    std::uint32_t mode;
};
// Rows one after another from `address`.
void putReflectionRows(SyntheticDisc& disc, std::uint32_t address, std::span<const ReflectionRowWords> rows);
// The table of tables: one first-row address per group.
void putReflectionTables(SyntheticDisc& disc, std::span<const std::uint32_t> groupAddresses);

// ---- course view data -------------------------------------------------------------

// A course file of two blocks whose model has ceil(nodes / 20) sections of
// eight visibility lists, each naming both blocks, and one sky record; the
// night's colours with `night`; without `streetLamps` block 0 has no street
// lamps (a course with street lamps is lit as a night course, one without
// them gets the sun).
Bytes courseGeometry(std::uint32_t nodes, bool night = false, bool streetLamps = true);
// That file's model.
course::CourseModelSpec courseGeometryModel(std::uint32_t nodes, bool night = false, bool streetLamps = true);
// The light file of lightFileParts(nodes) at `entry`, every course key's
// table byte naming it, and a tint scale of our own.
void putLightFileOf(SyntheticDisc& disc, std::uint32_t entry, std::uint32_t nodes);

// Scenery events as the executable holds them: 30 bytes each, fourteen
// halfwords and the byte at 28 (here a halfword).
struct SceneryEventSpec {
    std::array<std::uint16_t, 14> words{};
    std::uint16_t flag = 0;
};
// An event of `type` lit on course sub 0 at `lightNode`, with the animation
// at `animation`.
SceneryEventSpec sceneryEvent(std::uint16_t type, std::int16_t animation, std::int16_t lightNode = 0);
// The event table of (group, reversed, demo): its count, then the events.
void putSceneryEvents(SyntheticDisc& disc, std::uint32_t group, bool reversed, bool demo,
                      std::span<const SceneryEventSpec> events);
// The motion's pi and 2 pi with every copy agreeing (and minus pi) and the
// floats A, B, C (0.5, 0.25, 8.0); the scenery float (3.5); beacon
// parameter i (i + 0.5) and beacon float k (100 + k); colour channels 255,
// 128, 64, 0; positional factor k (k / 4 + 1).
void putSceneryFloats(SyntheticDisc& disc);
// A scenery pack of `count` entries, the given ones filled and the others
// empty.
Bytes sceneryPackOf(std::uint32_t count, const std::vector<std::pair<std::uint32_t, Bytes>>& entries);
// The view's scenery pack of the synthetic race: slot 3's one-bone skeleton
// (entries 26, 27), part entry 16, and a two-frame animation at entries 40,
// 41; entry 0 the part set of 17 untextured parts the course view reads.
Bytes lampSceneryPack();

// The view data's tables of the executable: the draw scalars and the
// billboards' weight, one fog case for every course key (row 3, keyframes
// falling 90, 40, 0), eight reflection tables ending at 4000 with surface
// word 2 inside, the scenery floats, and `group`'s forward event table of
// one type-3 event (light node 5 on sub 0, animation entry 40) with its pack
// (lampSceneryPack) at the scenery packs' entry of the group.
void putViewTables(SyntheticDisc& disc, std::uint32_t group);

} // namespace varnel::test::race
