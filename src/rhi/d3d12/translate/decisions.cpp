#include "rhi/d3d12/translate/decisions.hpp"

#include "rhi/error.hpp"

#include <cstdio>

namespace varnel::rhi::d3d12 {

std::uint32_t highestShaderModel(const std::function<bool(std::uint32_t model)>& answers) {
    for (std::uint32_t model = 0x68; model >= 0x60; --model)
        if (answers(model)) return model;
    return 0;
}

void requireShaderBytes(const ShaderCode& code, const char* caller) {
    if (code.byName)
        refuseWith(kUnsupported, VARNEL_RHI_HERE, "%s: the Direct3D 12 back end has no shader container for '%s'",
                   caller, code.name != nullptr ? code.name : "?");
}

bool checkBindless(bool optionsRead, std::int32_t tier, std::uint32_t shaderModel, std::string& text) {
    const std::int32_t shownTier = optionsRead ? tier : 0;
    if (optionsRead && tier >= kBindlessTier && shaderModel >= kBindlessShaderModel) return true;
    char line[256];
    std::snprintf(line, sizeof line,
                  "the adapter lacks bindless descriptor heap access (needs shader model 6.5 and resource binding "
                  "tier 3, has shader model 0x%X and tier %d)",
                  shaderModel, shownTier);
    text = line;
    return false;
}

void addAdapterNote(std::string& notes, const std::string& name, std::int32_t code) {
    char text[64];
    std::snprintf(text, sizeof text, "no Direct3D 12 device (0x%08lX)",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(code)));
    if (!notes.empty()) notes += "; ";
    notes += name;
    notes += ": ";
    notes += text;
}

std::string noAdapterText(const std::string& notes) {
    return "no graphics adapter can run Varnel (" + (notes.empty() ? std::string("none found") : notes) + ")";
}

bool formatSupports(std::uint32_t support1, std::uint32_t support2, std::uint32_t bits) {
    const std::uint32_t sampled = static_cast<std::uint32_t>(D3D12_FORMAT_SUPPORT1_TEXTURE2D) |
                                  static_cast<std::uint32_t>(D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE) |
                                  static_cast<std::uint32_t>(D3D12_FORMAT_SUPPORT1_MIP);
    if ((bits & FormatSampled) != 0 && (support1 & sampled) != sampled) return false;
    if ((bits & FormatRenderTarget) != 0 && (support1 & D3D12_FORMAT_SUPPORT1_RENDER_TARGET) == 0) return false;
    if ((bits & FormatStorageWrite) != 0 && (support2 & D3D12_FORMAT_SUPPORT2_UAV_TYPED_STORE) == 0) return false;
    if ((bits & FormatBlend) != 0) return (support1 & D3D12_FORMAT_SUPPORT1_BLENDABLE) != 0;
    return true;
}

DeviceFeatures featuresFrom(const FeatureAnswers& answers, const DeviceOptions& options) {
    DeviceFeatures f;
    f.rayTracing = answers.hasDevice5 && answers.options5Read && answers.raytracingTier >= 11;
    switch (options.stencilRefMode) {
        case StencilRefMode::On:
            f.stencilRefFromShader = true;
            break;
        case StencilRefMode::Off:
            f.stencilRefFromShader = false;
            break;
        default:
            f.stencilRefFromShader = answers.optionsRead && answers.stencilRefSupported;
            break;
    }
    f.carSplit = options.carSplitSet && options.carSplit;
    f.timestampFrequency = answers.timestampFrequency;
    return f;
}

std::string utf8Name(const std::uint16_t* units, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count && units[i] != 0; ++i) {
        std::uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // a lone surrogate
        }
        char bytes[4];
        std::size_t n = 0;
        if (c < 0x80) {
            bytes[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        if (out.size() + n > 255) break;
        out.append(bytes, n);
    }
    return out;
}

namespace {

std::string narrowName(const char* a, const wchar_t* w) {
    if (a != nullptr) return a;
    std::string out;
    if (w != nullptr)
        for (; *w != 0 && out.size() < 255; ++w) out += *w < 128 ? static_cast<char>(*w) : '?';
    return out;
}

} // namespace

void readBreadcrumbs(const D3D12_AUTO_BREADCRUMB_NODE* head, LostDeviceFacts& facts) {
    facts.nodes.clear();
    facts.breadcrumbsRead = head != nullptr;
    for (const D3D12_AUTO_BREADCRUMB_NODE* node = head; node != nullptr; node = node->pNext) {
        BreadcrumbNode record;
        record.name = narrowName(node->pCommandListDebugNameA, node->pCommandListDebugNameW);
        record.count = node->BreadcrumbCount;
        record.last = node->pLastBreadcrumbValue != nullptr ? *node->pLastBreadcrumbValue : 0;
        // The report names only the operation at the last value, so the
        // history is read up to there.
        const std::uint32_t wanted = record.last < record.count ? record.last + 1 : record.count;
        if (node->pCommandHistory != nullptr)
            for (std::uint32_t i = 0; i < wanted; ++i)
                record.history.push_back(static_cast<std::uint32_t>(node->pCommandHistory[i]));
        facts.nodes.push_back(std::move(record));
    }
}

void readPageFault(const D3D12_DRED_PAGE_FAULT_OUTPUT* fault, LostDeviceFacts& facts) {
    facts.faultAddress = 0;
    facts.liveAtFault.clear();
    facts.freedAtFault.clear();
    if (fault == nullptr) return;
    facts.faultAddress = fault->PageFaultVA;
    for (const D3D12_DRED_ALLOCATION_NODE* a = fault->pHeadExistingAllocationNode; a != nullptr; a = a->pNext)
        facts.liveAtFault.push_back(
            {static_cast<std::uint32_t>(a->AllocationType), narrowName(a->ObjectNameA, a->ObjectNameW)});
    for (const D3D12_DRED_ALLOCATION_NODE* a = fault->pHeadRecentFreedAllocationNode; a != nullptr; a = a->pNext)
        facts.freedAtFault.push_back(
            {static_cast<std::uint32_t>(a->AllocationType), narrowName(a->ObjectNameA, a->ObjectNameW)});
}

} // namespace varnel::rhi::d3d12
