#include "support/disc_course.hpp"

#include "support/course_view_disc.hpp"
#include "support/lifter_emit.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace varnel::test::disccourse {

namespace emit = test::gs;
namespace lift = test::lifter;

namespace {

// Positions are given in metres, as the ring's nodes are: the race's world
// unit is a sixteenth of a metre and the programs hold sixteenths of a world
// unit, so a metre is 256. y grows downward, so a height h above the road is
// y = -h.
std::int16_t s16(double metres) {
    const long value = std::lround(metres * 256.0);
    if (value < -32768 || value > 32767) throw std::invalid_argument("a course position beyond a 16-bit value");
    return static_cast<std::int16_t>(value);
}
// The sky band is drawn about the camera, so its positions are world units.
std::int16_t skyS16(double units) { return static_cast<std::int16_t>(std::lround(units * 16.0)); }
std::int16_t uv4096(double value) { return static_cast<std::int16_t>(std::lround(value * 4096.0)); }

constexpr double kRoadInner = 72.0, kRoadOuter = 88.0;
constexpr std::uint32_t kSegments = 40;

struct Ring {
    std::vector<std::int16_t> points;
    std::vector<std::int16_t> uv;
    std::vector<std::uint8_t> rgb;
};

// A band between two radii (or two heights at one radius) over half the
// ring, as one strip: vertex 2i at the first edge, 2i + 1 at the second.
Ring band(std::uint32_t half, double r0, double y0, double r1, double y1, std::array<std::uint8_t, 3> colour,
          double uvScale) {
    Ring ring;
    for (std::uint32_t i = 0; i <= kSegments; ++i) {
        const double angle = std::numbers::pi * (half + static_cast<double>(i) / kSegments);
        const double c = std::cos(angle), s = std::sin(angle);
        for (int edge = 0; edge < 2; ++edge) {
            const double r = edge == 0 ? r0 : r1;
            ring.points.insert(ring.points.end(), {s16(r * c), s16(edge == 0 ? y0 : y1), s16(r * s)});
            ring.uv.insert(ring.uv.end(), {uv4096(edge * uvScale), uv4096((i % 2) * uvScale)});
            ring.rgb.insert(ring.rgb.end(), colour.begin(), colour.end());
        }
    }
    return ring;
}

void stripOf(lift::VifWriter& w, const Ring& ring, bool textured) {
    lift::StripRun run;
    run.lengths = {static_cast<std::uint32_t>(ring.points.size() / 3)};
    run.prim = textured ? lift::kTexturedStrip : lift::kStrip;
    run.texCoords = textured;
    run.points = ring.points;
    run.uv = ring.uv;
    run.rgb = ring.rgb;
    lift::addStripRun(w, run);
}

// An upright quad facing the ring's centre at (x, z), w wide, from height y0 to y1.
Ring uprightQuad(double x, double z, double width, double y0, double y1, std::array<std::uint8_t, 3> colour) {
    Ring q;
    const double corners[4][2] = {{-0.5, y0}, {0.5, y0}, {-0.5, y1}, {0.5, y1}};
    for (int k = 0; k < 4; ++k) {
        q.points.insert(q.points.end(), {s16(x), s16(-corners[k][1]), s16(z + corners[k][0] * width)});
        q.uv.insert(q.uv.end(), {uv4096(k % 2), uv4096(k / 2)});
        q.rgb.insert(q.rgb.end(), colour.begin(), colour.end());
    }
    return q;
}

course::ProgramSpec programOf(const lift::VifWriter& w) {
    course::ProgramSpec program;
    program.data = w.bytes();
    course::padTo(program.data, 16);
    return program;
}

Bytes texturePacket(std::uint64_t tex0) { return lift::writesPacket({{0x06, tex0}}); }

std::array<std::uint8_t, 3> shaded(std::array<std::uint8_t, 3> colour, const CourseLook& look) {
    for (std::uint8_t& c : colour) c = static_cast<std::uint8_t>(std::lround(c * look.shade));
    return colour;
}

course::ProgramSpec blockPass0(std::uint32_t half, const CourseLook& look) {
    lift::VifWriter w;
    w.direct(texturePacket(roadTex0()));
    // The road, textured with the top-left corner of the road texture.
    stripOf(w, band(half, kRoadInner, 0.0, kRoadOuter, 0.0, shaded({64, 64, 64}, look), 0.25), true);
    // The ground inside and outside the road.
    stripOf(w, band(half, 30.0, 0.0, kRoadInner, 0.0, shaded({30, 80, 30}, look), 1.0), false);
    stripOf(w, band(half, kRoadOuter, 0.0, 127.0, 0.0, shaded({36, 72, 28}, look), 1.0), false);
    if (half != 0) return programOf(w);
    // Trees beside the start: billboards 3 wide and 5 high at three anchors.
    const std::array<std::int16_t, 12> corners = {s16(-1.5), s16(-5), 0, s16(1.5), s16(-5), 0,
                                                  s16(-1.5), 0,       0, s16(1.5), 0,       0};
    const std::array<std::int16_t, 8> uv = {0, uv4096(0.25), uv4096(0.25), uv4096(0.25),
                                            0, uv4096(0.5),  uv4096(0.25), uv4096(0.5)};
    lift::billboardCorners(w, corners, uv);
    lift::billboardRun(w, 3, 3, true, false, {s16(66), 0, s16(6), s16(94), 0, s16(10), s16(95), 0, s16(-14)});
    // A building outside the road with a window, which the window glass redraws.
    stripOf(w, uprightQuad(100.0, 0.0, 10.0, 0.0, 6.0, shaded({90, 90, 100}, look)), false);
    stripOf(w, uprightQuad(99.9, 0.0, 3.0, 2.0, 4.0, look.window), false);
    w.mscal(4);
    lift::redrawRun(w, 4, {0, 0, 4096, 0, 0, 4096, 4096, 4096});
    return programOf(w);
}

course::ProgramSpec blockPass1(std::uint32_t half, const CourseLook& look) {
    // The wall along the road's outer edge, 1.5 high.
    lift::VifWriter w;
    stripOf(w, band(half, kRoadOuter, 0.0, kRoadOuter, -1.5, shaded({100, 100, 110}, look), 1.0), false);
    return programOf(w);
}

course::ProgramSpec blockPass2(std::uint32_t half, const CourseLook& look) {
    if (half != 0 || !look.streetLamps) return course::nopProgram(1);
    // Three lamps beside the start.
    lift::VifWriter w;
    lift::glowRun(w, 77, {128, 110, 60, 128},
                  {s16(90), s16(-6), s16(4), s16(90), s16(-6), s16(12), s16(90), s16(-6), s16(20)});
    return programOf(w);
}

course::ProgramSpec blockPass3(std::uint32_t half) {
    if (half != 0) return course::nopProgram(1);
    lift::VifWriter w;
    // A blinking strip of phase 20 (alpha 20/128): a sign over the start.
    lift::StripRun blink;
    blink.lengths = {4};
    blink.colours = false;
    blink.strengths = {20};
    blink.program = 12;
    blink.points = uprightQuad(70.0, 0.0, 4.0, 5.0, 6.0, {0, 0, 0}).points;
    lift::addStripRun(w, blink);
    // A glare on the first lamp, from the road texture's corner (sixteenths of texels).
    w.direct(texturePacket(roadTex0()));
    lift::spriteDescription(w, 6 | 1u << 4, {s16(-1), s16(-1), 0, s16(1), s16(1), 0}, {0, 0, 256, 256}, {30, 0});
    lift::spriteRun(w, {s16(90), s16(-6), s16(4)});
    return programOf(w);
}

} // namespace

