#include "render/present/gpu_time_queue.hpp"

#include <algorithm>
#include <cstring>

namespace varnel::render {

namespace {

bool named(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }

std::int64_t* scopeField(FrameLogRecord& r, const char* name) {
    if (named(name, "scene")) return &r.gpuScene;
    if (named(name, "resolve")) return &r.gpuResolve;
    if (named(name, "hud")) return &r.gpuHud;
    if (named(name, "compose")) return &r.gpuCompose;
    if (named(name, "post")) return &r.gpuPost;
    if (named(name, "tlas_build")) return &r.gpuTlasBuild;
    if (named(name, "rt_shadows")) return &r.gpuRtShadows;
    if (named(name, "rt_reflections")) return &r.gpuRtReflections;
    if (named(name, "anti_aliasing")) return &r.gpuAntiAliasing;
    return nullptr;
}

} // namespace

void GpuTimeQueue::push(const FrameLogRecord& record, std::uint64_t submission) {
    Entry e;
    e.record = record;
    std::uint64_t first = submission;
    if (record.firstSubmission != 0 && record.firstSubmission <= submission) {
        first = std::max(record.firstSubmission, highestPushed_ + 1);
        first = std::min(first, submission);
    }
    e.firstSubmission = first;
    e.lastSubmission = submission;
    highestPushed_ = std::max(highestPushed_, submission);
    entries_.push_back(e);
}

void GpuTimeQueue::addScope(const rhi::ScopeTime& scope) {
    completed_ = std::max(completed_, scope.fenceValue);
    if (scope.name == nullptr || scope.name[0] == 0) return;
    Entry* found = nullptr;
    for (std::size_t i = 0; i < entries_.size() && found == nullptr; ++i)
        if (entries_[i].firstSubmission <= scope.fenceValue && scope.fenceValue <= entries_[i].lastSubmission)
            found = &entries_[i];
    if (found == nullptr) return;
    Entry& e = *found;
    FrameLogRecord& r = e.record;
    const auto duration = static_cast<std::int64_t>(scope.durationNanoseconds);
    if (named(scope.name, "frame_span")) {
        if (scope.beginNanoseconds < scope.endNanoseconds) {
            if (e.spanSeen == 0) {
                e.spanStart = scope.beginNanoseconds;
                e.spanEnd = scope.endNanoseconds;
                e.spanSeen = 1;
            } else {
                e.spanStart = std::min(e.spanStart, scope.beginNanoseconds);
                e.spanEnd = std::max(e.spanEnd, scope.endNanoseconds);
            }
            r.gpuFrameSpan = static_cast<std::int64_t>(e.spanEnd - e.spanStart);
        } else {
            r.gpuFrameSpan += duration;
        }
    } else if (std::int64_t* field = scopeField(r, scope.name)) {
        *field += duration;
    }
    const auto cpuEnd = static_cast<std::int64_t>(scope.cpuEndNanoseconds);
    if (cpuEnd != 0 && r.cpuStart > 0 && r.cpuStart < cpuEnd)
        r.gpuEndFromStart = std::max(r.gpuEndFromStart, cpuEnd - r.cpuStart);
}

void GpuTimeQueue::popComplete(std::vector<FrameLogRecord>& out) {
    out.clear();
    while (!entries_.empty() && entries_.front().lastSubmission <= completed_) {
        out.push_back(entries_.front().record);
        entries_.pop_front();
    }
}

void GpuTimeQueue::drain(std::vector<FrameLogRecord>& out) {
    out.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) out.push_back(entries_[i].record);
    entries_.release();
}

} // namespace varnel::render
