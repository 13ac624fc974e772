#pragma once

namespace talvor {

// What a business that a vehicle's owner shares the history with may see: never bills, names or
// phone numbers. Kept with every share so the record says exactly what was granted.
inline constexpr const char* kSharedItems = R"(["work","dates","km"])";

}  // namespace talvor
