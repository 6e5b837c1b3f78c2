#include "assets/course/course_texture_requests.hpp"

#include <string>

namespace varnel::assets {

using core::Outcome;

namespace {

void walkProgram(TextureRequestCollector& collector, const gs::LiftedProgram& program, const std::string& context) {
    for (std::size_t k = 0; k < program.strips.size(); ++k) {
        collector.add(program.strips[k].state, context + " range " + std::to_string(k));
    }
    for (const auto& billboard : program.billboards) collector.add(billboard.state, context + " billboards");
    for (const auto& sprite : program.sprites) collector.add(sprite.state, context + " sprites");
}

} // namespace

Outcome<TextureRequests> skyTextureRequests(const CourseFile& course) {
    TextureRequestCollector collector;
    for (std::size_t b = 0; b < course.blocks.size(); ++b) {
        for (std::size_t p = 0; p < 4; ++p) {
            walkProgram(collector, course.blocks[b].passes[p],
                        "block " + std::to_string(b) + " pass " + std::to_string(p));
        }
    }
    for (std::size_t r = 0; r < course.skyRecords.size(); ++r) {
        walkProgram(collector, course.skyRecords[r], "sky record " + std::to_string(r));
    }
    return collector.finish();
}

Outcome<std::vector<TextureRequest>>
courseTextureRequests(const CourseFile& course, std::span<const ModelPart> propsParts, const TextureKey& redrawKey) {
    using Result = Outcome<std::vector<TextureRequest>>;
    auto sky = skyTextureRequests(course);
    if (!sky.ok) return Result::wrap("the course's texture requests", sky);
    auto props = propsTextureRequests(propsParts);
    if (!props.ok) return Result::wrap("the props' texture requests", props);
    std::vector<TextureRequest> all = std::move(sky.value.requests);
    all.insert(all.end(), props.value.requests.begin(), props.value.requests.end());
    all.push_back(TextureRequest{redrawKey, 0});
    return all;
}

} // namespace varnel::assets
