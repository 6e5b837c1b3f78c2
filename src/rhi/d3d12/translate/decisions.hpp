#pragma once
// The device's decisions over the answers Direct3D 12 and DXGI gave:
// whether an adapter has bindless access, the notes of adapters that made no
// device, the format support bits, the features, adapter names, and the
// device-removed data read into the lost-device report's records; and the
// refusal of a shader by name.

#include "rhi/d3d12/translate/native.hpp"
#include "rhi/diagnostics.hpp"
#include "rhi/types.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace varnel::rhi::d3d12 {

inline constexpr std::uint32_t kBindlessShaderModel = 0x65;
inline constexpr std::int32_t kBindlessTier = 3;

// The highest shader model the device answers for, asking 6.8 first and
// stepping down to 6.0; 0 when none is answered.
std::uint32_t highestShaderModel(const std::function<bool(std::uint32_t model)>& answers);

// True when the device has bindless access; otherwise `text` says what it
// has (the tier 0 when the options could not be read).
bool checkBindless(bool optionsRead, std::int32_t tier, std::uint32_t shaderModel, std::string& text);

// Adds "<name>: no Direct3D 12 device (0x%08lX)" to the notes, after "; ".
void addAdapterNote(std::string& notes, const std::string& name, std::int32_t code);
// "no graphics adapter can run Varnel (<notes or none found>)".
std::string noAdapterText(const std::string& notes);

// This back end has no shader containers yet: a shader by name
// (rhi::shaderByName) is refused with kUnsupported, "<caller>: the Direct3D
// 12 back end has no shader container for '<name>'"; bytecode given as
// bytes passes. `caller` names the call and slot ("graphicsPipeline ps").
void requireShaderBytes(const ShaderCode& code, const char* caller);

// The support words of the format query against our FormatUse bits.
bool formatSupports(std::uint32_t support1, std::uint32_t support2, std::uint32_t bits);

// What the device's feature queries answered.
struct FeatureAnswers {
    bool hasDevice5 = false;
    bool options5Read = false;
    std::int32_t raytracingTier = 0;
    bool optionsRead = false;
    bool stencilRefSupported = false;
    std::uint64_t timestampFrequency = 0; // 0 when the queue gave none
};
DeviceFeatures featuresFrom(const FeatureAnswers& answers, const DeviceOptions& options);

// An adapter's description in UTF-8, at most 255 bytes (whole characters).
std::string utf8Name(const std::uint16_t* units, std::size_t count);

// The device-removed data into the report's records; null answers are
// calls that failed.
void readBreadcrumbs(const D3D12_AUTO_BREADCRUMB_NODE* head, LostDeviceFacts& facts);
void readPageFault(const D3D12_DRED_PAGE_FAULT_OUTPUT* fault, LostDeviceFacts& facts);

} // namespace varnel::rhi::d3d12
