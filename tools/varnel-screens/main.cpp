// varnel-screens DISC OUT_FOLDER [--ticks]
//
// Reads the logo's, the title's and the Now Loading screen's data from the
// disc, plays the three screens tick by tick as the flow does and draws
// chosen ticks through the screen pictures on the CPU reference device at
// 640 x 448 and 1280 x 720, with 1 and with 8 device threads. Each picture
// of the one-thread device is written as OUT_FOLDER/<screen>-<tick>-<size>.png
// and its pixel hash printed; a picture whose bits differ between the two
// thread counts fails the run (exit 1). Other failures print "varnel-screens:
// " and the cause and exit 2.

#include "core/files.hpp"
#include "core/hash.hpp"
#include "core/png.hpp"
#include "flow/loading_picture.hpp"
#include "flow/logo_sequence.hpp"
#include "flow/title_run.hpp"
#include "host/live/screens/screen_pictures.hpp"
#include "load/disc_game.hpp"
#include "load/game_operations.hpp"
#include "render/execute/read_back.hpp"
#include "rhi/cpu/device.hpp"
#include "shaders/cpu_kernels.hpp"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace varnel;

struct Size {
    std::uint32_t width, height;
};
constexpr Size kSizes[] = {{640, 448}, {1280, 720}};

// The ticks drawn: letters falling with their streaks, the letters landed,
// the whole logo in points; the title shown with its sprites; the loading
// letters growing and their echo.
const std::vector<std::uint32_t> kLogoTicks = {30, 70, 110, 150};
const std::vector<std::uint32_t> kTitleTicks = {100, 240};
const std::vector<std::uint32_t> kLoadingTicks = {20, 75};

// The flow's data from the disc's screens' data (the flow lead's work in the
// windowed run).
std::vector<host::LogoPointRow> logoPoints(const load::LogoData& logo) {
    std::vector<host::LogoPointRow> rows;
    for (const assets::LogoPoint& p : logo.file.points) rows.push_back({p.red, p.x, p.y, p.letter});
    return rows;
}

host::LogoConstants logoConstants(const load::LogoData& logo) {
    const assets::LogoConstants& w = logo.words;
    return {w.constant0, w.expansion, w.constant2, w.constant3, w.letterX, w.letterY};
}

host::TitleData titleData(const load::TitleData& title) {
    host::TitleData data;
    for (std::size_t i = 0; i < 4; ++i)
        data.sprites[i] = {title.words.tex0[3 * i], title.words.tex0[3 * i + 1], title.words.tex0[3 * i + 2]};
    data.delays = title.words.delays;
    return data;
}

host::LoadingData loadingData(const load::LoadingScreenData& screen) {
    host::LoadingData data;
    for (std::size_t i = 0; i < data.letters.size(); ++i) {
        const assets::LoadingPiece& p = screen.pieces[i];
        data.letters[i] = {p.u, p.v, p.width, p.height, p.originX, p.originY, p.screenX, p.screenY, p.start};
    }
    for (std::size_t k = 0; k < data.keys.size(); ++k)
        data.keys[k] = {screen.curve[k].scaleX, screen.curve[k].scaleY, screen.curve[k].span, screen.curve[k].key};
    data.scaleStep = screen.layerStep;
    data.scaleBase = screen.layerBase;
    data.echoStep = screen.secondLayerStep;
    return data;
}

[[noreturn]] void fail(const std::string& text) {
    std::fprintf(stderr, "varnel-screens: %s\n", text.c_str());
    std::exit(2);
}

struct Shot {
    std::string name;
    std::vector<std::uint8_t> rgba;
};

