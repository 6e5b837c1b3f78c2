// The skin pass on the CPU reference device against the processor's
// skinning: a synthetic character (a blended, lit and reflective body part
// of two skin groups, a rigid part, the shadow) gives the same rows bit for
// bit, with 1 and 8 device threads.
#include "render/execute/character_skin.hpp"
#include "support/cpu_device.hpp"
#include "ui/character/character_skinning.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace varnel::render {
namespace {

// Comparing bit patterns is stricter than comparing floats: 0 and -0 differ, and a NaN equals
// another of the same bits.
std::uint32_t bitsOf(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// A small deterministic generator for the fixture's numbers.
struct Numbers {
    // The fixed start makes each new Numbers give the same sequence, with next() wrapping modulo
    // 2^32. Adding or moving a draw changes every number after it.
    std::uint32_t state = 12345;
    std::uint32_t next() { return state = state * 1664525u + 1013904223u; }
    // The top 24 bits fit a float exactly, and 2^-24 scales them to 0 up to just under 1. A draw
    // of 0x800000 gives 0.5, so in(-1, 1) returns 0.
    float in(float low, float high) { return low + (high - low) * static_cast<float>(next() >> 8) * 0x1p-24f; }
    // high is left out and must be above low: i16(-900, 900) picks one of 1,800 values from -900
    // to 899.
    std::int16_t i16(int low, int high) {
        return static_cast<std::int16_t>(low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low)));
    }
};

// One character described three ways: data() is what the pass stores, stream() is a frame's
// request, and expected() is the same frame through the processor's functions. A change to a
// factor, bone or offset in one needs the same change in the others.
struct Character {
    // Part 0: 70 rest vertices in two skin groups, one animation of two
    // frames; part 1: 5 rigid vertices by bone 3; the shadow: 4 rigid
    // vertices by bone 0 of the shadow's matrices.
    std::vector<std::array<std::int16_t, 3>> rest0, rest1, shadow, frames;
    std::vector<std::array<std::int16_t, 3>> restNormals0, restNormals1, shadowNormals, frameNormals;
    std::vector<std::array<std::uint8_t, 4>> weights0;
    // The counts 40 and 30 cover all 70 vertices, so no vertices are left after the groups and
    // part 0 has exactly two runs. -1 marks an unused bone place.
    std::vector<ui::SkinGroupRecord> groups0 = {{{1, 2, -1, -1}, 40}, {{3, 3, 5, -1}, 30}};
    // expected() reads the lists in this order: bones, light, environment, shadow.
    std::array<std::vector<Matrix16>, 4> matrices;
    std::array<Float4, 4> tints{};

