#pragma once
// The per-frame call counters: how many records of each (kind, site) key
// the frame has made so far. An open-addressing table that keeps its storage
// when a frame empties it, so a frame allocates nothing once the table has
// grown to the frame's number of keys.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnel::ui::menu {

class CallCounters {
public:
    CallCounters();
    // The key's count so far (0 for a new key), then one more; a count
    // wraps at 65,536.
    std::uint16_t take(std::uint64_t key);
    // The key's count so far.
    std::uint16_t count(std::uint64_t key) const;
    std::size_t size() const { return size_; }
    // Forgets every key, keeping the storage.
    void clear();

private:
    std::size_t slotOf(std::uint64_t key) const;
    void grow();

    std::vector<std::uint64_t> keys_;
    std::vector<std::uint16_t> counts_;
    std::size_t size_ = 0;
};

// The key of a record: kind << 32 | site.
constexpr std::uint64_t callKey(std::uint8_t kind, std::uint32_t site) { return std::uint64_t{kind} << 32 | site; }

} // namespace varnel::ui::menu
