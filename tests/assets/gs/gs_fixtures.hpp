#pragma once
// Shared helpers of the graphics tests: replays of emitted GIF data.

#include "assets/gs/chain_interpreter.hpp"
#include "support/gs_emit.hpp"

#include <gtest/gtest.h>

namespace varnel::assets::gs::testing {

inline varnel::test::gs::Bytes cat(std::initializer_list<varnel::test::gs::Bytes> parts) {
    varnel::test::gs::Bytes out;
    for (const auto& p : parts) varnel::test::gs::append(out, p);
    return out;
}

// A memory image with the GIF data replayed into it; the test fails on a refusal.
inline ImageMemory replayed(const varnel::test::gs::Bytes& gif, std::uint8_t fill = 0) {
    ImageMemory m = makeGsMemoryImage(fill);
    ChainInterpreter interpreter(m);
    auto ran = interpreter.run(gif);
    EXPECT_TRUE(ran.ok) << ran.error;
    return m;
}

// Deterministic test colours and indices.
inline std::vector<std::uint32_t> pattern(std::size_t count, std::uint32_t mask, std::uint32_t seed = 1) {
    std::vector<std::uint32_t> out(count);
    for (std::size_t k = 0; k < count; ++k) out[k] = (static_cast<std::uint32_t>(k) * 2654435761u + seed * 97u) & mask;
    return out;
}

} // namespace varnel::assets::gs::testing