std::uint64_t roadTex0() { return emit::tex0(0x1000, 2, emit::kPSMT8, 6, 6, 0x1400); }

Bytes textureChain() {
    Bytes gif = emit::imageTransfer(0x300, 2, emit::kPSMT8, 0, 0, 16, 16, std::vector<std::uint32_t>(256, 3));
    emit::append(gif, emit::paletteTransfer(0x400, std::vector<std::uint32_t>(256, 0x80102030)));
    // Asphalt (1) with a dashed line (2) at column 8 and a kerb (3) at
    // columns 0 and 1; the right half and the rows below 32 a paler tone (4).
    std::vector<std::uint32_t> road(64 * 64, 1);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            std::uint32_t& t = road[y * 64 + x];
            if (x >= 32 || y >= 32)
                t = 4;
            else if (x < 2)
                t = (y / 4) % 2 == 0 ? 3 : 2;
            else if ((x == 8 || x == 9) && (y / 4) % 2 == 0)
                t = 2;
        }
    }
    emit::append(gif, emit::imageTransfer(0x1000, 2, emit::kPSMT8, 0, 0, 64, 64, road));
    std::vector<std::uint32_t> palette(256, 0x80404040);
    palette[1] = 0x80484848;
    palette[2] = 0x80E0E0E0;
    palette[3] = 0x802020C0;
    palette[4] = 0x80607050;
    emit::append(gif, emit::paletteTransfer(0x1400, palette));
    return emit::dmaChain(gif);
}

