// The character's packed skin data from the synthetic disc's character pack,
// its refusals and hash, and the skin pass on the CPU device skinning the
// disc's character from that data: its rows equal the processor's skinning
// of the pack's own records bit for bit.
#include "ui/character_skin_data.hpp"

#include "core/hash.hpp"

#include "render/scene/character_geometry.hpp"
#include "support/cpu_device.hpp"
#include "support/scene_characters.hpp"
#include "ui/character/character_skinning.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace varnel::render {
namespace {

namespace sb = test::scene;

SceneCharacterGeometry discGeometry() {
    const sb::DiscCharacter& disc = sb::discCharacter();
    auto mesh = buildCharacterGeometry(*disc.pack, *disc.data);
    EXPECT_TRUE(mesh.ok) << mesh.error;
    return mesh.value.geometry;
}

TEST(CharacterSkinData, TheDiscCharacterPacked) {
    const sb::DiscCharacter& disc = sb::discCharacter();
    ASSERT_NE(disc.pack, nullptr);
    const assets::CharacterPack& pack = *disc.pack;
    const SceneCharacterGeometry geometry = discGeometry();
    auto built = ui::buildCharacterSkinData(pack, geometry);
    ASSERT_TRUE(built.ok) << built.error;
    const CharacterSkinData& d = built.value;
    // Parts one after another, the shadow last, then the animations' frames.
    std::uint32_t positions = 0, weights = 0, runs = 0;
    for (std::uint32_t p = 0; p < kSkinPartCount; ++p) {
        const assets::SkinnedPart& part = p < 44 ? pack.bodyParts[p] : pack.shadowParts[0];
        const SkinPartRecord& row = d.parts[p];
        EXPECT_EQ(row.vertexCount, part.positions.size()) << p;
        EXPECT_EQ(row.restBase, positions) << p;
        EXPECT_EQ(row.slotBase, p < 44 ? geometry.parts[p].firstSlot : geometry.shadow.firstSlot) << p;
        EXPECT_EQ(row.weightBase, weights) << p;
        EXPECT_EQ(row.weightCount, part.weights.size()) << p;
        EXPECT_EQ(row.runBase, runs) << p;
        // One span a skin group, or one rigid span by bone 3 (the shadow's: 0).
        EXPECT_EQ(row.runCount, part.skinGroups.empty() ? 1u : part.skinGroups.size()) << p;
        if (part.skinGroups.empty()) {
            EXPECT_EQ(d.runs[row.runBase].skinned, 0u) << p;
            EXPECT_EQ(d.runs[row.runBase].bones[0], p < 44 ? 3u : 0u) << p;
        }
        positions += row.vertexCount;
        weights += row.weightCount;
        runs += row.runCount;
    }
    EXPECT_EQ(d.weights[d.parts[1].weightBase] & 0xFFu, pack.bodyParts[1].weights[0][0]);
    ASSERT_EQ(d.animationSets.size(), pack.vertexAnimations.size());
    for (std::size_t k = 0; k < d.animationSets.size(); ++k) {
        const assets::VertexAnimationEntry& e = pack.vertexAnimations[k].entries[0];
        ASSERT_EQ(d.animationSets[k].size(), 1u);
        EXPECT_EQ(d.animationSets[k][0].part, e.part);
        EXPECT_EQ(d.animationSets[k][0].base, positions);
        EXPECT_EQ(d.animationSets[k][0].frameCount, e.frameCount);
        EXPECT_EQ(d.positions[positions + 3], e.positions[3]);
        positions += e.vertexCount * e.frameCount;
    }
    EXPECT_EQ(d.positions.size(), positions);
    EXPECT_EQ(d.normals.size(), positions);
    EXPECT_EQ(d.slotCount, geometry.slotCount);
    EXPECT_EQ(d.dataHash, ui::characterSkinDataHash(d));

    // Normals become integers over 4,096, ties to even.
    assets::CharacterPack changed = pack;
    changed.bodyParts[0].normals[0] = {0.5f, -0.25f, 0.5f / 4096.0f};
    changed.bodyParts[0].normals[1] = {1.5f / 4096.0f, -2.5f / 4096.0f, 1.0f};
    const auto rounded = ui::buildCharacterSkinData(changed, geometry);
    ASSERT_TRUE(rounded.ok);
    EXPECT_EQ(rounded.value.normals[0], (std::array<std::int16_t, 3>{2048, -1024, 0}));
    EXPECT_EQ(rounded.value.normals[1], (std::array<std::int16_t, 3>{2, -2, 4096}));

    // The same character twice gives the same hash; any changed byte another.
    EXPECT_EQ(ui::buildCharacterSkinData(pack, geometry).value.dataHash, d.dataHash);
    changed = pack;
    changed.bodyParts[7].positions[2][1] ^= 1;
    EXPECT_NE(ui::buildCharacterSkinData(changed, geometry).value.dataHash, d.dataHash);
    changed = pack;
    changed.bodyParts[1].weights[0][3] ^= 1;
    EXPECT_NE(ui::buildCharacterSkinData(changed, geometry).value.dataHash, d.dataHash);
    SceneCharacterGeometry moved = geometry;
    moved.shadow.firstSlot += 1;
    EXPECT_NE(ui::buildCharacterSkinData(pack, moved).value.dataHash, d.dataHash);
}

// Without vertex animations: 45 rows, no lists, and the hash over the bytes
// laid out by hand (positions, normals, weights, spans of eight words, the
// table, the slot count; little-endian).
TEST(CharacterSkinData, TheHashOfAPackWithoutAnimations) {
    const sb::DiscCharacter& disc = sb::discCharacter();
    ASSERT_NE(disc.pack, nullptr);
    assets::CharacterPack pack = *disc.pack;
    pack.vertexAnimations.clear();
    const SceneCharacterGeometry geometry = discGeometry();
    const auto built = ui::buildCharacterSkinData(pack, geometry);
    ASSERT_TRUE(built.ok) << built.error;
    const CharacterSkinData& d = built.value;
    EXPECT_TRUE(d.animationSets.empty());
    std::vector<std::uint8_t> bytes;
    const auto le = [&bytes](std::uint64_t v, int n) {
        for (int k = 0; k < n; ++k) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    for (const auto& p : d.positions)
        for (const std::int16_t v : p) le(static_cast<std::uint16_t>(v), 2);
    for (const auto& p : d.normals)
        for (const std::int16_t v : p) le(static_cast<std::uint16_t>(v), 2);
    for (std::uint32_t p = 0; p < 45; ++p) {
        const assets::SkinnedPart& part = p < 44 ? pack.bodyParts[p] : pack.shadowParts[0];
        for (const auto& w : part.weights) bytes.insert(bytes.end(), w.begin(), w.end());
    }
    for (const SkinRun& r : d.runs)
        for (const std::uint32_t v :
             {r.first, r.count, std::uint32_t{r.bones[0]}, std::uint32_t{r.bones[1]}, std::uint32_t{r.bones[2]},
              std::uint32_t{r.bones[3]}, std::uint32_t{r.skinned}, std::uint32_t{r.weights}})
            le(v, 4);
    for (const SkinPartRecord& r : d.parts)
        for (const std::uint32_t v :
             {r.vertexCount, r.restBase, r.slotBase, r.weightBase, r.weightCount, r.runBase, r.runCount})
            le(v, 4);
    le(d.slotCount, 4);
    EXPECT_EQ(bytes.size(), 6 * 2 * d.positions.size() + 4 * d.weights.size() + 32 * d.runs.size() + 1260 + 4);
    EXPECT_EQ(d.dataHash, core::fnv1a64(bytes, 0xcbf29ce484222325ull));
}

TEST(CharacterSkinData, RefusalsAreCarriedAsText) {
    const sb::DiscCharacter& disc = sb::discCharacter();
    ASSERT_NE(disc.pack, nullptr);
    const SceneCharacterGeometry geometry = discGeometry();
    struct Case {
        const char* name;
        void (*spoil)(assets::CharacterPack&, SceneCharacterGeometry&);
        const char* text;
    };
    const Case cases[] = {
        {"gpu problem", [](assets::CharacterPack&, SceneCharacterGeometry& g) { g.gpuProblem = "part 3 is odd"; },
         "the GPU may not skin this character: part 3 is odd"},
        {"43 parts", [](assets::CharacterPack& p, SceneCharacterGeometry&) { p.bodyParts.pop_back(); },
         "the character pack does not hold the 44 parts and the shadow's"},
        {"two shadows",
         [](assets::CharacterPack& p, SceneCharacterGeometry&) { p.shadowParts.push_back(p.shadowParts[0]); },
         "the character pack does not hold the 44 parts and the shadow's"},
        {"the shadow animated",
         [](assets::CharacterPack& p, SceneCharacterGeometry&) { p.vertexAnimations[3].entries[0].part = 44; },
         "a vertex animation's part does not have the vertex count of the animation"},
        {"another vertex count",
         [](assets::CharacterPack& p, SceneCharacterGeometry&) { p.vertexAnimations[5].entries[0].vertexCount = 4; },
         "a vertex animation's part does not have the vertex count of the animation"},
    };
    for (const Case& c : cases) {
        assets::CharacterPack pack = *disc.pack;
        SceneCharacterGeometry g = geometry;
        c.spoil(pack, g);
        const auto built = ui::buildCharacterSkinData(pack, g);
        EXPECT_FALSE(built.ok) << c.name;
        EXPECT_EQ(built.error, c.text) << c.name;
        const ui::SceneCharacterSkinData kept = ui::makeCharacterSkinData(pack, g);
        EXPECT_EQ(kept.data, nullptr) << c.name;
        EXPECT_EQ(kept.hash, 0u) << c.name;
        EXPECT_EQ(kept.refusal, c.text) << c.name;
    }
    const ui::SceneCharacterSkinData kept = ui::makeCharacterSkinData(*disc.pack, geometry);
    ASSERT_NE(kept.data, nullptr);
    EXPECT_EQ(kept.hash, kept.data->dataHash);
    EXPECT_TRUE(kept.refusal.empty());
}

std::uint32_t skinBits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// The disc character as one picture's stream: parts below 32 whose number
// is a multiple of 3 blend frame 1 of their animation with the rest
// vertices, those one above take frame 0 alone, even parts are lit, every
// fourth part from 1 is reflective (every other one in object space), and
// the shadow casts the shadow.
struct DiscPicture {
    std::vector<CharacterSkinPart> parts;
    std::array<std::vector<Matrix16>, 4> matrices;
    std::array<Float4, 4> tints{};

    DiscPicture() {
        std::uint32_t state = 777;
        const auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 8) * 0x1p-24f;
        };
        for (auto& list : matrices) {
            list.resize(64);
            for (Matrix16& m : list) {
                for (float& v : m) v = next() * 2.0f - 1.0f;
                m[3] = m[7] = m[11] = 0.0f;
                m[15] = 1.0f;
                m[12] = next() * 100.0f - 50.0f;
            }
        }
        for (auto& t : tints)
            for (float& v : t) v = next() * 0.6f;
        for (std::uint32_t p = 0; p < 44; ++p) {
            CharacterSkinPart c;
            c.part = p;
            c.factors = {1.0f, 0.0f, 1.0f + static_cast<float>(p) / 64.0f};
            if (p < 32 && p % 3 == 0) {
                c.source = {static_cast<std::int32_t>(p), 0, 1};
                c.blended = 1;
                c.factors = {0.25f, 0.75f, 1.5f};
            } else if (p < 32 && p % 3 == 1) {
                c.source = {static_cast<std::int32_t>(p), 0, 0};
            }
            c.lit = p % 2 == 0 ? 1 : 0;
            if (p % 4 == 1) {
                c.reflective = 1;
                c.noEnvironment = p % 8 == 1 ? 1 : 0;
                c.reflectionWidth = 64.0f;
                c.reflectionHeight = 32.0f;
            }
            parts.push_back(c);
        }
        CharacterSkinPart shadow;
        shadow.part = 44;
        shadow.factors = {1.0f, 0.0f, 1.0f};
        shadow.castsShadow = 1;
        shadow.noEnvironment = 1;
        parts.push_back(shadow);
    }

