#include "rate_limit.h"

#include "store_db.h"

namespace talvor {

bool RateLimit::allow(const std::string& key) {
    const auto now = nowUnix();
    std::lock_guard lock(m_);
    if (seen_.size() > 50000) seen_.clear();  // keeps memory bounded under a flood of addresses
    auto& w = seen_[key];
    if (now - w.since >= seconds_) w = {now, 0};
    return ++w.count <= limit_;
}

}  // namespace talvor