    Character() {
        Numbers n;
        const auto fill = [&](std::vector<std::array<std::int16_t, 3>>& p, std::vector<std::array<std::int16_t, 3>>& q,
                              std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                // Values in braces are evaluated from left to right, so the order of the draws,
                // and with it the fixture, is the same on every compiler.
                p.push_back({n.i16(-900, 900), n.i16(-900, 900), n.i16(-900, 900)});
                q.push_back({n.i16(-4096, 4096), n.i16(-4096, 4096), n.i16(-4096, 4096)});
            }
        };
        fill(rest0, restNormals0, 70);
        fill(rest1, restNormals1, 5);
        fill(shadow, shadowNormals, 4);
        // Two frames of 70 vertices one after the other; frame 1 starts at index 70.
        fill(frames, frameNormals, 140);
        for (std::size_t i = 0; i < 70; ++i) {
            const auto a = static_cast<std::uint8_t>(n.next() % 256);
            // The first two weights always add up to 255, and the third adds 0 to 2, so the sum is
            // never 0.
            weights0.push_back({a, static_cast<std::uint8_t>(255 - a), static_cast<std::uint8_t>(n.next() % 3), 0});
        }
        for (auto& list : matrices) {
            list.resize(64);
            for (Matrix16& m : list) {
                for (float& v : m) v = n.in(-1.0f, 1.0f);
                // With zeros here and 1 in m[15], w depends on the weights alone and not on the
                // position. The weighted vertices of part 0 thus keep a w above 0, which
                // expected() divides by.
                m[3] = m[7] = m[11] = 0.0f;
                m[15] = 1.0f;
                // Only the x translation is widened; m[13] and m[14] keep their draws from -1 to
                // 1.
                m[12] = n.in(-50.0f, 50.0f);
            }
        }
        for (auto& t : tints)
            for (float& v : t) v = n.in(0.0f, 0.6f);
    }

    CharacterSkinData data() const {
        CharacterSkinData d;
        const auto add = [&](const auto& p, const auto& q) {
            d.positions.insert(d.positions.end(), p.begin(), p.end());
            d.normals.insert(d.normals.end(), q.begin(), q.end());
        };
        // The order fixes the offsets written into the parts below: rest vertices of part 0 from
        // 0, of part 1 from 70, the shadow from 75, and the animation frames from 79.
        add(rest0, restNormals0);
        add(rest1, restNormals1);
        add(shadow, shadowNormals);
        add(frames, frameNormals);
        for (const auto& w : weights0) {
            std::uint32_t word;
            // The four weight bytes are copied as they lie in memory, giving one word a vertex.
            std::memcpy(&word, w.data(), 4);
            d.weights.push_back(word);
        }
        std::vector<ui::SkinSpan> spans;
        // The spans go into one list, so part 0 owns runs 0 and 1, part 1 run 2 and the shadow run
        // 3. The default bone is 3 for the first two parts and 0 for the shadow, as in expected().
        ui::appendSkinSpans(groups0, 70, 3, spans);
        ui::appendSkinSpans({}, 5, 3, spans);
        ui::appendSkinSpans({}, 4, 0, spans);
        for (const auto& s : spans)
            d.runs.push_back({static_cast<std::uint32_t>(s.first), static_cast<std::uint32_t>(s.count), s.bones,
                              s.skinned, s.weights});
        // The first number is the vertex count, the fifth the number of vertices with weights, and
        // the last two the first run and the run count. Parts 1 and 44 have no weights and one run
        // each.
        d.parts[0] = {70, 0, 0, 0, 70, 0, 2};
        d.parts[1] = {5, 70, 70, 70, 0, 2, 1};
        d.parts[44] = {4, 75, 75, 70, 0, 3, 1};
        // The frames start at vertex 79, right after the 70 + 5 + 4 rest vertices, and there are 2
        // of them.
        d.animationSets = {{{0, 79, 2}}};
        d.slotCount = 79;
        return d;
    }

    StreamCharacter stream(bool objectSpace) const {
        StreamCharacter c;
        CharacterSkinPart body;
        body.part = 0;
        // Source A is frame 1 of the animation; the -1 of the second source selects the rest
        // vertices as B.
        body.source = {0, 0, 1};
        body.secondSource = {-1, 0, 0};
        body.blended = 1;
        // Weight of A, weight of B and scale, the same numbers expected() gives to weightA,
        // weightB and scale.
        body.factors = {0.25f, 0.75f, 1.5f};
        body.lit = 1;
        body.reflective = 1;
        // Without the environment matrices the reflection goes through the bone matrices;
        // expected() makes the same choice.
        body.noEnvironment = objectSpace ? 1 : 0;
        body.reflectionWidth = 128.0f;
        body.reflectionHeight = 64.0f;
        CharacterSkinPart rigid;
        rigid.part = 1;
        rigid.factors = {1.0f, 0.0f, 2.0f};
        rigid.lit = 1;
        CharacterSkinPart ground;
        ground.part = 44;
        ground.factors = {1.0f, 0.0f, 1.0f};
        // Sends the part through the shadow's list, matrices[3], and not through the bones.
        ground.castsShadow = 1;
        ground.noEnvironment = 1;
        for (const auto& p : {body, rigid, ground}) c.skinParts.push_back(encodeSkinPart(p));
        c.matrices = matrices;
        c.tints = tints;
        return c;
    }

    // Turns the stored integers into floats by 1/4096, so 4096 becomes 1.0. The range first to
    // first + count must lie inside q.
    static std::vector<std::array<float, 3>> normals(const std::vector<std::array<std::int16_t, 3>>& q,
                                                     std::size_t first, std::size_t count) {
        std::vector<std::array<float, 3>> out;
        for (std::size_t i = first; i < first + count; ++i)
            out.push_back({q[i][0] * 0.00024414063f, q[i][1] * 0.00024414063f, q[i][2] * 0.00024414063f});
        return out;
    }

    // The rows the processor's skinning gives.
    std::vector<std::array<std::uint32_t, 10>> expected(bool objectSpace) const {
        // One row a slot, ten words each: 0 to 2 the position, 3 unused, 4 to 7 the colour, 8 and
        // 9 the reflection coordinates. Words a part does not use stay 0.
        std::vector<std::array<std::uint32_t, 10>> rows(79);
        std::vector<ui::Matrix4> bones(matrices[0].begin(), matrices[0].end());
        std::vector<ui::Matrix4> light(matrices[1].begin(), matrices[1].end());
        std::vector<ui::Matrix4> environment(matrices[2].begin(), matrices[2].end());
        std::vector<ui::Matrix4> shadowMatrices(matrices[3].begin(), matrices[3].end());
        // The four tints become the rows of one matrix, the form lightVertices takes.
        ui::Matrix4 colours{};
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c) colours[r * 4 + c] = tints[r][c];
        // Runs one part through the processor and writes its rows from slot on. A null reflection
        // or lit false leaves those words 0, which is also what the pass must write.
        const auto writePart = [&](const ui::PartSkinInput& in, std::size_t slot, std::span<const ui::Matrix4> m,
                                   bool lit, const std::span<const ui::Matrix4>* reflection, float w, float h) {
            std::vector<std::array<float, 4>> p;
            ui::skinPositions(in, m, p);
            std::vector<std::array<std::int32_t, 4>> c;
            if (lit) ui::lightVertices(in, light, colours, c);
            std::vector<std::array<float, 2>> uv;
            if (reflection != nullptr) ui::reflectionCoordinates(in, *reflection, w * 0.5f, h * 0.5f, uv);
            for (std::size_t k = 0; k < p.size(); ++k) {
                auto& row = rows[slot + k];
                // Multiplying by the reciprocal can differ from a division in the last bit. The
                // rows are compared by bits, so the form of this calculation is part of the
                // expectation.
                const float inverse = 1.0f / p[k][3];
                row = {bitsOf(p[k][0] * inverse),
                       bitsOf(p[k][1] * inverse),
                       bitsOf(p[k][2] * inverse),
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0};
                // Scales by 1/128, so a full channel of 255 is stored as 1.9921875 and not as 1.
                if (lit)
                    for (std::size_t i = 0; i < 4; ++i) row[4 + i] = bitsOf(static_cast<float>(c[k][i]) * 0.0078125f);
                if (reflection != nullptr) {
                    // reflectionCoordinates is given half the width and height and answers in
                    // texels; dividing by the full size makes the stored coordinate relative to
                    // the texture.
                    row[8] = bitsOf(uv[k][0] / w);
                    row[9] = bitsOf(uv[k][1] / h);
                }
            }
        };
        // These normals belong to frame 1 and feed normalsA, despite the B in the name. The inputs
        // hold spans, so the vectors must live until their writePart call is done.
        const auto frameNormalsB = normals(frameNormals, 70, 70);
        const auto restNormalsA = normals(restNormals0, 0, 70);
        ui::PartSkinInput body;
        // Position A is the animation's frame 1, B the rest vertices.
        body.positionsA = std::span(frames).subspan(70, 70);
        body.positionsB = rest0;
        body.normalsA = frameNormalsB;
        body.normalsB = restNormalsA;
        body.weightA = 0.25f;
        body.weightB = 0.75f;
        body.scale = 1.5f;
        body.skinGroups = groups0;
        body.weights = weights0;
        body.defaultBone = 3;
        // Object space swaps only the reflection's matrices; positions and lighting use the same
        // lists either way.
        const std::span<const ui::Matrix4> reflection =
            objectSpace ? std::span<const ui::Matrix4>(bones) : std::span<const ui::Matrix4>(environment);
        writePart(body, 0, bones, true, &reflection, 128.0f, 64.0f);
        const auto rigidNormals = normals(restNormals1, 0, 5);
        ui::PartSkinInput rigid;
        rigid.positionsA = rest1;
        rigid.normalsA = rigidNormals;
        rigid.scale = 2.0f;
        rigid.defaultBone = 3;
        writePart(rigid, 70, bones, true, nullptr, 0, 0);
        const auto groundNormals = normals(shadowNormals, 0, 4);
        ui::PartSkinInput ground;
        ground.positionsA = shadow;
        ground.normalsA = groundNormals;
        ground.defaultBone = 0;
        writePart(ground, 75, shadowMatrices, false, nullptr, 0, 0);
        return rows;
    }
};

