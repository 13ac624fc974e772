#pragma once

#include <string>
#include <vector>

namespace talvor {

// A small A4 PDF of plain text: the first line is the title, "# " starts a heading, "" leaves a gap.
// Helvetica, ASCII only: any other character prints as "?".
std::string textPdf(const std::vector<std::string>& lines);

}  // namespace talvor
