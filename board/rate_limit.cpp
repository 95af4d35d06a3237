// The limiter keeps, for each key, the times of its events within the window: a
// sliding window (no burst at a fixed hour's edge), swept of idle keys now and then.
#include "board/rate_limit.h"

#include <algorithm>

int64_t RateLimiter::Take(const std::string& key, int64_t now) {
    if (limit_ == 0) {
        return 0;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    Forget(now);
    std::deque<int64_t>& times = events_[key];
    while (!times.empty() && times.front() <= now - window_) {
        times.pop_front();
    }
    if (times.size() >= limit_) {
        return std::max<int64_t>(1, times.front() + window_ - now);
    }
    times.push_back(now);
    return 0;
}

size_t RateLimiter::KeysHeld() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
}

// Once a window, the keys with no event left in it are dropped, so that the map holds
// only the window's keys however many have come and gone.
void RateLimiter::Forget(int64_t now) {
    if (now - lastSweep_ < window_) {
        return;
    }
    lastSweep_ = now;
    for (auto it = events_.begin(); it != events_.end();) {
        if (it->second.empty() || it->second.back() <= now - window_) {
            it = events_.erase(it);
        } else {
            ++it;
        }
    }
}
