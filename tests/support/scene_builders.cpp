/*
 * Builds small synthetic assets in memory for tests: texture keys, pictures, draw states, strip
 * geometry, model parts, car files and whole course views. The helpers stack up: `smallView`
 * combines a key, a picture and a quad, `carView` adds one car to it, and `enlargedView` starts
 * from `carView` and replaces its cars, textures and blocks with as many as the caller asks for.
 * Nothing is shared between calls; `addQuad` alone changes an argument, appending to the program
 * it is given.
 */
#include "support/scene_builders.hpp"

#include "support/car_builders.hpp"

namespace varnel::test::scene {

// `w` and `h` are powers of two: `smallView` passes 6 and 6 for its 64 by 64 picture, so key and
// picture must be changed together. The palette block follows from the base, 0x100 giving 0x140,
// and wraps at 16 bits.
assets::TextureKey courseKey(std::uint16_t block, std::uint8_t w, std::uint8_t h) {
    assets::TextureKey key;
    key.baseBlock = block;
    key.bufferWidth = 1;
    key.format = gs::TextureFormat::PSMT8;
    key.widthExponent = w;
    key.heightExponent = h;
    key.paletteBlock = static_cast<std::uint16_t>(block + 0x40);
    return key;
}

// Every texel holds index 1, so palette entry 1 alone decides the colour and `alpha` lands in its
// top byte: 0x80 gives 0x80406080. Bits of `alpha` above the low eight are shifted out.
assets::Picture indexedPicture(std::uint32_t width, std::uint32_t height, std::uint32_t alpha) {
    assets::Picture p;
    p.width = width;
    p.height = height;
    p.indexed = true;
    p.indices.assign(std::size_t{width} * height, 1);
    p.palette.fill(0x80204060u);
    p.palette[1] = alpha << 24 | 0x00406080u;
    return p;
}

// Each level halves the one before and stops at 1 per side: 8 by 2 with three levels gives 8x2,
// 4x1 and 2x1. `levels` must not exceed 32, as a wider shift is undefined.
assets::MipTexture rgbaPicture(std::uint32_t width, std::uint32_t height, std::uint32_t levels) {
    assets::MipTexture t;
    t.width = width;
    t.height = height;
    for (std::uint32_t i = 0; i < levels; ++i) {
        const std::uint32_t w = std::max<std::uint32_t>(1, width >> i), h = std::max<std::uint32_t>(1, height >> i);
        std::vector<std::uint32_t> texels(std::size_t{w} * h);
        for (std::size_t k = 0; k < texels.size(); ++k) texels[k] = 0xFF000000u | static_cast<std::uint32_t>(k);
        t.levels.push_back(std::move(texels));
    }
    return t;
}

gs::DrawState untexturedState() { return gs::DrawState{}; }

gs::DrawState texturedState(const assets::TextureKey& key) {
    gs::DrawState s;
    s.textured = true;
    s.texture = key;
    s.magFilter = 1;
    s.wrapU = 1;
    s.wrapV = 1;
    return s;
}

gs::DrawState blendedState(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    gs::DrawState s;
    s.blended = true;
    s.blendA = a;
    s.blendB = b;
    s.blendC = c;
    s.blendD = d;
    return s;
}

// Appends a 4 by 4 quad in the plane y = 0, so quads whose `x` differs by 4 sit edge to edge.
// Existing contents stay valid because the new indices are offset by the vertex count on entry.
void addQuad(gs::LiftedProgram& program, const gs::DrawState& state, float x, float u0, float v0, float u1, float v1,
             std::uint16_t tag, float alpha) {
    const auto base = static_cast<std::uint32_t>(program.vertices.size());
    program.vertices.push_back({x, 0, 0, 1, 1, 1, alpha, u0, v0});
    program.vertices.push_back({x + 4, 0, 0, 1, 1, 1, alpha, u1, v0});
    program.vertices.push_back({x, 0, 4, 1, 1, 1, alpha, u0, v1});
    program.vertices.push_back({x + 4, 0, 4, 1, 1, 1, alpha, u1, v1});
    gs::StripBatch strip;
    strip.firstIndex = static_cast<std::uint32_t>(program.indices.size());
    strip.indexCount = 6;
    strip.state = state;
    // Both triangles wind the same way. With four vertices already present, the indices are 4, 5,
    // 6 and 5, 7, 6.
    for (std::uint32_t i : {0u, 1u, 2u, 1u, 3u, 2u}) program.indices.push_back(base + i);
    // The batch records the position its strip is about to take, so it has to be pushed before the
    // strip.
    program.batches.push_back({gs::BatchKind::strip, tag, static_cast<std::uint32_t>(program.strips.size())});
    program.strips.push_back(strip);
}

// Each range gets three vertices and one draw of its own, sharing none, so two ranges give indices
// 0 to 5 and draws starting at 0 and 3.
assets::ModelPart trianglePart(const std::vector<std::pair<gs::DrawState, std::uint8_t>>& ranges) {
    assets::ModelPart part;
    for (const auto& [state, type] : ranges) {
        const auto base = static_cast<std::uint32_t>(part.vertices.size());
        for (int k = 0; k < 3; ++k) {
            assets::PartVertex v;
            v.position = {static_cast<float>(k), static_cast<float>(k == 2), 0.5f};
            v.uv = {k == 1 ? 0.25f : 0.0f, k == 2 ? 0.25f : 0.0f};
            part.vertices.push_back(v);
        }
        assets::PartDraw draw;
        draw.firstIndex = static_cast<std::uint32_t>(part.indices.size());
        draw.indexCount = 3;
        draw.state = state;
        draw.blockType = type;
        for (std::uint32_t i = 0; i < 3; ++i) part.indices.push_back(base + i);
        part.draws.push_back(draw);
    }
    return part;
}

assets::CarFile simpleCarFile(std::uint32_t parts) {
    assets::CarFile file;
    for (std::uint32_t p = 0; p < parts; ++p) {
        file.bodyParts.parts.push_back(trianglePart({{untexturedState(), 0}}));
        file.wheelParts.parts.push_back(trianglePart({{untexturedState(), 6}}));
    }
    file.shadowPieces.push_back({0, {{-1, 0, -2}, {1, 0, -2}, {1, 0, 2}, {-1, 0, 2}}});
    assets::TrailRecord trail;
    trail.channel = 1;
    trail.from = {0.5f, 0.3f, -2.0f};
    trail.to = {-0.5f, 0.3f, -2.0f};
    trail.bytes = {255, 0, 0, 0, 0, 255};
    file.trails.push_back(trail);
    return file;
}

assets::CourseView smallView() {
    assets::CourseView view;
    const assets::TextureKey key = courseKey(0x100, 6, 6);
    view.courseTextures.keys.push_back(key);
    view.courseTextures.pictures.push_back({indexedPicture(64, 64)});
    view.course.blocks.resize(1);
    addQuad(view.course.blocks[0].passes[0], texturedState(key), 0, 0.0f, 0.0f, 0.25f, 0.25f);
    for (int p = 0; p < 20; ++p) view.propsTable.parts.push_back(trianglePart({{untexturedState(), 0}}));
    view.propsPlaces.push_back({0, 0.0f, 1.0f, 2.0f, 3.0f});
    return view;
}

assets::CourseView carView() {
    assets::CourseView view = smallView();
    view.cars.geometry.emplace(0, simpleCarFile(24));
    view.cars.lodTables = cars::syntheticLodTables();
    assets::CarEntry car;
    car.model = 0;
    view.cars.cars.push_back(car);
    return view;
}

} // namespace varnel::test::scene

