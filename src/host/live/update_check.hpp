#pragma once
// The release check: at the start of a plain windowed run, ask the release
// host for the latest release on a worker thread, and before the run starts
// ask the player once per release whether to open the download page.

#include "core/outcome.hpp"

#include <chrono>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace varnel::host::live {

inline constexpr const char* kProgramVersion = "1.3.1";

struct UpdateAnswer {
    bool answered = false; // a whole answer with status 200
    std::string body;      // the answer, at most 262144 bytes; empty when not answered
    std::string error;     // why there is no answer; empty when answered
};

// One check per start. Destroying it while the worker runs leaves the worker
// to finish on its own.
struct UpdateCheck {
    std::future<UpdateAnswer> answer;
    std::thread worker;
    std::chrono::steady_clock::time_point started{};

    UpdateCheck() = default;
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;
    ~UpdateCheck();
};

struct ReleaseVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    auto operator<=>(const ReleaseVersion&) const = default;
};
inline constexpr ReleaseVersion kThisVersion{1, 3, 1};

// What decides whether a check is made, taken from the run options, the
// launch policy and the settings by the caller.
struct UpdateCheckWanted {
    bool showDialogs = false;   // launch policy
    bool playedByHand = false;  // launch policy
    bool headless = false;      // --headless
    bool deterministic = false; // --deterministic
    bool menusShot = false;     // --menus together with --shot
    bool checkUpdates = false;  // the setting check_updates
};

// Fetches the latest release's record for this version text.
using ReleaseFetch = std::function<UpdateAnswer(const std::string& version)>;

// Starts the worker when every condition holds and VARNEL_NO_UPDATE_CHECK is
// absent or empty. An empty fetch: fetchLatestRelease.
void startUpdateCheck(UpdateCheck& check, const UpdateCheckWanted& wanted, ReleaseFetch fetch = {});

// Stores one setting in the settings file: (file, section, key, value).
using SaveSetting = std::function<core::Outcome<core::Done>(const std::filesystem::path&, std::string_view,
                                                            std::string_view, std::string_view)>;
// The question and the browser; empty members: the Yes/No box and openReleasePage.
struct UpdatePrompt {
    std::function<bool(const std::string& title, const std::string& text)> ask;
    std::function<void()> openPage;
};

// Waits for the answer until 3.2 s after the start, prints what came, and
// for a release newer than this one and than `updateNotified` asks whether
// to open the download page; the release is then recorded as asked about.
void finishUpdateCheck(UpdateCheck& check, const std::filesystem::path& settingsPath, const std::string& updateNotified,
                       const SaveSetting& saveSetting, const UpdatePrompt& prompt = {});

// The worker's body: fills the promise with the fetch's answer.
void runUpdateCheck(std::promise<UpdateAnswer> promise, ReleaseFetch fetch);

// The value of the top-level key "tag_name" of a JSON object.
std::optional<std::string> findTagName(std::string_view body);
// "1.2.3" or "v1.2.3", each part 1 to 9 digits.
std::optional<ReleaseVersion> parseVersion(std::string_view text);
// The tag's version when it is newer than this program and than the release
// already asked about.
std::optional<ReleaseVersion> newerUnaskedVersion(ReleaseVersion current, const std::optional<std::string>& tag,
                                                  std::string_view notified);
std::string versionText(ReleaseVersion version);

} // namespace varnel::host::live
