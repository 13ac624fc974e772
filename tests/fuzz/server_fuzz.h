#pragma once

#include <string>

// The whole platform server on a seeded data folder, fed raw HTTP requests in memory (no socket).
namespace server_fuzz {

// Starts the server once; later calls return at once.
void start();

// One request's whole text in, the whole answer out.
std::string handle(const std::string &request);

// A signed-in shopper's bearer token, and an order of theirs that can be returned (empty: none).
const std::string &token();
const std::string &returnableOrder();

// The status of an answer's first line; 0 when it has none.
int statusOf(const std::string &answer);

// Request text with a body: the method and target, extra header lines (each ending "\r\n") and the body.
std::string request(const std::string &method, const std::string &target, const std::string &headers,
                    const std::string &body);

} // namespace server_fuzz
