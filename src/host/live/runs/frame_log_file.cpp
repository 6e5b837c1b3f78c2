/*
 * Gathers a frame log's lines in memory and hands them to the stream in batches. Objects come only
 * from `open`, so the header precedes any record. The open stream rules the rest: once `finish`
 * has closed it, `write` fails, while a later `finish`, the destructor's included, does nothing
 * and succeeds.
 */
#include "host/live/runs/frame_log_file.hpp"

#include "core/files.hpp"

namespace varnel::host::live {

namespace {
constexpr std::uint64_t kFlushEvery = 240;
}

core::Outcome<std::unique_ptr<FrameLogFile>> FrameLogFile::open(const std::string& path) {
    using Result = core::Outcome<std::unique_ptr<FrameLogFile>>;
    std::unique_ptr<FrameLogFile> file(new FrameLogFile(path));
    file->stream_.open(core::pathFromUtf8(path), std::ios::binary | std::ios::out | std::ios::trunc);
    if (!file->stream_.is_open() || !file->stream_.good())
        return Result::failure("cannot create the frame log " + path);
    const std::string header = render::formatFrameLogHeader(render::kFrameLogLevel) + "\n";
    file->stream_.write(header.data(), static_cast<std::streamsize>(header.size()));
    file->stream_.flush();
    if (!file->stream_.good()) return Result::failure("cannot write the frame log " + path);
    return Result(std::move(file));
}

core::Outcome<core::Done> FrameLogFile::write(const render::FrameLogRecord& record) {
    using Result = core::Outcome<core::Done>;
    if (!stream_.is_open()) return Result::failure("the frame log " + path_ + " is closed");
    if (pending_.capacity() == 0) pending_.reserve(kFlushEvery * 256);
    render::appendFrameLogLine(pending_, record, render::kFrameLogLevel);
    pending_ += '\n';
    // The count restarts after each batch: of 500 records, 480 go out in two batches and the last
    // 20 wait for `finish`.
    if (++unflushed_ >= kFlushEvery) {
        stream_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
        stream_.flush();
        pending_.clear();
        unflushed_ = 0;
    }
    // A write error therefore shows at a batch's end, since the calls in between only touch
    // memory.
    if (!stream_.good()) return Result::failure("cannot write the frame log " + path_);
    return core::Done{};
}

FrameLogFile::~FrameLogFile() { (void)finish(); }

core::Outcome<core::Done> FrameLogFile::finish() {
    using Result = core::Outcome<core::Done>;
    if (!stream_.is_open()) return core::Done{};
    stream_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
    unflushed_ = 0;
    stream_.close();
    // Closing flushes the stream's own buffer and can fail too, so the state is checked after it.
    if (!stream_.good()) return Result::failure("cannot finish the frame log " + path_);
    return core::Done{};
}

} // namespace varnel::host::live
