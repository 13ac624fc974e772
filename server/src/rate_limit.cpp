/*
 * Limits requests per key with fixed windows kept in memory. Both counting and asking go through
 * one mutex-guarded map.
 */
#include "rate_limit.h"

#include "store_db.h"

namespace talvor {

RateLimit::Window& RateLimit::windowOf(const std::string& key) {
    const auto now = nowUnix();
    if (seen_.size() > 50000) seen_.clear();  // keeps memory bounded under a flood of addresses
    auto& w = seen_[key];
    // A window opens at a key's first counted request: with 60 seconds, one opened at 100 restarts
    // at 160.
    if (now - w.since >= seconds_) w = {now, 0};
    return w;
}

bool RateLimit::allow(const std::string& key) {
    std::lock_guard lock(m_);
    return ++windowOf(key).count <= limit_;
}

bool RateLimit::blocked(const std::string& key) {
    std::lock_guard lock(m_);
    auto it = seen_.find(key);
    return it != seen_.end() && nowUnix() - it->second.since < seconds_ && it->second.count >= limit_;
}

void RateLimit::count(const std::string& key) {
    std::lock_guard lock(m_);
    ++windowOf(key).count;
}

}  // namespace talvor
