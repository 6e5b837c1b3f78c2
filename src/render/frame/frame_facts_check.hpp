#pragma once
// The check and digests of a tick's frame facts: each view within the fixed
// capacities of its record, the views of one frame holding one scene, and
// FNV-1a 64 digests fed field by field (never whole records) in a fixed
// order, so runs that hand the renderer the same facts hash alike.

#include "core/outcome.hpp"
#include "sim/facts/frame_facts.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <cstdint>

namespace varnel::render {

// Every count of the view within its capacity: 14 cars, 1,024 blocks, 4
// lights, 896 smoke particles, 8 spark emitters, 64 objects of at most 5
// parts and 5 glows each.
bool viewFactsFit(const sim::ViewFacts& view);

// Checks the frame (1 or 2 views, each at its index and within its
// capacities, exactly one lead view, one scene) and returns its digest.
core::Outcome<std::uint64_t> checkFrameFacts(const sim::FrameFacts& frame);

// What two views of one picture must share, hashed without a tag.
std::uint64_t hashViewScene(const sim::ViewFacts& view);
bool viewsHoldOneScene(const sim::FrameFacts& frame);
// The whole view, tag 34 first.
std::uint64_t hashViewFacts(const sim::ViewFacts& view);
// A menus frame's call trace, no tag: the calls, the commands and the text,
// each count fed as 64 bits. A call's high zero byte and a command's next
// call index are not fed.
std::uint64_t hashCallTrace(const ui::menu::kit::CallTrace& trace);

} // namespace varnel::render
