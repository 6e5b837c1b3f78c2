#pragma once
// The cinematic's 3D content: the city as a course view built from the city
// pack, the two cars under the city's light, the character, the fog, the
// banner and card pictures as sheets, and the renderer's scene drawer over
// all of it. Read and built on the load's thread; drawn on the loop thread.

#include "assets/hud/race_hud.hpp"
#include "core/outcome.hpp"
#include "render/frame/character_tick.hpp"
#include "render/frame/command_stream.hpp"
#include "render/frame/frame_steps.hpp"
#include "render/frame/hud_layer.hpp"
#include "render/frame/scene_drawer.hpp"
#include "render/screen_pass/cinematic_cards.hpp"
#include "render/settings/settings.hpp"
#include "sim/facts/frame_facts.hpp"
#include "ui/character/cinematic_state.hpp"
#include "ui/character_poser.hpp"
#include "ui/character_skin_data.hpp"
#include "ui/cinematic/cars_light.hpp"
#include "ui/cinematic_run/cinematic_data.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {
class GameFiles;
} // namespace varnel::assets

namespace varnel::host {

inline constexpr std::uint32_t kSheetHandleBase = 0x80000000u;

// Sheet handles (kSheetHandleBase plus the sheet's index in the run assets'
// sheets) of the banner and of each card picture, -1 for none.
struct BannerSheets {
    std::int32_t bannerSheet = -1;
    std::vector<std::int32_t> cardSheets;
};

struct CinematicScene {
    std::unique_ptr<render::SceneDrawer> drawer;
    std::array<std::uint16_t, 10> sectionFirstPart{};
    std::array<std::uint16_t, 10> sectionPartCount{};
    std::array<float, 3> fogColour{};
    std::unique_ptr<sim::ViewFacts> facts;
    std::unique_ptr<ui::CharacterPoser> poser;
    std::unique_ptr<CarsLight> carsLight;
    std::vector<ui::CardPicture> cardPictures;
    BannerSheets banner;
    ui::SceneCharacterSkinData skinData;
    std::uint32_t skinMode = 0; // 0 the processor skins the character, 1 the GPU pass
    render::CharacterTick characterTick;
    render::HudLayer screenLayer; // the 2D layers of the last draw
    render::HudLayer preGradeLayer;
    render::CharacterScreenRecords screenRecords; // what they were built from
    render::CinematicPictureTable pictureTable;
    std::vector<render::ExtraSpark> sparks; // the sparks of the last draw
    std::uint32_t lastTick = 0;
    std::uint32_t laps = 0;
};

// Moves the sheet to the end of the sheets; its handle.
std::int32_t appendSheet(std::vector<assets::RgbaSheet>& sheets, assets::RgbaSheet sheet);

// "the cinematic: " when the disc does not open, "the cinematic's plan: "
// when its data does not read or its script is refused. The card pictures
// are dropped.
core::Outcome<ui::CinematicState> readCinematicPlan(const std::string& disc);

core::Outcome<std::unique_ptr<CinematicScene>> loadCinematicScene(const std::string& disc,
                                                                  const render::Settings& settings,
                                                                  std::uint32_t threads,
                                                                  render::CompressionDevice compression);
core::Outcome<std::unique_ptr<CinematicScene>>
buildCinematicScene(assets::GameFiles& game, const ui::CinematicData& data, const render::Settings& settings,
                    std::uint32_t threads, render::CompressionDevice compression);

// The banner (exactly one picture) and the card pictures the state names
// (the numbered ones made opaque) become sheets.
core::Outcome<core::Done> readBannerChain(std::span<const std::uint8_t> characterPack, const ui::CinematicData& data,
                                          assets::RaceHud& assets, BannerSheets& banner);

// The fog's cut for a focal length.
float fogCut(float focal);

// Fills the scene's facts for the frame: camera, course parts, fog, cars
// and the picture block. False when the frame draws no scene (no camera
// row, or a scene chunk past the ten).
bool fillCinematicFacts(CinematicScene& scene, const ui::CinematicFrame& frame);

// The frame's spark records as the drawer takes them: each record's place
// and its two trail points, and its brightness. The vector keeps its storage.
void cinematicSparks(const ui::CinematicFrame& frame, std::vector<render::ExtraSpark>& out);

// What the frame's 2D layers draw: the banner at shot 1's title level, shot
// 2's flare sprites as glints (their size and inner size the half width and
// height, their picture number the slot), and shot 37's particle layers as
// the lit cells (level, fade and the alpha twice as the group's alpha, red,
// green and blue) under the particle picture. The frame has no bars. The
// records keep their storage.
void characterScreenRecords(const ui::CinematicFrame& frame, render::CharacterScreenRecords& out);
// The banner's sheet and the card pictures' sheets by picture number.
void cinematicPictureTable(const BannerSheets& banner, render::CinematicPictureTable& out);

// The frame's scene picture with the character posed into the scene's
// character tick and the frame's 2D layers; null when nothing is drawn.
core::Outcome<const render::CommandStream*>
drawCinematicCharacter(CinematicScene& scene, const ui::CinematicFrame& frame, float scale, float line);

} // namespace varnel::host
