/*
 * Maps usage bits to a native state, and plans the transitions that bring a texture's tracked
 * states to a wanted one. Planning overwrites the caller's states at once, so later plans build on
 * transitions that may still be waiting in a batch.
 */
#include "rhi/usage.hpp"

namespace varnel::rhi {

std::int32_t resourceState(std::uint32_t bits) {
    if ((bits & UseStorage) != 0) return kStateUnordered;
    if ((bits & UseRenderTarget) != 0) return kStateRenderTarget;
    if ((bits & UseDepthWrite) != 0) return kStateDepthWrite;
    if ((bits & UseCopyDest) != 0) return kStateCopyDest;
    std::int32_t state = 0;
    if ((bits & (UseVertexBuffer | UseConstantBuffer)) != 0) state |= kStateVertexConstant;
    if ((bits & UseIndexBuffer) != 0) state |= kStateIndex;
    // Reads merge: shader read with copy source gives 0xC0 | 0x800 = 0x8C0.
    if ((bits & UseShaderRead) != 0) state |= kStateNonPixelRead | kStatePixelRead;
    if ((bits & UseCopySource) != 0) state |= kStateCopySource;
    if ((bits & UseIndirect) != 0) state |= kStateIndirect;
    if ((bits & UseComputeRead) != 0) state |= kStateNonPixelRead;
    return state;
}

void planTextureUse(std::span<std::int32_t> states, std::int32_t after, std::int32_t subresource,
                    std::vector<Transition>& out) {
    const auto count = static_cast<std::int32_t>(states.size());
    // A one-state texture skips this branch, so even subresource 0 is planned as -1, the whole
    // texture.
    if (subresource >= 0 && count >= 2) {
        if (subresource < count && states[subresource] != after) {
            out.push_back({subresource, states[subresource], after});
            states[subresource] = after;
        }
        return;
    }
    bool same = true;
    for (const std::int32_t s : states) same = same && s == states[0];
    if (same) {
        if (count > 0 && states[0] != after) out.push_back({-1, states[0], after});
    } else {
        // One transition holds one before-state, so mixed states go singly: {4, 8} to 4 yields
        // just {1, 8, 4}.
        for (std::int32_t i = 0; i < count; ++i)
            if (states[i] != after) out.push_back({i, states[i], after});
    }
    for (auto& s : states) s = after;
}

bool BarrierBatch::conflicts(const void* resource, const Transition& transition) const {
    for (const Item& item : items_) {
        // Unordered items carry an empty transition, so their subresource must not be compared.
        if (item.unordered || item.resource != resource) continue;
        if (item.transition.subresource == transition.subresource || item.transition.subresource == -1 ||
            transition.subresource == -1)
            return true;
    }
    return false;
}

} // namespace varnel::rhi
