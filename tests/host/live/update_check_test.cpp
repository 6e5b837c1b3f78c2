/*
 * Checks the update check from the release host's JSON text to the question put to the player.
 * Finding the tag, parsing it and deciding whether it is worth asking about are tested as plain
 * functions. The whole run is tested as a pair: startUpdateCheck puts a worker thread and a future
 * answer into an UpdateCheck, then finishUpdateCheck takes the answer, prints its outcome and may
 * ask, open the page and save. The fetch, the prompt and the save are passed in as callables, so
 * each test supplies its own answers and reads back what was asked and saved from an Asked record.
 */
#include "host/live/update_check.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace varnel::host::live {
namespace {

using namespace std::chrono_literals;

TEST(FindTagName, TakesOnlyTheTopLevelKey) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {R"({"tag_name":"v1.4.0"})", "v1.4.0"},
        {" \r\n\t{ \"id\" : 5, \"tag_name\" :\n \"1.10.0\" }", "1.10.0"},
        {R"({"assets":[{"tag_name":"v9.0.0"}],"inner":{"tag_name":"v8.0.0"},"tag_name":"v1.4.1"})", "v1.4.1"},
        {R"({"name":"tag_name","tag_name":"v2.0.0"})", "v2.0.0"}, // a value that reads tag_name is not the key
        {R"({"x":"a\"tag_name\"","tag_name":"ok"})", "ok"},
        {R"({"inner":{"tag_name":"v8.0.0"}})", std::nullopt},
        {R"([{"tag_name":"v1.4.0"}])", std::nullopt},
        {R"({"tag_name":5})", std::nullopt},
        {R"({"tag_name" "v1"})", std::nullopt},
        {R"({"tag_name":"v1\"x"})", std::nullopt},
        {R"({"tag_name":"v1.4.0)", std::nullopt},
        {R"({"tag\u005fname":"v1.4.0"})", std::nullopt},
        {R"({"unended)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [body, tag] : cases) EXPECT_EQ(findTagName(body), tag) << body;
}

TEST(ParseVersion, ThreeNumbersWithAnOptionalLeadingV) {
    EXPECT_EQ(parseVersion("1.3.1"), (ReleaseVersion{1, 3, 1}));
    EXPECT_EQ(parseVersion("v1.10.0"), (ReleaseVersion{1, 10, 0}));
    // The limit is on digits: nine are taken here, while the ten of 1234567890 are refused below
    // although that number would fit in 32 signed bits.
    EXPECT_EQ(parseVersion("V0.0.999999999"), (ReleaseVersion{0, 0, 999999999}));
    for (const char* refused : {"1.4.0-beta", "1.4", "1.4.0.1", "1.4.1234567890", "", "v", "1..0", ".1.2", "1.2.",
                                "+1.2.3", " 1.2.3", "vv1.2.3", "1.2.3 "})
        EXPECT_FALSE(parseVersion(refused)) << refused;
    // The text form has no leading v, so a release tagged v1.4.0 is shown and recorded as 1.4.0.
    EXPECT_EQ(versionText({1, 10, 0}), "1.10.0");
}

TEST(NewerUnaskedVersion, NewerThanThisAndThanTheOneAskedAbout) {
    EXPECT_EQ(newerUnaskedVersion(kThisVersion, "v1.4.0", ""), (ReleaseVersion{1, 4, 0}));
    EXPECT_FALSE(newerUnaskedVersion(kThisVersion, "1.3.1", ""));
    EXPECT_FALSE(newerUnaskedVersion(kThisVersion, "v1.3.1", ""));
    EXPECT_FALSE(newerUnaskedVersion(kThisVersion, "1.2.9", ""));
    EXPECT_FALSE(newerUnaskedVersion(kThisVersion, "v1.4.0", "1.4.0"));
    // The recorded version is a floor, not just a match: after 2.0.0 was asked about, 1.4.0 raises
    // no question even though it is newer than this version.
    EXPECT_FALSE(newerUnaskedVersion(kThisVersion, "v1.4.0", "2.0.0"));
    EXPECT_EQ(newerUnaskedVersion(kThisVersion, "v1.4.0", "1.3.9"), (ReleaseVersion{1, 4, 0}));
    // A record that does not parse counts as no record, so the question is still asked.
    EXPECT_EQ(newerUnaskedVersion(kThisVersion, "v1.4.0", "garbage"), (ReleaseVersion{1, 4, 0}));
    // Parts compare as numbers: 10 is above 9, where a comparison of the texts would put 1.10.0
    // before 1.9.9.
    EXPECT_EQ(newerUnaskedVersion({1, 9, 9}, "1.10.0", ""), (ReleaseVersion{1, 10, 0}));
    EXPECT_FALSE(newerUnaskedVersion(kThisVersion, std::nullopt, ""));
    EXPECT_FALSE(newerUnaskedVersion(kThisVersion, "1.4.0-beta", ""));
}

