// The scene steps not filled in yet: each succeeds and appends nothing.
#include "render/frame/frame_steps.hpp"

namespace varnel::render {

namespace {
// Lets the frame's step sequence run through to its end: the steps that return a StepResult share
// this one success value, and the remaining functions answer by their own return types without
// reading or changing an argument.
StepResult done() { return core::Done{}; }
} // namespace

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
// Nothing is returned and the state pointer is not touched, so whatever the caller holds there
// stays as it was.
void rtShadowState(CommandStream&, const RtOptions&, RtSceneState*) {}
void fillLitConstantsSun(CommandStream&, const RtOptions&) {}
// Neither Float4 output is written, so a caller has to test the result before it reads them.
bool frameLightDirection(const CommandStream&, Float4&, Float4*) { return false; }
// The result is 0 for any occluder and direction.
std::uint32_t keepShadowsInShade(CommandStream&, const RtCourseOccluder&, const Float4&) { return 0; }

} // namespace varnel::render
