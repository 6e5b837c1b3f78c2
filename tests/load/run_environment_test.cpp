/*
 * Checks how two environment variables become race options and which options may go with a
 * recording. One table of cases drives the environment reader: it is handed an options object,
 * writes into it, and returns success or the text of its first complaint. The environment belongs
 * to the whole process, so each case sets or unsets both variables before the read. The second
 * test changes one options object between calls and checks which refusal comes back.
 */
#include "load/run_environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnel::host {
namespace {

// Sets or unsets the two variables for one case.
void setVariable(const char* name, const char* value) {
    // Unset and empty are separate cases, so null unsets the variable and an empty string is
    // stored as such.
    if (value == nullptr)
        ::unsetenv(name);
    else
        ::setenv(name, value, 1);
}

TEST(RunEnvironment, VariablesReadExactly) {
    struct Case {
        const char* skin;
        const char* cycle;
        std::uint32_t skinWord;
        bool cycleOn;
        const char* failure; // nullptr: accepted
    };
    const Case cases[] = {
        {nullptr, nullptr, 0, false, nullptr},
        {"", "", 0, false, nullptr},
        {"auto", "0", 0, false, nullptr},
        {"cpu", "1", 1, true, nullptr},
        {"CPU", nullptr, 0, false, "VARNEL_CHARACTER_SKIN=CPU is neither auto nor cpu"},
        {nullptr, "01", 0, false, "VARNEL_DEBUG_CAMERA_CYCLE=01 is neither 1 nor 0"},
        {nullptr, "true", 0, false, "VARNEL_DEBUG_CAMERA_CYCLE=true is neither 1 nor 0"},
        // Only the first failure is reported.
        {"gpu", "yes", 0, false, "VARNEL_CHARACTER_SKIN=gpu is neither auto nor cpu"},
    };
    for (const Case& c : cases) {
        setVariable("VARNEL_CHARACTER_SKIN", c.skin);
        setVariable("VARNEL_DEBUG_CAMERA_CYCLE", c.cycle);
        RaceOptions options;
        // Starts as true, so an accepted case that expects false shows that the reader writes the
        // field even for an unset variable.
        options.debugCameraCycle = true;
        const auto read = readEnvironmentOptions(options);
        if (c.failure != nullptr) {
            EXPECT_FALSE(read.ok);
            EXPECT_EQ(read.error, c.failure);
            continue;
        }
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(options.characterSkin, c.skinWord);
        EXPECT_EQ(options.debugCameraCycle, c.cycleOn);
    }
    ::unsetenv("VARNEL_CHARACTER_SKIN");
    ::unsetenv("VARNEL_DEBUG_CAMERA_CYCLE");
}

TEST(RunEnvironment, RecordingRefusesWhatWouldNotReproduce) {
    RaceOptions options;
    options.debugCameraCycle = true;
    options.autodrive = true;
    EXPECT_TRUE(checkRecordOptions(options).ok); // nothing recorded
    options.record = "race.vrpl";
    // rfind with position 0 matches at the very start only, so just the prefix is compared. Both
    // refusals apply here, and the camera one comes first.
    EXPECT_EQ(checkRecordOptions(options).error.rfind("VARNEL_DEBUG_CAMERA_CYCLE=1 and --record: ", 0), 0u);
    options.debugCameraCycle = false;
    EXPECT_EQ(checkRecordOptions(options).error.rfind("--autodrive and --record: ", 0), 0u);
    options.autodrive = false;
    EXPECT_TRUE(checkRecordOptions(options).ok);
}

} // namespace
} // namespace varnel::host
