// Every refusal of the scene build, one small fixture each: the whole text
// with every prefix, and nothing of the half-built scene comes back.
#include "render/scene/build_scene.hpp"

#include "support/scene_builders.hpp"
#include "support/scene_characters.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace varnel::render {
namespace {

namespace sb = test::scene;
namespace gs = assets::gs;
using assets::CourseView;

// One input of the build. The pack is shared so that it stays alive while the build works on the
// raw pointer taken from it.
struct Fixture {
    CourseView view;
    bool menusFloor = false;
    std::shared_ptr<const assets::CharacterPack> pack;
};

// Its texels are at block 512, the number that the refusal texts quote; the fixtures' course
// texture table has no such entry.
const assets::TextureKey kMissing = sb::courseKey(0x200, 6, 6);
// Texture 0 of the small course, at block 256. The patch cases change this one.
const assets::TextureKey kCourse = sb::courseKey(0x100, 6, 6);

// Every call starts from a fresh view, so a fault set by one case cannot leak into the next.
Fixture small(const std::function<void(CourseView&)>& change) {
    Fixture f{sb::smallView()};
    change(f.view);
    return f;
}
Fixture withCar(const std::function<void(CourseView&)>& change) {
    Fixture f{sb::carView()};
    change(f.view);
    return f;
}
// The character arrives by two ways, its data in the view and its geometry in the pack. The data
// stays good and only the pack is spoiled, so the refusal comes from the geometry.
Fixture withCharacter(sb::PackFault fault) {
    Fixture f{sb::smallView()};
    f.view.characterData = sb::discCharacter().data;
    f.pack = sb::spoiledPack(fault);
    return f;
}
// Passes 0 and 1 hold the course's draws, pass 2 the glows and pass 3 the glares and blinking
// strips. Faults in the last two are reported under the prefix for lamps.
gs::LiftedProgram& pass(CourseView& v, std::size_t m) { return v.course.blocks[0].passes[m]; }

// Small-patch variant 1 writes index `index` over the first `count` texels
// of row `row` of course texture 0; big-patch variant 1 likewise when bigRow >= 0.
void addPatches(CourseView& v, std::uint32_t row, std::uint8_t index, int bigRow = -1) {
    assets::PropsTextureVariants variants;
    variants.key = kCourse;
    variants.key.paletteBlock = 0;
    variants.mipLevels = 1;
    variants.variants[0].resize(8);
    variants.variants[1].resize(14);
    // The course picture is 64 texels wide, so row 2 starts at texel 128. The eight texels cover u
    // from 0 to 0.125, which triangles with coordinates up to 0.1 touch.
    variants.variants[0][0].push_back({0, row * 64, std::vector<std::uint8_t>(8, index)});
    if (bigRow >= 0)
        variants.variants[1][0].push_back(
            {0, static_cast<std::uint32_t>(bigRow) * 64, std::vector<std::uint8_t>(8, 1)});
    v.animatedTextures.textures.push_back(std::move(variants));
}

gs::SpriteBatch sprite(const gs::DrawState& state, std::uint16_t phase) {
    gs::SpriteBatch s;
    s.state = state;
    // A corner at 0.1 of 64 texels reaches texel 6.4 both ways, far enough to touch a patch in row
    // 2.
    s.tex1 = {0.1f, 0.1f};
    s.blinkPhase = phase;
    return s;
}

// Shared by the course, props and car cases, which differ only in the prefix put before this text.
std::string blendText() {
    return "a block states the blend (Cs - Cd) * Ad + Cd, which is neither source over, add nor replace (the "
           "renderer has no state for it)";
}

TEST(BuildSceneRefusals, EachGivesItsWholeTextAndNoScene) {
    // The four selectors choose source colour, destination colour, destination alpha and
    // destination colour, which spells the formula in the blend text.
    const gs::DrawState badBlend = sb::blendedState(0, 1, 1, 1);
    // The fixture is made by a function, so each one is built only when its turn comes. The text
    // is the whole message with its prefixes, so a change of wording in the build has to be
    // repeated here.
    const struct Case {
        const char* name;
        std::function<Fixture()> make;
        std::string text;
    } cases[] = {
        {"strip ranges out of turn",
         [] {
             return small([](CourseView& v) {
                 sb::addQuad(pass(v, 0), sb::untexturedState(), 8, 0, 0, 1, 1);
                 // The quad added above gives the pass two ranges. After the swap the first batch
                 // names range 1 while range 0 is due.
                 std::swap(pass(v, 0).batches[0].index, pass(v, 0).batches[1].index);
             });
         },
         "course block 0 pass 0: the pass's batch order names strip range 1 out of turn (the pass has 2)"},
        {"a strip range never named",
         [] {
             return small([](CourseView& v) {
                 sb::addQuad(pass(v, 1), sb::untexturedState(), 0, 0, 0, 1, 1);
                 sb::addQuad(pass(v, 1), sb::untexturedState(), 8, 0, 0, 1, 1);
                 // Both strip ranges stay and only the batch of the second is dropped, so one of
                 // two is named.
                 pass(v, 1).batches.pop_back();
             });
         },
         "course block 0 pass 1: the pass's batch order names 1 of its 2 strip ranges"},
        {"a billboard batch the pass lacks",
         [] { return small([](CourseView& v) {
                  // Number 0 is already past the end of an empty list, so this tests the bound at
                  // its smallest.
                  pass(v, 0).batches.push_back({gs::BatchKind::billboard, 192, 0});
              }); },
         "course block 0 pass 0: the pass's batch order names billboard batch 0, and the pass has 0"},
        {"a window glass redraw short of coordinates",
         [] {
             return small([](CourseView& v) {
                 gs::RedrawBatch redraw;
                 // The redrawn entry is a quad of four vertices, and two coordinates cover only
                 // half of them.
                 redraw.texCoords = {{0, 0}, {1, 0}};
                 redraw.redrawnEntry = 0;
                 pass(v, 0).redraws.push_back(redraw);
                 pass(v, 0).batches.push_back({gs::BatchKind::redraw, 160, 0});
             });
         },
         "course block 0 pass 0: a window glass redraw's texture coordinates do not cover the vertices of the batch "
         "it redraws"},
        {"a course texture the table lacks",
         [] { return small([](CourseView& v) { pass(v, 0).strips[0].state = sb::texturedState(kMissing); }); },
         "course block 0 pass 0: a draw names a texture (texels at block 512) that the course's texture table does "
         "not hold"},
        {"a course blend outside the rule",
         [badBlend] { return small([badBlend](CourseView& v) { pass(v, 0).strips[0].state = badBlend; }); },
         "course block 0 pass 0: " + blendText()},
        {"a glow batch the pass lacks",
         [] { return small([](CourseView& v) {
                  // The glows are read from pass 2, so the fault is reported for the lamps and not
                  // for a numbered pass.
                  pass(v, 2).batches.push_back({gs::BatchKind::glow, 96, 5});
              }); },
         "course block 0 lamps: the pass's batch order names glow batch 5, and the pass has 0"},
        {"a sprite the pass lacks",
         [] {
             return small([](CourseView& v) {
                 pass(v, 3).sprites.push_back(sprite(sb::untexturedState(), 0));
                 // One sprite exists, number 0, so the batch names the first number past the end.
                 pass(v, 3).batches.push_back({gs::BatchKind::sprite, 112, 1});
             });
         },
         "course block 0 lamps: the pass's batch order names sprite 1, and the pass has 1"},
        {"a glare's phase of 120",
         [] {
             return small([](CourseView& v) {
                 // The first value past the range of 0 to 119; the sprite and its batch are
                 // otherwise in order.
                 pass(v, 3).sprites.push_back(sprite(sb::untexturedState(), 120));
                 pass(v, 3).batches.push_back({gs::BatchKind::sprite, 112, 0});
             });
         },
         "course block 0 lamps: a glare's blink phase 120 is outside 0 to 119 (docs/behaviour/course-lamps.md 3.2)"},
        {"a glare's phase of -1",
         [] {
             return small([](CourseView& v) {
                 // The field is an unsigned 16-bit value, but the phase is read as signed, so
                 // 0xFFFF is reported as -1 and not as 65535.
                 pass(v, 3).sprites.push_back(sprite(sb::untexturedState(), 0xFFFF));
                 pass(v, 3).batches.push_back({gs::BatchKind::sprite, 112, 0});
             });
         },
         "course block 0 lamps: a glare's blink phase -1 is outside 0 to 119 (docs/behaviour/course-lamps.md 3.2)"},
        {"a blinking strip range the pass lacks",
         [] { return small([](CourseView& v) {
                  pass(v, 3).batches.push_back({gs::BatchKind::strip, 96, 3});
              }); },
         "course block 0 lamps: the pass's batch order names strip range 3, and the pass has 0"},
        {"a blinking strip's phase of 64",
         [] {
             return small(
                 [](CourseView& v) { sb::addQuad(pass(v, 3), sb::untexturedState(), 0, 0, 0, 1, 1, 96, 0.5f); });
         },
         "course block 0 lamps: a blinking strip's phase is not a whole number of 0 to 59 "
         "(docs/behaviour/course-lamps.md 4)"},
        {"a blinking triangle over two phases",
         [] {
             return small([](CourseView& v) {
                 // The quad has phase 3 on its vertices, then one vertex is set to 4. Both are
                 // valid phases alone, so only the check of a triangle's agreement can refuse it.
                 sb::addQuad(pass(v, 3), sb::untexturedState(), 0, 0, 0, 1, 1, 96, 3.0f / 128);
                 pass(v, 3).vertices[2].a = 4.0f / 128;
             });
         },
         "course block 0 lamps: a triangle of the blinking strips joins two strips"},
        {"four sky records", [] { return small([](CourseView& v) { v.course.skyRecords.resize(4); }); },
         "the course has 4 sky records, and the game draws 3 (docs/behaviour/course-draw-passes.md 1.1)"},
        {"a sky record's texture the table lacks",
         [] {
             return small([](CourseView& v) {
                 // Two records stay within the game's three. Record 0 is left empty so that the
                 // number in the prefix must come from the faulty one.
                 v.course.skyRecords.resize(2);
                 sb::addQuad(v.course.skyRecords[1], sb::texturedState(kMissing), 0, 0, 0, 1, 1);
             });
         },
         "sky record 1: a draw names a texture (texels at block 512) that the course's texture table does not hold"},
        {"a placement of kind 13",
         [] { return small([](CourseView& v) {
                  v.propsPlaces.push_back({13, 0, 0, 0, 0});
              }); },
         "a prop placement of kind 13, which the game's draw handles as the part it drew last "
         "(docs/behaviour/course-draw-passes.md 9.1)"},
        {"a props file of 19 parts", [] { return small([](CourseView& v) { v.propsTable.parts.pop_back(); }); },
         "the props file has 19 parts, and a lamp, a board or a sign can name part 19"},
        {"a props texture the table lacks",
         [] {
             return small([](CourseView& v) {
                 // Only part 4 is replaced, and the props parts are checked even though this case
                 // places none of them.
                 v.propsTable.parts[4] = sb::trianglePart({{sb::texturedState(kMissing), 0}});
             });
         },
         "prop part 4: a draw names a texture (texels at block 512) that the course's texture table does not hold"},
        {"a props blend outside the rule",
         [badBlend] {
             return small([badBlend](CourseView& v) {
                 // The first range is good and the second is at fault, which makes the text name
                 // range 1 along with that range's own block type, 3.
                 v.propsTable.parts[2] = sb::trianglePart({{sb::untexturedState(), 0}, {badBlend, 3}});
             });
         },
         "props part 2: range 1 (block type 3): " + blendText()},
        {"the cars' menus' map without the engines'",
         [] { return small([](CourseView& v) { v.menuReflections.cars = sb::rgbaPicture(8, 8); }); },
         "the menus' reflection maps: one of the cars' and the engines' pictures is missing"},
        {"a car of model -1", [] { return withCar([](CourseView& v) { v.cars.cars[0].model = -1; }); },
         "a car of the race is model -1, outside 0 to 255 (the view's model number is a byte)"},
        {"a car whose geometry is missing", [] { return withCar([](CourseView& v) { v.cars.cars[0].model = 7; }); },
         "a car of the race is model 7, whose geometry the assets do not hold"},
        {"a car's draw past its parts",
         [] {
             return withCar([](CourseView& v) {
                 // The entry must be erased first, because emplace leaves an existing key as it is
                 // and the good model would stay.
                 v.cars.geometry.erase(0);
                 // Three parts are numbered 0 to 2, so the draw of part 3 is the first to miss.
                 v.cars.geometry.emplace(0, sb::simpleCarFile(3));
             });
         },
         "car 0 (model 0) at level 0: part 3 of the wheel set, which the model lacks (it has 3)"},
        {"a car texture the cache lacks",
         [] {
             return withCar([](CourseView& v) {
                 // Every body part gets the fault, so the result does not depend on which parts
                 // the level draws. The text names part 2 as the first one met.
                 for (auto& part : v.cars.geometry.at(0).bodyParts.parts)
                     part = sb::trianglePart({{sb::texturedState(sb::courseKey(5, 6, 6)), 0}});
             });
         },
         "car 0 (model 0) at level 0: part 2 of the body set names a texture (texels at block 5) that its draw's "
         "state of the texture cache (2 chains played) does not hold"},
        {"a car blend outside the rule",
         [badBlend] {
             return withCar([badBlend](CourseView& v) {
                 // The same spread over all body parts as in the texture case; the prefix adds the
                 // range and its block type.
                 for (auto& part : v.cars.geometry.at(0).bodyParts.parts) part = sb::trianglePart({{badBlend, 0}});
             });
         },
         "car 0 (model 0) at level 0: part 2 of the body set: range 0 (block type 0): " + blendText()},
        {"a turntable sweep past its parts",
         [] {
             return withCar([](CourseView& v) {
                 // Model 16's levels draw body parts 0 to 3 only; its sweep names the hubs, parts 6 to 9.
                 v.cars.cars[0].model = 16;
                 // The body set gets four parts, enough for the levels but too few for the hubs of
                 // the sweep.
                 v.cars.geometry.emplace(16, sb::simpleCarFile(4));
                 // The wheel set comes from a larger file, so a missing wheel cannot be refused
                 // before the body set is.
                 v.cars.geometry.at(16).wheelParts = sb::simpleCarFile(24).wheelParts;
                 for (std::uint32_t table : {0u, 2u, 5u, 8u}) {
                     // The table is stored by rows of eight levels. Zeroing these four rows keeps
                     // the level draws inside the four body parts, so the build gets as far as the
                     // sweep.
                     for (std::uint32_t level = 0; level < 8; ++level) v.cars.lodTables[8 * table + level] = 0;
                 }
                 // The sweep is built only when its picture is present; without this line the
                 // short body set would go unnoticed.
                 v.sweepPicture = sb::rgbaPicture(8, 8);
             });
         },
         "model 16's turntable sweep names part 6 of the body set, which has 4"},
        {"a scenery type of 20",
         [] { return small([](CourseView& v) {
                  // The type's number is the only fault: its part list is empty, so no part check
                  // can come first.
                  v.sceneryPack.types.push_back({20, 0, 0, 0, {}});
              }); },
         "a scenery type 20, above the game's last (19)"},
        {"a scenery type past its parts",
         [] {
             return small([](CourseView& v) {
                 v.sceneryPack.parts.parts.resize(10);
                 // The type starts at part 8 and takes 3, so it ends at 8 + 3 - 1 = 10, while a
                 // set of 10 ends at 9.
                 v.sceneryPack.types.push_back({0, 8, 3, 0, {}});
             });
         },
         "scenery type 0 draws parts up to 10 of a set of 10"},
        {"a scenery texture its pictures lack",
         [] {
             return small([](CourseView& v) {
                 v.sceneryPack.parts.parts.push_back(sb::trianglePart({{sb::texturedState(kMissing), 0}}));
                 // The type has no pictures of its own, and the lookup is made among those, hence
                 // the text about its pictures and not about the course's table.
                 v.sceneryPack.types.push_back({3, 0, 1, 0, {}});
             });
         },
         "scenery type 3, part 0 names a texture (texels at block 512) its pictures lack"},
        {"a menu model without its base", [] { return small([](CourseView& v) { v.menuModels.resize(1); }); },
         "menu model 0: its base draw's state is not set (RenderMenuModel::base)"},
        {"a menu model's texture its pictures lack",
         [] {
             return small([](CourseView& v) {
                 v.menuModels.resize(2);
                 // Both models need a base, or the check for a missing base would answer first.
                 v.menuModels[0].base = 1;
                 v.menuModels[1].base = 2;
                 // The fault is in the second model, which the text calls menu engine 1 and treats
                 // as a scenery type of the same number.
                 v.menuModels[1].parts.push_back(sb::trianglePart({{sb::texturedState(kMissing), 0}}));
             });
         },
         "menu engine 1: scenery type 1, part 0 names a texture (texels at block 512) its pictures lack"},
        {"a character of 43 parts", [] { return withCharacter(sb::PackFault::missingPart); },
         "the character's geometry: the character does not hold the 44 parts, the shadow's and their draw records"},
        {"a character of two shadows", [] { return withCharacter(sb::PackFault::twoShadows); },
         "the character's geometry: the character does not hold the 44 parts, the shadow's and their draw records"},
        {"a character record with two vertices", [] { return withCharacter(sb::PackFault::normalApart); },
         "the character's geometry: a record of part 5 names a vertex for its position and another for its normal: "
         "the character's table has one slot for both"},
        {"a shadow record past its slots", [] { return withCharacter(sb::PackFault::shadowPastSlots); },
         "the character's geometry: a record of the shadow names a vertex it does not have"},
        {"a cut picture short of texels",
         [] {
             return small([](CourseView& v) {
                 // A key of its own, so that this picture is neither the course's texture nor the
                 // missing one.
                 const assets::TextureKey key = sb::courseKey(0x300, 6, 6);
                 assets::MipTexture picture = sb::rgbaPicture(64, 64);
                 // One texel is removed after the picture is made: 64 x 64 is 4096, and 4095
                 // remain while the stated size stays the same.
                 picture.levels[0].pop_back();
                 v.sceneryPack.parts.parts.push_back(sb::trianglePart({{sb::texturedState(key), 0}}));
                 v.sceneryPack.types.push_back({0, 0, 1, 0, {}});
                 // The type must already be in the list, as the picture is added to its own table;
                 // with it there the draw finds its texture and the fault is left for the crop.
                 v.sceneryPack.types[0].textures.emplace(key, std::move(picture));
             });
         },
         "the textures' crop: texture 5: level 0 holds 4095 texels, not its 64 x 64"},
        {"a course picture short of texels",
         [] { return small([](CourseView& v) { v.courseTextures.pictures[0][0].indices.resize(100); }); },
         "the textures' crop: texture 0: level 0 holds fewer words than its 64 x 64"},
        {"a window glass over a patch",
         [] {
             return small([](CourseView& v) {
                 v.redrawTexture = kCourse;
                 gs::RedrawBatch redraw;
                 // These coordinates reach down to row 6 only (0.1 x 64 = 6.4).
                 redraw.texCoords = {{0, 0}, {0.1f, 0}, {0, 0.1f}, {0.1f, 0.1f}};
                 redraw.redrawnEntry = 0;
                 pass(v, 0).redraws.push_back(redraw);
                 pass(v, 0).batches.push_back({gs::BatchKind::redraw, 160, 0});
                 // The patch is in row 40, well away from the redraw's own coordinates. It is
                 // refused all the same, since the coordinates move at run time and could reach
                 // any row.
                 addPatches(v, 40, 1);
             });
         },
         "the animated textures: a window glass's redraw item reads the course texture 0, which a patch changes "
         "(its coordinates move at run time: it cannot be split)"},
        {"a triangle over both patches", [] { return small([](CourseView& v) { addPatches(v, 0, 1, 2); }); },
         "the animated textures: a triangle of the course texture 0 (block 256) reads both of the props' patches"},
        {"a glare over a patch",
         [] {
             return small([](CourseView& v) {
                 pass(v, 3).sprites.push_back(sprite(sb::texturedState(kCourse), 0));
                 pass(v, 3).batches.push_back({gs::BatchKind::sprite, 112, 0});
                 // The course's own strip stops reading the texture, which leaves the glare as the
                 // only reader of the patched rows.
                 pass(v, 0).strips[0].state = sb::untexturedState();
                 addPatches(v, 2, 1);
             });
         },
         "the animated textures: a glare of the course reads one of the props' patches"},
        {"a blinking strip over a patch",
         [] {
             return small([](CourseView& v) {
                 // Phase 0 is valid, so the strip passes the lamp checks and is refused only for
                 // reading the patch.
                 sb::addQuad(pass(v, 3), sb::texturedState(kCourse), 0, 0, 0, 0.1f, 0.1f, 96, 0.0f);
                 // As in the glare case, the ordinary strip must not read the texture, or the
                 // refusal could come from another reader.
                 pass(v, 0).strips[0].state = sb::untexturedState();
                 addPatches(v, 2, 1);
             });
         },
         "the animated textures: a blinking strip of the course reads one of the props' patches"},
        {"a variant translucent where its base is not",
         [] {
             return small([](CourseView& v) {
                 // Palette entry 2 gets an alpha between clear and opaque. The base picture does
                 // not use that entry, so it stays free of translucent texels.
                 v.courseTextures.pictures[0][0].palette[2] = 0x40000000;
                 // The patch writes index 2, the entry changed above, so only the variant becomes
                 // translucent.
                 addPatches(v, 2, 2);
             });
         },
         "the animated textures: the animated texture 0 has a translucent texel its base picture has none of"},
    };
    // The character cases rest on this pack; checking it once here gives a plain failure instead
    // of several confusing ones.
    ASSERT_NE(sb::discCharacter().pack, nullptr);
    for (const Case& c : cases) {
        // The fixture is held by name through the checks, so the view and the pack outlive the
        // build's result.
        const Fixture f = c.make();
        const auto built = buildScene(f.view, 0, f.menusFloor, f.pack.get(), false);
        // A case that builds by mistake ends the whole test here, while the checks below only
        // record a failure and go on to the next case.
        ASSERT_FALSE(built.ok) << c.name;
        EXPECT_EQ(built.error, c.text) << c.name;
        EXPECT_EQ(built.kind, 0) << c.name;
        // The value can be read after a refusal too, and it must equal a newly made one: a caller
        // that ignores the error must not find half a scene.
        const Scene& s = built.value.scene;
        EXPECT_TRUE(s.meshes.empty() && s.drawStates.empty() && s.pictures.empty() && s.sceneryTypes.empty() &&
                    s.carSets.empty() && s.blockPasses.empty() && s.animation.chains.empty())
            << c.name;
        // The empty state of this index is kNone and not 0, because 0 would name the first draw
        // state.
        EXPECT_EQ(s.characterShadowDrawState, kNone) << c.name;
        EXPECT_EQ(s.characterGeometry, nullptr) << c.name;
        EXPECT_EQ(built.value.crop, TextureCropReport{}) << c.name;
    }
}

// The counterpart of the refusals: the same base views must build when left unspoiled. Otherwise a
// case could fail for a reason that lies in its fixture and not in the fault it sets.
TEST(BuildSceneRefusals, TheFixturesBuildWithoutTheirFault) {
    const auto plain = buildScene(sb::smallView(), 0, false, nullptr, false);
    EXPECT_TRUE(plain.ok) << plain.error;
    const auto cars = buildScene(sb::carView(), 0, false, nullptr, false);
    EXPECT_TRUE(cars.ok) << cars.error;
    CourseView swept = sb::carView();
    // Adding the picture alone is enough to make the sweep of the car, which shows that the
    // turntable case fails for its parts and not for the picture.
    swept.sweepPicture = sb::rgbaPicture(8, 8);
    const auto sweep = buildScene(swept, 0, false, nullptr, false);
    ASSERT_TRUE(sweep.ok) << sweep.error;
    // Checked before the first sweep is read, as indexing an empty list would be undefined.
    ASSERT_EQ(sweep.value.scene.carSweeps.size(), 1u);
    EXPECT_EQ(sweep.value.scene.carSweeps[0].size(), 10u); // four wheels, four hubs, the body, the glass
    CourseView view = sb::smallView();
    view.characterData = sb::discCharacter().data;
    // The good pack is used with the same data as in the spoiled cases. This call also sets the
    // menus' floor, which none of the refusal fixtures does.
    const auto character = buildScene(view, 1, true, sb::discCharacter().pack.get(), false);
    EXPECT_TRUE(character.ok) << character.error;
}

} // namespace
} // namespace varnel::render
