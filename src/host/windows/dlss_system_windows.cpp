// The DLSS installer's ties to Windows: NVIDIA's code signature through
// WinTrust and CryptoAPI, the adapter vendor through DXGI, and file moves
// through MoveFileExW (written through to the disk).
#include "host/dlss_install.hpp"
#include "host/dlss_release.hpp"

#include <windows.h>

#include <dxgi.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <wrl/client.h>

#include <cstdio>
#include <string>

namespace varnel::host::dlss {

namespace fs = std::filesystem;

// Answers true only when Windows accepts the file's signature and the signing certificate names
// NVIDIA as its organisation. The error text is set on each path that answers false and left alone
// on success.
bool checkSigner(const fs::path& file, std::string& error) {
    const std::string name = asciiText(file.filename());
    // fileInfo keeps a bare pointer into this string, so it has to live until the closing
    // WinVerifyTrust call.
    const std::wstring path = file.wstring();
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    // The verify action leaves its state behind in data.hWVTStateData, where the signer is looked
    // up below. That state has to be released by a second call with the close action.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID policy = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE as the window says that no user is present to answer a dialog.
    const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &data);
    bool answer = false;
    if (result != 0) {
        char code[16];
        // The code takes 10 characters and the terminator, 11 of the 16 bytes. A file without a
        // signature gives 0x800B0100.
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
        error = name + ": no valid signature (" + code + ")";
    } else {
        // The provider, signer and certificate pointers all belong to the verification state and
        // are not freed here. They may not be used after the close call. Signer 0 with FALSE is
        // the first signer itself, not a countersigner, and certificate 0 of its chain is the
        // signer's own.
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR* signer =
            provider != nullptr ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        CRYPT_PROVIDER_CERT* cert = signer != nullptr ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
        if (cert == nullptr || cert->pCert == nullptr) {
            error = name + ": no signer certificate";
        } else {
            char organisation[256] = {};
            CertGetNameStringA(cert->pCert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_ORGANIZATION_NAME),
                               organisation, sizeof organisation);
            // The comparison is exact, including case. A certificate without an organisation
            // leaves an empty text and is refused.
            if (std::string(organisation) == "NVIDIA Corporation") {
                answer = true;
            } else {
                error = name + ": signed by \"" + organisation + "\", not NVIDIA";
            }
        }
    }
    // Reached after success and failure alike, which is why the branches above set answer instead
    // of returning.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &data);
    return answer;
}

// A DXGI factory that cannot be created counts as no adapter. Software adapters and those that
// give no description are passed over.
bool hasNvidiaAdapter() {
    Microsoft::WRL::ComPtr<IDXGIFactory1> factory;
    if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(factory.GetAddressOf()))))
        return false;
    Microsoft::WRL::ComPtr<IDXGIAdapter1> adapter;
    // EnumAdapters1 fails once i is past the last adapter, which ends the loop. Taking the
    // ComPtr's address releases the adapter of the round before.
    for (UINT i = 0; SUCCEEDED(factory->EnumAdapters1(i, &adapter)); ++i) {
        DXGI_ADAPTER_DESC1 desc{};
        if (FAILED(adapter->GetDesc1(&desc)) || (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0) continue;
        // 0x10DE is NVIDIA's PCI vendor id.
        if (desc.VendorId == 0x10DE) return true;
    }
    return false;
}

namespace {

class RealFileOps final : public FileOps {
public:
    // The caller's flags are MoveFileExW's own bits: MOVEFILE_REPLACE_EXISTING (1) becomes 1 | 8 =
    // 9 with write-through added. On failure the error is the bare Windows code in decimal, such
    // as "5" for access denied.
    bool moveFile(const fs::path& from, const fs::path& to, std::uint8_t flags, std::string& error) const override {
        if (MoveFileExW(from.wstring().c_str(), to.wstring().c_str(), flags | MOVEFILE_WRITE_THROUGH)) return true;
        error = std::to_string(GetLastError());
        return false;
    }
};

} // namespace

// One stateless object serves all callers. It is made on the first call and lives until the
// program ends, so the reference may be kept.
FileOps& realFileOps() {
    static RealFileOps ops;
    return ops;
}

} // namespace varnel::host::dlss
