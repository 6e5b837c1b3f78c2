#pragma once
// A menus frame's call trace as text, one line a record, for reading a
// pinned trace against what the screen should have drawn: the calls in order
// with kind, site, sequence and their int arguments (floats where the kind
// keeps floats), then the commands. Texts are given through `text`, which
// names a text value (an executable address, a handle, a reference); without
// it the values stand as numbers.

#include "ui/menu/kit/call_trace.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace varnel::test::menu {

std::string describeCallTrace(const ui::menu::kit::CallTrace& trace,
                              const std::function<std::string(std::uint32_t)>& text = {});

// The description on standard output when VARNEL_PRINT_TRACE is set, with
// the title first; nothing otherwise.
void printCallTraceIfAsked(const char* title, const ui::menu::kit::CallTrace& trace,
                           const std::function<std::string(std::uint32_t)>& text = {});

} // namespace varnel::test::menu
