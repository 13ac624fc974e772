#pragma once

#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talvor {

using json = nlohmann::json;

// Thrown by handlers; becomes {"error": message} with the status.
struct ApiError : std::runtime_error {
    int status;
    ApiError(int s, const std::string& message) : std::runtime_error(message), status(s) {}
};

void sendJson(httplib::Response& res, const json& body, int status = 200);
void sendError(httplib::Response& res, int status, const std::string& message);

// The request body as a JSON object; an empty body counts as {}.
json parseBody(const httplib::Request& req);

// Member readers: missing (or null, where allowed) versus wrong type, each with its own fixed text.
std::int64_t intMember(const json& body, const char* key, const char* error);
std::optional<std::int64_t> optionalIntMember(const json& body, const char* key, const char* error);
double numberMember(const json& body, const char* key, const char* error);
bool boolMember(const json& body, const char* key, const char* error);
std::string textMember(const json& body, const char* key, const char* error);  // missing/null -> ""

std::string queryParam(const httplib::Request& req, const char* key);

// Rupee amount from paise: whole rupees as integers, else two decimals.
json rupees(std::int64_t paise);
// Rupee text for pages from paise, with Indian digit grouping: "₹1,49,999", "₹42.50".
std::string inr(std::int64_t paise);
// Quantity from thousandths: whole numbers as integers.
json quantity(std::int64_t milli);

std::string trim(std::string_view s);
std::string lower(std::string_view s);
std::string htmlEscape(std::string_view s);
bool looksLikeEmail(std::string_view s);
// Keeps digits of an Indian mobile number: "+91 98765-43210" -> "9876543210".
std::string normaliseMobile(std::string_view s);
// Number of code points, for length limits on user texts.
size_t textLength(std::string_view s);

}  // namespace talvor
