/*
 * Shared helpers between the HTTP library and the request handlers: they read JSON bodies, write
 * JSON replies, and format or check money, quantities, text and contact details. A handler usually
 * calls parseBody first, which returns an object or throws, and then picks members out of it with
 * the typed readers. Bad input in these readers ends in an ApiError carrying a status and a
 * message. Nothing here keeps state between calls.
 */
#include "http_util.h"

#include <cctype>
#include <cmath>

namespace talvor {

void sendJson(httplib::Response& res, const json& body, int status) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
    sendJson(res, json{{"error", message}}, status);
}

json parseBody(const httplib::Request& req) {
    if (trim(req.body).empty()) return json::object();
    // The depth is watched during parsing, so the nesting limit does not wait for a finished tree.
    // Once the flag is set, the callback rejects whatever follows.
    bool tooDeep = false;
    json::parser_callback_t guard = [&tooDeep](int depth, json::parse_event_t, json&) {
        if (depth > 32) tooDeep = true;
        return !tooDeep;
    };
    // The last argument turns parse exceptions off; bad JSON comes back as a discarded value
    // instead. Depth is tested first, because rejected parts can leave a discarded value too and
    // the client should hear the real reason.
    json body = json::parse(req.body, guard, false);
    if (tooDeep) throw ApiError(400, "The request body is nested too deeply.");
    if (body.is_discarded()) throw ApiError(400, "The request body is not valid JSON.");
    if (!body.is_object()) throw ApiError(400, "The request body must be a JSON object.");
    return body;
}

namespace {
// Treats null like a missing member. The pointer leads into body, so it is valid only while body
// lives unchanged.
const json* member(const json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return nullptr;
    return &*it;
}
}  // namespace

std::optional<std::int64_t> optionalIntMember(const json& body, const char* key, const char* error) {
    const json* v = member(body, key);
    if (!v) return std::nullopt;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // Whole numbers written as decimals are accepted: 5.0 gives 5, 5.5 is refused. Below 9e15
        // a double still holds whole numbers exactly, and the cast cannot overflow.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return static_cast<std::int64_t>(d);
    }
    throw ApiError(400, error);
}

std::int64_t intMember(const json& body, const char* key, const char* error) {
    auto v = optionalIntMember(body, key, error);
    if (!v) throw ApiError(400, error);
    return *v;
}

double numberMember(const json& body, const char* key, const char* error) {
    const json* v = member(body, key);
    if (!v || !v->is_number()) throw ApiError(400, error);
    const double d = v->get<double>();
    if (!std::isfinite(d)) throw ApiError(400, error);
    return d;
}

bool boolMember(const json& body, const char* key, const char* error) {
    const json* v = member(body, key);
    if (!v || !v->is_boolean()) throw ApiError(400, error);
    return v->get<bool>();
}

// Unlike the number and boolean readers, a missing member is no error here, so a handler that
// needs the text must test for empty itself.
std::string textMember(const json& body, const char* key, const char* error) {
    const json* v = member(body, key);
    if (!v) return {};
    if (!v->is_string()) throw ApiError(400, error);
    return v->get<std::string>();
}

std::string queryParam(const httplib::Request& req, const char* key) {
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

// 4200 gives the integer 42 and 4250 the number 42.5.
json rupees(std::int64_t paise) {
    if (paise % 100 == 0) return paise / 100;
    return static_cast<double>(paise) / 100.0;
}

std::string inr(std::int64_t paise) {
    const bool neg = paise < 0;
    if (neg) paise = -paise;
    std::string whole = std::to_string(paise / 100);
    std::string grouped;
    // The last three digits form one group and the rest go in pairs. For 14999900 paise, "149999"
    // splits into "999" and "149"; the loop moves "49" across, and the remaining "1" gives
    // "1,49,999".
    if (whole.size() > 3) {
        grouped = whole.substr(whole.size() - 3);
        std::string head = whole.substr(0, whole.size() - 3);
        while (head.size() > 2) {
            grouped = head.substr(head.size() - 2) + "," + grouped;
            head.erase(head.size() - 2);
        }
        grouped = head + "," + grouped;
    } else {
        grouped = whole;
    }
    std::string out = std::string(neg ? "-" : "") + "\u20B9" + grouped;
    if (paise % 100) {
        // Padded to two digits, so 5 paise reads ".05" and not ".5".
        const auto p = paise % 100;
        out += std::string(".") + (p < 10 ? "0" : "") + std::to_string(p);
    }
    return out;
}

json quantity(std::int64_t milli) {
    if (milli % 1000 == 0) return milli / 1000;
    return static_cast<double>(milli) / 1000.0;
}

std::string trim(std::string_view s) {
    const char* ws = " \t\r\n\f\v";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One pass over the input, so the "&" of an added entity is not escaped again; calling it twice on
// a text would do that. Both quote marks are covered, so the result also fits inside quoted
// attributes.
std::string htmlEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 16);
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

bool looksLikeEmail(std::string_view s) {
    if (s.size() > 254) return false;
    auto at = s.find('@');
    if (at == std::string_view::npos || at == 0 || s.find('@', at + 1) != std::string_view::npos) return false;
    auto domain = s.substr(at + 1);
    auto dot = domain.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 2 > domain.size()) return false;
    if (domain.find("..") != std::string_view::npos || domain.front() == '.') return false;
    for (unsigned char c : s)
        if (c <= ' ' || c == 0x7f || c == '<' || c == '>' || c == '"' || c == ',' || c == ';') return false;
    return true;
}

std::string normaliseMobile(std::string_view s) {
    std::string digits;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits += c;
        else if (c == '+' && i == 0)
            continue;
        else if (c == ' ' || c == '-')
            continue;
        else
            return {};  // letters and the like: not a phone number
    }
    // The length is tested with the prefix because a ten-digit number may itself start with 91.
    // Nothing here insists on ten digits: "12345" comes back unchanged, so callers must check the
    // size.
    if (digits.size() == 12 && digits.starts_with("91")) digits.erase(0, 2);
    if (digits.size() == 11 && digits.front() == '0') digits.erase(0, 1);
    return digits;
}

size_t textLength(std::string_view s) {
    size_t n = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are skipped. "है" takes six bytes and
    // counts as 2.
    for (unsigned char c : s)
        if ((c >> 6) != 0x2) ++n;
    return n;
}

}  // namespace talvor
