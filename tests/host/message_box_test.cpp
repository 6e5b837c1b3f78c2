// SDL's message boxes without a display: nothing is started (SDL would run
// zenity, which only prints a Gtk warning), and the box answers kNoAnswer.
#include "host/message_box/message_box.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace varnel::core {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(MessageBox, WithoutADisplayNoBoxAndNoDesktopHelperIsStarted) {
    // Desktop helpers on the search path that leave a mark when started.
    test::TempDir dir;
    const std::filesystem::path mark = dir.path() / "started";
    for (const char* tool : {"zenity", "kdialog", "xmessage"}) {
        const std::filesystem::path script = dir.path() / tool;
        std::ofstream(script) << "#!/bin/sh\necho " << tool << " >> '" << mark.string() << "'\nexit 1\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    const ScopedVariable path("PATH", dir.path().c_str());
    const ScopedVariable x11("DISPLAY", nullptr);
    const ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_FALSE(displayNamed());
    EXPECT_EQ(sdlMessageBoxShower().show("Varnel: a test", "no display here", kBoxYesNo | kIconWarning), kNoAnswer);
    EXPECT_FALSE(std::filesystem::exists(mark)) << "a desktop helper was started";
    {
        const ScopedVariable empty("DISPLAY", "");
        EXPECT_FALSE(displayNamed()) << "an empty DISPLAY names no display";
    }
    const ScopedVariable named("WAYLAND_DISPLAY", "wayland-9");
    EXPECT_TRUE(displayNamed());
}

} // namespace
} // namespace varnel::core
