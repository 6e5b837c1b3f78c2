#include "flow/logo_sequence.hpp"

#include <cmath>

namespace varnel::host {
namespace {

constexpr std::int32_t kPartX = 27648; // 0x6C00
constexpr std::int32_t kPartY = 31080; // 0x7968
constexpr std::int32_t kScreenY = 30976;

std::uint32_t colour(std::int32_t alpha) { return 0x808080u | (static_cast<std::uint32_t>(alpha) & 0xFFu) << 24; }

} // namespace

std::int32_t truncateToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

LogoSequence::LogoSequence(const std::vector<LogoPointRow>& points, const LogoConstants& constants)
    : constants_(constants) {
    parts_.reserve(points.size());
    for (const LogoPointRow& point : points)
        parts_.push_back(Part{point.x + kPartX, point.y + kPartY, 0.0f, 0.0f, 0.0f, 0.0f, point.kind, point.group});
    groupCount_.fill(60);
    groupLevel_.fill(2);
    const std::int32_t counts[5] = {-8, -4, 0, -4, -8};
    const float drops[5] = {-34.0f, -32.0f, -30.0f, -32.0f, -34.0f};
    for (int i = 0; i < 5; ++i) {
        letters_[i].count = counts[i];
        letters_[i].drop = drops[i];
        letters_[i].lift = constants.liftStart;
    }
}

void LogoSequence::updateLetters() {
    for (int g = 0; g < 6; ++g) {
        if (groupActive_[g] == 0) continue;
        if (groupCount_[g] > 0) --groupCount_[g];
        groupLevel_[g] = groupCount_[g] < 3 ? groupCount_[g] : 2;
    }
    const float pivot = constants_.pivotY;
    for (Part& part : parts_) {
        const std::uint8_t g = part.group;
        if (g < 6 && groupActive_[g] == 1) {
            const float s = static_cast<float>(60 - groupCount_[g]) / 5.0f;
            scale0_ = s * 0.0f + 1.0f;
            scale1_ = (constants_.expansion - 1.0f) * s + 1.0f;
            if (groupCount_[g] < 56) groupActive_[g] = 2;
        }
        if (g < 6 && groupActive_[g] == 2) {
            const float s = static_cast<float>(groupCount_[g]) / 55.0f;
            scale0_ = s * 0.0f + 1.0f;
            scale1_ = (constants_.expansion - 1.0f) * s + 1.0f;
        }
        const float x = static_cast<float>(part.x - 32768);
        const float y = static_cast<float>(part.y) - pivot;
        part.x0 = x * scale0_ + 32768.0f;
        part.y0 = y * scale0_ + pivot;
        part.x1 = x * scale1_ + 32768.0f;
        part.y1 = y * scale1_ + pivot;
    }
    for (int i = 0; i < 5; ++i) {
        Letter& letter = letters_[i];
        switch (letter.phase) {
            case 0:
                letter.drop += 0.5f;
                if (letter.count >= 0) letter.phase = 1;
                ++letter.count;
                break;
            case 1:
                letter.lift = static_cast<float>(letter.length - letter.count) * constants_.liftScale /
                              static_cast<float>(letter.length);
                letter.drop += 0.5f;
                if (letter.count < letter.length) {
                    ++letter.count;
                } else {
                    letter.phase = 2;
                    letter.count = 0;
                    groupActive_[i] = 1;
                    if (i == 4) groupActive_[5] = 1;
                }
                break;
            default:
                letter.alpha = (60 - letter.count) * 128 / 60;
                if (letter.count < 60) ++letter.count;
                break;
        }
    }
    if (lettersTick_ <= 20) fadeCount_ = (20 - lettersTick_) * 5;
}

void LogoSequence::lettersInto(view::LogoFrame& frame) const {
    for (int i = 0; i < 5; ++i) {
        const Letter& letter = letters_[i];
        view::LogoLetter& out = frame.letters[i];
        if (letter.phase < 2) {
            out.mode = 1;
            out.lift = letter.lift;
            out.size = 4.0f;
            out.drop = letter.drop;
            continue;
        }
        const auto x = constants_.letterX[i];
        const auto y = constants_.letterY;
        out.sprites[0] = {static_cast<std::uint8_t>(i), x, y, colour(letter.alpha), 3};
        out.sprites[1] = out.sprites[0];
        out.sprites[2] = {static_cast<std::uint8_t>(i + 5), x, y, 0x80808080u, 1};
        out.spriteCount = 3;
    }
    frame.fade = static_cast<std::uint8_t>(fadeCount_ * 128 / 100);
    frame.fadeShown = 1;
    frame.lastLetterAlpha = static_cast<std::uint8_t>(letters_[4].alpha >> 2);
}

void LogoSequence::streaksInto(view::LogoFrame& frame) const {
    for (const Part& part : parts_) {
        if (part.group >= 6 || groupActive_[part.group] == 0) continue;
        // Worked out in 64 bits: a truncated limit less the origin does not fit 32.
        const auto at = [](float value, std::int64_t origin) {
            return static_cast<float>(static_cast<std::int64_t>(truncateToInt(value)) - origin);
        };
        frame.streaks.push_back({at(part.x0, kPartX) * 0.0625f, at(part.y0, kScreenY) * 0.125f,
                                 at(part.x1, kPartX) * 0.0625f, at(part.y1, kScreenY) * 0.125f, part.kind, part.group});
    }
}

void LogoSequence::wholeLogo(view::LogoFrame& frame, std::uint8_t level, std::int32_t overlayAlpha) const {
    frame.kind = 2;
    for (const Part& part : parts_)
        frame.points.push_back(
            {static_cast<float>(part.x - kPartX) * 0.0625f, static_cast<float>(part.y - kScreenY) * 0.125f, part.kind});
    frame.level = level;
    frame.overlayShown = 1;
    frame.overlay = {10, 240, 192, colour(overlayAlpha), 0};
}

void LogoSequence::step(std::uint8_t in0, std::uint8_t in1, view::LogoFrame& frame) {
    frame.kind = 0;
    frame.started = 0;
    frame.ended = 0;
    frame.events.clear();
    frame.letters = {};
    frame.streaks.clear();
    frame.streakLevels = {};
    frame.fade = 0;
    frame.fadeShown = 0;
    frame.lastLetterAlpha = 0;
    frame.points.clear();
    frame.level = 0;
    frame.overlayShown = 0;
    frame.overlay = {0, 0, 0, 0x80808080u, 0};
    frame.frameNumber = frameNumber_++;
    switch (state_) {
        case 0:
            state_ = 1;
            break;
        case 1:
            if (in0 != 0) state_ = 2;
            break;
        case 2:
            frame.events.push_back(0);
            state_ = 3;
            break;
        case 3:
            state_ = 4;
            break;
        case 4:
            started_ = 1;
            state_ = 5;
            break;
        case 5: {
            frame.kind = 1;
            const std::int32_t t = lettersTick_;
            updateLetters();
            lettersInto(frame);
            streaksInto(frame);
            for (int g = 0; g < 6; ++g) frame.streakLevels[g] = static_cast<std::uint8_t>(groupLevel_[g]);
            if (t >= 130) {
                frame.overlayShown = 1;
                frame.overlay = {10, 240, 192, colour((t - 290) * 128 / 10), 0};
            }
            ++lettersTick_;
            if (t >= 140) state_ = 6;
            break;
        }
        case 6:
            wholeLogo(frame, 255, 128);
            count_ = 0;
            state_ = 7;
            break;
        case 7:
            wholeLogo(frame, 255, 128);
            if (count_ < 120) {
                ++count_;
            } else {
                count_ = 0;
                state_ = 8;
            }
            break;
        case 8:
            wholeLogo(frame, 255, 128);
            frame.kind = 3;
            count_ = 0;
            state_ = 9;
            break;
        case 9:
            wholeLogo(frame, static_cast<std::uint8_t>((60 - count_) * 255 / 60), (60 - count_) * 128 / 60);
            frame.kind = 3;
            if (count_ >= 60) state_ = 10;
            ++count_;
            break;
        case 10:
            frame.events.push_back(1);
            frame.kind = 4;
            state_ = 11;
            break;
        case 11:
            frame.kind = 4;
            state_ = 12;
            break;
        default:
            frame.kind = 4;
            frame.ended = in1;
            break;
    }
    frame.started = started_;
}

} // namespace varnel::host
