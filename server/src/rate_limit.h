#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace talvor {

// At most `limit` requests per key (a client address, an email address) in each window of `seconds`.
class RateLimit {
public:
    RateLimit(int limit, int seconds) : limit_(limit), seconds_(seconds) {}
    // Counts this request and tells whether it is within the limit.
    bool allow(const std::string& key);
    // For limits on what succeeds: check with blocked() first, count() once the request went through.
    // Requests running at the same moment may pass a little over the limit.
    bool blocked(const std::string& key);
    void count(const std::string& key);

private:
    struct Window {
        std::int64_t since = 0;
        int count = 0;
    };
    Window& windowOf(const std::string& key);  // under m_
    const int limit_;
    const int seconds_;
    std::mutex m_;
    std::unordered_map<std::string, Window> seen_;
};

}  // namespace talvor
