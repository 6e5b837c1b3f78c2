/*
 * Stops and joins the workers one after another in span order, so a later one is not asked to stop
 * until those before it have finished.
 */
#include "assets/model/worker_threads.hpp"

namespace varnel::assets {

void joinWorkerThreads(std::span<std::jthread> workers) {
    for (std::jthread& worker : workers) {
        if (worker.joinable()) {
            worker.request_stop();
            worker.join();
        }
        worker = std::jthread();
    }
}

} // namespace varnel::assets