TEST(CharacterSkinOnTheCpuDevice, RowsEqualTheProcessorsSkinningBitForBit) {
    const Character character;
    for (const unsigned threads : {1u, 8u})
        for (const bool objectSpace : {false, true}) {
            auto device = varnel::test::cpuDevice({}, threads);
            CharacterSkinPass pass(*device, character.data(), 2, false);
            const auto rows = pass.readBack(character.stream(objectSpace));
            ASSERT_TRUE(rows.ok) << rows.error;
            const auto expected = character.expected(objectSpace);
            // Fatal, because the loops below index both lists by the same row.
            ASSERT_EQ(rows.value.size(), expected.size());
            // Every row is written: positions, colours of the lit parts and
            // the body's reflection coordinates are all there.
            for (std::size_t r = 0; r < 75; ++r) {
                EXPECT_NE(rows.value[r][0], 0u) << r;
                EXPECT_NE(rows.value[r][7], 0u) << r;
                // Word 8 is filled for the reflective body, rows 0 to 69, and must be 0 for the
                // rigid rows 70 to 74.
                EXPECT_EQ(rows.value[r][8] != 0, r < 70) << r;
            }
            // Row 78 is the shadow's last slot and so the last row of the pass.
            EXPECT_NE(rows.value[78][2], 0u);
            for (std::size_t r = 0; r < expected.size(); ++r)
                EXPECT_EQ(rows.value[r], expected[r])
                    << "row " << r << ", " << threads << " threads, object space " << objectSpace;
        }
}

