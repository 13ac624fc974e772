#pragma once

#include <string>

namespace talvor {

// A square tile in a colour of its own with an icon-like shape and the product's initials.
std::string productPicture(const std::string& name, const std::string& brand, const std::string& storeKind,
                           int categoryPosition, long long productId);

// Round badge with the store's initials in its colour ("#RRGGBB").
std::string storeLogo(const std::string& name, const std::string& colour);

}  // namespace talvor
