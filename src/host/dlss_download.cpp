#include "host/dlss_download.hpp"

#include <charconv>

namespace varnel::host::dlss {

namespace {

constexpr int kMostRequests = 4; // so at most three redirects are followed

struct Session {
    std::shared_ptr<Transport> transport;
    ReleaseHost host;
    const Release* release = nullptr;
    bool started = false;
    std::string resolvedUrl; // empty until the redirects were followed
};

bool isRedirect(std::uint32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Only HTTPS to one of the host's three names, compared exactly.
bool allowed(const ReleaseHost& host, const CrackedUrl& url) {
    if (!url.https) return false;
    if (url.host == host.webHost) return true;
    for (const std::string& name : host.downloadHosts)
        if (!name.empty() && url.host == name) return true;
    return false;
}

// Cracks and checks the URL, then sends the request.
Ending openRequest(Session& session, const std::string& url, const std::string& range, Exchange& exchange,
                   std::string& error) {
    CrackedUrl cracked;
    if (!crackUrl(url, cracked) || !allowed(session.host, cracked)) {
        error = "refused URL " + asciiText(url) + " (only HTTPS to " + session.host.serviceName + " is allowed)";
        return Ending::Failed;
    }
    return session.transport->get(cracked, range, exchange, error);
}

// Takes the status and location of an answer and never reads its body.
class ProbeExchange final : public Exchange {
public:
    Answer answer;
    bool answered = false;
    bool onAnswer(const Answer& a) override {
        answer = a;
        answered = true;
        return false;
    }
    bool onBody(std::span<const std::uint8_t>) override { return false; }
};

bool followRedirects(Session& session, std::string& error) {
    std::string url = session.release->archiveUrl;
    for (int request = 0; request < kMostRequests; ++request) {
        ProbeExchange probe;
        const Ending ending = openRequest(session, url, "bytes=0-0", probe, error);
        if (ending == Ending::Failed && !probe.answered) return false;
        if (!probe.answered) {
            CrackedUrl cracked;
            crackUrl(url, cracked);
            error = "no status from " + asciiText(cracked.host);
            return false;
        }
        const std::uint32_t status = probe.answer.status;
        if (status == 206) {
            session.resolvedUrl = url;
            return true;
        }
        if (!isRedirect(status)) {
            error = "the release download answered HTTP " + std::to_string(status);
            return false;
        }
        if (probe.answer.location.empty()) {
            error = "a redirect without a location";
            return false;
        }
        url = probe.answer.location;
    }
    error = "too many redirects";
    return false;
}

// Takes a 206 answer of exactly the asked range into `out`.
class RangeExchange final : public Exchange {
public:
    RangeExchange(std::uint64_t length, std::string expectedRange, std::vector<std::uint8_t>& out,
                  const OnBytes& onBytes)
        : length_(length), expectedRange_(std::move(expectedRange)), out_(out), onBytes_(onBytes) {}

    bool answered = false;
    std::string refusal; // set when this side stopped the answer

    bool onAnswer(const Answer& answer) override {
        answered = true;
        if (answer.status != 206) {
            refusal = "the download host did not answer the range (HTTP " + std::to_string(answer.status) + ")";
            return false;
        }
        if (answer.contentRange != expectedRange_) {
            refusal = "the download host answered another range or another file";
            return false;
        }
        out_.clear();
        out_.reserve(length_);
        return true;
    }

    bool onBody(std::span<const std::uint8_t> bytes) override {
        if (bytes.size() > length_ - out_.size()) {
            refusal = "the download host sent more than asked";
            return false;
        }
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        if (onBytes_ && !onBytes_(bytes.size())) {
            refusal = "cancelled";
            return false;
        }
        return true;
    }

private:
    std::uint64_t length_;
    std::string expectedRange_;
    std::vector<std::uint8_t>& out_;
    const OnBytes& onBytes_;
};

bool fetchRange(Session& session, std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out,
                std::string& error, const OnBytes& onBytes) {
    out.clear();
    if (length == 0 || offset > session.release->archiveSize || length > session.release->archiveSize - offset) {
        error = "the range " + std::to_string(offset) + "+" + std::to_string(length) + " is not in the archive";
        return false;
    }
    if (!session.started) {
        if (!session.transport->start(error)) return false;
        session.started = true;
    }
    if (session.resolvedUrl.empty() && !followRedirects(session, error)) return false;

    const std::string range = std::to_string(offset) + "-" + std::to_string(offset + length - 1);
    RangeExchange exchange(length, "bytes " + range + "/" + std::to_string(session.release->archiveSize), out, onBytes);
    std::string transportError;
    const Ending ending = openRequest(session, session.resolvedUrl, "bytes=" + range, exchange, transportError);
    if (!exchange.refusal.empty()) {
        error = exchange.refusal;
    } else if (ending == Ending::Failed) {
        error = transportError;
    } else if (!exchange.answered) {
        error = "no status from the download host";
    } else if (out.size() != length) {
        error = "the download ended early";
    } else {
        return true;
    }
    out.clear();
    return false;
}

} // namespace

bool crackUrl(std::string_view url, CrackedUrl& out) {
    out = CrackedUrl{};
    std::uint16_t defaultPort = 0;
    if (url.starts_with("https://")) {
        out.https = true;
        defaultPort = 443;
        url.remove_prefix(8);
    } else if (url.starts_with("http://")) {
        defaultPort = 80;
        url.remove_prefix(7);
    } else {
        return false;
    }
    const std::size_t pathStart = url.find_first_of("/?#");
    std::string_view authority = url.substr(0, pathStart);
    std::string_view rest = pathStart == std::string_view::npos ? std::string_view() : url.substr(pathStart);
    if (const std::size_t fragment = rest.find('#'); fragment != std::string_view::npos)
        rest = rest.substr(0, fragment);
    if (authority.find('@') != std::string_view::npos) return false; // no user information
    std::string_view portText;
    if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        portText = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
        unsigned port = 0;
        const auto [end, problem] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (portText.empty() || problem != std::errc() || end != portText.data() + portText.size() || port == 0 ||
            port > 65535)
            return false;
        out.port = static_cast<std::uint16_t>(port);
    } else {
        out.port = defaultPort;
    }
    if (authority.empty()) return false;
    for (const char c : authority) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!plain) return false;
    }
    for (const char c : rest)
        if (static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) >= 127) return false;
    out.host = std::string(authority);
    out.path = rest.empty() ? "/" : (rest.front() == '?' ? "/" + std::string(rest) : std::string(rest));
    return true;
}

FetchFunction fetchOver(std::shared_ptr<Transport> transport, const ReleaseHost& host, const Release& release) {
    auto session = std::make_shared<Session>();
    session->transport = std::move(transport);
    session->host = host;
    session->release = &release;
    return [session](std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out, std::string& error,
                     const OnBytes& onBytes) { return fetchRange(*session, offset, length, out, error, onBytes); };
}

} // namespace varnel::host::dlss
