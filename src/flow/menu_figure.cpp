/*
 * Builds the figure in one pass: the set-up floats are read from the executable, each of the five
 * sets gets its view, sheet word and pose tracks, and then the skeleton lists and the parts are
 * copied over. `loadMenuFigure` supplies the unpacked pack and the release's row, whose three
 * table addresses tell `makeMenuFigure` where the floats lie. A failure on the way returns no
 * figure at all.
 */
#include "flow/menu_figure.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/release_row.hpp"

namespace varnel::host {
namespace {

// Per figure set: which set-up float (or else which constant) gives the
// view's first and third values, and the sheet word's three bytes before
// they are halved.
struct FigureSetRow {
    // An index of 0 or more picks one of the four set-up floats and the float beside it is
    // ignored; -1 picks that float. The first set thus takes set-up float 0 and the constant -1.5.
    std::int32_t i0;
    float f0;
    std::int32_t i1;
    float f1;
    std::array<std::int32_t, 3> bytes;
};
constexpr FigureSetRow kFigureSets[5] = {
    {0, 0.0f, -1, -1.5f, {274, 84, 100}}, {-1, -1.0f, 1, 0.0f, {114, 136, 306}},   {2, 0.0f, -1, -1.0f, {0, 268, 182}},
    {-1, -1.0f, 3, 0.0f, {186, 66, 212}}, {-1, -0.5f, -1, -3.5f, {142, 142, 160}},
};

} // namespace

core::Outcome<std::unique_ptr<MenuFigure>> makeMenuFigure(assets::FigurePack pack, const assets::ExecutableImage& image,
                                                          const assets::ReleaseRow& row) {
    using Result = core::Outcome<std::unique_ptr<MenuFigure>>;
    // A figure that was made therefore has at least one camera row.
    if (pack.cameraRows.empty()) return Result::failure("the figure's camera track has no rows");
    auto figure = std::make_unique<MenuFigure>();
    const std::uint32_t a = row.menuFigureTables[0], b = row.menuFigureTables[1], c = row.menuFigureTables[2];
    assets::ExeCursor cursor(image);
    std::array<float, 4> setUp{};
    for (std::uint32_t k = 0; k < 4; ++k) setUp[k] = cursor.readFloat(a + 4 * k);
    const float b0 = cursor.readFloat(b);
    const float b1 = cursor.readFloat(b + 4);
    figure->scales = {cursor.readFloat(c), cursor.readFloat(c + 4)};
    // One check covers all eight reads, so it must stay ahead of the first use of their values.
    if (auto read = cursor.outcome(); !read.ok) return Result::wrap("the figure's set-up words", read);

    for (std::size_t k = 0; k < 5; ++k) {
        const FigureSetRow& r = kFigureSets[k];
        const float value0 = r.i0 >= 0 ? setUp[static_cast<std::size_t>(r.i0)] : r.f0;
        const float value1 = r.i1 >= 0 ? setUp[static_cast<std::size_t>(r.i1)] : r.f1;
        FigureSet& set = figure->sets[k];
        // Each factor is applied twice, in separate steps: the view's first value is value0 * b1 *
        // b1 and its third value1 * b0 * b0. Grouping the products otherwise may change their last
        // bits.
        const float first = value0 * b1;
        const float second = b0 * 0.0f;
        const float third = value1 * b0;
        set.view = {first * b1, second * b0, third * b0, 0.0f};
        // The table's numbers go up to 306 and fit a byte only once halved. The first set's 274,
        // 84 and 100 become 137, 42 and 50, packed lowest byte first into 0x322A89.
        set.sheetWord = static_cast<std::uint32_t>(r.bytes[0] / 2) | static_cast<std::uint32_t>(r.bytes[1] / 2) << 8 |
                        static_cast<std::uint32_t>(r.bytes[2] / 2) << 16;
        figure->setPoseCounts[k] = pack.rotationTracks[k].frameCount;
        figure->rotationTracks[k] = std::move(pack.rotationTracks[k].angles);
        figure->vertexTracks[k] = std::move(pack.translationTracks[k].offsets);
    }
    // Only the angle and offset lists were moved out above, so the first tracks' counts can still
    // be read; they serve all five sets.
    figure->rotationsPerPose = pack.rotationTracks[0].boneCount;
    figure->verticesPerPose = pack.translationTracks[0].entryCount;
    figure->cameraTrack = pack.cameraRows;
    // The cast keeps the bits: a parent of -1 is stored as 65535.
    for (const std::int16_t parent : pack.hierarchy.parents)
        figure->shortList.push_back(static_cast<std::uint16_t>(parent));
    figure->byteList = pack.hierarchy.trackFlags;
    figure->firstItems = pack.restOffsets;
    figure->secondItems = pack.bindOffsets;
    figure->packFloat = pack.header.scale;
    for (const assets::SkinnedPart& from : pack.parts) {
        FigurePart part;
        part.positions = from.positions;
        for (const assets::SkinGroup& g : from.skinGroups) {
            ui::SkinGroupRecord r;
            for (std::size_t slot = 0; slot < 4; ++slot) r.bones[slot] = static_cast<std::int16_t>(g.bones[slot]);
            r.count = g.vertexCount;
            part.skinGroups.push_back(r);
        }
        part.weights = from.weights;
        // A strip of n vertices gives n - 2 triangles, and one of fewer than three gives none.
        // Vertices 0 1 2 3 become (0, 1, 2) and (1, 2, 3), with the corners kept in strip order.
        for (const assets::PartStrip& strip : from.strips)
            for (std::size_t i = 2; i < strip.vertices.size(); ++i)
                part.triangles.push_back(
                    {strip.vertices[i - 2].position, strip.vertices[i - 1].position, strip.vertices[i].position});
        figure->parts.push_back(std::move(part));
    }
    return Result(std::move(figure));
}

core::Outcome<std::unique_ptr<MenuFigure>> loadMenuFigure(const assets::GameFiles& game,
                                                          const assets::ExecutableImage& image) {
    using Result = core::Outcome<std::unique_ptr<MenuFigure>>;
    // The caller must have set both the release row and the archive.
    const assets::ReleaseRow& row = *game.release;
    auto bytes = game.archive->readUnpacked(row.menuFigureEntry);
    if (!bytes.ok) return Result::wrap("the figure's pack", bytes);
    auto pack = assets::readFigurePack(bytes.value);
    if (!pack.ok) return Result::passOn(pack);
    return makeMenuFigure(std::move(pack.value), image, row);
}

} // namespace varnel::host