    StreamCharacter stream() const {
        StreamCharacter c;
        for (const auto& p : parts) c.skinParts.push_back(encodeSkinPart(p));
        c.matrices = matrices;
        c.tints = tints;
        return c;
    }

    // The processor's skinning of the pack's own records, row by row.
    std::vector<std::array<std::uint32_t, 10>> expected(const assets::CharacterPack& pack,
                                                        const SceneCharacterGeometry& g) const {
        std::vector<std::array<std::uint32_t, 10>> rows(g.slotCount);
        std::array<std::vector<ui::Matrix4>, 4> m;
        for (std::size_t k = 0; k < 4; ++k) m[k].assign(matrices[k].begin(), matrices[k].end());
        ui::Matrix4 colours{};
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c) colours[r * 4 + c] = tints[r][c];
        const auto frame = [&](const SkinVertexSource& s, const assets::SkinnedPart& part,
                               std::vector<std::array<float, 3>>& normals) {
            normals.clear();
            if (s.set < 0) {
                normals = part.normals;
                return std::span<const std::array<std::int16_t, 3>>(part.positions);
            }
            const assets::VertexAnimationEntry& e =
                pack.vertexAnimations[static_cast<std::size_t>(s.set)].entries[s.entry];
            const std::size_t first = std::size_t{s.frame} * e.vertexCount;
            for (std::size_t i = first; i < first + e.vertexCount; ++i)
                normals.push_back({e.normals[i][0] * 0x1p-12f, e.normals[i][1] * 0x1p-12f, e.normals[i][2] * 0x1p-12f});
            return std::span<const std::array<std::int16_t, 3>>(e.positions).subspan(first, e.vertexCount);
        };
        for (const CharacterSkinPart& c : parts) {
            const bool shadow = c.part == 44;
            const assets::SkinnedPart& part = shadow ? pack.shadowParts[0] : pack.bodyParts[c.part];
            std::vector<ui::SkinGroupRecord> groups;
            for (const auto& sg : part.skinGroups)
                groups.push_back({{static_cast<std::int16_t>(sg.bones[0]), static_cast<std::int16_t>(sg.bones[1]),
                                   static_cast<std::int16_t>(sg.bones[2]), static_cast<std::int16_t>(sg.bones[3])},
                                  sg.vertexCount});
            std::vector<std::array<float, 3>> normalsA, normalsB;
            ui::PartSkinInput in;
            in.positionsA = frame(c.source, part, normalsA);
            in.normalsA = normalsA;
            if (c.blended != 0) {
                in.positionsB = frame(c.secondSource, part, normalsB);
                in.normalsB = normalsB;
            }
            in.weightA = c.factors[0];
            in.weightB = c.factors[1];
            in.scale = c.factors[2];
            in.skinGroups = groups;
            in.weights = part.weights;
            in.defaultBone = shadow ? 0 : 3;
            std::vector<std::array<float, 4>> p;
            ui::skinPositions(in, shadow ? m[3] : m[0], p);
            std::vector<std::array<std::int32_t, 4>> lit;
            if (c.lit != 0) ui::lightVertices(in, m[1], colours, lit);
            std::vector<std::array<float, 2>> uv;
            if (c.reflective != 0)
                ui::reflectionCoordinates(in, c.noEnvironment != 0 ? m[0] : m[2], c.reflectionWidth * 0.5f,
                                          c.reflectionHeight * 0.5f, uv);
            const std::uint32_t slot = shadow ? g.shadow.firstSlot : g.parts[c.part].firstSlot;
            for (std::size_t k = 0; k < p.size(); ++k) {
                auto& row = rows[slot + k];
                const float inverse = 1.0f / p[k][3];
                row = {skinBits(p[k][0] * inverse),
                       skinBits(p[k][1] * inverse),
                       skinBits(p[k][2] * inverse),
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0};
                if (c.lit != 0)
                    for (std::size_t i = 0; i < 4; ++i)
                        row[4 + i] = skinBits(static_cast<float>(lit[k][i]) * 0.0078125f);
                if (c.reflective != 0) {
                    row[8] = skinBits(uv[k][0] / c.reflectionWidth);
                    row[9] = skinBits(uv[k][1] / c.reflectionHeight);
                }
            }
        }
        return rows;
    }
};

