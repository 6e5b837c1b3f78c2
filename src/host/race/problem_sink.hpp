#pragma once
// The sink through which a run reports the problems it recovers from (a race
// given up for want of memory): the run goes on afterwards. The windowed run
// shows them in a notice; the flow's screens only hand them over.

#include <string>

namespace varnel::host {

class ProblemSink {
public:
    virtual ~ProblemSink() = default;
    // A one-sentence summary and its detail (the cause's own text).
    virtual void report(const std::string& text, const std::string& detail) = 0;
};

} // namespace varnel::host
