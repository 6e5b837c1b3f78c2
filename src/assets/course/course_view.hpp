#pragma once
// Everything the race's picture needs of one course, read by one call: the
// course's geometry and textures, the props, the reflection and smoke
// pictures, the effects' constants, the scenery and the race's cars.

#include "assets/course/course_file.hpp"
#include "assets/course/menu_scene_assets.hpp"
#include "assets/course/props_file.hpp"
#include "assets/course/props_table.hpp"
#include "assets/course/scenery_pack.hpp"
#include "assets/gs/mip_texture.hpp"
#include "assets/gs/texture_requests.hpp"
#include "assets/model/car_models.hpp"
#include "assets/model/car_pictures.hpp"
#include "assets/model/effects_constants.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varnel::assets {

class GameFiles;
struct ExecutableImage;
struct CharacterTextures;

// A picture as the renderer takes it: one level of widened RGBA texels.
using PictureImage = MipTexture;

// Moved, never copied. The draw states of the whole view are the cars'
// record's table: the course's first, then the scenery's, then the cars'.
struct CourseView {
    CourseView() = default;
    CourseView(CourseView&&) = default;
    CourseView& operator=(CourseView&&) = default;

    CourseFile course;
    PropsTable propsTable;
    std::vector<PropPlacement> propsPlaces;
    TextureKey redrawTexture;
    DecodedTextures courseTextures;
    PropsFile animatedTextures;
    CarModels cars;
    PictureImage reflectionSky;
    std::array<PictureImage, 4> reflectionStrips; // by reflection mode; the first empty
    bool mode3StripsWritten = false;
    PictureImage smokeMask;
    PictureImage smokeFirstLayer;
    PictureImage smokeSecondLayer;
    EffectsConstants effectsConstants;
    SceneryPack sceneryPack;

    // Filled by the menus' scene and the cinematic; a course view leaves them empty.
    MenuReflections menuReflections;
    PictureImage sweepPicture;
    CinematicReflections cinematicReflections;
    std::vector<RenderMenuModel> menuModels;
    FloorGeometry floorTileGeometry;
    FloorGeometry platformGeometry;
    PictureImage platformPicture;
    // The cinematic character's pictures and part records; none, or no
    // pictures: no character. Shared and constant once loaded.
    std::shared_ptr<const CharacterTextures> characterData;
};

core::Outcome<CourseView> readCourseView(GameFiles& game, const ExecutableImage& executable, std::uint64_t course,
                                         int group, std::span<const LineUpEntry> cars, int workers,
                                         std::span<const SceneryTypeSpec> sceneryTypes);
// The course file, props, redraw texture and textures.
core::Outcome<core::Done> readCourseParts(GameFiles& game, std::uint64_t course, int workers, CourseView& view);
// The scenery pack of the group; nothing when there are no scenery types.
core::Outcome<core::Done> readCourseScenery(GameFiles& game, int group, std::span<const SceneryTypeSpec> sceneryTypes,
                                            int workers, CourseView& view);

} // namespace varnel::assets
