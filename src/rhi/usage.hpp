#pragma once
// Usages become native resource states; declared uses become transitions,
// batched until a command needs them.

#include "rhi/types.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::rhi {

// Native states.
inline constexpr std::int32_t kStateCommon = 0;
inline constexpr std::int32_t kStateVertexConstant = 0x1;
inline constexpr std::int32_t kStateIndex = 0x2;
inline constexpr std::int32_t kStateRenderTarget = 0x4;
inline constexpr std::int32_t kStateUnordered = 0x8;
inline constexpr std::int32_t kStateDepthWrite = 0x10;
inline constexpr std::int32_t kStateNonPixelRead = 0x40;
inline constexpr std::int32_t kStatePixelRead = 0x80;
inline constexpr std::int32_t kStateIndirect = 0x200;
inline constexpr std::int32_t kStateCopyDest = 0x400;
inline constexpr std::int32_t kStateCopySource = 0x800;
inline constexpr std::int32_t kStateGenericRead = 0xAC3;

// The one native state a set of usage bits puts a resource in: the writing
// usages alone (storage, render target, depth write, copy destination, in that
// order), else the reads combined; present alone and no bits give common.
std::int32_t resourceState(std::uint32_t bits);

// Plans the transitions of `use` on a texture with one state per
// subresource (mip level) and updates the states.
void planTextureUse(std::span<std::int32_t> states, std::int32_t after, std::int32_t subresource,
                    std::vector<Transition>& out);

// The transitions waiting to be recorded. Adding one whose resource already
// has a transition of the same subresource (or either is all) in the batch
// hands the batch out first, so the two stay in order.
class BarrierBatch {
public:
    struct Item {
        const void* resource;
        Transition transition;
        bool unordered; // an unordered-access barrier (no state change)
    };
    // True when the batch must be recorded before `resource`'s transition
    // is added.
    bool conflicts(const void* resource, const Transition& transition) const;
    void add(const void* resource, const Transition& transition) { items_.push_back({resource, transition, false}); }
    void addUnordered(const void* resource) { items_.push_back({resource, {}, true}); }
    bool empty() const { return items_.empty(); }
    const std::vector<Item>& items() const { return items_; }
    void clear() { items_.clear(); }

private:
    std::vector<Item> items_;
};

} // namespace varnel::rhi
