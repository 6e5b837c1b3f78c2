/*
 * Reads the drawing-thread count from text and gives command lists a default multi-pass draw that
 * goes through drawIndexedWith.
 */
#include "rhi/device.hpp"

#include "rhi/layout.hpp"

#include <cstring>

namespace varnel::rhi {

DeviceThreadsAsked deviceThreadsAsked(const char* text) {
    DeviceThreadsAsked asked;
    if (text == nullptr || *text == 0) return asked;
    // Digits only (no sign, space or base prefix), read without overflow.
    unsigned long value = 0;
    for (const char* c = text; *c != 0; ++c) {
        // The limit is tested before the multiply, so value stays at 169 or less: "160" goes 1,
        // 16, 160 and is refused after the loop, "1600" inside it.
        if (*c < '0' || *c > '9' || value > kMostDeviceThreads) return {false, 0};
        value = value * 10 + static_cast<unsigned long>(*c - '0');
    }
    if (value < 1 || value > kMostDeviceThreads) return {false, 0};
    asked.count = static_cast<unsigned>(value);
    return asked;
}

void CommandList::drawIndexedPasses(const IndexedDrawWith& d, std::uint32_t passWord, const DrawPass* passes,
                                    std::uint32_t count) {
    // A draw without constants is refused too, as no passWord is below 0.
    if (d.constantCount > kMaxRootWords || passWord >= d.constantCount)
        refuse(VARNEL_RHI_HERE, "drawIndexedPasses: pass word %u of %u constants (at most %u)", passWord,
               d.constantCount, kMaxRootWords);
    std::uint32_t words[kMaxRootWords];
    std::memcpy(words, d.constants, std::size_t{d.constantCount} * 4);
    IndexedDrawWith pass = d;
    // Points at the local copy, so the word changed for each pass leaves the caller's constants as
    // they were.
    pass.constants = words;
    for (std::uint32_t i = 0; i < count; ++i) {
        pass.pipeline = passes[i].pipeline;
        pass.stencilRef = passes[i].stencilRef;
        words[passWord] = passes[i].word;
        drawIndexedWith(pass);
    }
}

} // namespace varnel::rhi