CourseLook nightLook() { return {0.25, {230, 190, 90}, {8, 10, 28}, {1, 2, 6}}; }

course::CourseModelSpec courseModel(std::uint32_t sections, const CourseLook& look) {
    course::CourseModelSpec model = course::simpleCourseModel(2);
    model.lists.assign(8 * std::size_t{sections}, std::vector<std::uint16_t>{0, 1});
    for (std::uint32_t b = 0; b < 2; ++b)
        model.blocks[b] = {blockPass0(b, look), blockPass1(b, look), blockPass2(b, look), blockPass3(b)};
    return model;
}

course::ProgramSpec skyProgram(const CourseLook& look) {
    // A band of sky 500 world units out, from the horizon up to 1500 (some
    // 72 degrees up).
    lift::VifWriter w;
    Ring sky;
    for (std::uint32_t i = 0; i <= 32; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / 32;
        for (int edge = 0; edge < 2; ++edge) {
            sky.points.insert(sky.points.end(), {skyS16(500 * std::cos(angle)), skyS16(edge == 0 ? 0 : -1500),
                                                 skyS16(500 * std::sin(angle))});
            const std::array<std::uint8_t, 3> colour = edge == 0 ? look.skyLow : look.skyHigh;
            sky.rgb.insert(sky.rgb.end(), colour.begin(), colour.end());
        }
    }
    lift::StripRun run;
    run.lengths = {static_cast<std::uint32_t>(sky.points.size() / 3)};
    run.points = sky.points;
    run.rgb = sky.rgb;
    run.program = 4;
    lift::addStripRun(w, run);
    return programOf(w);
}

Bytes propsPartSet() {
    const course::RegisterValue writes[] = {{0x06, roadTex0()}};
    std::vector<Bytes> sources;
    for (std::uint32_t k = 0; k < 20; ++k) {
        // Part k: an upright board (w wide, h high, standing on a post's height p).
        const double w = 1.0 + 0.1 * k, h = 1.0 + 0.05 * k, p = k % 2 == 0 ? 0.0 : 1.0;
        const double corners[4][2] = {{-w / 2, p}, {w / 2, p}, {-w / 2, p + h}, {w / 2, p + h}};
        Bytes vertices;
        for (const auto& c : corners) {
            const std::int16_t fields[8] = {
                s16(c[0]), s16(-c[1]), 0, 0, 0, -4096, uv4096(c[0] < 0 ? 0.25 : 0.5), uv4096(c[1] > p ? 0.25 : 0.5)};
            for (std::int16_t f : fields) course::put16(vertices, static_cast<std::uint16_t>(f));
        }
        sources.push_back(course::partSource(
            {course::partChunk({course::partStateBlock(writes), course::partVertexBlock(4, 0x14, 4, vertices)})}));
    }
    return course::partSet(sources, std::vector<std::uint32_t>(20, 0));
}

} // namespace varnel::test::disccourse