TEST(CharacterSkinOnTheCpuDevice, APartOfManyRunsEqualsTheProcessor) {
    // Twenty skin groups of three vertices and a rest without weights: more
    // runs than a thread group holds at once, and runs that share bones.
    Numbers n;
    // Twenty groups of three take 60 vertices, which leaves 4 for the rest.
    constexpr std::uint32_t kCount = 64;
    std::vector<std::array<std::int16_t, 3>> positions, normals;
    std::vector<std::array<float, 3>> unitNormals;
    std::vector<std::array<std::uint8_t, 4>> weights;
    for (std::uint32_t v = 0; v < kCount; ++v) {
        positions.push_back({n.i16(-900, 900), n.i16(-900, 900), n.i16(-900, 900)});
        normals.push_back({n.i16(-4096, 4096), n.i16(-4096, 4096), n.i16(-4096, 4096)});
        unitNormals.push_back({normals.back()[0] * 0.00024414063f, normals.back()[1] * 0.00024414063f,
                               normals.back()[2] * 0.00024414063f});
        const auto a = static_cast<std::uint8_t>(n.next() % 256);
        weights.push_back({a, static_cast<std::uint8_t>(255 - a), 0, 0});
    }
    std::vector<ui::SkinGroupRecord> groups;
    // The second bone repeats every seven groups, so groups 2 and 9 share bone 2: group 9 has
    // bones 9 and 2, and group 2 has bone 2 twice.
    for (std::int16_t g = 0; g < 20; ++g) groups.push_back({{g, static_cast<std::int16_t>(g % 7), -1, -1}, 3});
    std::vector<ui::SkinSpan> spans;
    ui::appendSkinSpans(groups, kCount, 3, spans);
    // 20 groups and one span for the rest. The run count 21 in data.parts[0] relies on this.
    ASSERT_EQ(spans.size(), 21u);
    CharacterSkinData data;
    data.positions = positions;
    data.normals = normals;
    for (const auto& w : weights) {
        std::uint32_t word;
        std::memcpy(&word, w.data(), 4);
        data.weights.push_back(word);
    }
    for (const auto& sp : spans)
        data.runs.push_back({static_cast<std::uint32_t>(sp.first), static_cast<std::uint32_t>(sp.count), sp.bones,
                             sp.skinned, sp.weights});
    data.parts[0] = {kCount, 0, 0, 0, kCount, 0, 21};
    data.slotCount = kCount;
    // Only its matrices and tints are used; the vertices are the ones made above.
    Character fixture;
    StreamCharacter stream;
    CharacterSkinPart part;
    // The third factor is the scale and must equal in.scale below.
    part.factors = {1.0f, 0.0f, 1.25f};
    part.lit = 1;
    stream.skinParts.push_back(encodeSkinPart(part));
    stream.matrices = fixture.matrices;
    stream.tints = fixture.tints;
    auto device = varnel::test::cpuDevice({}, 1);
    // data was filled with copies, so positions, normals and weights are still whole for the
    // processor's side after the move.
    CharacterSkinPass pass(*device, std::move(data), 1, false);
    const auto rows = pass.readBack(stream);
    ASSERT_TRUE(rows.ok) << rows.error;

    ui::PartSkinInput in;
    in.positionsA = positions;
    in.normalsA = unitNormals;
    in.scale = 1.25f;
    in.skinGroups = groups;
    in.weights = weights;
    // The same default bone as the one given to appendSkinSpans above.
    in.defaultBone = 3;
    std::vector<ui::Matrix4> bones(fixture.matrices[0].begin(), fixture.matrices[0].end());
    std::vector<ui::Matrix4> light(fixture.matrices[1].begin(), fixture.matrices[1].end());
    ui::Matrix4 colours{};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) colours[r * 4 + c] = fixture.tints[r][c];
    std::vector<std::array<float, 4>> p;
    ui::skinPositions(in, bones, p);
    std::vector<std::array<std::int32_t, 4>> lit;
    ui::lightVertices(in, light, colours, lit);
    for (std::uint32_t v = 0; v < kCount; ++v) {
        const float inverse = 1.0f / p[v][3];
        // The row layout of Character::expected, written out: the part is lit but not reflective,
        // so the last two words are 0.
        const std::array<std::uint32_t, 10> expected = {bitsOf(p[v][0] * inverse),
                                                        bitsOf(p[v][1] * inverse),
                                                        bitsOf(p[v][2] * inverse),
                                                        0,
                                                        bitsOf(static_cast<float>(lit[v][0]) * 0.0078125f),
                                                        bitsOf(static_cast<float>(lit[v][1]) * 0.0078125f),
                                                        bitsOf(static_cast<float>(lit[v][2]) * 0.0078125f),
                                                        bitsOf(static_cast<float>(lit[v][3]) * 0.0078125f),
                                                        0,
                                                        0};
        EXPECT_EQ(rows.value[v], expected) << "vertex " << v;
    }
}

