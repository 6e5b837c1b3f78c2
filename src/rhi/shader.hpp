#pragma once
// Shaders by name: a pass names the shader it draws with, and the device's
// back end supplies it when the pipeline is made, for the slot it is given
// in (vs vertex, ps pixel, computePipeline compute). The CPU reference
// device finds its registered kernel of that name and stage; a back end
// with no shader of that name refuses the pipeline with a message naming it.

#include "rhi/types.hpp"

namespace varnel::rhi {

// A ShaderCode carrying `name` alone (no bytecode). The name is read when a
// pipeline is made from it: it lives at least until then (a literal, as the
// passes give).
inline ShaderCode shaderByName(const char* name) {
    ShaderCode code;
    code.name = name;
    code.byName = true;
    return code;
}

} // namespace varnel::rhi
