#pragma once
// Hunks decoded ahead of a reader that walks an image in order. Worker
// threads, each with its own codecs, decode the hunks the next reads will
// need, in batches of consecutive hunks taken in the order of need, into a
// bounded set of buffers; the reader takes each hunk as soon as it is done.
// A read that does not follow the one before is decoded on the reader's
// own thread and starts no read-ahead.

#include "assets/disc/chd.hpp"
#include "core/outcome.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace varnel::assets::chd {

class HunkReadAhead {
public:
    // Decoded bytes a batch aims at; a batch holds at least one hunk.
    static constexpr std::size_t kBatchBytes = 256u << 10;
    // Batches queued ahead per worker when the reads run in order.
    static constexpr unsigned kBatchesPerWorker = 4;

    // The image must outlive the read-ahead. workers is at least 1.
    HunkReadAhead(const ChdImage& image, unsigned workers);
    // Stops the workers (each at its next hunk) and waits for them.
    ~HunkReadAhead();
    // Stops the workers, each at its next hunk, without waiting for them.
    // Hunks asked for afterwards are decoded on the reading thread. Called
    // from the reading thread.
    void stop();
    HunkReadAhead(const HunkReadAhead&) = delete;
    HunkReadAhead& operator=(const HunkReadAhead&) = delete;

    // The hunk's bytes, decoded and checked, or the failure text of
    // ChdImage::readHunk. The bytes stay valid until the next call. Calls
    // come from one thread at a time. A failed hunk is not kept: asking for
    // it again decodes it again.
    core::Outcome<std::span<const std::uint8_t>> hunk(std::uint32_t number);

    // Bytes of the batch buffers, and the most that were ever allocated. The
    // count of buffers is bounded by the workers, whatever the image's size.
    std::size_t bufferBytes() const { return bufferBytes_; }
    std::size_t peakBufferBytes() const;
    // Buffers the read-ahead may allocate at most.
    std::size_t maxBuffers() const { return maxBuffers_; }

private:
    struct Batch {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> errors; // one per hunk, empty when the hunk is good
        std::uint32_t done = 0;          // hunks decoded so far, in order
        bool claimed = false;            // a worker has taken it
        bool finished = false;           // its worker is done with it
        bool dropped = false;            // no longer wanted: its worker stops early
    };
    using BatchPtr = std::shared_ptr<Batch>;

    void work(HunkDecoder& decoder);
    bool startWorkers();
    void dropAll(std::unique_lock<std::mutex>& held);
    void drop(const BatchPtr& batch);
    void recycle(Batch& batch);
    std::vector<std::uint8_t> takeBuffer(std::unique_lock<std::mutex>& held, bool wait);
    void topUp(std::unique_lock<std::mutex>& held, std::uint32_t from);
    core::Outcome<std::span<const std::uint8_t>> decodeHere(std::uint32_t number);

    const ChdImage& image_;
    const unsigned workers_;
    const std::uint32_t hunkBytes_;
    const std::uint64_t hunkCount_;
    const std::uint32_t batchHunks_;
    const std::size_t bufferBytes_;
    const std::size_t maxBuffers_;
    const std::uint32_t maxAhead_;

    // The reader's side: how it has been reading, and its own decoding.
    std::optional<std::uint32_t> last_; // the hunk asked for before, when it was read well
    std::uint32_t run_ = 0;             // hunks asked for in order since the last jump
    std::unique_ptr<HunkDecoder> ownDecoder_;
    std::vector<std::uint8_t> ownBytes_;
    bool threadsFailed_ = false;

    // Shared with the workers, under lock_.
    mutable std::mutex lock_;
    std::condition_variable work_;  // a batch to take, or stop
    std::condition_variable ready_; // a hunk decoded, or a batch finished
    std::deque<BatchPtr> window_;   // consecutive batches, in order of need
    std::uint32_t end_ = 0;         // the first hunk after the window
    std::vector<std::vector<std::uint8_t>> spare_;
    std::size_t allocated_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

} // namespace varnel::assets::chd
