// A limit of so many events an hour for each of many keys (a player's key, an
// address), on a clock the caller gives, so that tests step it by hand.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
public:
    // At most `limit` events in any `windowSeconds`; 0 means no limit.
    RateLimiter(unsigned limit, int64_t windowSeconds) : limit_(limit), window_(windowSeconds) {}

    // Counts an event of `key` at `now` (seconds) if the limit allows it, and returns 0;
    // otherwise counts nothing and returns the seconds until it would be allowed (>= 1).
    int64_t Take(const std::string& key, int64_t now);

    size_t KeysHeld();

private:
    void Forget(int64_t now);

    unsigned limit_;
    int64_t window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<int64_t>> events_;
    int64_t lastSweep_ = 0;
};
