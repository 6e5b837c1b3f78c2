#include "assets/disc/chd_read_ahead.hpp"

#include <algorithm>
#include <utility>

namespace varnel::assets::chd {

using core::Done;
using core::Outcome;

namespace {

std::uint32_t hunksPerBatch(std::uint32_t hunkBytes) {
    return static_cast<std::uint32_t>(std::max<std::size_t>(1, HunkReadAhead::kBatchBytes / hunkBytes));
}

} // namespace

HunkReadAhead::HunkReadAhead(const ChdImage& image, unsigned workers)
    : image_(image), workers_(std::max(1u, workers)), hunkBytes_(image.hunkBytes()), hunkCount_(image.hunkCount()),
      batchHunks_(hunksPerBatch(hunkBytes_)), bufferBytes_(std::size_t{batchHunks_} * hunkBytes_),
      // The batches queued ahead, and one more per worker for a batch that
      // was dropped while its worker was still on it.
      maxBuffers_(std::size_t{workers_} * (kBatchesPerWorker + 1)),
      maxAhead_(workers_ * kBatchesPerWorker * batchHunks_) {}

HunkReadAhead::~HunkReadAhead() {
    stop();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void HunkReadAhead::stop() {
    {
        std::unique_lock<std::mutex> held(lock_);
        stop_ = true;
        // A stopped worker leaves its batch unfinished: nothing may wait on one.
        dropAll(held);
        last_.reset();
        run_ = 0;
    }
    work_.notify_all();
}

std::size_t HunkReadAhead::peakBufferBytes() const {
    const std::lock_guard<std::mutex> held(lock_);
    return allocated_ * bufferBytes_; // buffers are kept for reuse, never freed early
}

Outcome<std::span<const std::uint8_t>> HunkReadAhead::hunk(std::uint32_t number) {
    using Result = Outcome<std::span<const std::uint8_t>>;
    if (number >= hunkCount_) {
        return decodeHere(number);
    }
    std::unique_lock<std::mutex> held(lock_);
    if (!window_.empty() && number >= window_.front()->first && number < end_) {
        while (window_.front()->first + window_.front()->count <= number) {
            drop(window_.front());
            window_.pop_front();
        }
    } else {
        dropAll(held);
        const bool inOrder = last_ && number == *last_ + 1;
        if (!inOrder || stop_ || threadsFailed_ || (threads_.empty() && !startWorkers())) {
            run_ = 0;
            held.unlock();
            return decodeHere(number);
        }
        end_ = number;
    }
    last_ = number;
    ++run_;
    topUp(held, number);

    const BatchPtr batch = window_.front();
    const std::uint32_t index = number - batch->first;
    ready_.wait(held, [&] { return batch->done > index || batch->finished; });
    std::string failure;
    if (batch->done <= index) {
        failure = "the read-ahead stopped"; // only when it is being destroyed
    } else if (!batch->errors[index].empty()) {
        failure = batch->errors[index];
    }
    if (!failure.empty()) {
        // Nothing of a failed hunk is kept: asking again decodes it again.
        dropAll(held);
        last_.reset();
        run_ = 0;
        return Result::failure(std::move(failure));
    }
    return std::span<const std::uint8_t>(batch->bytes.data() + std::size_t{index} * hunkBytes_, hunkBytes_);
}

Outcome<std::span<const std::uint8_t>> HunkReadAhead::decodeHere(std::uint32_t number) {
    using Result = Outcome<std::span<const std::uint8_t>>;
    last_.reset();
    if (!ownDecoder_) {
        ownDecoder_ = image_.makeDecoder();
    }
    ownBytes_.resize(hunkBytes_);
    Outcome<Done> read = image_.readHunk(number, ownBytes_, *ownDecoder_);
    if (!read.ok) {
        return Result::failure(std::move(read.error));
    }
    last_ = number;
    return std::span<const std::uint8_t>(ownBytes_);
}

bool HunkReadAhead::startWorkers() {
    try {
        for (unsigned i = 0; i < workers_; ++i) {
            // The decoders are made here, so that a failure shows on the
            // reading thread and not inside a worker.
            std::shared_ptr<HunkDecoder> decoder = image_.makeDecoder();
            threads_.emplace_back([this, decoder] { work(*decoder); });
        }
    } catch (...) {
        // Whatever threads did start serve; with none, every hunk is decoded
        // on the reading thread.
    }
    threadsFailed_ = threads_.empty();
    return !threadsFailed_;
}

void HunkReadAhead::topUp(std::unique_lock<std::mutex>& held, std::uint32_t from) {
    // The window grows with the run of reads in order, so that a short read
    // somewhere in the image decodes little more than it needs.
    const auto target = static_cast<std::uint32_t>(std::min<std::uint64_t>(maxAhead_, std::uint64_t{run_} * 4));
    const std::uint32_t size = std::clamp<std::uint32_t>(target / workers_, 1, batchHunks_);
    while (end_ < hunkCount_ && (window_.empty() || end_ - from < target)) {
        std::vector<std::uint8_t> buffer = takeBuffer(held, window_.empty());
        if (buffer.empty()) {
            break;
        }
        auto batch = std::make_shared<Batch>();
        batch->first = end_;
        batch->count = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, hunkCount_ - end_));
        batch->bytes = std::move(buffer);
        batch->errors.resize(batch->count);
        window_.push_back(std::move(batch));
        end_ += window_.back()->count;
        work_.notify_one();
    }
}

