// The scene steps not filled in yet: each succeeds and appends nothing.
#include "render/frame/frame_steps.hpp"

namespace varnel::render {

namespace {
StepResult done() { return core::Done{}; }
} // namespace

StepResult courseLamps(CommandStream&, const Scene&, const sim::ViewFacts&) { return done(); }
BlinkRamp blinkRamp() { return {}; }
std::uint8_t glareBlink(const BlinkRamp&, std::int16_t, std::int16_t, std::uint32_t) { return 0; }
std::uint8_t stripBlink(const BlinkRamp&, std::uint32_t, std::uint32_t) { return 0; }
ViewProjection viewProjection(const sim::ViewFacts&) { return {}; }
LampView lampView(const CommandStream& stream, const sim::ViewFacts&) {
    LampView v;
    v.stream = &stream;
    return v;
}
Float3 projectToClip(const LampView&, const Float3&) { return {}; }
StepResult smokeDraws(CommandStream&, const Scene&, const sim::ViewFacts&) { return done(); }
DrawCommand emitSmokeQuad(OwnGeometry&, std::uint32_t, const Float3&, const Float3&, const Float3&, const Float4&,
                          float, float) {
    return {};
}
SparkConstants sparkConstantsOf(const Scene&) { return {}; }
void simulateSparks(SparkSet&, const SparkEmitterFacts&, const SparkConstants&) {}
void stepSparks(SparkSet&, std::uint32_t, const SparkConstants&) {}
StepResult emitterSparks(CommandStream&, const Scene&, const sim::ViewFacts&, float) { return done(); }
StepResult requestSparks(CommandStream&, const Scene&, const sim::ViewFacts&, std::span<const ExtraSpark>, float) {
    return done();
}
StepResult lightTrails(CommandStream&, const Scene&, const sim::ViewFacts&) { return done(); }
StepResult sceneryLampGlow(CommandStream&, const Scene&, const sim::ViewFacts&) { return done(); }
StepResult carLampGlow(CommandStream&, const Scene&, const sim::ViewFacts&, float) { return done(); }
StepResult menuSceneDraws(CommandStream&, const SceneContext&) { return done(); }
StepResult menuCarDraws(CommandStream&, const Scene&, const sim::ViewFacts&, const MenuSceneFacts&) { return done(); }
StepResult menuModelDraws(CommandStream&, const Scene&, const sim::ViewFacts&, const MenuSceneFacts&) { return done(); }
StepResult menuFloorDraws(CommandStream&, const Scene&, const MenuSceneFacts&) { return done(); }
StepResult turntableSweepDraws(CommandStream&, const Scene&, const sim::ViewFacts&, const sim::ViewFacts*,
                               const MenuSceneFacts&, const Matrix16&) {
    return done();
}
StepResult rayTracingInstances(CommandStream&, const Scene&, const sim::ViewFacts&, const RtOptions&) { return done(); }
StepResult carInstances(CommandStream&, const Scene&, const sim::CarFacts&, std::uint32_t, std::int32_t) {
    return done();
}
StepResult sceneryInstances(CommandStream&, const Scene&, const sim::ObjectFacts&) { return done(); }
void rtShadowState(CommandStream&, const RtOptions&, RtSceneState*) {}
void fillLitConstantsSun(CommandStream&, const RtOptions&) {}
bool frameLightDirection(const CommandStream&, Float4&, Float4*) { return false; }
std::uint32_t keepShadowsInShade(CommandStream&, const RtCourseOccluder&, const Float4&) { return 0; }

} // namespace varnel::render
