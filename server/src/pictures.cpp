/*
 * Builds product tiles and store badges as SVG text from their arguments alone, so equal input
 * gives an equal picture. A tile turns category position and product id into a hue, hexColour
 * makes its two gradient colours, and kindOffset helps to pick the shape. Tiles and badges both
 * take their letters from initials.
 */
#include "pictures.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "http_util.h"

namespace talvor {
namespace {

// Takes h in degrees from zero up, and s and l from 0 to 1. The offsets 0, 8 and 4 make f yield
// red, green and blue. For h 0, s 0.55, l 0.40, a is 0.22, so red is 0.62 and the others 0.18:
// #9E2E2E.
std::string hexColour(double h, double s, double l) {
    // HSL to RGB; Qt's SVG renderer does not read hsl().
    auto f = [&](double n) {
        const double k = std::fmod(n + h / 30.0, 12.0);
        const double a = s * std::min(l, 1 - l);
        return l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", static_cast<int>(std::lround(f(0) * 255)),
                  static_cast<int>(std::lround(f(8) * 255)), static_cast<int>(std::lround(f(4) * 255)));
    return buf;
}

// Takes the first letter or digit of up to two words after dropping a leading brand: "Acme Toor
// Dal 1kg" with brand "Acme" gives "TD". A name equal to the brand keeps it, and a name with
// nothing usable gives "T".
std::string initials(const std::string& name, const std::string& brand) {
    std::string rest = name;
    if (!brand.empty() && rest.starts_with(brand + " ")) rest = rest.substr(brand.size() + 1);
    std::string out;
    bool start = true;
    for (char c : rest) {
        // isalnum is undefined for negative char values, which UTF-8 bytes can be.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            if (start) out += static_cast<char>(std::toupper(u));
            start = false;
        } else if (c == ' ' || c == '(' || c == '-' || c == '/') {
            start = true;
        }
        if (out.size() == 2) break;
    }
    return out.empty() ? "T" : out;
}

// Icon-like shapes, drawn in white on the tile, centred at (200,170).
const std::vector<std::string> kShapes = {
    // shopping bag
    R"svg(<path d="M130 120h140l14 130H116z" fill="#fff" fill-opacity=".9"/><path d="M165 120v-18a35 35 0 0 1 70 0v18" fill="none" stroke="#fff" stroke-width="12"/>)svg",
    // bottle
    R"svg(<path d="M185 70h30v30c20 12 30 30 30 52v98h-90v-98c0-22 10-40 30-52z" fill="#fff" fill-opacity=".9"/>)svg",
    // leaf
    R"svg(<path d="M120 240c0-90 60-150 160-150 0 100-60 160-150 160z" fill="#fff" fill-opacity=".9"/><path d="M140 235l100-110" stroke-width="8" stroke="#000" stroke-opacity=".2"/>)svg",
    // box
    R"svg(<path d="M200 80l85 40v95l-85 40-85-40v-95z" fill="#fff" fill-opacity=".9"/><path d="M115 120l85 40 85-40M200 160v95" fill="none" stroke="#000" stroke-opacity=".2" stroke-width="6"/>)svg",
    // lightning bolt
    R"svg(<path d="M215 70l-75 115h50l-20 85 85-125h-55z" fill="#fff" fill-opacity=".9"/>)svg",
    // medical cross
    R"svg(<path d="M175 85h50v60h60v50h-60v60h-50v-60h-60v-50h60z" fill="#fff" fill-opacity=".9"/>)svg",
    // gear
    R"svg(<circle cx="200" cy="170" r="62" fill="none" stroke="#fff" stroke-opacity=".9" stroke-width="34" stroke-dasharray="24 15"/><circle cx="200" cy="170" r="40" fill="#fff" fill-opacity=".9"/>)svg",
    // drop
    R"svg(<path d="M200 75c40 55 65 90 65 120a65 65 0 0 1-130 0c0-30 25-65 65-120z" fill="#fff" fill-opacity=".9"/>)svg",
};

// An index into kShapes, so it depends on the order there: 4 is the bolt, 5 the cross, and other
// kinds start at the gear.
int kindOffset(const std::string& kind) {
    if (kind == "grocery") return 0;
    if (kind == "electronics") return 4;
    if (kind == "pharmacy") return 5;
    return 6;
}

}  // namespace

std::string productPicture(const std::string& name, const std::string& brand, const std::string& storeKind,
                           int categoryPosition, long long productId) {
    // Category 3 and product 10 give 141 + 3 * 9 = 168 degrees; the second colour lies at 193.
    const double hue = std::fmod(categoryPosition * 47.0 + static_cast<double>(productId % 7) * 9.0, 360.0);
    const std::string bg = hexColour(hue, 0.55, 0.40);
    const std::string bg2 = hexColour(std::fmod(hue + 25, 360.0), 0.60, 0.30);
    // The index wraps: a pharmacy's category 3 gives (5 + 3) % 8 = 0, the shopping bag.
    const auto& shape = kShapes[static_cast<size_t>(kindOffset(storeKind) + categoryPosition) % kShapes.size()];
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">)svg"
           R"svg(<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color=")svg" +
           bg + R"svg("/><stop offset="1" stop-color=")svg" + bg2 +
           R"svg("/></linearGradient></defs><rect width="400" height="400" rx="36" fill="url(#g)"/>)svg" + shape +
           R"svg(<text x="200" y="345" font-family="DejaVu Sans, Arial, sans-serif" font-size="64" font-weight="bold" )svg"
           R"svg(fill="#fff" text-anchor="middle">)svg" +
           htmlEscape(initials(name, brand)) + "</text></svg>";
}

// The brand is passed empty, so the store's whole name counts: "Torque Auto Parts" gives "TA".
std::string storeLogo(const std::string& name, const std::string& colour) {
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)svg"
           R"svg(<circle cx="128" cy="128" r="124" fill=")svg" +
           htmlEscape(colour) +
           R"svg("/><text x="128" y="152" font-family="DejaVu Sans, Arial, sans-serif" font-size="76" )svg"
           R"svg(font-weight="bold" fill="#fff" text-anchor="middle">)svg" +
           htmlEscape(initials(name, "")) + "</text></svg>";
}

}  // namespace talvor