// Plays the screens and draws the chosen ticks on a device of `threads`.
std::vector<Shot> drawAll(const load::ScreensData& screens, unsigned threads) {
    std::vector<Shot> shots;
    shaders::registerCpuKernels();
    for (const Size& size : kSizes) {
        auto device = rhi::cpu::makeDevice({}, threads);
        auto pictures = host::live::ScreenPictures::loadArt(*device, screens);
        if (!pictures.ok) fail(pictures.error);
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = size.width;
        d.height = size.height;
        d.mips = 1;
        d.usage = rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopySource;
        d.name = "screens output";
        auto output = device->createTexture(d);
        const std::string suffix = std::to_string(size.width) + "x" + std::to_string(size.height);
        const auto shoot = [&](const char* screen, std::uint32_t tick, const host::ScreenPicture& picture) {
            auto drawn = pictures.value->draw(picture, true, *output, rhi::UseCopySource);
            if (!drawn.ok) fail(std::string(screen) + " tick " + std::to_string(tick) + ": " + drawn.error);
            device->waitIdle(drawn.value);
            shots.push_back({std::string(screen) + "-" + std::to_string(tick) + "-" + suffix,
                             render::readBackTexture(*device, *output)});
        };

        host::LogoSequence logo(logoPoints(screens.logo), logoConstants(screens.logo));
        view::LogoFrame logoFrame;
        for (std::uint32_t tick = 1; tick <= kLogoTicks.back(); ++tick) {
            logo.step(1, 1, logoFrame);
            const host::ScreenPicture picture{&logoFrame, 0};
            bool wanted = false;
            for (std::uint32_t t : kLogoTicks) wanted = wanted || t == tick;
            if (wanted) {
                shoot("logo", tick, picture);
                continue;
            }
            // Every field is drawn: the glow reads the one before.
            const auto drawn = pictures.value->draw(picture, true, *output, rhi::UseCopySource);
            if (!drawn.ok) fail("logo tick " + std::to_string(tick) + ": " + drawn.error);
        }

        host::TitleSteps title(titleData(screens.title));
        view::TitleFrame titleFrame;
        for (std::uint32_t tick = 1; tick <= kTitleTicks.back(); ++tick) {
            title.step(false, titleFrame);
            for (std::uint32_t t : kTitleTicks)
                if (t == tick) shoot("title", tick, {&titleFrame, 1});
        }

        host::LoadingPicture loading(loadingData(screens.loadingScreen), 600, 0, false);
        view::LoadingFrame loadingFrame;
        for (std::uint32_t tick = 1; tick <= kLoadingTicks.back(); ++tick) {
            loading.step(false, loadingFrame);
            for (std::uint32_t t : kLoadingTicks)
                if (t == tick) shoot("loading", tick, {&loadingFrame, 2});
        }
    }
    return shots;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: varnel-screens DISC OUT_FOLDER\n");
        return 2;
    }
    const auto disc = core::pathFromUtf8(argv[1]);
    const auto out = core::pathFromUtf8(argv[2]);
    auto game = load::openDiscGame(disc, {});
    if (!game.ok) fail(game.error);
    load::ScreensData screens;
    auto logo = load::logo(*game.value);
    if (!logo.ok) fail(logo.error);
    screens.logo = std::move(logo.value);
    auto title = load::title(*game.value);
    if (!title.ok) fail(title.error);
    screens.title = std::move(title.value);
    auto loading = load::loadingScreen(*game.value);
    if (!loading.ok) fail(loading.error);
    screens.loadingScreen = std::move(loading.value);

    std::error_code error;
    std::filesystem::create_directories(out, error);
    const std::vector<Shot> one = drawAll(screens, 1);
    const std::vector<Shot> eight = drawAll(screens, 8);
    int status = 0;
    for (std::size_t i = 0; i < one.size(); ++i) {
        const Shot& s = one[i];
        const std::size_t dash = s.name.rfind('-');
        const std::string size = s.name.substr(dash + 1);
        const auto x = size.find('x');
        const auto width = static_cast<std::uint32_t>(std::stoul(size.substr(0, x)));
        const auto height = static_cast<std::uint32_t>(std::stoul(size.substr(x + 1)));
        const auto written = core::writePng(out / (s.name + ".png"), width, height, s.rgba);
        if (!written.ok) fail(written.error);
        const std::uint64_t hash = core::fnv1a64(s.rgba, core::kFnv1a64Basis);
        const bool same = eight[i].rgba == s.rgba;
        std::printf("%-24s %016llx %s\n", s.name.c_str(), static_cast<unsigned long long>(hash),
                    same ? "1 and 8 threads equal" : "8 THREADS DIFFER");
        if (!same) status = 1;
    }
    return status;
}
