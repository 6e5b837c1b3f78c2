#include "assets/model/car_file.hpp"
#include "assets/model/car_levels.hpp"

#include "core/text.hpp"
#include "support/car_builders.hpp"
#include "support/course_builders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace varnel::assets {
namespace {

using test::cars::Bytes;
using test::course::set32;

TEST(CarFile, ReadsTheSyntheticCar) {
    const Bytes bytes = test::cars::syntheticCarFile(7);
    auto file = readCarFile(FileView(bytes, 0, 0));
    ASSERT_TRUE(file.ok) << file.error;
    EXPECT_EQ(file.value.bodyParts.parts.size(), test::cars::kBodyParts);
    EXPECT_EQ(file.value.wheelParts.parts.size(), test::cars::kWheelParts);
    ASSERT_EQ(file.value.shadowPieces.size(), 2u);
    EXPECT_EQ(file.value.shadowPieces[1].address, 2);
    ASSERT_EQ(file.value.shadowPieces[1].points.size(), 4u);
    EXPECT_EQ(file.value.shadowPieces[1].points[3], (std::array<float, 3>{-0.625f, 0, -39 * 0.0625f}));
    ASSERT_EQ(file.value.trails.size(), 2u);
    EXPECT_EQ(file.value.trails[1].channel, 2);
    EXPECT_EQ(file.value.trails[0].to, (std::array<float, 3>{0.25f, 0.3125f, 0.375f}));
    EXPECT_EQ(file.value.trails[0].bytes, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
}

// Every part of every synthetic car is a solid: its triangles span all three
// axes and have area; the hull's nose (+z) is lower than its tail, and the
// tyres are drums about x (their corners' sixteenths put some a little out).
TEST(CarFile, TheSyntheticCarsPartsAreSolids) {
    for (std::uint32_t model = 0; model < 18; ++model) {
        const Bytes bytes = test::cars::syntheticCarFile(model);
        auto file = readCarFile(FileView(bytes, 0, 0));
        ASSERT_TRUE(file.ok) << file.error;
        for (const PartSet* set : {&file.value.bodyParts, &file.value.wheelParts}) {
            for (std::size_t p = 0; p < set->parts.size(); ++p) {
                const ModelPart& part = set->parts[p];
                std::array<float, 3> low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
                float area = 0;
                for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3) {
                    const auto& a = part.vertices[part.indices[i]].position;
                    const auto& b = part.vertices[part.indices[i + 1]].position;
                    const auto& c = part.vertices[part.indices[i + 2]].position;
                    for (int k = 0; k < 3; ++k) {
                        low[k] = std::min({low[k], a[k], b[k], c[k]});
                        high[k] = std::max({high[k], a[k], b[k], c[k]});
                    }
                    const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
                    const float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
                    const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
                    area += std::sqrt(nx * nx + ny * ny + nz * nz) / 2;
                }
                for (int k = 0; k < 3; ++k)
                    EXPECT_GT(high[k] - low[k], 0.0f) << model << " part " << p << " axis " << k;
                EXPECT_GT(area, 0.0f) << model << " part " << p;
            }
        }
        const auto& hull = file.value.bodyParts.parts[0].vertices;
        float noseTop = 0, tailTop = 0;
        for (const PartVertex& v : hull) {
            float& top = v.position[2] > 0 ? noseTop : tailTop;
            top = std::min(top, v.position[1]);
        }
        EXPECT_GT(noseTop, tailTop) << model; // y points down
        // Models are in world units, sixteenths of a metre: the tyre is 0.25
        // metres wide with a radius of about a third of a metre.
        for (const PartVertex& v : file.value.wheelParts.parts[0].vertices) {
            EXPECT_LE(std::abs(v.position[0]), 2.0f) << model;
            const float radius = std::sqrt(v.position[1] * v.position[1] + v.position[2] * v.position[2]);
            EXPECT_TRUE(radius >= 5.0f && radius < 5.76f) << model << " " << radius;
        }
    }
}

// The pieces a model draws on a hinge (its fixed draw list's kind-5 parts)
// are modelled about the hinge, which the car set places at the pivot and
// turns: every point lies within half a metre (8 world units) of the
// origin. A wing modelled at the tail would swing up off the car.
TEST(CarFile, TheSyntheticCarsHingedPiecesHangFromTheirHinges) {
    for (std::uint32_t model = 0; model < 18; ++model) {
        const Bytes bytes = test::cars::syntheticCarFile(model);
        auto file = readCarFile(FileView(bytes, 0, 0));
        ASSERT_TRUE(file.ok) << file.error;
        for (const LodDraw& draw : fixedDrawList(model)) {
            if (draw.kind != 5) continue;
            ASSERT_LT(draw.part, file.value.bodyParts.parts.size()) << model;
            for (const PartVertex& v : file.value.bodyParts.parts[draw.part].vertices) {
                const float r = std::sqrt(v.position[0] * v.position[0] + v.position[1] * v.position[1] +
                                          v.position[2] * v.position[2]);
                EXPECT_LE(r, 8.0f) << "model " << model << " part " << draw.part;
            }
        }
    }
}

TEST(CarFile, SectionTable) {
    Bytes bytes = test::cars::syntheticCarFile(0);
    set32(bytes, 4, 0xFFFFFFF0); // section 0 is never read
    EXPECT_TRUE(readCarFile(FileView(bytes, 0, 0)).ok);
    for (std::uint32_t count : {4u, 6u}) {
        Bytes other = bytes;
        set32(other, 0, count);
        EXPECT_EQ(readCarFile(FileView(other, 0, 0)).error, "the car file's section table does not have five sections");
    }
    EXPECT_EQ(readCarFile(FileView(Bytes{5, 0, 0}, 0, 0)).error,
              "read of 4 bytes at offset 0x0 is outside the file (3 bytes)");
    Bytes past = bytes;
    set32(past, 16, static_cast<std::uint32_t>(past.size()));
    EXPECT_EQ(readCarFile(FileView(past, 0, 0)).error,
              "pointer 0x" + core::formatText("%zX", past.size()) +
                  " at offset 0x10 (relative to 0x0) names a place outside the file");
    Bytes badBody = bytes;
    set32(badBody, 8, test::cars::carFileSections(bytes)[2]); // the shadow section as a part set
    EXPECT_EQ(readCarFile(FileView(badBody, 0, 0)).error.rfind("body parts: ", 0), 0u);
}

FileView viewOf(const Bytes& bytes) { return FileView(bytes, 0, 0); }

TEST(CarFile, ShadowPieces) {
    using test::cars::ShadowSpec;
    // One, three and five points: 16, 32 and 48 bytes.
    const Bytes section =
        test::cars::shadowSection({{1, {{16, 0, 0}}},
                                   {2, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}},
                                   {3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {-32768, 32767, 1}}}});
    auto pieces = readShadowPieces(viewOf(section), 0, section.size());
    ASSERT_TRUE(pieces.ok) << pieces.error;
    ASSERT_EQ(pieces.value.size(), 3u);
    EXPECT_EQ(pieces.value[2].points[4], (std::array<float, 3>{-2048.0f, 2047.9375f, 0.0625f}));
    EXPECT_EQ(section.size(), 16u + 32u + 48u + 16u);

    // The end piece's header must lie before the section's end.
    EXPECT_EQ(readShadowPieces(viewOf(section), 0, 96).error,
              "the shadow's pieces are not ended by a piece with no points");
    EXPECT_TRUE(readShadowPieces(viewOf(section), 0, 100).ok);
    // A rounded piece that passes the end fails even where its points would fit.
    EXPECT_EQ(readShadowPieces(viewOf(section), 16, 16 + 30).error,
              "a shadow piece that runs past its section at offset 0x10");
    Bytes kind = section;
    kind[16 + 3] = 0x68;
    EXPECT_EQ(readShadowPieces(viewOf(kind), 0, kind.size()).error,
              "a shadow piece of a kind other than 0x69 at offset 0x10");
    // A first count of 0 is an empty list; its command is not looked at.
    Bytes empty(16, 0);
    empty[3] = 0x12;
    auto none = readShadowPieces(viewOf(empty), 0, 16);
    ASSERT_TRUE(none.ok);
    EXPECT_TRUE(none.value.empty());
}

