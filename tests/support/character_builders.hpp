#pragma once
// Builders of the skinned figure's sections and packs, all of our own making:
// "FY" part sets, "FZ" vertex-animation sets, hierarchies, rest offsets,
// rotation and translation tracks, camera sections, a whole character pack
// and figure pack, and the cinematic's entries written into a synthetic disc.

#include "support/hud_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::test::character {

using Bytes = std::vector<std::uint8_t>;
using Triple = std::array<std::int16_t, 3>;

// ---- "FY" part sets ------------------------------------------------------------

struct FyGroup {
    std::array<std::uint16_t, 4> bones{0xffff, 0xffff, 0xffff, 0xffff};
    std::vector<Triple> positions;
    std::vector<Triple> normals;                      // as stored, 4096 = 1
    std::vector<std::array<std::uint8_t, 4>> weights; // one per vertex
};

struct FyStrip {
    std::vector<std::array<std::uint16_t, 3>> refs; // position, normal, texture coordinate
    bool endsBatch = true;                          // bit 15 of the last head (strips of two or more)
};

struct FyPart {
    bool skinned = false;
    std::uint16_t word = 0;
    std::uint64_t tex0 = 0;
    std::vector<Triple> positions; // a rigid part's vertices
    std::vector<Triple> normals;
    std::vector<FyGroup> groups; // a skinned part's vertices
    std::vector<std::array<std::int32_t, 2>> texCoords;
    std::vector<FyStrip> strips;
};

// Header, part records, the skinned parts' group tables back to back, then
// each part's pools (positions, normals, weights, coordinates, strips). The
// batch count is the number of strips that end a batch.
Bytes fySection(const std::vector<FyPart>& parts, float scale = 1.0f, std::uint32_t setWord = 0);
inline constexpr std::size_t kFyRecord = 16; // offset of part record 0; 48 bytes each
// A rigid triangle: three vertices with normal (4096, 0, 0), one strip.
FyPart rigidTriangle(std::int16_t at = 0);
// A skinned triangle: one group on the bones, weights summing to 255.
FyPart skinnedTriangle(std::array<std::uint16_t, 4> bones);

// ---- "FZ" vertex-animation sets ------------------------------------------------

struct FzEntry {
    std::uint16_t part = 0;
    std::uint16_t stride = 32;
    std::uint16_t vertexCount = 3;
    std::vector<std::uint16_t> keys;
    std::vector<Triple> positions; // frames × vertexCount, frame 0 first
    std::vector<Triple> normals;
};

// Header, entry records, then each entry's key table and its frame blocks
// (positions and normals, stride apart).
Bytes fzSection(const std::vector<FzEntry>& entries, float scale = 1.0f, std::uint16_t word12 = 0,
                std::uint16_t word14 = 0);
// An entry for a part of three vertices, with the keys given (one frame without keys).
FzEntry fzEntry(std::uint16_t part, std::vector<std::uint16_t> keys);

// ---- skeletons, tracks and cameras ------------------------------------------------

Bytes hierarchySection(const std::vector<std::int16_t>& parents, const std::vector<std::uint16_t>& flags);
// Bone i's parent is i - 1 (bone 0 a root); the first `flagged` bones carry track flags.
Bytes chainHierarchy(std::uint32_t bones, std::uint32_t flagged);
Bytes restOffsetSection(const std::vector<std::array<float, 4>>& offsets);
Bytes restOffsets(std::uint32_t bones);
// Angles (bone, frame) = (bone * 7 + frame * 1000 + k) for k = 0, 1, 2; padded to 16.
Bytes rotationTrack(std::uint32_t bones, std::uint32_t frames);
// Offset (entry, frame) = (entry, frame, -1, 1).
Bytes translationTrack(std::uint32_t entries, std::uint32_t frames);
// A camera section: header 4, rows, 15; each row's sixteen words.
Bytes cameraSection(const std::vector<std::array<float, 16>>& rows);
std::array<float, 16> cameraRow(float k);
// A figure camera row: from (10 + 5k, 15, -80) along +z with the roll point
// below the eye (up is +y), focal length 300.
std::array<float, 16> figureCameraRow(float k);

// ---- the cinematic's pictures ---------------------------------------------------------

// Card c's two 32 × 32 8-bit textures (k 0 and 1) in its chain.
hud::IndexedTexture cardTexture(std::uint32_t card, std::uint32_t k);
// The flare's two 64 × 64 8-bit textures, at the blocks of the two TEX0 values
// the flare always adds.
hud::IndexedTexture flareTexture(std::uint32_t k);
// Sections 140 to 147: the flare's chain, the rings' (16 × 16 32-bit texels at
// block 0x1a80), cards 0 to 4 as Huffman-LZ packed chains, the banner's chain
// (one 16 × 16 8-bit picture).
std::vector<Bytes> pictureSections();

// ---- the character's textures --------------------------------------------------------

// One picture a texture section sends: 8-bit texels of width x height at (x, y)
// of the block (buffer width 64 x bufferWidth texels), then its 256 colours at
// paletteBlock.
// Texel (j, i) of the picture is (j * 5 + i * 11 + seed) & 255; colour k is
// made of k and the seed, with full alpha but for colour 1's 0x40.
struct SectionPicture {
    std::uint32_t block = 0x1a80;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 64;
    std::uint32_t height = 64;
    std::uint32_t paletteBlock = 0;
    std::uint32_t seed = 0;
    std::uint32_t bufferWidth = 8;

    std::uint8_t index(std::uint32_t j, std::uint32_t i) const;
    std::uint32_t colour(std::uint32_t k) const;
    Bytes upload() const;
};

