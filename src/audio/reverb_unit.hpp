#pragma once
// One reverb unit of the mixer, as the console's sound processor runs it: at
// half the output rate, through a 39-tap half-band filter down and up, on a
// circular work area addressed by a reverb mode's 32 registers.

#include "audio/reverb_tables.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace varnel::audio {

// The largest mode's work area: 12,296 units of 4 samples.
inline constexpr std::uint32_t kReverbMaxUnits = 12296;
inline constexpr std::uint32_t kReverbWorkSamples = kReverbMaxUnits * 4;

// The half-band filters: down to half rate from a 64-entry input history
// whose newest entry is at `count`, and back up from a 32-entry output ring.
std::int16_t reverbDown(const std::array<std::int16_t, 64>& history, std::uint32_t count);
std::int16_t reverbUp(const std::array<std::int16_t, 32>& ring, std::uint32_t count);

class ReverbUnit {
public:
    ReverbUnit();

    // Refuses a size of 0 or above 12,296 units and then changes nothing.
    // Otherwise takes the registers and resets everything but the in-use flag.
    bool load(const ReverbMode& mode);
    void setDepths(std::int16_t left, std::int16_t right) {
        depthLeft_ = left;
        depthRight_ = right;
    }
    // One output frame from the frame's two input sums.
    std::pair<std::int16_t, std::int16_t> frame(std::int32_t a, std::int32_t b);
    // `frames` frames from the input sums a and b, each frame's output added
    // to `left` and `right`: the same as `frame` frame by frame.
    void run(const std::int32_t* a, const std::int32_t* b, std::uint32_t frames, std::int32_t* left,
             std::int32_t* right);
    // One half-rate step of the network with its two filtered inputs.
    std::pair<std::int16_t, std::int16_t> step(std::int16_t x, std::int16_t y);

    bool inUse() const { return inUse_ != 0; }
    void putInUse() { inUse_ = 1; }
    std::int32_t depthLeft() const { return depthLeft_; }
    std::int32_t depthRight() const { return depthRight_; }
    std::uint32_t size() const { return size_; }
    const std::vector<std::int16_t>& workArea() const { return work_; }
    // An address reduced to 0..N - 1, also when it is negative.
    std::uint32_t wrap(std::int64_t address) const;

    // The unit's input sums, one per frame; the mixer fills them.
    std::vector<std::int32_t> inputLeft;
    std::vector<std::int32_t> inputRight;

private:
    // (C + 4 reg + extra) mod N from the register's offset (4 reg mod N),
    // for an `extra` of at most N.
    std::uint32_t at(int reg, std::uint32_t extra = 0) const {
        std::uint32_t a = current_ + offsets_[reg];
        if (a >= size_) a -= size_;
        a += extra;
        return a >= size_ ? a - size_ : a;
    }
    std::int32_t volume(int reg) const { return static_cast<std::int16_t>(registers_[reg]); }
    std::int16_t allPass(std::int16_t in, int m, int d, int v);
    void runPart(const std::int32_t* a, const std::int32_t* b, std::uint32_t frames, std::int32_t* left,
                 std::int32_t* right);

    std::vector<std::int16_t> work_;
    std::uint32_t size_ = 1;
    std::uint32_t current_ = 0;
    std::array<std::uint16_t, 32> registers_{};
    std::array<std::uint32_t, 32> offsets_{}; // 4 x each register, mod N
    std::int32_t depthLeft_ = 0;
    std::int32_t depthRight_ = 0;
    // Each input history twice over: entry i at i and at i + 64.
    std::array<std::int16_t, 128> historyLeft_{};
    std::array<std::int16_t, 128> historyRight_{};
    std::uint32_t historyLeftCount_ = 0;
    std::uint32_t historyRightCount_ = 0;
    std::array<std::int16_t, 32> ringLeft_{};
    std::array<std::int16_t, 32> ringRight_{};
    std::uint32_t ringLeftCount_ = 0;
    std::uint32_t ringRightCount_ = 0;
    std::int16_t savedLeft_ = 0;
    std::uint8_t phase_ = 0;
    std::uint8_t inUse_ = 0;
};

} // namespace varnel::audio
