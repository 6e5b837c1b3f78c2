#include "flow/screen_data.hpp"

namespace varnel::host {

std::vector<LogoPointRow> logoPointRows(const load::LogoData& logo) {
    std::vector<LogoPointRow> rows;
    rows.reserve(logo.file.points.size());
    for (const assets::LogoPoint& point : logo.file.points) rows.push_back({point.red, point.x, point.y, point.letter});
    return rows;
}

LogoConstants logoConstants(const load::LogoData& logo) {
    const assets::LogoConstants& words = logo.words;
    return {words.constant0, words.expansion, words.constant2, words.constant3, words.letterX, words.letterY};
}

TitleData titleData(const load::TitleData& title) {
    TitleData data;
    for (std::size_t i = 0; i < data.sprites.size(); ++i)
        data.sprites[i] = {title.words.tex0[3 * i], title.words.tex0[3 * i + 1], title.words.tex0[3 * i + 2]};
    data.delays = title.words.delays;
    return data;
}

LoadingData loadingData(const load::LoadingScreenData& screen) {
    LoadingData data;
    for (std::size_t i = 0; i < data.letters.size(); ++i) {
        const assets::LoadingPiece& p = screen.pieces[i];
        data.letters[i] = {p.u, p.v, p.width, p.height, p.originX, p.originY, p.screenX, p.screenY, p.start};
    }
    for (std::size_t i = 0; i < data.keys.size(); ++i) {
        const assets::LoadingCurveKey& k = screen.curve[i];
        data.keys[i] = {k.scaleX, k.scaleY, k.span, k.key};
    }
    data.scaleStep = screen.layerStep;
    data.scaleBase = screen.layerBase;
    data.echoStep = screen.secondLayerStep;
    return data;
}

} // namespace varnel::host