TEST(CarFile, TrailRecords) {
    using test::cars::TrailSpec;
    const Bytes none = test::cars::trailSection({});
    EXPECT_EQ(none[0], 1); // q for 0 records
    auto empty = readTrailRecords(viewOf(none), 0, 4);
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_TRUE(empty.value.empty());

    Bytes two = test::cars::trailSection({{2, {-32768, 0, 0, 32767, 0, 0}, {}}, {1, {}, {}}});
    auto records = readTrailRecords(viewOf(two), 0, two.size());
    ASSERT_TRUE(records.ok) << records.error;
    EXPECT_EQ(records.value[0].from[0], -2048.0f);
    EXPECT_EQ(records.value[0].to[0], 2047.9375f);

    EXPECT_EQ(readTrailRecords(viewOf(two), 0, 43).error,
              "2 trail records that do not fit their section at offset 0x0");
    Bytes channel = two;
    channel[24] = 3; // record 1
    EXPECT_EQ(readTrailRecords(viewOf(channel), 0, channel.size()).error,
              "a trail record of a channel above 2 at offset 0x18");
    Bytes size = two;
    size[0] = 2;
    EXPECT_EQ(readTrailRecords(viewOf(size), 0, size.size()).error,
              "a trail section whose size in quadwords is not its records' at offset 0x0");
}