namespace varnel::test::scene {

assets::CourseView enlargedView(std::uint32_t blocks, std::uint32_t textures, std::uint32_t cars) {
    assets::CourseView view = carView();
    view.cars.geometry.emplace(1, simpleCarFile(24));
    view.cars.cars.clear();
    for (std::uint32_t c = 0; c < cars; ++c) {
        assets::CarEntry car;
        car.model = static_cast<std::int32_t>(c % 2);
        view.cars.cars.push_back(car);
    }
    // Keys and pictures are matched by position, so both lists are emptied together before
    // refilling.
    view.courseTextures = {};
    for (std::uint32_t t = 0; t < textures; ++t) {
        // Bases are 0x100 apart, which keeps them clear of the palettes at +0x40. The cast wraps
        // after 256 textures, and from there keys repeat.
        view.courseTextures.keys.push_back(courseKey(static_cast<std::uint16_t>(0x100 + 0x100 * t), 8, 8));
        view.courseTextures.pictures.push_back({indexedPicture(256, 256)});
    }
    view.course.blocks.assign(blocks, {});
    for (std::uint32_t b = 0; b < blocks; ++b) {
        for (std::uint32_t m = 0; m < 2; ++m) {
            for (std::uint32_t q = 0; q < 32; ++q) {
                // Neighbouring quads step through the textures: block 1, pass 1, quad 5 with four
                // textures takes (2 + 1 + 5) % 4 = 0. `textures` must not be 0 when there are
                // blocks.
                const std::uint32_t t = (b * 2 + m + q) % textures;
                const float u = 0.125f * static_cast<float>(q % 8);
                addQuad(view.course.blocks[b].passes[m], texturedState(view.courseTextures.keys[t]),
                        4.0f * static_cast<float>(q), u, 0.5f, u + 0.125f, 0.625f);
            }
        }
    }
    return view;
}

} // namespace varnel::test::scene
