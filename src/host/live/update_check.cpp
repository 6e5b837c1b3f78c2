/*
 * Asks for the latest release on a worker thread and, later, offers a newer one to the player.
 * startUpdateCheck launches the worker, which hands its answer over through a promise;
 * finishUpdateCheck waits for it up to a deadline, finds the tag in the body, compares versions
 * and records the one it asked about. Trouble on the way is printed or passed over, and the caller
 * goes on.
 */
#include "host/live/update_check.hpp"

#include "host/live/release_request.hpp"
#include "host/message_box/message_box.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace varnel::host::live {

namespace {
// 3.2 seconds, counted from the start of the check and not from the call that waits for it.
constexpr std::chrono::nanoseconds kWait{3200000000};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// From the opening quote at `at`: the index of the closing quote, and whether
// an escape came before it; npos when the string does not end.
std::size_t stringEnd(std::string_view text, std::size_t at, bool& escaped) {
    escaped = false;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        // The character after a backslash is stepped over, so an escaped quote does not end the
        // string: in "a\"b" the quote at index 3 is passed and 5 is returned.
        if (text[i] == '\\') {
            escaped = true;
            ++i;
        } else if (text[i] == '"') {
            return i;
        }
    }
    return std::string_view::npos;
}
} // namespace

// Destroying a joinable std::thread ends the program, and joining could block on a slow request.
// Detaching is possible because the worker owns its promise and fetch and does not touch the
// UpdateCheck.
UpdateCheck::~UpdateCheck() {
    if (worker.joinable()) worker.detach();
}

// An exception leaving a thread's function would end the program, so whatever fetch throws becomes
// an unanswered UpdateAnswer with its text.
void runUpdateCheck(std::promise<UpdateAnswer> promise, ReleaseFetch fetch) {
    UpdateAnswer answer;
    try {
        answer = fetch(kProgramVersion);
    } catch (const std::exception& e) {
        answer = UpdateAnswer{false, {}, e.what()};
    } catch (...) {
        answer = UpdateAnswer{false, {}, "the check failed"};
    }
    try {
        promise.set_value(std::move(answer));
    } catch (...) {}
}

void startUpdateCheck(UpdateCheck& check, const UpdateCheckWanted& wanted, ReleaseFetch fetch) {
    if (!wanted.showDialogs || !wanted.playedByHand) return;
    if (wanted.headless || wanted.deterministic || wanted.menusShot || !wanted.checkUpdates) return;
    const char* off = std::getenv("VARNEL_NO_UPDATE_CHECK");
    // A variable that is set but empty does not switch the check off.
    if (off != nullptr && off[0] != '\0') return;
    // Assigning a new thread over a joinable one would end the program, so a second start does
    // nothing while the first is still to be finished.
    if (check.worker.joinable()) return;
    if (!fetch) fetch = fetchLatestRelease;
    try {
        std::promise<UpdateAnswer> promise;
        // The future has to be taken before the promise moves into the thread.
        check.answer = promise.get_future();
        check.started = std::chrono::steady_clock::now();
        check.worker = std::thread(runUpdateCheck, std::move(promise), std::move(fetch));
    } catch (const std::exception& e) {
        std::printf("update check: not started (%s)\n", e.what());
        // The worker is not joinable here, so finishUpdateCheck will return at once.
        check.answer = {};
    }
}

void finishUpdateCheck(UpdateCheck& check, const std::filesystem::path& settingsPath, const std::string& updateNotified,
                       const SaveSetting& saveSetting, const UpdatePrompt& prompt) {
    if (!check.worker.joinable()) return;
    // Time already spent since the start counts: called 5 seconds after it, this does not wait at
    // all but still takes an answer that is ready.
    if (!check.answer.valid() || check.answer.wait_until(check.started + kWait) != std::future_status::ready) {
        std::printf("update check: no answer in time, going on\n");
        // A late answer lands in the shared state, where nobody reads it. The worker is no longer
        // joinable, so another call returns at its first test.
        check.worker.detach();
        return;
    }
    // The answer is ready, so the worker has next to nothing left to do and the join is short.
    check.worker.join();
    const UpdateAnswer answer = check.answer.get();
    if (!answer.answered) {
        std::printf("update check: no answer (%s)\n", answer.error.c_str());
        return;
    }
    const std::optional<std::string> tag = findTagName(answer.body);
    if (!tag) {
        std::printf("update check: the answer has no tag_name\n");
        return;
    }
    const std::optional<ReleaseVersion> newer = newerUnaskedVersion(kThisVersion, tag, updateNotified);
    std::printf("update check: latest release %s, this is %s%s\n", tag->c_str(), kProgramVersion,
                newer ? " (newer)" : "");
    if (!newer) return;
    const std::string version = versionText(*newer);
    const std::string text = "Varnel " + version + " is out (this is " + kProgramVersion +
                             ").\n\nOpen the download page in your browser? The game starts either way, and you are "
                             "not asked about " +
                             version + " again.\n\nTo stop these checks, set check_updates = false in varnel.ini.";
    const std::string title = "Varnel: a new version is out";
    const bool yes = prompt.ask ? prompt.ask(title, text) : core::askYesNo(title, text);
    if (yes) {
        if (prompt.openPage)
            prompt.openPage();
        else
            openReleasePage();
    }
    // Recorded after a yes and a no alike, so that this version is not offered again.
    if (!saveSetting) return;
    const core::Outcome<core::Done> saved = saveSetting(settingsPath, "varnel", "update_notified", version);
    if (!saved.ok)
        std::printf("update check: could not record %s in varnel.ini: %s\n", version.c_str(), saved.error.c_str());
}