// The release host's answer, given at once.
ReleaseFetch answering(UpdateAnswer answer) {
    // The answer is captured by value because the fetch is called after this function has
    // returned.
    return [answer](const std::string&) { return answer; };
}

// What the fake prompt and the fake save were called with. Both hold it by reference, so it must
// outlive them.
struct Asked {
    std::vector<std::string> titles;
    std::vector<std::string> texts;
    int pagesOpened = 0;
    std::vector<std::string> saved;
};

// The first callable is the yes-or-no question, the second opens the download page; only a yes
// should lead to the second.
UpdatePrompt promptAnswering(bool yes, Asked& asked) {
    return {[&asked, yes](const std::string& title, const std::string& text) {
                asked.titles.push_back(title);
                asked.texts.push_back(text);
                return yes;
            },
            [&asked] { ++asked.pagesOpened; }};
}

SaveSetting savingInto(Asked& asked, bool works = true) {
    return [&asked, works](const std::filesystem::path& file, std::string_view section, std::string_view key,
                           std::string_view value) -> core::Outcome<core::Done> {
        // Recorded before the failure is returned, so a save that fails still shows as attempted.
        asked.saved.push_back(file.string() + " [" + std::string(section) + "] " + std::string(key) + " = " +
                              std::string(value));
        if (!works) return core::Outcome<core::Done>::failure("/p/varnel.ini: the disc is full");
        return core::Done{};
    };
}

// The flags that let a check start; the next test turns one at a time the wrong way.
const UpdateCheckWanted kPlainWindowedRun{true, true, false, false, false, true};

std::string finishPrinting(UpdateCheck& check, const std::string& notified, const SaveSetting& save,
                           const UpdatePrompt& prompt) {
    testing::internal::CaptureStdout();
    finishUpdateCheck(check, "/p/varnel.ini", notified, save, prompt);
    return testing::internal::GetCapturedStdout();
}

TEST(UpdateCheck, StartsOnlyForAPlainWindowedRunWithChecksOn) {
    ::unsetenv("VARNEL_NO_UPDATE_CHECK");
    UpdateCheckWanted each[6];
    for (auto& wanted : each) wanted = kPlainWindowedRun;
    each[0].showDialogs = false;
    each[1].playedByHand = false;
    each[2].headless = true;
    each[3].deterministic = true;
    each[4].menusShot = true;
    each[5].checkUpdates = false;
    int fetches = 0;
    const ReleaseFetch counting = [&fetches](const std::string&) {
        ++fetches;
        return UpdateAnswer{};
    };
    for (const auto& wanted : each) {
        UpdateCheck check;
        startUpdateCheck(check, wanted, counting);
        EXPECT_FALSE(check.worker.joinable());
        EXPECT_FALSE(check.answer.valid());
    }
    ::setenv("VARNEL_NO_UPDATE_CHECK", "1", 1);
    {
        UpdateCheck check;
        startUpdateCheck(check, kPlainWindowedRun, counting);
        EXPECT_FALSE(check.worker.joinable());
    }
    ::setenv("VARNEL_NO_UPDATE_CHECK", "", 1);
    {
        UpdateCheck check;
        startUpdateCheck(check, kPlainWindowedRun, counting);
        EXPECT_TRUE(check.worker.joinable());
        // The worker increments the plain int behind fetches, so it has to end before the count is
        // read.
        check.worker.join();
    }
    ::unsetenv("VARNEL_NO_UPDATE_CHECK");
    // One fetch in eight starts: the six changed flags and the variable set to 1 stop it, while a
    // variable set to the empty text counts as unset.
    EXPECT_EQ(fetches, 1);

    UpdateCheck never;
    Asked asked;
    // Finishing a check that was never started is allowed and prints nothing, so a caller need not
    // remember whether it began.
    EXPECT_EQ(finishPrinting(never, "", savingInto(asked), promptAnswering(true, asked)), "");
}

