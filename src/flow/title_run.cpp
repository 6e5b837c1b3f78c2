#include "flow/title_run.hpp"

namespace varnel::ui {

bool TitleStandIns::waitOver() {
    ++waitCount;
    return waitCount >= limit;
}

bool TitleStandIns::blinkStep() {
    blinkPhase += 4;
    blinking = 1;
    blinkValue = static_cast<std::uint8_t>(blinkPhase & 0xFF);
    if (blinkPhase >= 128) {
        blinkPhase = 0;
        return true;
    }
    return false;
}

} // namespace varnel::ui

namespace varnel::host {
namespace {

float sixteenths(std::uint64_t corner, int field) {
    return static_cast<float>((corner >> (16 * field)) & 0xFFFFu) / 16.0f;
}

} // namespace

void TitleRun::reset() {
    phase = 0;
    sub = 0;
    count = 0;
    entered = 0;
}

void TitleRun::tick(bool start, ui::TitleServices& services, view::TitleFrame& frame) {
    if (phase == 0) {
        if (entered == 0) {
            sub = 1;
            count = 0;
            entered = 1;
        }
        if (services.waitOver()) {
            entered = 0;
            phase = 1;
        }
        return;
    }
    if (sub == 3 || (sub == 1 && count >= 900)) {
        if (services.blinkStep()) {
            frame.events.push_back(0);
            frame.exit = cinematicNext != 0 ? 3 : 2;
            phase = 0;
            cinematicNext ^= 1;
            return;
        }
        sub = 3;
    }
    ++count;
    if (sub == 2 || (sub == 1 && start)) {
        if (services.blinkStep()) {
            sub = 0;
            phase = 0;
            frame.events.push_back(0);
            frame.exit = 1;
            return;
        }
        if (sub == 1) frame.events.push_back(1);
        sub = 2;
    }
    frame.shown = 1;
    frame.shownAgain = 1;
    if (count == 200) frame.events.push_back(2);
}

void TitleSteps::step(bool start, view::TitleFrame& frame) {
    frame.shown = 0;
    frame.shownAgain = 0;
    frame.titleTick = 0;
    frame.visible = 0;
    frame.fade = 0;
    frame.cycle = 0;
    frame.scroll = 0;
    frame.shade = 0;
    frame.sprites.clear();
    frame.events.clear();
    frame.exit = 0;
    standIns_.blinking = 0;
    run_.tick(start, standIns_, frame);
    frame.frameNumber = frameNumber_++;
    frame.blinking = standIns_.blinking;
    frame.blink = standIns_.blinking != 0 ? standIns_.blinkValue : 0;
    if (frame.shown != 0) {
        const std::int32_t n = static_cast<std::int32_t>(run_.count);
        const std::int32_t b = n - 30;
        frame.titleTick = run_.count;
        if (n >= 30) {
            frame.visible = 1;
            frame.fade = static_cast<std::uint8_t>(b < 180 ? 128 - b * 128 / 180 : 0);
            const std::int32_t cycle = (n + 540) % 1800;
            frame.cycle = static_cast<std::uint16_t>(cycle);
            frame.scroll = 12800 - cycle * 9600 / 900;
            frame.shade = static_cast<std::uint8_t>(~static_cast<std::uint8_t>((cycle * 192 / 30) & 0xFF));
            for (std::uint8_t i = 0; i < 4; ++i) {
                std::int32_t r = b - data_.delays[i];
                if (r <= 0) continue;
                if (i == 3) {
                    r %= 80;
                    if (r > 40) r = 80 - r;
                }
                const TitleSpriteRow& row = data_.sprites[i];
                view::TitleSprite sprite;
                sprite.index = i;
                sprite.alpha = static_cast<std::uint8_t>(r < 30 ? r * 128 / 30 : 128);
                sprite.word = row.word;
                sprite.uA = sixteenths(row.cornerA, 0);
                sprite.vA = sixteenths(row.cornerA, 1);
                sprite.uB = sixteenths(row.cornerB, 0);
                sprite.vB = sixteenths(row.cornerB, 1);
                sprite.xA = sixteenths(row.cornerA, 2) - 1728.0f;
                sprite.yA = (sixteenths(row.cornerA, 3) - 1936.0f) * 2.0f;
                sprite.xB = sixteenths(row.cornerB, 2) - 1728.0f;
                sprite.yB = (sixteenths(row.cornerB, 3) - 1936.0f) * 2.0f;
                frame.sprites.push_back(sprite);
            }
        } else {
            frame.fade = 128;
        }
    }
    if (frame.exit != 0) {
        run_.reset();
        standIns_.waitCount = 0;
    }
}

} // namespace varnel::host
