#pragma once
// The props file's section table (texture chains and the props' part set)
// and the executable's prop placements of a course group.

#include "assets/game/file_view.hpp"
#include "assets/model/chain_range.hpp"
#include "assets/model/part_sets.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <vector>

namespace varnel::assets {

struct ExecutableImage;
struct ReleaseRow;

struct PropsTable {
    std::vector<ModelPart> parts;
    std::vector<ChainRange> chains;
};

struct PropPlacement {
    std::uint32_t kind = 0;
    float angle = 0;
    float x = 0;
    float y = 0;
    float z = 0;
};

inline constexpr std::uint32_t kMaxPropPlacements = 512;

core::Outcome<PropsTable> readPropsTable(const FileView& view);
core::Outcome<std::vector<PropPlacement>> readPropPlacements(const ExecutableImage& image, const ReleaseRow& row,
                                                             std::uint32_t group);

template <class T> core::Outcome<T> failCourseProps(const std::string& cause) {
    return core::Outcome<T>::failure("course props: " + cause);
}
template <class T> core::Outcome<T> failPropPlacements(const std::string& cause) {
    return core::Outcome<T>::failure("prop placements: " + cause);
}

} // namespace varnel::assets
