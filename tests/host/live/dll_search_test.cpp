#include "host/live/delay_load_hook.hpp"
#include "host/live/dll_search.hpp"

#include "rhi/error.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace varnel::host::live {
namespace {

std::string stderrOfAdding(const std::string& folder) {
    testing::internal::CaptureStderr();
    addDllFolder(folder);
    return testing::internal::GetCapturedStderr();
}

TEST(AddDllFolder, RefusesRelativeAndMissingFoldersByName) {
    test::TempDir dir;
    EXPECT_EQ(stderrOfAdding(""), "");
    EXPECT_EQ(stderrOfAdding(dir.path().string()), "");
    for (const std::string& refused : {std::string("dlss"), std::string("C:"), (dir / "missing").string()})
        EXPECT_EQ(stderrOfAdding(refused), "varnel: " + refused +
                                               " could not be added to the DLL search (the files are loaded by full "
                                               "path all the same)\n");
}

TEST(Direct3D12Check, NamesTheLibraryAndTheMissingEntryPoint) {
    EXPECT_TRUE(isDirect3D12Library("D3D12.dll"));
    EXPECT_TRUE(isDirect3D12Library("dxgi.DLL"));
    EXPECT_FALSE(isDirect3D12Library("d3d11.dll"));
    EXPECT_FALSE(isDirect3D12Library("winmm.dll"));
    EXPECT_EQ(direct3D12FailureText("D3D12.dll", "D3D12SerializeRootSignature"),
              "D3D12.dll has no D3D12SerializeRootSignature (this system's Direct3D 12 is too old)");
    EXPECT_EQ(direct3D12FailureText("d3d12.dll", ""), "d3d12.dll could not be loaded (this system has no Direct3D 12)");
}

TEST(Direct3D12Check, TheHookThrowsTheGraphicsErrorOnlyForTheRenderersLibraries) {
    try {
        delayLoadFailureHook(kEntryPointMissing, "d3d12.dll", "D3D12SerializeRootSignature", 127);
        FAIL() << "no throw";
    } catch (const rhi::Error& e) {
        EXPECT_EQ(e.hr, 127);
        EXPECT_FALSE(e.deviceLost);
        EXPECT_EQ(std::string(e.what()).rfind("d3d12.dll has no D3D12SerializeRootSignature (this system's Direct3D "
                                              "12 is too old) failed: 0x0000007F (/src/host/live/delay_load_hook:",
                                              0),
                  0u)
            << e.what();
    }
    // An entry point taken by number names no entry point.
    EXPECT_THROW(
        {
            try {
                delayLoadFailureHook(kEntryPointMissing, "d3d12.dll", "", 127);
            } catch (const rhi::Error& e) {
                EXPECT_EQ(std::string(e.what()).rfind("d3d12.dll could not be loaded", 0), 0u);
                throw;
            }
        },
        rhi::Error);
    // A failed library load names no entry point, whatever is passed.
    try {
        delayLoadFailureHook(kLibraryLoadFailed, "DXGI.dll", "CreateDXGIFactory1", 126);
        FAIL() << "no throw";
    } catch (const rhi::Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("DXGI.dll could not be loaded (this system has no Direct3D 12) failed: "
                                              "0x0000007E",
                                              0),
                  0u);
    }
    EXPECT_NO_THROW(delayLoadFailureHook(kLibraryLoadFailed, "winhttp.dll", "", 126));
    EXPECT_NO_THROW(delayLoadFailureHook(1, "d3d12.dll", "", 0));
    EXPECT_THROW(raiseRendererLibraryFailure("libvulkan.so.1", "", 0), rhi::Error);
}

} // namespace
} // namespace varnel::host::live
