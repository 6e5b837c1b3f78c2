// The release check's request through libcurl, and the release page through
// the desktop's opener.
#include "host/live/release_request.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varnel::host::live {

namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
    CURL* handle = nullptr;
    const FetchLimits* limits = nullptr;
    Clock::time_point started{};
    std::string body;
    long refusedStatus = 0; // a status other than 200, seen before the body
    bool tooLate = false;
    bool tooLong = false;

    Clock::time_point now() const { return limits->clock ? limits->clock() : Clock::now(); }
    bool overBudget() {
        if (now() - started > limits->budget) tooLate = true;
        return tooLate;
    }
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        transfer.refusedStatus = status;
        return 0;
    }
    if (transfer.overBudget()) return 0;
    if (transfer.body.size() + bytes > transfer.limits->sizeCap) {
        transfer.tooLong = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->overBudget() ? 1 : 0;
}

UpdateAnswer failed(std::string text) { return UpdateAnswer{false, {}, std::move(text)}; }

// The text, then libcurl's code and its own words on the failure.
UpdateAnswer failedFetch(const std::string& text, CURLcode code, const char* detail) {
    return failed(text + " (" + std::to_string(static_cast<int>(code)) + ": " +
                  (detail != nullptr && detail[0] != '\0' ? detail : curl_easy_strerror(code)) + ")");
}

void startLibrary() {
    static std::once_flag once;
    // Never cleaned up: a late worker may still be inside libcurl at exit.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

UpdateAnswer fetchLatestReleaseFrom(const ReleaseHost& host, const std::string& version, const FetchLimits& limits) {
    Transfer transfer;
    transfer.limits = &limits;
    transfer.started = transfer.now();
    startLibrary();
    CURL* handle = curl_easy_init();
    if (handle == nullptr) return failed("libcurl did not start");
    transfer.handle = handle;
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/vnd.github+json");
    char detail[CURL_ERROR_SIZE] = {};
    const std::string address = "https://" + host.apiHost + ":" + std::to_string(host.port) + "/repos/" + host.owner +
                                "/Varnel/releases/latest";
    const std::string agent = "Varnel/" + version;

    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!host.trustedCertificates.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, host.trustedCertificates.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.phaseMilliseconds));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(limits.budget).count()));
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 8192L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);

    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t connected = 0;
    curl_easy_getinfo(handle, CURLINFO_APPCONNECT_TIME_T, &connected);
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);

    const std::string& name = host.apiHost;
    if (transfer.tooLong) return failed("the answer is longer than " + std::to_string(limits.sizeCap) + " bytes");
    if (transfer.tooLate) return failed("the answer took too long");
    if (transfer.refusedStatus != 0) return failed(name + " answered HTTP " + std::to_string(transfer.refusedStatus));
    switch (result) {
        case CURLE_OK:
            if (status == 200) return UpdateAnswer{true, std::move(transfer.body), {}};
            if (status == 0) return failed("no status from " + name);
            return failed(name + " answered HTTP " + std::to_string(status));
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return failedFetch("could not connect to " + name, result, detail);
        case CURLE_OPERATION_TIMEDOUT:
            if (connected == 0) return failedFetch("could not connect to " + name, result, detail);
            return failed("the answer took too long");
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            if (status == 200) return failedFetch("the answer stopped", result, detail);
            return failedFetch("no answer from " + name, result, detail);
        default:
            return failedFetch("no answer from " + name, result, detail);
    }
}

UpdateAnswer fetchLatestRelease(const std::string& version) { return fetchLatestReleaseFrom(releaseHost(), version); }

bool openReleasePage() {
    const std::string address = releasePageAddress(releaseHost());
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(address.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t child = 0;
    const int error = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::printf("update check: the release page could not be opened (xdg-open: %s); it is %s\n",
                    std::strerror(error), address.c_str());
        return false;
    }
    try {
        std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
    } catch (...) {
        // The opener is then reaped when the program ends.
    }
    return true;
}

} // namespace varnel::host::live