TEST(CharacterSkinOnTheCpuDevice, SpansAroundTheBatchSizeEqualTheProcessor) {
    // One skin group of 130 (a full batch and two), 1, 127, 128 and 256
    // vertices, then two vertices after it, skinned and lit by the pass and
    // by the processor's batches; and a group of 130 whose part's weights end
    // at vertex 70, inside a thread group of 64: the words after them (in the
    // pass's list, another part's) read as zeros.
    Character fixture;
    std::vector<ui::Matrix4> bones(fixture.matrices[0].begin(), fixture.matrices[0].end());
    std::vector<ui::Matrix4> light(fixture.matrices[1].begin(), fixture.matrices[1].end());
    ui::Matrix4 colours{};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) colours[r * 4 + c] = fixture.tints[r][c];
    struct Case {
        std::uint32_t grouped;
        std::uint32_t weighted; // vertices with weights; all when 0
    };
    // The sizes sit just below, at and just above 128, and at twice that, so that a span's end
    // falls before, on and after a batch's end.
    for (const Case& shape : {Case{130, 0}, Case{1, 0}, Case{127, 0}, Case{128, 0}, Case{256, 0}, Case{130, 70}}) {
        const std::uint32_t grouped = shape.grouped;
        // A new generator for each shape, so a shape's vertices do not depend on the ones tested
        // before it.
        Numbers n;
        // Two vertices always follow the group, so each shape also has a rest span.
        const std::uint32_t count = grouped + 2;
        const std::uint32_t weighted = shape.weighted != 0 ? shape.weighted : count;
        std::vector<std::array<std::int16_t, 3>> positions, normals;
        std::vector<std::array<float, 3>> unitNormals;
        std::vector<std::array<std::uint8_t, 4>> weights;
        for (std::uint32_t v = 0; v < count; ++v) {
            positions.push_back({n.i16(-900, 900), n.i16(-900, 900), n.i16(-900, 900)});
            normals.push_back({n.i16(-4096, 4096), n.i16(-4096, 4096), n.i16(-4096, 4096)});
            unitNormals.push_back({normals.back()[0] * 0.00024414063f, normals.back()[1] * 0.00024414063f,
                                   normals.back()[2] * 0.00024414063f});
            const auto a = static_cast<std::uint8_t>(n.next() % 256);
            weights.push_back({a, static_cast<std::uint8_t>(255 - a), 0, 0});
        }
        // Bone 4 is named twice, so the pass and the processor must agree on repeated bones as
        // well.
        const std::vector<ui::SkinGroupRecord> groups = {{{4, 9, 4, -1}, grouped}};
        std::vector<ui::SkinSpan> spans;
        ui::appendSkinSpans(groups, count, 3, spans);
        CharacterSkinData data;
        data.positions = positions;
        data.normals = normals;
        for (const auto& w : weights) {
            std::uint32_t word;
            std::memcpy(&word, w.data(), 4);
            data.weights.push_back(word);
        }
        for (const auto& sp : spans)
            data.runs.push_back({static_cast<std::uint32_t>(sp.first), static_cast<std::uint32_t>(sp.count), sp.bones,
                                 sp.skinned, sp.weights});
        // data.weights holds a word for every vertex, but the part claims only the first weighted
        // ones. With 130 grouped and 70 weighted, the words from 70 on are there and must not be
        // used.
        data.parts[0] = {count, 0, 0, 0, weighted, 0, static_cast<std::uint32_t>(spans.size())};
        data.slotCount = count;
        StreamCharacter stream;
        CharacterSkinPart part;
        part.factors = {1.0f, 0.0f, 0.75f};
        part.lit = 1;
        stream.skinParts.push_back(encodeSkinPart(part));
        stream.matrices = fixture.matrices;
        stream.tints = fixture.tints;
        auto device = varnel::test::cpuDevice({}, 1);
        CharacterSkinPass pass(*device, std::move(data), 1, false);
        const auto rows = pass.readBack(stream);
        ASSERT_TRUE(rows.ok) << rows.error;

        ui::PartSkinInput in;
        in.positionsA = positions;
        in.normalsA = unitNormals;
        in.scale = 0.75f;
        in.skinGroups = groups;
        // The processor gets the same limit by a shorter span.
        in.weights = std::span(weights).first(weighted);
        in.defaultBone = 3;
        std::vector<std::array<float, 4>> p;
        ui::skinPositions(in, bones, p);
        std::vector<std::array<std::int32_t, 4>> lit;
        ui::lightVertices(in, light, colours, lit);
        // Rows past the group or the weights divide by a w of 0: compare the
        // lit channels there and every channel within both.
        for (std::uint32_t v = 0; v < count; ++v) {
            const float inverse = 1.0f / p[v][3];
            // The two limits belong to the loop condition: with 130 grouped and 70 weighted,
            // positions are compared for vertices 0 to 69, while the colours below are compared
            // for all 132.
            for (std::size_t c = 0; c < 3 && v < grouped && v < weighted; ++c)
                EXPECT_EQ(rows.value[v][c], bitsOf(p[v][c] * inverse)) << grouped << " grouped, vertex " << v;
            for (std::size_t c = 0; c < 4; ++c)
                EXPECT_EQ(rows.value[v][4 + c], bitsOf(static_cast<float>(lit[v][c]) * 0.0078125f))
                    << grouped << " grouped, vertex " << v;
        }
    }
}

