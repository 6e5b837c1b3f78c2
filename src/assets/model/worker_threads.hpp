#pragma once
// Joining a batch of loading workers.

#include <span>
#include <thread>

namespace varnel::assets {

// Asks every running worker to stop, joins it and empties its slot.
void joinWorkerThreads(std::span<std::jthread> workers);

} // namespace varnel::assets
