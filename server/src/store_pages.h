#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shop.h"

namespace talvor {

struct PageRef {
    std::string slug, title;
};

struct HelpEntry {
    std::string title, summary;
    std::vector<std::string> steps;
};

// The pages every store publishes, in the order the app lists them.
const std::vector<PageRef>& storePages();
// A page as HTML, or none when the store has no page of that name.
std::optional<std::string> storePageHtml(const Store& s, std::string_view slug);
std::vector<HelpEntry> storeHelp(const Store& s);
// The store's prospectus: a title, then lines ("# " starts a heading, "" a gap); empty when it has none.
std::vector<std::string> storeProspectus(const Store& s);

}  // namespace talvor
