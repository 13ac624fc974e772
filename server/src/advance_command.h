#pragma once

#include <string>
#include <vector>

namespace talvor {

// `talvor-platform advance --data DIR ORDER_NO`: moves the order one step on, prints its new step
// and returns the exit status (1 for an unknown order or one at the end of its path, 2 for usage).
int advanceCommand(const std::vector<std::string>& args);

}  // namespace talvor
