/*
 * Turns layout descriptions into checked records that map registers to root parameters, and
 * answers the checks made while pipelines are built and lists recorded. A description is checked
 * once, when the cache has no equal record; later lookups read that record's register table, and
 * the parameter they return indexes its entries. The scope stack stands apart and only numbers a
 * list's nested timing scopes.
 */
#include "rhi/layout.hpp"

#include "rhi/error.hpp"
#include "rhi/formats.hpp"

#include <cstring>

namespace varnel::rhi {

bool sameLayout(const LayoutDesc& a, const LayoutDesc& b) {
    if (a.inputAssembler != b.inputAssembler || a.count != b.count) return false;
    // The cache compares descriptions before they are checked, so a count may still exceed the
    // entry array. Entry order matters, because an entry's position is its root parameter.
    const std::uint32_t n = a.count < kMaxLayoutEntries ? a.count : kMaxLayoutEntries;
    for (std::uint32_t i = 0; i < n; ++i) {
        const LayoutEntry& x = a.entries[i];
        const LayoutEntry& y = b.entries[i];
        if (x.kind != y.kind || x.reg != y.reg || x.count != y.count || x.visibility != y.visibility) return false;
    }
    return true;
}

namespace {
std::uint32_t kindIndex(LayoutEntryKind kind) {
    const auto k = static_cast<std::uint32_t>(kind);
    return k > 1 ? 2 : k;
}
} // namespace

LayoutInfo checkLayout(const LayoutDesc& desc) {
    LayoutInfo info;
    info.desc = desc;
    // Filling the bytes with 0xFF makes each int8_t slot -1; zero could not mark a free slot, as
    // it is a valid parameter.
    std::memset(info.registerSlots, -1, sizeof info.registerSlots);
    bool valid = desc.count <= kMaxLayoutEntries;
    std::uint32_t words = 1;
    for (std::uint32_t i = 0; valid && i < desc.count; ++i) {
        const LayoutEntry& e = desc.entries[i];
        const std::uint32_t k = kindIndex(e.kind);
        // The table has a row per kind, so the same register number may serve a constants entry
        // and a read buffer, but not two entries of one kind.
        if (e.reg >= kMaxRegisters || info.registerSlots[k][e.reg] != -1) {
            valid = false;
            break;
        }
        info.registerSlots[k][e.reg] = static_cast<std::int8_t>(i);
        // The limit on words is tested only after the loop, so a layout about to be refused can
        // pass 255 here; the cap avoids wrapping. Constants of 4 followed by a buffer get offsets
        // 1 and 5, and 7 words in all.
        info.wordOffset[i] = static_cast<std::uint8_t>(words < 255 ? words : 255);
        words += k == 0 ? e.count : 2;
    }
    if (!valid || words > kMaxRootWords)
        refuse(VARNEL_RHI_HERE, "layout '%s' is not valid (limits or a register used twice)",
               desc.name != nullptr ? desc.name : "?");
    info.words = words;
    return info;
}

const LayoutInfo& LayoutCache::get(const LayoutDesc& desc) {
    std::lock_guard lock(mutex_);
    for (const LayoutInfo& record : records_)
        if (sameLayout(record.desc, desc)) return record;
    // References handed out earlier stay valid, because a deque does not move its elements when
    // one is added at the end. The record copies only the name's pointer, so that text must
    // outlive the cache.
    records_.push_back(checkLayout(desc));
    return records_.back();
}

std::size_t LayoutCache::size() const {
    std::lock_guard lock(mutex_);
    return records_.size();
}

std::uint32_t registerParameter(const char* operation, const LayoutInfo* current, LayoutEntryKind kind,
                                std::uint32_t reg) {
    if (current == nullptr || reg >= kMaxRegisters || current->registerSlots[kindIndex(kind)][reg] < 0)
        refuse(VARNEL_RHI_HERE, "%s: register %u is not in layout '%s'", operation, reg,
               current == nullptr ? "(none bound)" : (current->desc.name != nullptr ? current->desc.name : "?"));
    return static_cast<std::uint32_t>(current->registerSlots[kindIndex(kind)][reg]);
}

void checkConstantsRange(const LayoutInfo& layout, std::uint32_t parameter, std::uint32_t reg, std::uint32_t count,
                         std::uint32_t offset) {
    const std::uint32_t have = layout.desc.entries[parameter].count;
    // The parameter must come from this layout's own table, as it indexes the entries untested.
    // With 4 constants, 2 values at offset 2 pass and 3 are refused.
    if (std::uint64_t{offset} + count > have)
        refuse(VARNEL_RHI_HERE, "setConstants: %u values at offset %u are past the %u of register %u in layout '%s'",
               count, offset, have, reg, layout.desc.name != nullptr ? layout.desc.name : "?");
}

void checkShader(const ShaderCode& code, const char* caller) {
    if (code.byName) {
        if (code.name == nullptr || code.name[0] == 0)
            refuse(VARNEL_RHI_HERE, "%s: a shader by name has no name", caller);
        return;
    }
    if (code.bytecode == nullptr || code.size == 0)
        refuse(VARNEL_RHI_HERE, "%s: shader '%s' has no bytecode", caller, code.name != nullptr ? code.name : "?");
}

void checkGraphicsPipeline(const GraphicsPipelineDesc& desc) {
    if (desc.layout == nullptr) refuse(VARNEL_RHI_HERE, "graphicsPipeline: the description has no layout");
    checkShader(desc.vs, "graphicsPipeline vs");
    // A pixel shader is required even when there are no colour targets.
    checkShader(desc.ps, "graphicsPipeline ps");
    if (desc.depthFormat != Format::None && !isDepthFormat(desc.depthFormat))
        refuse(VARNEL_RHI_HERE, "graphicsPipeline: the depth format is not a depth format");
}

std::uint32_t checkIndirectSignature(const LayoutInfo& layout, std::uint8_t reg) {
    if (reg >= kMaxRegisters || layout.registerSlots[0][reg] < 0)
        refuse(VARNEL_RHI_HERE, "indirectSignature: the layout has no root constants at that register");
    return static_cast<std::uint32_t>(layout.registerSlots[0][reg]);
}

void checkVertexBufferRange(std::uint32_t first, std::uint32_t count) {
    if (std::uint64_t{first} + count > kMaxVertexBuffers)
        refuse(VARNEL_RHI_HERE, "setVertexBuffers: at most 8 vertex buffers");
}

std::uint32_t ScopeStack::begin(const char* name) {
    if (depth_ >= kMaxScopeDepth) refuse(VARNEL_RHI_HERE, "beginScope: scopes nest at most kMaxScopeDepth deep");
    if (count_ >= kMaxScopesPerList)
        refuse(VARNEL_RHI_HERE, "beginScope: at most kMaxScopesPerList scopes in one list");
    // Both limits are tested before anything changes. Numbers are not reused after a scope ends:
    // begin, begin, end, begin gives 0, 1, then 2, so names stay readable until reset.
    const std::uint32_t scope = count_++;
    names_[scope] = name;
    open_[depth_++] = scope;
    return scope;
}

std::uint32_t ScopeStack::end() {
    if (depth_ == 0) refuse(VARNEL_RHI_HERE, "endScope: no scope is open");
    return open_[--depth_];
}

} // namespace varnel::rhi
