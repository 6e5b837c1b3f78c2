/*
 * Steps a race on the calling thread and folds what comes out into separate hashes: the step is
 * handed the replay hash, then the checked frame facts and each built view's command stream go
 * into theirs. A race that ends or stops leaves the loop with the figures gathered so far, while a
 * refusal returns a failure without them.
 */
#include "host/race/headless_ticks.hpp"

#include "core/hash.hpp"
#include "render/frame/command_stream.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "render/frame/scene_drawer.hpp"

#include <string>

namespace varnel::host {

namespace {

// The bytes are laid out by shifts, lowest first, so the hash does not depend on the machine's
// byte order: 0x0102 goes in as 02, 01 and six zeros.
std::uint64_t fold(std::uint64_t hash, std::uint64_t value) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return core::fnv1a64(bytes, sizeof bytes, hash);
}

} // namespace

core::Outcome<HeadlessResult> runHeadlessTicks(RaceSession& session, render::SceneDrawer& drawer, RaceStage& stage,
                                               std::uint64_t maxTicks, const core::Clock& clock,
                                               audio::TickMixer* mixer) {
    using Result = core::Outcome<HeadlessResult>;
    HeadlessResult result;
    result.replayHash = core::kFnv1a64Basis;
    result.viewFactsHash = core::kFnv1a64Basis;
    result.commandStreamHash = core::kFnv1a64Basis;
    const std::uint64_t limit = stage.tickLimit();
    std::uint64_t n = 0;
    while (n < maxTicks && n < limit) {
        const std::int64_t stepStart = clock.now();
        const TickResult tick = stepAndMix(session, stage, n, result.replayHash, std::nullopt, mixer);
        result.simulationTime += clock.now() - stepStart;
        if (tick.kind == 2) return Result::failure(std::string(tick.text));
        // Both this exit and the next come before ++n, so the tick that ended or stopped the race
        // is not counted and adds nothing to the facts and stream hashes.
        if (tick.kind == 3) {
            result.endReason = tick.endReason;
            break;
        }
        if (tick.kind == 1) {
            result.stopText = tick.text;
            break;
        }
        const auto facts = render::checkFrameFacts(session.currentFrame());
        if (!facts.ok) return Result::failure("tick " + std::to_string(n) + ": " + facts.error);
        result.viewFactsHash = fold(result.viewFactsHash, facts.value);

        const std::int64_t drawStart = clock.now();
        const auto frame = drawer.drawFrame(session.previousFrame(), session.currentFrame(), 1.0f);
        result.frameTime += clock.now() - drawStart;
        if (!frame.ok) return Result::failure(std::string(frame.error), frame.kind);
        for (std::uint32_t v = 0; v < frame.value.count; ++v)
            result.commandStreamHash =
                fold(result.commandStreamHash, render::hashCommandStream(*frame.value.streams[v]));
        ++n;
    }
    result.ticks = n;
    if (mixer != nullptr) result.audioHash = mixer->audioHash();
    // These two come from the drawer's own counters; the loop keeps no count of pictures itself.
    result.framesBuilt = drawer.frameNumber;
    result.noCameraTicks = drawer.skippedViews;
    return result;
}

} // namespace varnel::host
