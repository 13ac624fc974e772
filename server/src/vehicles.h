#pragma once

#include <string>
#include <string_view>

#include "security.h"

namespace talvor {

// Care-card codes have about 51 bits, few enough that a plain hash of one is cracked offline in one
// pass: what is stored is an HMAC under the install secret. Codes come in as plain letters and digits.
inline std::string careCardHash(std::string_view secret, std::string_view code) {
    return hmacHex(secret, "care-card\n" + std::string(code));
}

// What a business that a vehicle's owner shares the history with may see: never bills, names or
// phone numbers. Kept with every share so the record says exactly what was granted.
inline constexpr const char* kSharedItems = R"(["work","dates","km"])";

}  // namespace talvor