std::vector<std::uint8_t> HunkReadAhead::takeBuffer(std::unique_lock<std::mutex>& held, bool wait) {
    for (;;) {
        if (!spare_.empty()) {
            std::vector<std::uint8_t> buffer = std::move(spare_.back());
            spare_.pop_back();
            return buffer;
        }
        if (allocated_ < maxBuffers_) {
            std::vector<std::uint8_t> buffer(bufferBytes_);
            ++allocated_;
            return buffer;
        }
        if (!wait) {
            return {};
        }
        // Every buffer is in a dropped batch that a worker is still on; it
        // comes back at the worker's next hunk.
        ready_.wait(held);
    }
}

void HunkReadAhead::drop(const BatchPtr& batch) {
    batch->dropped = true;
    if (!batch->claimed || batch->finished) {
        recycle(*batch);
    }
}

void HunkReadAhead::dropAll(std::unique_lock<std::mutex>&) {
    for (const BatchPtr& batch : window_) {
        drop(batch);
    }
    window_.clear();
}

void HunkReadAhead::recycle(Batch& batch) {
    if (!batch.bytes.empty()) {
        spare_.push_back(std::move(batch.bytes));
        batch.bytes = {};
    }
}

void HunkReadAhead::work(HunkDecoder& decoder) {
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        BatchPtr batch;
        work_.wait(held, [&] {
            if (stop_) {
                return true;
            }
            for (const BatchPtr& queued : window_) {
                if (!queued->claimed) {
                    batch = queued;
                    return true;
                }
            }
            return false;
        });
        if (stop_) {
            return;
        }
        batch->claimed = true;
        // The hunks in order, each handed over as soon as it is done.
        for (std::uint32_t i = 0; i < batch->count && !batch->dropped && !stop_; ++i) {
            held.unlock();
            std::string error;
            try {
                const std::span<std::uint8_t> out(batch->bytes.data() + std::size_t{i} * hunkBytes_, hunkBytes_);
                Outcome<Done> read = image_.readHunk(batch->first + i, out, decoder);
                if (!read.ok) {
                    error = std::move(read.error);
                }
            } catch (...) {
                try {
                    error = core::failureFromCurrentException<Done>().error;
                } catch (...) {
                    error = "the hunk could not be decoded";
                }
            }
            held.lock();
            batch->errors[i] = std::move(error);
            batch->done = i + 1;
            ready_.notify_all();
        }
        batch->finished = true;
        if (batch->dropped) {
            recycle(*batch);
        }
        ready_.notify_all();
    }
}

} // namespace varnel::assets::chd
