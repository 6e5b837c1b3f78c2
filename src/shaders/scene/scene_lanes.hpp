#pragma once
// Whether the scene's pixel kernels shade a batch in SSE2 lanes (the
// default, where the build has SSE2) or pixel by pixel. Both give the same
// bits; tests turn the lanes off to compare the two. The setting is the
// process's.

namespace varnel::shaders::scene {

void setSceneLanes(bool on);
bool sceneLanesOn();

} // namespace varnel::shaders::scene
