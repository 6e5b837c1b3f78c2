/*
 * Carries out HTTP requests one after another over a reused libcurl handle and hands each answer
 * to an Exchange. start must succeed before get. get points libcurl at a Request on its own stack;
 * onHeader gathers the status, location and content range and offers them to the exchange at the
 * blank line, then onBody passes the bytes on. Either may be refused, which sets `stopped` and
 * ends the transfer. get turns these flags and libcurl's code into an Ending, with a readable
 * error when it failed.
 */
#include "host/live/dlss_fetch.hpp"

#include <cstring>
#include <mutex>
#include <string_view>

#include <curl/curl.h>

namespace varnel::host::dlss {

namespace {

constexpr long kConnectSeconds = 15;
constexpr long kSecondsWithoutBytes = 30;

void startLibrary() {
    static std::once_flag once;
    // Never cleaned up: another thread may still be inside libcurl at exit.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Folds only A to Z, whatever the locale; header names arrive in either case, as "Location" or,
// over HTTP/2, "location".
bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// One request's state, seen by libcurl's callbacks.
struct Request {
    CURL* handle = nullptr;
    Exchange* exchange = nullptr;
    Answer answer;
    // Set once the final answer's headers are complete; until then onBody refuses bytes.
    bool answered = false;
    // Set when the exchange refused to go on, so that get can tell this from a failed transfer.
    bool stopped = false;
};

// Called by libcurl once per header line, with no terminating zero; a return other than `bytes`
// ends the transfer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& request = *static_cast<Request*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) { // a new answer starts: forget an informational one
        request.answer = Answer{};
        return bytes;
    }
    const std::string_view text = trimmed(line);
    if (text.empty()) {
        long status = 0;
        curl_easy_getinfo(request.handle, CURLINFO_RESPONSE_CODE, &status);
        // An informational answer such as 100 is followed by the real one, so the exchange is not
        // asked yet.
        if (status >= 100 && status < 200) return bytes;
        request.answer.status = static_cast<std::uint32_t>(status);
        request.answered = true;
        if (!request.exchange->onAnswer(request.answer)) {
            request.stopped = true;
            return 0;
        }
        return bytes;
    }
    // The first colon splits, so the colons inside a location's address stay in the value.
    // "Content-Range: bytes 0-99/200" gives "bytes 0-99/200".
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return bytes;
    const std::string_view name = text.substr(0, colon);
    const std::string_view value = trimmed(text.substr(colon + 1));
    if (sameLetters(name, "location")) request.answer.location = std::string(value);
    if (sameLetters(name, "content-range")) request.answer.contentRange = std::string(value);
    return bytes;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& request = *static_cast<Request*>(user);
    const std::size_t bytes = size * count;
    if (!request.answered || request.stopped) return 0;
    if (!request.exchange->onBody({reinterpret_cast<const std::uint8_t*>(data), bytes})) {
        request.stopped = true;
        return 0;
    }
    return bytes;
}

// `detail` is libcurl's error buffer, which can stay empty; the general text for the code then
// takes its place, so a timeout reads "28: " and that text.
std::string codeText(CURLcode code, const char* detail) {
    return std::to_string(static_cast<int>(code)) + ": " +
           (detail != nullptr && detail[0] != '\0' ? detail : curl_easy_strerror(code));
}

class CurlTransport final : public Transport {
public:
    explicit CurlTransport(std::string trustedCertificates) : trusted_(std::move(trustedCertificates)) {}
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;
    ~CurlTransport() override {
        if (handle_ != nullptr) curl_easy_cleanup(handle_);
    }

    bool start(std::string& error) override {
        startLibrary();
        handle_ = curl_easy_init();
        if (handle_ == nullptr) {
            error = "libcurl did not start";
            return false;
        }
        return true;
    }

    Ending get(const CrackedUrl& url, const std::string& range, Exchange& exchange, std::string& error) override {
        Request request;
        request.handle = handle_;
        request.exchange = &exchange;
        const std::string address =
            std::string(url.https ? "https://" : "http://") + url.host + ":" + std::to_string(url.port) + url.path;
        curl_slist* headers = nullptr;
        if (!range.empty()) headers = curl_slist_append(nullptr, ("Range: " + range).c_str());
        char detail[CURL_ERROR_SIZE] = {};

        CURL* h = handle_;
        curl_easy_setopt(h, CURLOPT_URL, address.c_str());
        // Holds even if `url.https` is false: libcurl then refuses the http address built above.
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!trusted_.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, trusted_.c_str());
        curl_easy_setopt(h, CURLOPT_USERAGENT, "Varnel (DLSS add-on)");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
        // Keeps libcurl from using signals for its timeouts, which would act on the whole process.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
        // Works with the time below: less than 1 byte a second for 30 s ends the transfer, so a
        // slow download goes on while a dead one ends.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kSecondsWithoutBytes);
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(kReadBytes));
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &request);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &request);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);

        const CURLcode result = curl_easy_perform(h);
        // The handle outlives this call but the list and `detail` do not, so both pointers are
        // taken out before they die.
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
        curl_slist_free_all(headers);

        // Tested first: a refusal also makes `result` an error, yet it is the exchange's own
        // choice and sets no `error`.
        if (request.stopped) return Ending::Stopped;
        if (result == CURLE_OK && request.answered) return Ending::Whole;
        if (request.answered) {
            error = "the download stopped (" + codeText(result, detail) + ")";
        } else if (result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_CONNECT ||
                   (result == CURLE_OPERATION_TIMEDOUT && !connected())) {
            error = "could not connect to " + url.host + " (" + codeText(result, detail) + ")";
        } else {
            error = "no answer from " + url.host + " (" + codeText(result, detail) + ")";
        }
        return Ending::Failed;
    }

private:
    // The connect time stays 0 until a connection stands, which tells a timeout while connecting
    // from one while waiting for the answer.
    bool connected() const {
        curl_off_t at = 0;
        curl_easy_getinfo(handle_, CURLINFO_CONNECT_TIME_T, &at);
        return at != 0;
    }

    std::string trusted_;
    CURL* handle_ = nullptr;
};

} // namespace

std::shared_ptr<Transport> curlTransport(const ReleaseHost& host) {
    return std::make_shared<CurlTransport>(host.trustedCertificates);
}

FetchFunction httpsFetchFrom(const ReleaseHost& host, const Release& release) {
    return fetchOver(curlTransport(host), host, release);
}

FetchFunction httpsFetch(const Release& release) { return httpsFetchFrom(releaseHost(), release); }

} // namespace varnel::host::dlss
