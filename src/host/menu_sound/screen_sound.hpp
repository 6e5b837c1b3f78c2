#pragma once
// The sound interface of the menus' screens: the game's sound routines that
// a screen calls, each mapped onto one operation.

#include <cstdint>

namespace varnel::host {

class ScreenSound {
public:
    virtual ~ScreenSound() = default;
    virtual void setUp() = 0;
    virtual void loadBank(std::int32_t bank) = 0;
    virtual void releaseBank(std::int32_t bank) = 0;
    virtual void flushTick() = 0;
    virtual void endTick() = 0;
    virtual void cue(std::int32_t group, std::int32_t level, std::int32_t ramp) = 0;
    virtual void startVoicePair(std::int32_t leftGroup, std::int32_t rightGroup, std::int32_t leftLevel,
                                std::int32_t rightLevel, std::int32_t ramp) = 0;
    virtual void stopVoicePair() = 0;
    virtual void setReverbDepth(std::int32_t reverb, std::int32_t right, std::int32_t left, std::int32_t mode) = 0;
};

} // namespace varnel::host
