// Least version; its owner fills it in: every decision leaves ray tracing
// off, as for a scene with nothing to trace.
#include "render/rtdata/ray_tracing_setup.hpp"

namespace varnel::render {

RtDecision setUpRayTracing(const Settings&, Scene&, bool, const sim::LightFacts*, std::span<const CourseNodePoint>) {
    return RtDecision{};
}

} // namespace varnel::render