TEST(UpdateCheck, ANewerReleaseIsAskedAboutOnceAndRecordedWhateverTheAnswer) {
    for (const bool yes : {true, false}) {
        Asked asked;
        UpdateCheck check;
        startUpdateCheck(check, kPlainWindowedRun, answering({true, R"({"tag_name":"v1.4.0"})", ""}));
        EXPECT_EQ(finishPrinting(check, "", savingInto(asked), promptAnswering(yes, asked)),
                  "update check: latest release v1.4.0, this is 1.3.1 (newer)\n");
        ASSERT_EQ(asked.titles.size(), 1u);
        EXPECT_EQ(asked.titles[0], "Varnel: a new version is out");
        EXPECT_EQ(asked.texts[0], "Varnel 1.4.0 is out (this is 1.3.1).\n\nOpen the download page in your browser? "
                                  "The game starts either way, and you are not asked about 1.4.0 again.\n\nTo stop "
                                  "these checks, set check_updates = false in varnel.ini.");
        EXPECT_EQ(asked.pagesOpened, yes ? 1 : 0);
        // The record is written after a no as well as a yes, which is what keeps the next start
        // quiet.
        EXPECT_EQ(asked.saved, std::vector<std::string>{"/p/varnel.ini [varnel] update_notified = 1.4.0"});
        EXPECT_FALSE(check.worker.joinable());
    }

    // The next start, with the release recorded: no question and nothing written.
    Asked again;
    UpdateCheck next;
    startUpdateCheck(next, kPlainWindowedRun, answering({true, R"({"tag_name":"v1.4.0"})", ""}));
    // The line drops its "(newer)" once 1.4.0 is recorded, although 1.4.0 is still above 1.3.1:
    // the mark means newer and not yet asked about.
    EXPECT_EQ(finishPrinting(next, "1.4.0", savingInto(again), promptAnswering(true, again)),
              "update check: latest release v1.4.0, this is 1.3.1\n");
    EXPECT_TRUE(again.titles.empty());
    EXPECT_TRUE(again.saved.empty());
}

TEST(UpdateCheck, EveryOtherOutcomeIsOneLine) {
    struct Case {
        UpdateAnswer answer;
        std::string line;
    };
    // The printed line repeats the tag as received, even one such as 1.4.0-beta that does not
    // parse as a version.
    const Case cases[] = {
        {{true, R"({"tag_name":"1.3.1"})", ""}, "update check: latest release 1.3.1, this is 1.3.1\n"},
        {{true, R"({"name":"x"})", ""}, "update check: the answer has no tag_name\n"},
        {{true, R"({"tag_name":"1.4.0-beta"})", ""}, "update check: latest release 1.4.0-beta, this is 1.3.1\n"},
        {{false, "", "api.example answered HTTP 301"}, "update check: no answer (api.example answered HTTP 301)\n"},
    };
    for (const Case& c : cases) {
        Asked asked;
        UpdateCheck check;
        startUpdateCheck(check, kPlainWindowedRun, answering(c.answer));
        EXPECT_EQ(finishPrinting(check, "", savingInto(asked), promptAnswering(true, asked)), c.line);
        EXPECT_TRUE(asked.titles.empty());
        EXPECT_TRUE(asked.saved.empty());
    }

    Asked failing;
    UpdateCheck check;
    startUpdateCheck(check, kPlainWindowedRun, answering({true, R"({"tag_name":"1.5.0"})", ""}));
    // A failed save costs only a second line; the question has already been asked by then.
    EXPECT_EQ(finishPrinting(check, "", savingInto(failing, false), promptAnswering(false, failing)),
              "update check: latest release 1.5.0, this is 1.3.1 (newer)\n"
              "update check: could not record 1.5.0 in varnel.ini: /p/varnel.ini: the disc is full\n");

    UpdateCheck throwing;
    // An exception that escapes a std::thread's function ends the program, so the fetch's throw
    // has to come back as an answer that failed, with its message as the reason.
    startUpdateCheck(throwing, kPlainWindowedRun,
                     [](const std::string&) -> UpdateAnswer { throw std::runtime_error("no sockets"); });
    EXPECT_EQ(finishPrinting(throwing, "", savingInto(failing), promptAnswering(true, failing)),
              "update check: no answer (no sockets)\n");
}

TEST(UpdateCheck, ALateAnswerIsNotWaitedForPastItsTime) {
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    Asked asked;
    {
        UpdateCheck check;
        // The fetch blocks until the test releases it, so no answer can arrive in time. It holds
        // its own copy of the shared future, which stays valid for the detached worker.
        startUpdateCheck(check, kPlainWindowedRun, [released](const std::string&) {
            released.wait();
            return UpdateAnswer{true, R"({"tag_name":"9.0.0"})", ""};
        });
        // The check began 3.2 seconds ago: the wait is over at once.
        check.started -= 3200ms;
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(finishPrinting(check, "", savingInto(asked), promptAnswering(true, asked)),
                  "update check: no answer in time, going on\n");
        EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
        EXPECT_FALSE(check.worker.joinable()); // detached
    }
    release->set_value(); // the worker now ends on its own; nobody reads its answer
    EXPECT_TRUE(asked.titles.empty());

    // A record destroyed while its worker runs leaves it running.
    auto hold = std::make_shared<std::promise<void>>();
    std::shared_future<void> held = hold->get_future().share();
    {
        // The worker is still blocked when this scope closes, and its release comes only
        // afterwards: a destructor that joined would hang here, and a std::thread destroyed while
        // joinable would end the program.
        UpdateCheck abandoned;
        startUpdateCheck(abandoned, kPlainWindowedRun, [held](const std::string&) {
            held.wait();
            return UpdateAnswer{};
        });
    }
    hold->set_value();
}

} // namespace
} // namespace varnel::host::live
