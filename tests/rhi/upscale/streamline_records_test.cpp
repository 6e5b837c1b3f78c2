#include "rhi/upscale/streamline_records.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace varnel::rhi::upscale::sl {
namespace {

std::string guidText(const StructType& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", t.data1, t.data2, t.data3,
                  t.data4[0], t.data4[1], t.data4[2], t.data4[3], t.data4[4], t.data4[5], t.data4[6], t.data4[7]);
    return text;
}

bool sameType(const BaseStructure& base, const StructType& type) {
    return std::memcmp(&base.structType, &type, sizeof type) == 0;
}

TEST(StreamlineRecords, TypeIdentifiersAreTheHeadersRegistryForms) {
    // Each record's identifier as the published headers write it in their comments.
    const std::pair<StructType, const char*> types[] = {
        {kPreferencesType, "1CA10965-BF8E-432B-8DA1-6716D879FB14"},
        {kViewportHandleType, "171B6435-9B3C-4FC8-9994-FBE52569AAA4"},
        {kAdapterInfoType, "0677315F-A746-4492-9F42-CB6142C9C3D4"},
        {kResourceType, "3A9D70CF-2418-4B72-8391-13F8721C7261"},
        {kResourceTagType, "4C6A5AAD-B445-496C-87FF-1AF3845BE653"},
        {kConstantsType, "DCD35AD7-4E4A-4BAD-A90C-E0C49EB23AFE"},
        {kDlssOptionsType, "6AC826E4-4C61-4101-A92D-638D421057B8"},
    };
    for (const auto& [type, text] : types) EXPECT_EQ(guidText(type), text);
}

TEST(StreamlineRecords, PreferencesNameTheFolderTheFeatureAndTheLog) {
    StreamlinePreferences preferences;
    preferences.pluginPath = "/dlss";
    preferences.projectId = "6b1d3c0e-52a4-4f7e-9c2b-8d0f4e7a1c35";
    const wchar_t* paths[] = {L"C:\\dlss"};
    const Preferences p = toStreamline(preferences, paths, 1, &streamlineLog);
    EXPECT_TRUE(sameType(p.base, kPreferencesType));
    EXPECT_EQ(p.base.structVersion, 1u);
    EXPECT_EQ(p.base.next, nullptr);
    EXPECT_FALSE(p.showConsole);
    EXPECT_EQ(p.logLevel, 1u);
    EXPECT_EQ(p.pathsToPlugins, paths);
    EXPECT_EQ(p.numPathsToPlugins, 1u);
    EXPECT_EQ(p.pathToLogsAndData, nullptr);
    EXPECT_EQ(p.logMessageCallback, &streamlineLog);
    EXPECT_EQ(p.flags, 0x85u);
    ASSERT_EQ(p.numFeaturesToLoad, 1u);
    EXPECT_EQ(p.featuresToLoad[0], 0u);
    EXPECT_EQ(p.applicationId, 0u);
    EXPECT_EQ(p.engine, 0u);
    EXPECT_STREQ(p.engineVersion, "Varnel");
    EXPECT_STREQ(p.projectId, preferences.projectId);
    EXPECT_EQ(p.renderApi, 1u);

    const std::uint64_t luid = 0x0000000100002345ull;
    const AdapterInfo adapter = adapterInfo(luid);
    EXPECT_TRUE(sameType(adapter.base, kAdapterInfoType));
    EXPECT_EQ(adapter.deviceLuidSize, 8u);
    EXPECT_EQ(std::memcmp(adapter.deviceLuid, &luid, 8), 0);
    EXPECT_EQ(adapter.vkPhysicalDevice, nullptr);
}