// Walks the text tracking only bracket depth and the last significant character, without checking
// that it is valid JSON. A key counts at depth 1 after '{' or ',', so
// {"a":{"tag_name":"x"},"tag_name":"v1.3.0"} gives v1.3.0: the first one sits at depth 2.
std::optional<std::string> findTagName(std::string_view body) {
    std::size_t i = 0;
    while (i < body.size() && isBlank(body[i])) ++i;
    if (i >= body.size() || body[i] != '{') return std::nullopt;
    int depth = 0;
    char last = 0;
    for (; i < body.size(); ++i) {
        const char c = body[i];
        if (isBlank(c)) continue;
        if (c == '"') {
            bool escaped = false;
            const std::size_t end = stringEnd(body, i, escaped);
            if (end == std::string_view::npos) return std::nullopt;
            const std::string_view content = body.substr(i + 1, end - i - 1);
            if (depth == 1 && (last == '{' || last == ',') && !escaped && content == "tag_name") {
                std::size_t j = end + 1;
                while (j < body.size() && isBlank(body[j])) ++j;
                if (j >= body.size() || body[j] != ':') return std::nullopt;
                ++j;
                while (j < body.size() && isBlank(body[j])) ++j;
                if (j >= body.size() || body[j] != '"') return std::nullopt;
                bool valueEscaped = false;
                const std::size_t valueEnd = stringEnd(body, j, valueEscaped);
                // Escapes are not decoded, so a value holding one is refused instead of returned
                // raw.
                if (valueEnd == std::string_view::npos || valueEscaped) return std::nullopt;
                return std::string(body.substr(j + 1, valueEnd - j - 1));
            }
            last = '"';
            // Jumps to the closing quote, so brackets and commas inside a string do not disturb
            // the depth or `last`.
            i = end;
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
        last = c;
    }
    return std::nullopt;
}

std::optional<ReleaseVersion> parseVersion(std::string_view text) {
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
    const std::size_t first = text.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = text.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::string_view parts[3] = {text.substr(0, first), text.substr(first + 1, second - first - 1),
                                       text.substr(second + 1)};
    std::uint32_t values[3] = {};
    for (int p = 0; p < 3; ++p) {
        // Nine digits reach at most 999999999, which fits 32 bits; ten could overflow.
        if (parts[p].empty() || parts[p].size() > 9) return std::nullopt;
        for (char c : parts[p]) {
            if (c < '0' || c > '9') return std::nullopt;
            values[p] = values[p] * 10 + static_cast<std::uint32_t>(c - '0');
        }
    }
    return ReleaseVersion{values[0], values[1], values[2]};
}

// With 1.2.0 running and 1.3.0 already asked about, a v1.3.0 tag gives nothing but v1.4.0 is
// offered. A notified text that does not parse counts as never asked.
std::optional<ReleaseVersion> newerUnaskedVersion(ReleaseVersion current, const std::optional<std::string>& tag,
                                                  std::string_view notified) {
    if (!tag) return std::nullopt;
    const std::optional<ReleaseVersion> offered = parseVersion(*tag);
    if (!offered || *offered <= current) return std::nullopt;
    const std::optional<ReleaseVersion> asked = parseVersion(notified);
    if (asked && *offered <= *asked) return std::nullopt;
    return offered;
}

// Written without a v, in a form parseVersion reads back when the saved setting returns as
// `notified`.
std::string versionText(ReleaseVersion version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

} // namespace varnel::host::live
