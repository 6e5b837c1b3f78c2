#pragma once
// The frame log's file (--frame-log): the header line, one line a picture,
// written and flushed every 240 lines (the lines in between wait in memory,
// so nothing but whole batches reaches the disc), finished at the end of
// the run.

#include "core/outcome.hpp"
#include "render/present/frame_log.hpp"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace varnel::host::live {

class FrameLogFile {
public:
    // Creates or empties the file and writes the header (flushed). Fails
    // with "cannot create the frame log <path>" or "cannot write the frame
    // log <path>".
    static core::Outcome<std::unique_ptr<FrameLogFile>> open(const std::string& path);

    // Appends the record's line; the stream is flushed after every 240th.
    core::Outcome<core::Done> write(const render::FrameLogRecord& record);
    // Closes the file; a closed file finishes again with success.
    core::Outcome<core::Done> finish();
    // A file not finished still gets the lines written to it (a run that
    // ends by an exception keeps its log).
    ~FrameLogFile();
    FrameLogFile(const FrameLogFile&) = delete;
    FrameLogFile& operator=(const FrameLogFile&) = delete;

    const std::string& path() const { return path_; }

private:
    explicit FrameLogFile(std::string path) : path_(std::move(path)) {}

    std::ofstream stream_;
    std::string path_;
    std::uint64_t unflushed_ = 0;
    std::string pending_; // the lines since the last flush, written together
};

} // namespace varnel::host::live