TEST(StreamlineRecords, OptionsAndConstantsCarryTheUpscalersValues) {
    upscale::DlssOptions options;
    options.outputWidth = 640;
    options.outputHeight = 360;
    const sl::DlssOptions o = toStreamline(options);
    EXPECT_TRUE(sameType(o.base, kDlssOptionsType));
    EXPECT_EQ(o.base.structVersion, 3u);
    EXPECT_EQ(o.mode, 6u);
    EXPECT_EQ(o.outputWidth, 640u);
    EXPECT_EQ(o.outputHeight, 360u);
    EXPECT_EQ(o.sharpness, 0.0f);
    EXPECT_EQ(o.preExposure, 1.0f);
    EXPECT_EQ(o.exposureScale, 1.0f);
    EXPECT_EQ(o.colourBuffersHdr, kFalse);
    EXPECT_EQ(o.dlaaPreset, 0u);
    EXPECT_EQ(o.useAutoExposure, kFalse);

    DlssConstants constants;
    constants.jitterOffsetX = 0.25f;
    constants.mvecScaleY = 1.0f / 360.0f;
    constants.cameraNear = 1.0f;
    constants.cameraFar = 100000.0f;
    constants.cameraFov = 1.0f;
    constants.cameraAspectRatio = 640.0f / 360.0f;
    constants.reset = true;
    const Constants c = toStreamline(constants);
    EXPECT_TRUE(sameType(c.base, kConstantsType));
    EXPECT_EQ(c.base.structVersion, 2u);
    for (const Float4x4* m :
         {&c.cameraViewToClip, &c.clipToCameraView, &c.clipToLensClip, &c.clipToPrevClip, &c.prevClipToClip})
        for (int r = 0; r < 4; ++r) {
            const float row[4] = {m->row[r].x, m->row[r].y, m->row[r].z, m->row[r].w};
            for (int k = 0; k < 4; ++k) EXPECT_EQ(row[k], r == k ? 1.0f : 0.0f);
        }
    EXPECT_EQ(c.jitterOffset.x, 0.25f);
    EXPECT_EQ(c.jitterOffset.y, 0.0f);
    EXPECT_EQ(c.mvecScale.y, 1.0f / 360.0f);
    EXPECT_EQ(c.cameraPinholeOffset.x, 0.0f);
    EXPECT_EQ(c.cameraUp.y, 1.0f);
    EXPECT_EQ(c.cameraRight.x, 1.0f);
    EXPECT_EQ(c.cameraFwd.z, 1.0f);
    EXPECT_EQ(c.cameraFar, 100000.0f);
    EXPECT_EQ(c.cameraAspectRatio, 640.0f / 360.0f);
    EXPECT_EQ(c.motionVectorsInvalidValue, 0.0f);
    EXPECT_EQ(c.depthInverted, kTrue);
    EXPECT_EQ(c.cameraMotionIncluded, kTrue);
    EXPECT_EQ(c.motionVectors3D, kFalse);
    EXPECT_EQ(c.reset, kTrue);
    EXPECT_EQ(c.orthographicProjection, kFalse);
    EXPECT_EQ(c.motionVectorsJittered, kFalse);
    EXPECT_EQ(c.minRelativeLinearDepthObjectSeparation, 40.0f); // the header's default
}

TEST(StreamlineRecords, TagsPointAtTheirResources) {
    DlssTag tag;
    tag.native = reinterpret_cast<void*>(0x07);
    tag.state = kStateUnorderedAccess;
    tag.bufferType = kBufferScalingOutputColour;
    tag.width = 640;
    tag.height = 360;
    Resource resource = resourceOf(tag);
    EXPECT_TRUE(sameType(resource.base, kResourceType));
    EXPECT_EQ(resource.type, 0);
    EXPECT_EQ(resource.native, tag.native);
    EXPECT_EQ(resource.state, 0x8u);
    EXPECT_EQ(resource.memory, nullptr);
    EXPECT_EQ(resource.width, 0u);
    const ResourceTag t = toStreamline(tag, resource);
    EXPECT_TRUE(sameType(t.base, kResourceTagType));
    EXPECT_EQ(t.resource, &resource);
    EXPECT_EQ(t.type, 4u);
    EXPECT_EQ(t.lifecycle, 1);
    EXPECT_EQ(t.extent.top, 0u);
    EXPECT_EQ(t.extent.left, 0u);
    EXPECT_EQ(t.extent.width, 640u);
    EXPECT_EQ(t.extent.height, 360u);

    StreamlineViewport viewport;
    viewport.id = 7;
    const ViewportHandle handle = toStreamline(viewport);
    EXPECT_TRUE(sameType(handle.base, kViewportHandleType));
    EXPECT_EQ(handle.value, 7u);
}

TEST(StreamlineRecords, TheLogCallbackKeepsWarningsAndErrors) {
    streamlineLog(0, "information is dropped");
    streamlineLog(2, "DLSS: the driver is too old");
    streamlineLog(0, "so is this");
    EXPECT_EQ(lastStreamlineMessage(streamlineProcess()), ": DLSS: the driver is too old");
}

} // namespace
} // namespace varnel::rhi::upscale::sl