// A texture section: a chain that sends the pictures in order.
Bytes textureSection(const std::vector<SectionPicture>& pictures);
// The well-formed pack's pictures of section 2 or 3: in each, pictures at the
// buffer's corner for the body's palettes (section 2: 64 x 64 for 0x2000 and,
// at x 64, for 0x2004; section 3: 128 x 64 for 0x2008), and the pictures of
// the layers' records (inside the buffer those of 0x2304 at (0, 512) and
// 0x2184 at (128, 0), both in section 3; the others at blocks of their own).
std::vector<SectionPicture> textureSectionPictures(std::uint32_t section);
inline constexpr std::uint32_t kBodyPaletteBlocks[3] = {0x2000, 0x2004, 0x2008};
// Body part p's TEX0 in the well-formed pack: the 512-texel buffer, palette
// p % 3 (64 x 64 for the first two, 128 x 64 for the third), TCC p % 2 and TFX p % 4.
std::uint64_t characterPartTex0(std::uint32_t part);
// The 44 part modes (p % 5) at the row's address.
void addCharacterPartModes(SyntheticDisc& disc);

// ---- packs ------------------------------------------------------------------------

// The 148 sections of a well-formed character pack: a 44-part body textured
// as characterPartTex0 says, a one-part shadow, the two texture sections, 32 "FZ" sets, the two skeletons with their 19
// and 14 track pairs of `frames` frames, and 32 camera sections of two rows.
std::vector<Bytes> characterPackSections(std::uint32_t frames = 2);
// The 16 sections of a well-formed figure pack, each of its five sets of
// `frames` poses, or set k of frames[k] poses.
std::vector<Bytes> figurePackSections(std::uint32_t frames = 2);
std::vector<Bytes> figurePackSections(const std::array<std::uint32_t, 5>& frames);
// The synthetic disc's figure pack: its five sets' pose counts are the main
// menu's slideshow durations, each picture shown 100 to 300 frames.
inline constexpr std::array<std::uint32_t, 5> kMenuFigurePoseCounts = {100, 150, 200, 250, 300};
Bytes characterPack();
Bytes figurePack();
// The 23 sections of a city pack: a track of `nodes` nodes, ten course models
// (model i of i + 1 blocks) and ten sky-record lists (list i of i % 3 records),
// sections 1 and 2 small filler.
std::vector<Bytes> cityPackSections(std::uint32_t nodes = 4);
// The disc's city: the race's ring road of kCityNodes nodes as its track,
// the ring road's night course model (the road, ground, building, trees
// and lamps) as each of the ten sections with its night sky band, and the
// course's texture chain as section 2.
inline constexpr std::uint32_t kCityNodes = 160;
std::vector<Bytes> discCityPackSections();
Bytes cityPack();

// A skinned tube of `rings` rings of `segments` vertices along y (radius 6,
// 4 units between rings) on bones a and b, b's weight growing along it from
// 0 to 255; one strip a pair of rings, every other strip ending a batch;
// normals outward, integers over 4,096; texture coordinates round it.
FyPart tubePart(std::uint16_t a, std::uint16_t b, std::uint32_t rings, std::uint32_t segments);
// An entry of two frames for a tube part: the rest ring, then each ring
// widened by a quarter.
FzEntry tubeEntry(std::uint16_t part, std::uint32_t rings, std::uint32_t segments, std::vector<std::uint16_t> keys);
// The well-formed pack with a body of 44 tubes (part p on bones p and p + 1)
// and vertex-animation sets of their size: a character of some thousands of
// vertices for pictures and benchmarks.
std::vector<Bytes> tubeCharacterPackSections(std::uint32_t rings = 8, std::uint32_t segments = 12);

// The cinematic's executable tables at the row's addresses: a script (3 0x800B,
// 4 1, 5, 4 6, 5, 4 13, 5, 4 2, 5, 6: about twenty seconds of shots 1, 6,
// 13 and 2) and, in each view, every 3D shot's records (the shot's
// depth record: rectangle s, 1, 2, 3 and round trips s % 17; its grade: s and
// 0.5 to 2.5), the records shared by the four views; and every staged shot's
// records at its staging row's addresses: hide tables whose word k is 1 when
// k is a multiple of 5, light words s + k / 4, phase limits 10, 20, -1 and
// sections 0 to 7, placement floats s, -s and 0.5; the projection (entry e of
// the six words 1 + e, colour 10, 20, 30, extra k / 2, halfwords k, tail
// 100 + k, flare TEX0 (k << 32) | 0x1000 + k, particle words k / 10) and the
// card tables (header float k / 4, words 10 i + k of record i, whose TEX0 is
// card c's texture i % 2), the flare's twelve TEX0 values alternating between
// its two textures.
void addSyntheticCinematicTables(SyntheticDisc& disc);
// Where the shared depth and grade records lie (44 bytes a 3D shot, in shot order).
inline constexpr std::uint32_t kSyntheticShotRecords = 0x2F9760;
// The character pack of the disc: the pack of 44 tubes whose camera sections
// 108 and 118 (shots 1 and 13) go round the city's middle in 240 and 420
// rows, and 109 (shot 2) round the character that shot poses, in 420 rows.
Bytes cinematicCharacterPack();
// Its sections, for a builder that replaces some.
std::vector<Bytes> cinematicCharacterPackSections();
// The cinematic's entries (the city pack, the character pack and the figure
// pack), its tables and the character's part modes.
void addSyntheticCinematic(SyntheticDisc& disc);

} // namespace varnel::test::character
