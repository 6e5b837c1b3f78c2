#pragma once
// The distinct draw states of a scene, each with the index of its first
// addition: the course view and the cars share one table.

#include "assets/gs/program_lifter.hpp"
#include "assets/gs/register_converter.hpp"
#include "assets/model/part_sets.hpp"

#include <compare>
#include <cstdint>
#include <map>
#include <vector>

namespace varnel::assets {

// Field by field in declared order; the one float by value (unordered only for a NaN).
std::partial_ordering compareDrawStates(const gs::DrawState& a, const gs::DrawState& b);

struct DrawStateLessThan {
    bool operator()(const gs::DrawState& a, const gs::DrawState& b) const {
        return compareDrawStates(a, b) == std::partial_ordering::less;
    }
};

struct DrawStateTable {
    std::vector<gs::DrawState> states;
    std::map<gs::DrawState, std::uint32_t, DrawStateLessThan> index;

    std::uint32_t add(const gs::DrawState& state);
    auto find(const gs::DrawState& state) const { return index.find(state); }
    void addPartSet(const PartSet& set);
    void addParts(const std::vector<ModelPart>& parts);
    void addLiftedProgram(const gs::LiftedProgram& program);
};

} // namespace varnel::assets