TEST(CharacterSkinData, TheDiscCharacterSkinnedOnTheCpuDeviceEqualsTheProcessor) {
    const sb::DiscCharacter& disc = sb::discCharacter();
    ASSERT_NE(disc.pack, nullptr);
    const SceneCharacterGeometry geometry = discGeometry();
    const DiscPicture picture;
    const auto expected = picture.expected(*disc.pack, geometry);
    for (const unsigned threads : {1u, 8u}) {
        auto built = ui::buildCharacterSkinData(*disc.pack, geometry);
        ASSERT_TRUE(built.ok) << built.error;
        auto device = varnel::test::cpuDevice({}, threads);
        CharacterSkinPass pass(*device, std::move(built.value), 2, false);
        const StreamCharacter character = picture.stream();
        ASSERT_TRUE(pass.checkParts(character).ok);
        const auto rows = pass.readBack(character);
        ASSERT_TRUE(rows.ok) << rows.error;
        ASSERT_EQ(rows.value.size(), expected.size());
        std::size_t lit = 0, reflected = 0;
        for (std::size_t r = 0; r < expected.size(); ++r) {
            EXPECT_EQ(rows.value[r], expected[r]) << "row " << r << ", " << threads << " threads";
            lit += rows.value[r][7] != 0 ? 1 : 0;
            reflected += rows.value[r][8] != 0 || rows.value[r][9] != 0 ? 1 : 0;
        }
        // The 22 even parts are lit; 11 parts reflect.
        std::size_t litVertices = 0;
        for (std::uint32_t p = 0; p < 44; p += 2) litVertices += geometry.parts[p].slotCount;
        EXPECT_EQ(lit, litVertices);
        EXPECT_GT(reflected, 0u);
    }
}

} // namespace
} // namespace varnel::render
