#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talvor {

struct Options {
    std::string host = "127.0.0.1";
    int port = 8470;
    int tlsPort = -1;            // HTTPS beside HTTP on this port (0 picks a free one; -1: none)
    std::filesystem::path data;
    std::filesystem::path staticDir;
    std::string publicUrl;       // base of the links we hand out; derived from host:port when empty
    bool quiet = false;          // no request log
    std::filesystem::path smsLog;  // one-time codes go here while no SMS gateway is reachable (empty: none)
    int threads = 64;            // one per concurrent connection (keep-alive holds a worker)
    int linkTtlSeconds = 15 * 60;
    int orderStepSeconds = 180;  // new orders move one step on this often (0: they stay where they are)
    bool fastHash = false;       // test runs only: cheap password hashing
    int benchProducts = 0;       // load runs only: products of the extra store "bench-mart" (0: none)
    bool placements = false;     // serve the demo placements (off: every app gets an empty list)
};

struct ParseResult {
    std::optional<Options> options;  // empty: exit with `exitCode` after printing `message`
    int exitCode = 0;
    std::string message;
};

ParseResult parseOptions(const std::vector<std::string>& args);

std::string helpText();

}  // namespace talvor
