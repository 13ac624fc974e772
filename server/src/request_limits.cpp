#include "request_limits.h"

#include <charconv>
#include <regex>

#include "connection.h"
#include "shop.h"

namespace talvor {
namespace {

const char* const kTooLarge = "The request is too large.";

bool refuse(httplib::Response& res, int status, const std::string& message) {
    sendError(res, status, message);
    // The body stays unread, so nothing after it can be taken for a next request.
    res.set_header("Connection", "close");
    if (ConnectionStream* conn = currentConnection()) conn->closeAfterResponse();
    return true;
}

bool isReturnUpload(const httplib::Request& req) {
    static const std::regex route(kReturnUploadRoute);
    return req.method == "POST" && std::regex_match(req.path, route);
}

}  // namespace

bool refuseByHead(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const bool chunked = req.has_header("Transfer-Encoding");
    size_t length = 0;
    if (req.has_header("Content-Length")) {
        const std::string text = trim(req.get_header_value("Content-Length"));
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size())
            return refuse(res, 400, "The request is not valid.");
    }
    if (!chunked && length == 0) return false;

    // A few compressed bytes can stand for gigabytes once inflated; nothing we serve needs them.
    const std::string encoding = lower(trim(req.get_header_value("Content-Encoding")));
    if (!encoding.empty() && encoding != "identity") return refuse(res, 415, "Send the request body uncompressed.");

    size_t limit = kMaxJsonBody;
    if (isReturnUpload(req)) {
        // Photos are only worth reading for an account that may send them.
        try {
            requireAccount(ctx, req);
        } catch (const ApiError& e) {
            return refuse(res, e.status, e.what());
        }
        limit = kMaxUploadBody;
    }
    if (length > limit) return refuse(res, 413, kTooLarge);
    if (ConnectionStream* conn = currentConnection()) conn->limitBody(limit);
    return false;
}

bool bodyCutOff(httplib::Response& res) {
    const ConnectionStream* conn = currentConnection();
    if (!conn || !conn->bodyCutOff()) return false;
    sendError(res, 413, kTooLarge);
    res.set_header("Connection", "close");
    return true;
}

}  // namespace talvor
