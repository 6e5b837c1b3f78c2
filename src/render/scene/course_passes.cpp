// The course's blocks and sky records become draw passes and lamps: the
// batch order of a pass, billboards, window glass redraws, glows, glares and
// blinking strips.

#include "render/scene/scene_stages.hpp"

#include <algorithm>
#include <cmath>

namespace varnel::render {

using core::Done;
using core::Outcome;
namespace gs = assets::gs;

namespace {

std::string passNum(std::uint64_t v) { return std::to_string(v); }

} // namespace

// The keys must be sorted by DrawStateLess, because the binary search relies on that order. The
// result is the key's position in the table, and the same number indexes the table's translucent
// flags and becomes the texture number in draw states.
Outcome<std::uint32_t> courseTextureIndex(const CourseTextureTable& table, const assets::TextureKey& key) {
    const auto at = std::lower_bound(table.keys.begin(), table.keys.end(), key, DrawStateLess{});
    // The lower bound is only the first key that is not less than the one sought, so a missing key
    // still lands on a neighbour or on the end. Both tests are needed before the position can be
    // used.
    if (at != table.keys.end() && *at == key) return static_cast<std::uint32_t>(at - table.keys.begin());
    return Outcome<std::uint32_t>::failure("a draw names a texture (texels at block " + passNum(key.baseBlock) +
                                           ") that the course's texture table does not hold");
}

// A texture of -1 stands for an untextured draw, and the table is then not consulted. The caller's
// translucent flag can only be raised here: a texture marked translucent in the table sets it, and
// an opaque texture does not clear a flag the caller set because of its vertices.
Outcome<DrawTexture> drawTexture(const gs::DrawState& state, bool translucent, const CourseTextures& textures) {
    DrawTexture t{-1, translucent, textures.cinematic};
    if (state.textured) {
        auto index = courseTextureIndex(*textures.table, state.texture);
        if (!index.ok) return Outcome<DrawTexture>::passOn(index);
        t.texture = static_cast<std::int32_t>(index.value);
        if (textures.table->translucent[index.value]) t.translucent = true;
    }
    return t;
}

// Vertices and indices keep the program's numbering, so a strip range's firstIndex and indexCount
// hold unchanged in the mesh. Geometry made later, such as billboard quads and glass copies, must
// therefore go after these and never between them.
SceneMesh programGeometry(const gs::LiftedProgram& program) {
    SceneMesh mesh;
    mesh.vertices.resize(program.vertices.size());
    for (std::size_t i = 0; i < program.vertices.size(); ++i) {
        const gs::LiftedVertex& v = program.vertices[i];
        SceneVertex& o = mesh.vertices[i];
        o.position = {v.x, v.y, v.z};
        o.colour = {v.r, v.g, v.b, v.a};
        o.uv = {v.u, v.v};
    }
    mesh.indices = program.indices;
    return mesh;
}

// The bits are numbered by position in the batch order, not by strip number. With the order strip
// 0, billboard 0, strip 1 and a redraw whose target is entry 2, bit 2 is set. This lets walkPass
// give a strip its redrawn state before it reaches the redraw entry itself.
std::vector<bool> redrawnEntries(const gs::LiftedProgram& program) {
    std::vector<bool> bits(program.batches.size(), false);
    for (const gs::BatchEntry& entry : program.batches) {
        // A redraw entry whose index is past the program's redraws marks nothing, and walkPass
        // ignores the same entry when it draws.
        if (entry.kind != gs::BatchKind::redraw || entry.index >= program.redraws.size()) continue;
        const auto target = gs::batchTexture(program, program.redraws[entry.index]);
        if (target && *target < bits.size()) bits[*target] = true;
    }
    return bits;
}

// One vertex with alpha below 1 makes the whole range translucent, and an empty range is not.
// Indices past the end of the list stop the scan, and vertex numbers out of range are skipped.
bool rangeHasTranslucentVertex(const gs::LiftedProgram& program, const gs::StripBatch& range) {
    // The end is summed in 64 bits, since firstIndex plus indexCount could wrap round in 32 bits
    // and end the loop early.
    for (std::uint64_t k = range.firstIndex; k < std::uint64_t{range.firstIndex} + range.indexCount; ++k) {
        if (k >= program.indices.size()) break;
        const std::uint32_t v = program.indices[k];
        if (v < program.vertices.size() && program.vertices[v].a < 1.0f) return true;
    }
    return false;
}

// Each anchor becomes four vertices and six indices, so two anchors add 8 vertices and 12 indices.
// The return value is where the new indices start; the caller gets the count from the growth of
// the index list, so nothing else may be appended in between.
std::uint32_t appendBillboardQuads(SceneMesh& mesh, const gs::BillboardBatch& batch) {
    const auto first = static_cast<std::uint32_t>(mesh.indices.size());
    for (const gs::BillboardVertex& anchor : batch.vertices) {
        const std::array<float, 3> a{anchor.rA, anchor.gA, anchor.bA};
        const std::array<float, 3> b{anchor.rB, anchor.gB, anchor.bB};
        const std::array<float, 3> ones{1.0f, 1.0f, 1.0f};
        // The first colour is A, or else B, or else white; the second is B, or else the first
        // colour. A batch with only B thus has B in both, and a batch with neither has white in
        // both.
        const std::array<float, 3> colour1 = batch.hasColourA ? a : batch.hasColourB ? b : ones;
        const std::array<float, 3> colour2 = batch.hasColourB ? b : colour1;
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        for (std::size_t k = 0; k < 4; ++k) {
            SceneVertex v;
            // All four vertices sit on the anchor, and only the offset tells the corners apart.
            // The quad has no area in the mesh itself, which is why walkPass sets the billboard
            // flag in the draw state.
            v.position = {anchor.x, anchor.y, anchor.z};
            v.offset = {batch.corners[k].x, batch.corners[k].y, batch.corners[k].z};
            v.colour = {colour1[0], colour1[1], colour1[2], 1.0f};
            v.uv = {batch.texCoords[k].u, batch.texCoords[k].v};
            v.extra = colour2;
            mesh.vertices.push_back(v);
        }
        for (std::uint32_t i : {0u, 1u, 2u, 1u, 2u, 3u}) mesh.indices.push_back(base + i);
    }
    return first;
}

// The strip that the redraw points at is copied to the end of the mesh with new texture
// coordinates, white vertices and the window glass state. The original strip's vertices stay as
// they are, since its own draw still uses them.
Outcome<OptionalDraw> windowGlassRedraw(SceneBuild& build, SceneMesh& mesh, const gs::LiftedProgram& program,
                                        const gs::RedrawBatch& redraw, const assets::TextureKey& redrawKey,
                                        const CourseTextures& textures) {
    using Result = Outcome<OptionalDraw>;
    const auto target = gs::batchTexture(program, redraw);
    // A redraw without a target is not an error: the result is an empty OptionalDraw, and walkPass
    // adds a draw only when present is set.
    if (!target) return OptionalDraw{};
    const gs::StripBatch& range = program.strips[program.batches[*target].index];
    // This check must come before the reads below, which use the range's first index and then one
    // vertex for each texture coordinate.
    if (!gs::rangesValid(program, range, redraw))
        return Result::failure("a window glass redraw's texture coordinates do not cover the vertices of the batch "
                               "it redraws");
    // The strip's state is copied so that its filtering and fog carry over, while the texture is
    // replaced. Setting textured makes drawTexture look up the redraw key even when the strip
    // itself had no texture.
    gs::DrawState state = range.state;
    state.textured = true;
    state.texture = redrawKey;
    auto texture = drawTexture(state, false, textures);
    if (!texture.ok) return Result::passOn(texture);
    // The vertex named by the range's first index is taken as the start of the strip's vertices,
    // and coordinate k belongs to vertex start + k.
    const std::uint32_t start = program.indices[range.firstIndex];
    const auto f = static_cast<std::uint32_t>(mesh.vertices.size());
    for (std::size_t k = 0; k < redraw.texCoords.size(); ++k) {
        SceneVertex v = mesh.vertices[start + k];
        v.colour = {1.0f, 1.0f, 1.0f, 1.0f};
        v.uv = {redraw.texCoords[k].u, redraw.texCoords[k].v};
        mesh.vertices.push_back(v);
    }
    const auto first = static_cast<std::uint32_t>(mesh.indices.size());
    // Indices are moved from the old vertices to the copies. With start 40 and the copies
    // beginning at 200, index 42 becomes 202.
    for (std::uint32_t k = 0; k < range.indexCount; ++k)
        mesh.indices.push_back(program.indices[range.firstIndex + k] - start + f);
    OptionalDraw out;
    out.present = true;
    out.draw.firstIndex = first;
    out.draw.indexCount = range.indexCount;
    out.draw.drawState = build.internDrawState(windowGlassDrawState(state, texture.value));
    out.draw.windowGlass = 1;
    out.draw.redrawPosition = redraw.position;
    return out;
}

namespace {

// The batch-order walk shared by block passes and sky records; sky is the
// sky record's index, or -1 for a block pass.
Outcome<CoursePass> walkPass(SceneBuild& build, const gs::LiftedProgram& program, const CourseTextures& textures,
                             CourseStateFunction stripState, CourseStateFunction redrawnState,
                             const assets::TextureKey* redrawKey, int sky) {
    using Result = Outcome<CoursePass>;
    // The mesh stays local while the walk appends to it and goes to the build only at the end, so
    // a failed pass adds no mesh. Draw states interned before the failure do remain in the scene.
    SceneMesh mesh = programGeometry(program);
    const std::vector<bool> redrawn =
        sky < 0 ? redrawnEntries(program) : std::vector<bool>(program.batches.size(), false);
    std::vector<PassDraw> draws;
    std::uint64_t named = 0;
    const std::uint64_t strips = program.strips.size();
    for (std::size_t j = 0; j < program.batches.size(); ++j) {
        const gs::BatchEntry& entry = program.batches[j];
        switch (entry.kind) {
            case gs::BatchKind::strip: {
                // Strips must be named in rising order from 0 without gaps or repeats. With three
                // strips, the order 0, 2 fails at 2 because strip 1 is due. Together with the
                // count check after the loop, this ensures that each strip is drawn exactly once.
                if (entry.index != named || entry.index >= strips)
                    return Result::failure("the pass's batch order names strip range " + passNum(entry.index) +
                                           " out of turn (the pass has " + passNum(strips) + ")");
                ++named;
                const gs::StripBatch& range = program.strips[entry.index];
                auto texture = drawTexture(range.state, rangeHasTranslucentVertex(program, range), textures);
                if (!texture.ok) return Result::passOn(texture);
                DrawState state;
                if (sky >= 0) {
                    // Sky records take their blend from the record's index. They must not reach
                    // the other branch, because skyRecordPass passes null for both state
                    // functions.
                    state = batchDrawState(range.state, texture.value, static_cast<std::uint32_t>(sky));
                } else {
                    auto made =
                        redrawn[j] ? redrawnState(range.state, texture.value) : stripState(range.state, texture.value);
                    if (!made.ok) return Result::passOn(made);
                    state = made.value;
                }
                PassDraw d;
                d.firstIndex = range.firstIndex;
                d.indexCount = range.indexCount;
                d.drawState = build.internDrawState(state);
                addMergedDraw(draws, d);
                break;
            }
            case gs::BatchKind::billboard: {
                if (entry.index >= program.billboards.size())
                    return Result::failure("the pass's batch order names billboard batch " + passNum(entry.index) +
                                           ", and the pass has " + passNum(program.billboards.size()));
                const gs::BillboardBatch& batch = program.billboards[entry.index];
                auto texture = drawTexture(batch.state, false, textures);
                if (!texture.ok) return Result::passOn(texture);
                DrawState state;
                if (sky >= 0) {
                    state = batchDrawState(batch.state, texture.value, static_cast<std::uint32_t>(sky));
                } else {
                    auto made = courseDrawState(batch.state, texture.value);
                    if (!made.ok) return Result::passOn(made);
                    state = made.value;
                }
                // The flag is set before interning so that a billboard never shares a draw state
                // with a strip that is otherwise alike.
                state.billboard = 1;
                const std::uint32_t id = build.internDrawState(state);
                PassDraw d;
                d.firstIndex = appendBillboardQuads(mesh, batch);
                d.indexCount = static_cast<std::uint32_t>(mesh.indices.size()) - d.firstIndex;
                d.drawState = id;
                addMergedDraw(draws, d);
                break;
            }
            case gs::BatchKind::redraw: {
                // The sky test must come first: a sky record has no redraw key, and the call below
                // dereferences that pointer.
                if (sky >= 0 || entry.index >= program.redraws.size()) break;
                auto draw = windowGlassRedraw(build, mesh, program, program.redraws[entry.index], *redrawKey, textures);
                if (!draw.ok) return Result::passOn(draw);
                // Glass goes in directly rather than through addMergedDraw, because that function
                // does not compare the redraw position or look at the new draw's glass flag and
                // could fold the glass into the draw before it.
                if (draw.value.present) draws.push_back(draw.value.draw);
                break;
            }
            default:
                // Other kinds, such as glows and sprites, add no draw here; the lamp functions
                // below pick them out of passes 2 and 3.
                break;
        }
    }
    // Catches strips that the order leaves out at the end: the order 0, 1 for three strips passes
    // every test in the loop but stops with 2 named.
    if (named != strips)
        return Result::failure("the pass's batch order names " + passNum(named) + " of its " + passNum(strips) +
                               " strip ranges");
    CoursePass pass;
    pass.mesh = build.addMesh(std::move(mesh));
    pass.draws = std::move(draws);
    return pass;
}

} // namespace

Outcome<CoursePass> courseBlockPass(SceneBuild& build, const gs::LiftedProgram& program, const CourseTextures& textures,
                                    CourseStateFunction stripState, CourseStateFunction redrawnState,
                                    const assets::TextureKey& redrawKey) {
    return walkPass(build, program, textures, stripState, redrawnState, &redrawKey, -1);
}

// The index must be 0, 1 or 2, as batchDrawState treats anything else as a broken contract. The
// caller, coursePasses, checks the number of records before it gets here.
Outcome<CoursePass> skyRecordPass(SceneBuild& build, const gs::LiftedProgram& program, const CourseTextures& textures,
                                  std::uint32_t index) {
    return walkPass(build, program, textures, nullptr, nullptr, nullptr, static_cast<int>(index));
}

Outcome<Done> blockGlows(const gs::LiftedProgram& pass2, BlockLamps& lamps) {
    for (const gs::BatchEntry& entry : pass2.batches) {
        if (entry.kind != gs::BatchKind::glow) continue;
        if (entry.index >= pass2.glows.size())
            return Outcome<Done>::failure("the pass's batch order names glow batch " + passNum(entry.index) +
                                          ", and the pass has " + passNum(pass2.glows.size()));
        const gs::GlowBatch& batch = pass2.glows[entry.index];
        // Component 0 goes into the lowest byte and component 3 into the highest, so 0x10, 0x20,
        // 0x30, 0x80 pack to 0x80302010. All positions of a batch share this colour and the halo
        // alpha.
        const std::uint32_t colour =
            static_cast<std::uint32_t>(batch.colour[0]) | static_cast<std::uint32_t>(batch.colour[1]) << 8 |
            static_cast<std::uint32_t>(batch.colour[2]) << 16 | static_cast<std::uint32_t>(batch.colour[3]) << 24;
        for (const gs::Float3& p : batch.positions)
            lamps.glows.push_back(CourseGlow{{p.x, p.y, p.z}, colour, batch.haloAlpha});
    }
    return Done{};
}

Outcome<Done> blockGlares(SceneBuild& build, const gs::LiftedProgram& pass3, const CourseTextures& textures,
                          BlockLamps& lamps) {
    for (const gs::BatchEntry& entry : pass3.batches) {
        if (entry.kind != gs::BatchKind::sprite) continue;
        if (entry.index >= pass3.sprites.size())
            return Outcome<Done>::failure("the pass's batch order names sprite " + passNum(entry.index) +
                                          ", and the pass has " + passNum(pass3.sprites.size()));
        const gs::SpriteBatch& sprite = pass3.sprites[entry.index];
        auto texture = drawTexture(sprite.state, false, textures);
        if (!texture.ok) return Outcome<Done>::passOn(texture);
        auto made = courseDrawState(sprite.state, texture.value);
        if (!made.ok) return Outcome<Done>::passOn(made);
        DrawState s = made.value;
        // The blend, alpha, depth and write fields are all replaced by fixed ones, so the course
        // state contributes only its texture, filtering, wrapping and fog. A blend that
        // blendKindOf does not support still fails above, although its fields would be overwritten
        // here.
        s.blend = 0, s.blendA = 0, s.blendB = 1, s.blendC = 0, s.blendD = 1, s.blendFix = 0;
        s.alphaTest = 0, s.alphaFunction = 1, s.alphaReference = 0, s.alphaFail = 0;
        s.depthFunction = 5, s.depthWrite = 1, s.colourWrite = 1, s.alphaWrite = 1;
        s.alphaMark = 0, s.alphaBelowOne = 0, s.alphaMarkTest = 0, s.decal = 0, s.textureAlpha = 0, s.untextured = 0;
        const std::uint32_t id = build.internDrawState(s);
        // The message shows the phase as a signed 16-bit number, so a value of 65535 fails this
        // test and is reported as -1.
        if (sprite.blinkPhase > 119)
            return Outcome<Done>::failure("a glare's blink phase " +
                                          std::to_string(static_cast<std::int16_t>(sprite.blinkPhase)) +
                                          " is outside 0 to 119 (docs/behaviour/course-lamps.md 3.2)");
        CourseGlare glare;
        glare.drawState = id;
        glare.position = {sprite.x, sprite.y, sprite.z};
        glare.cornerA = {sprite.corner0.x, sprite.corner0.y, sprite.corner0.z};
        glare.cornerB = {sprite.corner1.x, sprite.corner1.y, sprite.corner1.z};
        glare.textureRect = {sprite.tex0.u, sprite.tex0.v, sprite.tex1.u, sprite.tex1.v};
        glare.blinkPhase = sprite.blinkPhase;
        glare.blinkCycle = static_cast<std::int16_t>(sprite.secondWord);
        lamps.glares.push_back(glare);
    }
    return Done{};
}

Outcome<Done> blinkingStrips(SceneBuild& build, const gs::LiftedProgram& pass3, const CourseTextures& textures,
                             BlockLamps& lamps) {
    const SceneMesh source = programGeometry(pass3);
    for (const gs::BatchEntry& entry : pass3.batches) {
        // Only strip entries with program number 96 become blinking strips; other strips of this
        // pass are passed over without an error.
        if (entry.kind != gs::BatchKind::strip || entry.program != 96) continue;
        if (entry.index >= pass3.strips.size())
            return Outcome<Done>::failure("the pass's batch order names strip range " + passNum(entry.index) +
                                          ", and the pass has " + passNum(pass3.strips.size()));
        const gs::StripBatch& range = pass3.strips[entry.index];
        // An empty range has no smallest or largest index, and the dereferences below would read
        // past it.
        if (range.indexCount == 0) continue;
        auto texture = drawTexture(range.state, true, textures);
        if (!texture.ok) return Outcome<Done>::passOn(texture);
        BlinkingStrip strip;
        strip.drawState = build.internDrawState(blinkingStripDrawState(range.state, texture.value));
        const auto first = source.indices.begin() + range.firstIndex;
        const auto last = first + range.indexCount;
        // Every vertex from the lowest to the highest index is copied, including those that no
        // index names, and each must carry a valid phase. A range using vertices 10 to 13 gives
        // four vertices, and its index 12 becomes 2.
        const std::uint32_t low = *std::min_element(first, last);
        const std::uint32_t high = *std::max_element(first, last);
        // The counter is 64 bits wide so that the loop still ends when high is the largest 32-bit
        // number.
        for (std::uint64_t v = low; v <= high; ++v) {
            const SceneVertex& vertex = source.vertices[v];
            // The vertex's alpha carries the phase divided by 128: an alpha of 0.25 gives phase
            // 32, while 0.1 gives 12.8 and is refused as not whole.
            const float phase = vertex.colour[3] * 128.0f;
            // The range test is written as a negation so that a NaN, which fails both comparisons,
            // is refused as well.
            if (!(phase >= 0.0f && phase < 60.0f) || phase != std::floor(phase))
                return Outcome<Done>::failure(
                    "a blinking strip's phase is not a whole number of 0 to 59 (docs/behaviour/course-lamps.md 4)");
            strip.vertices.push_back(vertex);
            strip.phases.push_back(static_cast<std::uint16_t>(phase));
        }
        for (auto it = first; it != last; ++it) strip.indices.push_back(*it - low);
        if (strip.indices.size() > 2) {
            for (std::size_t t = 0; t + 2 < strip.indices.size(); t += 3) {
                // The indices are read as separate triangles in threes. Corners with different
                // phases would belong to strips that blink at different times, so each triangle
                // must have one phase.
                const std::uint16_t p = strip.phases[strip.indices[t]];
                if (strip.phases[strip.indices[t + 1]] != p || strip.phases[strip.indices[t + 2]] != p)
                    return Outcome<Done>::failure("a triangle of the blinking strips joins two strips");
            }
        }
        lamps.blinkingStrips.push_back(std::move(strip));
    }
    return Done{};
}

// Glows come from pass 2, glares and blinking strips from pass 3. The first failure discards the
// lamps gathered so far, though draw states already interned stay in the build.
Outcome<BlockLamps> blockLamps(SceneBuild& build, const gs::LiftedProgram& pass2, const gs::LiftedProgram& pass3,
                               const CourseTextures& textures) {
    BlockLamps lamps;
    auto glows = blockGlows(pass2, lamps);
    if (!glows.ok) return Outcome<BlockLamps>::passOn(glows);
    auto glares = blockGlares(build, pass3, textures, lamps);
    if (!glares.ok) return Outcome<BlockLamps>::passOn(glares);
    auto strips = blinkingStrips(build, pass3, textures, lamps);
    if (!strips.ok) return Outcome<BlockLamps>::passOn(strips);
    return lamps;
}

Outcome<Done> coursePasses(SceneBuild& build, const assets::CourseView& assets, const CourseTextureTable& table,
                           int cinematic) {
    // This holds a pointer to the caller's table, so it must not outlive the call.
    const CourseTextures textures{&table, static_cast<std::uint32_t>(cinematic)};
    Scene& scene = build.scene;
    const auto& blocks = assets.course.blocks;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        // Passes 0 and 1 of a block become draws, while passes 2 and 3 are read only for lamps.
        // One entry per block goes into blockPasses and one into blockLamps, so index b means the
        // same block in both.
        std::array<CoursePass, 2> passes;
        for (std::uint32_t m = 0; m < 2; ++m) {
            auto pass = courseBlockPass(build, blocks[b].passes[m], textures, courseDrawState, redrawnDrawState,
                                        assets.redrawTexture);
            if (!pass.ok) return Outcome<Done>::wrap("course block " + passNum(b) + " pass " + passNum(m), pass);
            passes[m] = std::move(pass.value);
        }
        scene.blockPasses.push_back(std::move(passes));
        auto lamps = blockLamps(build, blocks[b].passes[2], blocks[b].passes[3], textures);
        if (!lamps.ok) return Outcome<Done>::wrap("course block " + passNum(b) + " lamps", lamps);
        scene.blockLamps.push_back(std::move(lamps.value));
    }
    const auto& skies = assets.course.skyRecords;
    // batchDrawState has blends for three records only, so a fourth is refused before any sky pass
    // is built. Fewer than three are accepted.
    if (skies.size() > 3)
        return Outcome<Done>::failure("the course has " + passNum(skies.size()) +
                                      " sky records, and the game draws 3 (docs/behaviour/course-draw-passes.md 1.1)");
    for (std::size_t i = 0; i < skies.size(); ++i) {
        auto pass = skyRecordPass(build, skies[i], textures, static_cast<std::uint32_t>(i));
        if (!pass.ok) return Outcome<Done>::wrap("sky record " + passNum(i), pass);
        scene.skyPasses.push_back(std::move(pass.value));
    }
    return Done{};
}

} // namespace varnel::render