// Typed from the file's tables: a section table whose section 0 points outside
// the file, a shadow section and a trail section at offsets that are not
// quadword multiples, and two part sets placed after them.
TEST(CarFile, HandAssembled) {
    Bytes file = {
        0x05,
        0x00,
        0x00,
        0x00, // five sections
        0xEF,
        0xBE,
        0xAD,
        0xDE, // section 0: never read
        0x78,
        0x00,
        0x00,
        0x00, // section 1 (body parts) at 120
        0x18,
        0x00,
        0x00,
        0x00, // section 2 (shadow) at 24
        0x4C,
        0x00,
        0x00,
        0x00, // section 3 (trails) at 76
        0x00,
        0x00,
        0x00,
        0x00, // section 4 (wheel parts), set below
        // 24: a piece of 2 points at address 0x21: 4 + 12 bytes, 16 in all
        0x21,
        0xAA,
        0x02,
        0x69, //
        0x10,
        0x00,
        0xF0,
        0xFF,
        0x20,
        0x00, // (16, -16, 32)
        0x00,
        0x80,
        0xFF,
        0x7F,
        0x00,
        0x00, // (-32768, 32767, 0)
        // 40: a piece of 3 points at address 5: 4 + 18 bytes, 32 in all
        0x05,
        0x00,
        0x03,
        0x69, //
        0x01,
        0x00,
        0x02,
        0x00,
        0x03,
        0x00, //
        0x04,
        0x00,
        0x05,
        0x00,
        0x06,
        0x00, //
        0x07,
        0x00,
        0x08,
        0x00,
        0x09,
        0x00, //
        0xCC,
        0xCC,
        0xCC,
        0xCC,
        0xCC,
        0xCC,
        0xCC,
        0xCC,
        0xCC,
        0xCC, //
        // 72: the end piece; its command byte is not looked at
        0x00,
        0x00,
        0x00,
        0x99,
        // 76: q = (20 * 2 + 19) >> 4 = 3, c = 2
        0x03,
        0x00,
        0x02,
        0x00,
        // 80: channel 2, from (16, 32, -16), to (8, 0, -32768), six bytes
        0x02,
        0x00,
        0x10,
        0x00,
        0x20,
        0x00,
        0xF0,
        0xFF,
        0x08,
        0x00,
        0x00,
        0x00,
        0x00,
        0x80, //
        0x01,
        0x02,
        0x03,
        0x04,
        0x05,
        0x06,
        // 100: channel 0, from (32767, 32767, 32767), to (0, 0, 0), six bytes
        0x00,
        0x00,
        0xFF,
        0x7F,
        0xFF,
        0x7F,
        0xFF,
        0x7F,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00, //
        0xF0,
        0xF1,
        0xF2,
        0xF3,
        0xF4,
        0xF5,
    };
    ASSERT_EQ(file.size(), 120u);
    const Bytes body = test::course::partSet({test::course::simplePartSource(3, 0)}, {0x11000000});
    const Bytes wheels =
        test::course::partSet({test::course::simplePartSource(4, 0), test::course::simplePartSource(5, 0)}, {});
    file.insert(file.end(), body.begin(), body.end());
    set32(file, 20, static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), wheels.begin(), wheels.end());

    auto read = readCarFile(FileView(file, 0, 0));
    ASSERT_TRUE(read.ok) << read.error;
    const CarFile& car = read.value;
    ASSERT_EQ(car.bodyParts.parts.size(), 1u);
    EXPECT_EQ(car.bodyParts.parts[0].environment, 0x11);
    EXPECT_EQ(car.wheelParts.parts.size(), 2u);

    ASSERT_EQ(car.shadowPieces.size(), 2u);
    EXPECT_EQ(car.shadowPieces[0].address, 0x21);
    using Point = std::array<float, 3>;
    EXPECT_EQ(car.shadowPieces[0].points, (std::vector<Point>{{1.0f, -1.0f, 2.0f}, {-2048.0f, 2047.9375f, 0.0f}}));
    EXPECT_EQ(car.shadowPieces[1].address, 5);
    EXPECT_EQ(car.shadowPieces[1].points,
              (std::vector<Point>{{0.0625f, 0.125f, 0.1875f}, {0.25f, 0.3125f, 0.375f}, {0.4375f, 0.5f, 0.5625f}}));

    ASSERT_EQ(car.trails.size(), 2u);
    EXPECT_EQ(car.trails[0].channel, 2);
    EXPECT_EQ(car.trails[0].from, (Point{1.0f, 2.0f, -1.0f}));
    EXPECT_EQ(car.trails[0].to, (Point{0.5f, 0.0f, -2048.0f}));
    EXPECT_EQ(car.trails[0].bytes, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(car.trails[1].channel, 0);
    EXPECT_EQ(car.trails[1].from, (Point{2047.9375f, 2047.9375f, 2047.9375f}));
    EXPECT_EQ(car.trails[1].bytes, (std::array<std::uint8_t, 6>{0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5}));

    // Three records still fit the section (it runs up to the wheels' set), but
    // q no longer matches them.
    Bytes three = file;
    three[78] = 3;
    EXPECT_EQ(readCarFile(FileView(three, 0, 0)).error,
              "trails: a trail section whose size in quadwords is not its records' at offset 0x4C");
    Bytes channel = file;
    channel[100] = 3;
    EXPECT_EQ(readCarFile(FileView(channel, 0, 0)).error, "trails: a trail record of a channel above 2 at offset 0x64");
    Bytes kind = file;
    kind[43] = 0x6A;
    EXPECT_EQ(readCarFile(FileView(kind, 0, 0)).error,
              "shadow: a shadow piece of a kind other than 0x69 at offset 0x28");
    Bytes unended = file;
    set32(unended, 16, 75); // the end piece's header passes the trail section's start
    EXPECT_EQ(readCarFile(FileView(unended, 0, 0)).error,
              "shadow: the shadow's pieces are not ended by a piece with no points");
}

} // namespace
} // namespace varnel::assets
