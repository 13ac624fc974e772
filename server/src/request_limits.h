#pragma once

// What a request may send, decided from its head before any byte of its body is read.

#include <httplib.h>

#include <cstddef>

namespace talvor {

struct Context;

// JSON calls and web forms take bodies up to kMaxJsonBody; only the return upload, and only from a
// signed-in account, takes up to kMaxUploadBody (four 10 MB photos and the form around them).
constexpr size_t kMaxJsonBody = 1024 * 1024;
constexpr size_t kMaxUploadBody = 41 * 1024 * 1024;
// The return upload; its handler reads the body as it streams in.
inline constexpr const char* kReturnUploadRoute = R"(/api/v1/shop/orders/([A-Za-z0-9-]{1,32})/return)";

// Answers a request whose head already shows it must be refused (a body over its route's limit, a
// compressed body, an upload without a valid sign-in) and returns true; otherwise tells the
// connection how much of the body it may read, and returns false.
bool refuseByHead(Context& ctx, const httplib::Request& req, httplib::Response& res);

// When the connection stopped reading a body at its limit: turns the answer into that refusal.
bool bodyCutOff(httplib::Response& res);

}  // namespace talvor
