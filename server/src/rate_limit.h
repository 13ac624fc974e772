#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace talvor {

// At most `limit` requests per key (a client address) in each window of `seconds`.
class RateLimit {
public:
    RateLimit(int limit, int seconds) : limit_(limit), seconds_(seconds) {}
    bool allow(const std::string& key);

private:
    struct Window {
        std::int64_t since = 0;
        int count = 0;
    };
    const int limit_;
    const int seconds_;
    std::mutex m_;
    std::unordered_map<std::string, Window> seen_;
};

}  // namespace talvor
