/*
 * Keeps keys and counts in two parallel arrays, where a key's slot is found by hashing and then
 * stepping to the next slot until the key or an empty one turns up. Taking a count claims the
 * empty slot for a new key, and the table doubles before it gets more than half full, so a search
 * can always end.
 */
#include "ui/menu/kit/call_counters.hpp"

#include <algorithm>

namespace varnel::ui::menu {

namespace {

// No key has its top bits set: a kind is 8 bits above a 32-bit site.
constexpr std::uint64_t kNoKey = ~std::uint64_t{0};
// Must be a power of two, since slotOf masks with the size minus one; doubling keeps it so.
constexpr std::size_t kFirstSlots = 64;

} // namespace

CallCounters::CallCounters() : keys_(kFirstSlots, kNoKey), counts_(kFirstSlots, 0) {}

std::size_t CallCounters::slotOf(std::uint64_t key) const {
    const std::size_t mask = keys_.size() - 1;
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & mask;
    while (keys_[slot] != key && keys_[slot] != kNoKey) slot = (slot + 1) & mask;
    return slot;
}

std::uint16_t CallCounters::take(std::uint64_t key) {
    std::size_t slot = slotOf(key);
    if (keys_[slot] == kNoKey) {
        if (2 * (size_ + 1) > keys_.size()) {
            grow();
            // Growing moves the keys, so the slot found before is stale.
            slot = slotOf(key);
        }
        keys_[slot] = key;
        // clear resets the keys alone, so an old count may still lie here.
        counts_[slot] = 0;
        ++size_;
    }
    const std::uint16_t before = counts_[slot];
    counts_[slot] = static_cast<std::uint16_t>(before + 1);
    return before;
}

std::uint16_t CallCounters::count(std::uint64_t key) const {
    const std::size_t slot = slotOf(key);
    return keys_[slot] == key ? counts_[slot] : std::uint16_t{0};
}

void CallCounters::clear() {
    if (size_ == 0) return;
    std::fill(keys_.begin(), keys_.end(), kNoKey);
    size_ = 0;
}

void CallCounters::grow() {
    std::vector<std::uint64_t> keys(keys_.size() * 2, kNoKey);
    std::vector<std::uint16_t> counts(keys.size(), 0);
    // Swapped before the loop so that slotOf searches the new table.
    keys.swap(keys_);
    counts.swap(counts_);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == kNoKey) continue;
        const std::size_t slot = slotOf(keys[i]);
        keys_[slot] = keys[i];
        counts_[slot] = counts[i];
    }
}

} // namespace varnel::ui::menu
