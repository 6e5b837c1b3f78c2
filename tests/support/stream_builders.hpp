#pragma once
// A command stream with something in every field and list, each value
// distinct, for the tests of what keeps or carries streams whole (the stream
// file): a field that a writer drops or a reader mixes up shows as a
// difference. The values are not a picture anyone draws.

#include "render/frame/command_stream.hpp"

#include <cstdint>

namespace varnel::test {

// `seed` moves every value, so two seeds give streams that differ in every
// field; `scale` is the length of each list (at least 1).
void fillEveryStreamField(render::CommandStream& stream, std::uint32_t seed, std::uint32_t scale = 2);

} // namespace varnel::test
