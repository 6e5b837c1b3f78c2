#pragma once
// What the race stage tells after each tick it stepped, and when it closes.

namespace varnel::host {

struct TickResult;

class TickObserver {
public:
    virtual ~TickObserver() = default;
    // One tick was stepped (kind 0 only).
    virtual void observe(const TickResult& result) = 0;
    // The stage closed.
    virtual void close() = 0;
};

} // namespace varnel::host
