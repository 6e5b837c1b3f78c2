#include "flow/screen_flow.hpp"

namespace varnel::flow {

using host::ScreenKind;

const char* summaryName(ScreenKind kind) {
    switch (kind) {
        case ScreenKind::logo:
            return "the logo";
        case ScreenKind::title:
            return "the title";
        case ScreenKind::loadingWait:
            return "the loading wait";
        case ScreenKind::demo:
            return "the demo";
        case ScreenKind::cinematic:
            return "the cinematic";
        case ScreenKind::results:
            return "the results";
        case ScreenKind::race:
            return "the race";
        case ScreenKind::replay:
            return "the replay";
        case ScreenKind::menus:
            return "the menus";
        case ScreenKind::ending:
            return "the ending";
        case ScreenKind::musicPlayer:
            return "the music player";
    }
    return "an unknown screen";
}

ScreenFlow::ScreenFlow(const std::array<Screen*, host::kScreenKinds>& screens, std::uint32_t seed) : screens_(screens) {
    randomState = seed;
    raceScreen = screens_[static_cast<std::size_t>(ScreenKind::race)];
}

void ScreenFlow::tick(const host::FlowTickInput& input) {
    Screen* current = screen(kind);
    if (current == nullptr) return;
    host::FlowTickInput seen = input;
    if (holdStart_) {
        if (!input.start) holdStart_ = false;
        seen.start = false;
    }
    ScreenContext context{&randomState, lastExitWord, tickCount, &cameraCarry_, input.keysLast};
    const std::uint8_t done = current->tick(seen, context);
    ++tickCount;
    if (done != 1) return;
    const std::uint8_t word = current->exitWord();
    // The press that ended the demo must be let go before the title sees one.
    if (kind == ScreenKind::demo && word == 1 && input.start) holdStart_ = true;
    const ScreenKind chosen = next(word);
    if (kind == ScreenKind::ending) {
        lastExitWord = 10;
    } else if (kind == ScreenKind::musicPlayer) {
        lastExitWord = 12;
    } else if (word == 3 && !has(ScreenKind::cinematic)) {
        lastExitWord = 2;
    } else {
        lastExitWord = word;
    }
    kind = chosen;
}

ScreenKind ScreenFlow::next(std::uint8_t word) const {
    using K = ScreenKind;
    const std::uint8_t e = lastExitWord;
    const auto either = [this](K wanted, K otherwise) { return has(wanted) ? wanted : otherwise; };
    switch (kind) {
        case K::logo:
            return word == 0 ? either(K::cinematic, K::title) : K::title;
        case K::title:
            if (word == 1) return either(K::menus, K::race);
            if (word == 3 && has(K::cinematic)) return either(K::loadingWait, K::cinematic);
            if (has(K::demo)) return either(K::loadingWait, K::demo);
            if (word == 3) return K::title;
            return K::race;
        case K::loadingWait:
            if (word == 8) return has(K::menus) && (e == 9 || e == 5) ? K::menus : K::title;
            if (e == 5 || e == 9) return K::race;
            if (word == 3 && has(K::cinematic)) return K::cinematic;
            return K::demo;
        case K::demo:
        case K::cinematic:
            return K::title;
        case K::results:
            if (word == 7) return either(K::replay, K::menus);
            if (word == 5 && has(K::loadingWait)) return K::loadingWait;
            return K::menus;
        case K::race:
            if (word == 4) return either(K::results, K::menus);
            if (word == 5) return K::loadingWait;
            return K::menus;
        case K::replay:
            return K::results;
        case K::menus:
            if (word == 8) return K::title;
            if (word == 10) return either(K::ending, K::menus);
            if (word == 9) return either(K::loadingWait, K::race);
            if (word == 12) return either(K::musicPlayer, K::menus);
            return K::menus;
        case K::ending:
        case K::musicPlayer:
            return K::menus;
    }
    return kind;
}

} // namespace varnel::flow
