#pragma once

#include <string>

#include "shop.h"

namespace talvor {

// One-time codes that prove an account's mobile number. No SMS gateway is reachable from here, so
// with --sms-log the codes are appended to that file instead; without it none can be sent.
bool canSendCodes(const Context& ctx);
// Sends a new code to the account's mobile number (earlier ones stop counting). Throws ApiError when
// too many were asked for or none can be sent.
void sendMobileCode(Context& ctx, const Account& a);
// Checks a typed code; on success the account's mobile number counts as proven. Throws ApiError otherwise.
void verifyMobileCode(Context& ctx, const Account& a, const std::string& code);
bool mobileProven(SQLite::Database& db, const Account& a);

}  // namespace talvor
