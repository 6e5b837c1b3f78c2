// The scene steps not filled in yet: each succeeds and appends nothing.
#include "render/frame/frame_steps.hpp"

namespace varnel::render {

namespace {
StepResult done() { return core::Done{}; }
} // namespace

StepResult propsAndEffects(CommandStream&, const SceneContext&) { return done(); }
void skyDraws(CommandStream&, const Scene&, const sim::ViewFacts&) {}
StepResult propDraws(CommandStream&, const Scene&, const sim::ViewFacts&) { return done(); }
std::int64_t pieceValue(std::uint32_t, const sim::ViewFacts&) { return -1; }
std::uint32_t chosenMaterial(const Scene&, const sim::ViewFacts&, std::uint32_t material) { return material; }
const sim::ObjectFacts* findObjectFacts(const sim::ViewFacts&, const sim::ObjectFacts&) { return nullptr; }
StepResult courseBlockDraws(CommandStream&, const Scene&, const sim::ViewFacts&) { return done(); }
StepResult courseLamps(CommandStream&, const Scene&, const sim::ViewFacts&) { return done(); }
std::array<float, 2> directionShift(const Float3&, const Float3&) { return {}; }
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
LitConstants litConstantsBase(const sim::LightFacts&, const CommandStream&) { return {}; }
LitConstants carLitConstants(const sim::ViewFacts&, const sim::CarFacts&, const Matrix16&, const Scene&,
                             const CommandStream&) {
    return {};
}
LitConstants objectLitConstants(const sim::ViewFacts&, const sim::LightFacts&, const Matrix16&, std::uint32_t,
                                const CommandStream&, std::uint8_t) {
    return {};
}
LitConstants pieceLitConstants(const CommandStream&) { return {}; }
LitConstants sweepLitConstants(const Matrix16&) { return {}; }
Matrix16 environmentBasisOf(const sim::ViewFacts&, const Matrix16&, std::uint8_t) { return {}; }
Matrix16 bearingBasis(float) { return {}; }
float cameraBearing(const sim::ViewFacts&, const Matrix16&) { return 0.0f; }
StepResult raceCarDraws(CommandStream&, const Scene&, const sim::ViewFacts&, const sim::ViewFacts*, float) {
    return done();
}
StepResult drawCar(CommandStream&, const Scene&, const sim::ViewFacts&, const sim::CarFacts&, const sim::CarFacts&,
                   std::uint32_t, bool) {
    return done();
}
Matrix16 partMatrix(const sim::CarFacts&, std::uint8_t, std::uint8_t) { return {}; }
Matrix16 wheelMatrix(const sim::CarFacts&, std::uint32_t, bool) { return {}; }
Matrix16 pivotMatrix(const Matrix16&, const HingeSlot&, const std::array<float, 2>&) { return {}; }
Matrix16 carShadowMatrix(const sim::CarFacts&, float) { return {}; }
Matrix16 menuMirror(bool, const Matrix16& m) { return m; }
bool wheelFaceVisible(const float*, std::uint32_t, const Matrix16&, const Matrix16&, bool) { return false; }
std::uint32_t carSlot(std::uint8_t, std::uint8_t) { return 0; }
void addDrawList(CommandStream&, std::size_t, const CoursePass&, std::uint32_t, const Float4&, std::uint32_t) {}
StepResult sceneryObjectDraws(CommandStream&, const Scene&, const sim::ViewFacts&, const sim::ViewFacts*) {
    return done();
}
StepResult drawSceneryObject(CommandStream&, const Scene&, const sim::ViewFacts&, const sim::ObjectFacts&,
                             const sim::ObjectFacts&) {
    return done();
}
void addPlainDrawList(CommandStream&, std::size_t, const CoursePass&, std::uint32_t, std::uint32_t) {}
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
