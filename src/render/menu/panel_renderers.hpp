#pragma once
// The race-side screens' drawing (the pause, the results, the replay's
// offer, the music player): the game's own HUD-style routines those screens
// call (panels, box sprites, a ticker, a countdown ring, a spotlight,
// arrows) redrawn from the art's HUD sprite section, the three drawing
// commands of the pause (a letter mesh, a rectangle, a triangle), the
// ending's title picture and the title plate's bands, and the classifiers
// the layer reads game calls with. A renderer that cannot draw answers false
// and leaves its piece as it was.

#include "render/menu/menu_layer.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace varnel::host {
struct MenuArt;
struct EndingTitle;
} // namespace varnel::host

namespace varnel::render::menu {

// 0 panels, 1 answered by a command 0x800, 2 and 3 picture selections, 4
// routines that draw nothing, 5 answered by a command 0x801 or 0x803.
int gameRoutineClass(std::int32_t routine);
// The four panel routines that need a least count of int arguments and draw without the pause's art.
bool needsArgCount(std::int32_t routine);
// A call of the picture-block routine 0x2583A0 and the block it names (-1 none).
bool isBlockPictureCall(const ui::menu::kit::CallRecord& call);
std::int32_t pictureBlockOf(const ui::menu::kit::CallRecord& call);
// The picture-block entry of routine 0x21F980 by its block address and frame.
std::int32_t blockListEntry(std::uint32_t address, std::int32_t frame);
// A picture request (routine 0x258350, args[16] bits 12..15 clear) as 0x4000 | args[16].
std::optional<std::int32_t> pictureRequestOf(const ui::menu::kit::CallRecord& call);

// An arrow's tip and base ends (x, y each) for a size above 0 and a
// direction 0 up, 1 down, 2 left, 3 right.
std::array<std::int32_t, 6> arrowCorners(std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t direction);

bool panelRoutine(const ui::menu::kit::CallRecord& call, const host::MenuArt& art, std::uint32_t block,
                  std::string_view text, LayerPiece& piece);
std::optional<HudQuad> endingTitleQuad(std::uint32_t index, std::uint32_t level, std::uint32_t width,
                                       std::uint32_t height, float scale,
                                       const std::array<host::EndingTitle, 3>& titles);
// The bands appended to the piece.
void titlePlateBands(bool secondLayout, LayerPiece& piece);

bool pauseLetterPiece(const ui::menu::kit::CommandRecord& command, const host::MenuArt& art, LayerPiece& piece);
bool pauseRectPiece(const ui::menu::kit::CommandRecord& command, LayerPiece& piece);
bool pauseTrianglePiece(const ui::menu::kit::CommandRecord& command, LayerPiece& piece);

} // namespace varnel::render::menu
