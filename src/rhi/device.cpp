#include "rhi/device.hpp"

#include "rhi/layout.hpp"

#include <cstring>

namespace varnel::rhi {

void CommandList::drawIndexedPasses(const IndexedDrawWith& d, std::uint32_t passWord, const DrawPass* passes,
                                    std::uint32_t count) {
    if (d.constantCount > kMaxRootWords || passWord >= d.constantCount)
        refuse(VARNEL_RHI_HERE, "drawIndexedPasses: pass word %u of %u constants (at most %u)", passWord,
               d.constantCount, kMaxRootWords);
    std::uint32_t words[kMaxRootWords];
    std::memcpy(words, d.constants, std::size_t{d.constantCount} * 4);
    IndexedDrawWith pass = d;
    pass.constants = words;
    for (std::uint32_t i = 0; i < count; ++i) {
        pass.pipeline = passes[i].pipeline;
        pass.stencilRef = passes[i].stencilRef;
        words[passWord] = passes[i].word;
        drawIndexedWith(pass);
    }
}

} // namespace varnel::rhi
