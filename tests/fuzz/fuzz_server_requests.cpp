// Any request to any route of the server, signed in: JSON bodies, forms and queries.
// Input: "METHOD TARGET" on the first line, header lines, an empty line, then the body.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "server_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    server_fuzz::start();
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t lineEnd = input.find('\n');
    const std::string line = input.substr(0, lineEnd);
    const size_t space = line.find(' ');
    if (space == std::string::npos)
        return 0;
    const std::string method = line.substr(0, space);
    const std::string target = line.substr(space + 1);
    std::string headers, body;
    if (lineEnd != std::string::npos) {
        const std::string rest = input.substr(lineEnd + 1);
        const size_t blank = rest.find("\n\n");
        headers = rest.substr(0, blank);
        body = blank == std::string::npos ? std::string() : rest.substr(blank + 2);
    }
    std::string lowered = headers;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string extra;
    size_t at = 0;
    while (at < headers.size()) {
        const size_t end = std::min(headers.find('\n', at), headers.size());
        if (end > at)
            extra += headers.substr(at, end - at) + "\r\n";
        at = end + 1;
    }
    if (lowered.find("authorization:") == std::string::npos)
        extra += "Authorization: Bearer " + server_fuzz::token() + "\r\n";
    if (lowered.find("content-type:") == std::string::npos)
        extra += "Content-Type: application/json\r\n";

    const std::string answer = server_fuzz::handle(server_fuzz::request(method, target, extra, body));
    // Whatever a client sends, the server answers it, and never with an error of its own.
    const int status = server_fuzz::statusOf(answer);
    if (status == 500) {
        std::fprintf(stderr, "500 for %s %s\n%s\n", method.c_str(), target.c_str(), answer.c_str());
        __builtin_trap();
    }
    return 0;
}
