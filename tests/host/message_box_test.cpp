// SDL's message boxes without a display: nothing is started (SDL would run
// zenity, which only prints a Gtk warning), and the box answers kNoAnswer.
#include "host/message_box/message_box.hpp"

#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace varnel::core {
namespace {

TEST(MessageBox, WithoutADisplayNoBoxAndNoDesktopHelperIsStarted) {
    // Desktop helpers on the search path that leave a mark when started.
    test::TempDir dir;
    const std::filesystem::path mark = dir.path() / "started";
    for (const char* tool : {"zenity", "kdialog", "xmessage"}) {
        const std::filesystem::path script = dir.path() / tool;
        std::ofstream(script) << "#!/bin/sh\necho " << tool << " >> '" << mark.string() << "'\nexit 1\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    const test::ScopedVariable path("PATH", dir.path().c_str());
    const test::ScopedVariable x11("DISPLAY", nullptr);
    const test::ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_FALSE(displayNamed());
    EXPECT_EQ(sdlMessageBoxShower().show("Varnel: a test", "no display here", kBoxYesNo | kIconWarning), kNoAnswer);
    EXPECT_FALSE(std::filesystem::exists(mark)) << "a desktop helper was started";
    {
        const test::ScopedVariable empty("DISPLAY", "");
        EXPECT_FALSE(displayNamed()) << "an empty DISPLAY names no display";
    }
    const test::ScopedVariable named("WAYLAND_DISPLAY", "wayland-9");
    EXPECT_TRUE(displayNamed());
}

} // namespace
} // namespace varnel::core