TEST(CharacterSkinning, SpansAndTheEdgesOfThePipelines) {
    // Spans: groups in order (a group past the vertices keeps a count of 0),
    // then the rest without weights; no group, one rigid span.
    std::vector<ui::SkinSpan> spans;
    // Over 10 vertices the counts 3, 9 and 5 become 3, 7 and 0: the second group is cut at the end
    // and nothing is left for the third.
    const ui::SkinGroupRecord groups[] = {{{-1, 4, -1, -1}, 3}, {{2, 2, 2, 2}, 9}, {{1, 1, 1, 1}, 5}};
    ui::appendSkinSpans(groups, 10, 3, spans);
    ASSERT_EQ(spans.size(), 3u);
    // An unused place, -1, becomes bone 0, so a run never holds a negative index.
    EXPECT_EQ(spans[0].bones, (std::array<std::uint16_t, 4>{0, 4, 0, 0}));
    EXPECT_EQ(spans[1].first, 3u);
    EXPECT_EQ(spans[1].count, 7u);
    EXPECT_EQ(spans[2].count, 0u);
    spans.clear();
    // One group of 3 over 5 vertices leaves 3 and 4 for the rest. That span counts as skinned but
    // without weights, unlike the rigid span of a part that has no groups.
    ui::appendSkinSpans(std::span(groups, 1), 5, 3, spans);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[1].first, 3u);
    EXPECT_EQ(spans[1].weights, 0u);
    EXPECT_EQ(spans[1].skinned, 1u);
    spans.clear();
    ui::appendSkinSpans({}, 5, 3, spans);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].bones[0], 3u);
    EXPECT_EQ(spans[0].skinned, 0u);

    // A rigid part goes through its default bone alone, w as the matrix gives.
    std::vector<ui::Matrix4> m(4, ui::Matrix4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // Bone 3 doubles the position and then moves it by (10, 20, 30); the translation is in the
    // last row. The other three bones are identities, so using a wrong one shows at once.
    m[3] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1};
    const std::array<std::int16_t, 3> p[] = {{1, 2, 3}, {4, 5, 6}};
    const std::array<float, 3> n[] = {{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    ui::PartSkinInput rigid;
    rigid.positionsA = p;
    rigid.normalsA = n;
    rigid.defaultBone = 3;
    std::vector<std::array<float, 4>> out;
    ui::skinPositions(rigid, m, out);
    // (1, 2, 3) doubled and moved: 2 + 10, 4 + 20, 6 + 30.
    EXPECT_EQ(out[0], (std::array<float, 4>{12, 24, 36, 1}));
    // A normal facing away from the lights gets the fourth row alone,
    // clamped, the fourth channel never under 255.
    const ui::Matrix4 l = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 2.0f, -1.0f, 0.01f};
    std::vector<std::array<std::int32_t, 4>> colours;
    ui::lightVertices(rigid, m, l, colours);
    // 255 x 0.5 is 127.5 and is cut to 127; 255 x 2 is clamped to 255 and 255 x -1 to 0; the
    // fourth channel's 2.55 is raised to 255.
    EXPECT_EQ(colours[0], (std::array<std::int32_t, 4>{127, 255, 0, 255}));
    // (2x)^2 lit by row 0: 255 x (4 + 0.5), clamped.
    EXPECT_EQ(colours[1][0], 255);

    // A vertex after the last group has no weights: position (0, 0, 0, 0).
    const std::array<std::uint8_t, 4> w[] = {{255, 0, 0, 0}};
    ui::PartSkinInput left;
    left.positionsA = p;
    left.normalsA = n;
    const ui::SkinGroupRecord one[] = {{{3, -1, -1, -1}, 1}};
    left.skinGroups = one;
    left.weights = w;
    ui::skinPositions(left, m, out);
    // Weights are used as bytes and not divided by 255, so position and w both carry the factor
    // 255. Dividing by w, as the rows above do, takes it out again.
    EXPECT_EQ(out[0], (std::array<float, 4>{12 * 255.0f, 24 * 255.0f, 36 * 255.0f, 255.0f}));
    EXPECT_EQ(out[1], (std::array<float, 4>{0, 0, 0, 0}));

    // Blending 1.0 and 0.0 gives the A positions; reflection coordinates.
    const std::array<std::int16_t, 3> b[] = {{100, 100, 100}, {-7, 0, 9}};
    // Starts from a copy of the rigid input, so bone 3 and the A positions are the same as before.
    ui::PartSkinInput blend = rigid;
    blend.positionsB = b;
    blend.normalsB = n;
    blend.weightA = 1.0f;
    blend.weightB = 0.0f;
    ui::skinPositions(blend, m, out);
    // (4, 5, 6) doubled and moved by (10, 20, 30); the B position (-7, 0, 9) leaves no trace.
    EXPECT_EQ(out[1], (std::array<float, 4>{18, 30, 42, 1}));
    std::vector<std::array<float, 2>> uv;
    ui::reflectionCoordinates(rigid, m, 32.0f, 16.0f, uv);
    // Bone 3 doubles the normal (0, -1, 0) to (0, -2, 0). The result agrees with half + half x
    // normal: 32 + 32 x 0 = 32 and 16 - 16 x 2 = -16, so coordinates are not clamped to the
    // texture.
    EXPECT_EQ(uv[0], (std::array<float, 2>{32.0f, -16.0f}));
}

} // namespace
} // namespace varnel::render
