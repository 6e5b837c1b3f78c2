#pragma once
// Layouts (root constants and root buffers at registers), their cache,
// pipeline and indirect-signature checks, and the record-time checks that
// every back end's command lists share.

#include "rhi/types.hpp"

#include <cstdint>
#include <deque>
#include <mutex>

namespace varnel::rhi {

inline constexpr std::uint32_t kMaxRootWords = 64;
inline constexpr std::uint32_t kMaxRegisters = 32;
inline constexpr std::uint32_t kMaxScopeDepth = 8;
inline constexpr std::uint32_t kMaxScopesPerList = 36;
inline constexpr std::uint32_t kMaxVertexBuffers = 8;

// A checked layout: entry i is root parameter i; the bindless table is
// parameter `count`. registerSlots[kind][reg] is the parameter or -1.
struct LayoutInfo {
    LayoutDesc desc{};
    std::int8_t registerSlots[3][kMaxRegisters]{};
    // The first root word of each entry (constants take `count`, buffers 2).
    std::uint8_t wordOffset[kMaxLayoutEntries]{};
    std::uint32_t words = 1; // the bindless table's word included
};

// Same flag, count and entries (the name is not compared).
bool sameLayout(const LayoutDesc& a, const LayoutDesc& b);
// Refuses an invalid layout: "layout '%s' is not valid (limits or a register used twice)".
LayoutInfo checkLayout(const LayoutDesc& desc);

// One record per distinct layout for the device's life (the first layout's
// name kept). Locks itself.
class LayoutCache {
public:
    const LayoutInfo& get(const LayoutDesc& desc);
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::deque<LayoutInfo> records_;
};

// The root parameter of a register of a kind, refused as
// "%s: register %u is not in layout '%s'" (or "(none bound)").
std::uint32_t registerParameter(const char* operation, const LayoutInfo* current, LayoutEntryKind kind,
                                std::uint32_t reg);
// setConstants' range within its entry (64-bit sums).
void checkConstantsRange(const LayoutInfo& layout, std::uint32_t parameter, std::uint32_t reg, std::uint32_t count,
                         std::uint32_t offset);

// A shader by name passes (its back end resolves it); else "%s: shader '%s'
// has no bytecode" when it has none.
void checkShader(const ShaderCode& code, const char* caller);
void checkGraphicsPipeline(const GraphicsPipelineDesc& desc);
// The root-parameter index of the constants register; the record stride is
// constant count x 4 + 20.
std::uint32_t checkIndirectSignature(const LayoutInfo& layout, std::uint8_t reg);
inline std::uint64_t indirectStride(std::uint32_t constantCount) { return std::uint64_t{constantCount} * 4 + 20; }

// setVertexBuffers' refusal ("at most 8"), first + count summed in 64 bits.
void checkVertexBufferRange(std::uint32_t first, std::uint32_t count);

// The timing scopes of one list: at most 8 deep and 36 in all.
class ScopeStack {
public:
    // The new scope's number.
    std::uint32_t begin(const char* name);
    // The closed scope's number.
    std::uint32_t end();
    std::uint32_t count() const { return count_; }
    std::uint32_t depth() const { return depth_; }
    const char* name(std::uint32_t scope) const { return names_[scope]; }
    // The innermost open scope's name, or null.
    const char* innermost() const { return depth_ == 0 ? nullptr : names_[open_[depth_ - 1]]; }
    void reset() { count_ = depth_ = 0; }

private:
    const char* names_[kMaxScopesPerList]{};
    std::uint32_t open_[kMaxScopeDepth]{};
    std::uint32_t count_ = 0, depth_ = 0;
};

} // namespace varnel::rhi
